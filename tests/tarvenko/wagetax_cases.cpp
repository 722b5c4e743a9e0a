// Reading the wage-tax case files and computing their cases.
#include "tests/tarvenko/wagetax_cases.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace wagetax_test {

namespace {

// Succeeds when the whole text is one number. An empty text fails with an error code, and "12x"
// fails because parsing stops before the end, although value then already holds 12.
bool ParseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// The integer form is stricter: "1.5" fails because parsing stops at the point, and a number too
// large for int gives an error code.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// Splits at commas and trims blanks, plus the carriage return a Windows line end leaves on the
// last field. "a,,b" gives three fields with an empty one in the middle, but "a,b," gives two,
// since getline reports nothing after a final comma.
std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) {
    while (!field.empty() && (field.back() == '\r' || field.back() == ' ')) field.pop_back();
    while (!field.empty() && field.front() == ' ') field.erase(0, 1);
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

// Appends to cases without clearing it. When a line is malformed, the cases read before it stay in
// the vector.
bool ReadCases(const std::string& path, std::vector<WageTaxCase>& cases, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts the header and blank lines too, so the number matches the line in the file.
    ++number;
    if (number == 1) continue;  // header
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> f = SplitLine(line);
    WageTaxCase c;
    c.line = number;
    // The size test must come first: it ends the chain before a short line is indexed beyond its
    // fields.
    const bool ok = f.size() == 12 && ParseInt(f[0], c.year) && ParseInt(f[1], c.payPeriod) &&
                    ParseInt(f[2], c.taxClass) && ParseNumber(f[3], c.wageCent) &&
                    ParseNumber(f[4], c.childAllowances) && ParseInt(f[5], c.church) &&
                    ParseInt(f[6], c.noPensionInsurance) && ParseInt(f[7], c.ageRelief) &&
                    ParseInt(f[8], c.ageReliefYear) && ParseNumber(f[9], c.wageTaxCent) &&
                    ParseNumber(f[10], c.solidarityCent) && ParseNumber(f[11], c.churchBaseCent);
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": malformed line: " + line;
      return false;
    }
    cases.push_back(c);
  }
  return true;
}

COutputParms ComputeCase(const WageTaxCase& c) {
  CSteuerBerechnung calculation;
  calculation.Input.Wage = c.wageCent;
  calculation.Input.PayPeriod = c.payPeriod;
  calculation.Input.TaxClass = c.taxClass;
  calculation.Input.ChildAllowances = c.childAllowances;
  calculation.Input.ChurchTaxFlag = c.church;
  calculation.Input.NoPensionInsurance = c.noPensionInsurance != 0;
  calculation.Input.AgeReliefFlag = c.ageRelief != 0;
  calculation.Input.AgeReliefYear = c.ageReliefYear;
  calculation.Year = c.year;
  // The step depends on the year: a 2001 case gets 54, a 2006 case 36. It is set by hand along
  // with the year, and both must be in place before Calculate.
  calculation.TableStep = c.year == 2001 ? 54 : 36;
  calculation.Calculate();
  return calculation.Output;
}

}  // namespace wagetax_test
