// The rules that turn the dialog's inputs into computations.
#include "tarvenko/calculator_form.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tarvenko/number_text.h"

namespace {

// Turns the texts and list indexes of the dialog into tax computations. CheckTableForm screens a
// form for the wage table, BuildTableSettings turns it into settings, and ComputeSeverance works
// out the taxes on a severance payment and what remains of it. Amounts are read in euros, go into
// the tax record in cents and come back in euros from ComputeTax. In the child allowances a comma
// counts as the decimal point, and text that isn't a number counts as 0.
double ChildAllowancesOf(const std::string& text) {
  std::string number = text;
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  EditNumber read = ReadEditNumber(number, 1, false);
  return read.status == NumberStatus::kNumber ? read.value : 0;
}

// A list without a selection has index -1 and is treated as if its first entry were chosen.
int IndexOrZero(int index) { return index < 0 ? 0 : index; }

// The old-age relief inputs for the tax year.
void SetAgeRelief(const CalendarDate& birth, int year, CInputParms* record) {
  record->AgeReliefFlag = HasAgeRelief(birth, year);
  record->AgeReliefYear = AgeReliefYear(birth);
}

}  // namespace

int TaxYearOfIndex(int year_index) {
  int year = year_index + 2004;
  return year == 2003 ? 2002 : year;
}

double ChurchRateOfIndex(int church_index) {
  if (church_index == 1) return 8;
  if (church_index == 2) return 9;
  return 0;
}

double ChurchTaxEuro(double church_tax_base, double rate) {
  // The base is in cents and the rate in percent: 10000 at 9 percent leaves 10000 - 9100 = 900
  // cents, which is 9 euros.
  return (church_tax_base - (100 - rate) * church_tax_base * 0.01) * 0.01;
}

TaxFigures ComputeTax(const CInputParms& record, int year, double church_rate) {
  CSteuerBerechnung computation{};
  computation.Input = record;
  computation.Year = year;
  computation.TableStep = year == 2001 ? 54 : 36;
  computation.Calculate();
  const COutputParms& out = computation.Output;
  return {out.WageTax * 0.01, out.SolidaritySurcharge * 0.01,
          ChurchTaxEuro(out.ChurchTaxBase, church_rate)};
}

// Reports the first problem found. The step is checked before the rows are counted, so
// TableRowCount only matters for a step that moves the wage.
FormProblem CheckTableForm(const CalculatorForm& form) {
  if (!IsAcceptedBirthDate(form.birth_text)) return FormProblem::kBirthDate;
  EditNumber start = ReadEditNumber(form.start_text, 2, false);
  EditNumber end = ReadEditNumber(form.end_text, 2, false);
  EditNumber interval = ReadEditNumber(form.interval_text, 2, false);
  for (const EditNumber& number : {start, end, interval}) {
    if (number.status == NumberStatus::kTooLarge) return FormProblem::kAmount;
  }
  // A step that no longer changes the wage would never reach the end.
  double step = interval.value < kSmallestInterval ? kSmallestInterval : interval.value;
  // Doubles get coarser as they grow, so both ends are tested: at 1e17 adding 0.01 changes
  // nothing. A start above the end gives no rows and needs no test.
  if (start.value <= end.value &&
      (start.value + step == start.value || end.value + step == end.value)) {
    return FormProblem::kAmount;
  }
  if (TableRowCount(form) > kLargestRowCount) return FormProblem::kRowCount;
  return FormProblem::kNone;
}

// Ignores the result of BuildTableSettings, which fills in the amounts before it looks at the
// birth date. Both ends count: 1000 to 2000 in steps of 100 is 11 rows.
double TableRowCount(const CalculatorForm& form) {
  TableSettings settings;
  BuildTableSettings(form, &settings);
  if (settings.end < settings.start) return 0;
  return std::floor((settings.end - settings.start) / settings.interval) + 1;
}

std::string RowCountMessage(double rows) {
  const std::string count = FormatNumberText(rows, 0, true, true);
  std::string message(std::strlen(kRowCountMessage) + count.size(), '\0');
  // The buffer is sized from the format plus the number and then cut to the length snprintf
  // reports, which drops the room taken by the placeholder.
  message.resize(static_cast<size_t>(
      std::snprintf(message.data(), message.size() + 1, kRowCountMessage, count.c_str())));
  return message;
}

bool BuildTableSettings(const CalculatorForm& form, TableSettings* settings) {
  *settings = TableSettings{};
  settings->start = ReadEditNumber(form.start_text, 2, false).value;
  settings->interval = ReadEditNumber(form.interval_text, 2, false).value;
  // Also keeps the division in TableRowCount away from an empty or zero interval.
  if (settings->interval < kSmallestInterval) settings->interval = kSmallestInterval;
  settings->end = ReadEditNumber(form.end_text, 2, false).value;
  settings->year = TaxYearOfIndex(form.year_index);
  settings->church_rate = ChurchRateOfIndex(form.church_index);

  CInputParms& record = settings->record;
  record.Wage = settings->start < 0 ? 0 : settings->start * 100;
  CalendarDate birth;
  // On failure the amounts, year and church rate are set, but the rest of the record is not.
  if (!SplitBirthDate(form.birth_text, &birth)) return false;
  SetAgeRelief(birth, settings->year, &record);
  record.PayPeriod = IndexOrZero(form.period_index) + 1;
  record.NoPensionInsurance = IndexOrZero(form.social_index) != 0;
  record.TaxClass = IndexOrZero(form.class_index) + 1;
  record.WageAddition = 0;
  record.WageAllowance = 0;
  record.ChurchTaxFlag = form.church_index > 0 ? 1 : 0;
  record.ChildAllowances = ChildAllowancesOf(form.child_text);
  return true;
}

// The allowance needs both age and service: 20 years at age 54 gets 9000, not 11000. A severance
// below its allowance is taxed as 0, never as a negative amount.
double TaxableSeverance(double severance, int years_of_service, int age) {
  double taxable;
  if (years_of_service >= 20 && age >= 55) {
    taxable = severance - 11000;
  } else if (years_of_service >= 15 && age >= 50) {
    taxable = severance - 9000;
  } else {
    taxable = severance - 7200;
  }
  return taxable > 0 ? taxable : 0;
}

bool ComputeSeverance(const CalculatorForm& form, const CalendarDate& today,
                      SeveranceFigures* figures) {
  // The three texts of the wage table have other meanings here: gross wage, severance and years of
  // service.
  EditNumber gross_read = ReadEditNumber(form.start_text, 2, false);
  EditNumber severance_read = ReadEditNumber(form.end_text, 2, false);
  EditNumber years_read = ReadEditNumber(form.interval_text, 0, false);
  for (const EditNumber& number : {gross_read, severance_read, years_read}) {
    if (number.status == NumberStatus::kTooLarge) return false;
  }
  double gross = gross_read.value * 100;
  if (gross < 0) gross = 0;
  CalendarDate birth;
  if (!SplitBirthDate(form.birth_text, &birth)) return false;
  const int age = CompletedYears(birth, today);
  const int year = TaxYearOfIndex(form.year_index);

  CInputParms record{};
  record.Wage = gross;
  record.Pension = 0;
  record.PayPeriod = 1;
  record.NoPensionInsurance = form.social_index > 0;
  record.TaxClass = IndexOrZero(form.class_index) + 1;
  record.WageAddition = 0;
  record.WageAllowance = 0;
  record.ChurchTaxFlag = form.church_index > 0 ? 1 : 0;
  SetAgeRelief(birth, year, &record);

  const double severance = severance_read.value;
  const double years = std::trunc(years_read.value);
  // Limited before the cast, because converting a double outside the range of int is undefined.
  const int whole_years = years > 1e9    ? 1000000000
                          : years < -1e9 ? -1000000000
                                         : static_cast<int>(years);
  const double taxable = TaxableSeverance(severance, whole_years, age);
  const double rate = ChurchRateOfIndex(form.church_index);

  // The tax on the wage alone is taken off below, which leaves only the part the severance causes.
  TaxFigures base = ComputeTax(record, year, rate);
  if (form.full_taxation) {
    record.Wage = gross + taxable * 100;
    TaxFigures full = ComputeTax(record, year, rate);
    figures->wage_tax = full.wage_tax - base.wage_tax;
    figures->surcharge = full.surcharge - base.surcharge;
    figures->church_tax = full.church_tax - base.church_tax;
  } else {
    // Only a fifth of the taxable amount is added and the extra tax is multiplied by five: 10000
    // euros raise the wage by 200000 cents. With a rising rate this costs less than adding the
    // whole amount at once.
    record.Wage = gross + taxable * 0.2 * 100;
    TaxFigures fifth = ComputeTax(record, year, rate);
    figures->wage_tax = std::fabs(fifth.wage_tax - base.wage_tax) * 5;
    figures->surcharge = std::fabs(fifth.surcharge - base.surcharge) * 5;
    figures->church_tax = std::fabs(fifth.church_tax - base.church_tax) * 5;
  }
  figures->net = severance - figures->wage_tax - figures->surcharge - figures->church_tax;
  return true;
}
