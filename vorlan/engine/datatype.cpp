// Storage and display conversion, SQL types and the stored type block.
#include "vorlan/engine/datatype.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "vorlan/engine/environment.h"
#include "vorlan/engine/fieldinfo.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/stored_form.h"
#include "vorlan/engine/text_compare.h"

using dbengine::EngineEnvironment;
using dbengine::FormatFixed;
using dbengine::ParseExtended;
using dbengine::ParseInteger;
using dbengine::SplitText;
using dbengine::TrimBlanks;

namespace {

// Converts field values between typed, stored and displayed text, maps types to and from SQL
// codes, and transfers the type block. ConvertToStorage picks a converter by data type;
// CreateDisplayString goes the other way and can run ConvertToStorage first. Typed dates and times
// are split at the separators of the engine's environment, while the stored form uses points, so
// stored values do not depend on the system's settings. Read and Write share one field order and
// must be changed together.
constexpr char kNowInput[] = "\\RVALUE:NOW";

std::string JoinSeven(int a, int b, int c, int d, int e, int f, int g) {
  // Seven ints of up to 11 characters, six points and the terminator need 84 bytes, so the text is
  // never cut.
  char text[96];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d.%d.%d.%d", a, b, c, d, e, f, g);
  return text;
}

int PartValue(const std::vector<std::string>& parts, size_t index) {
  // A missing part counts as 0, so callers may ask for parts that the input did not contain.
  return index < parts.size() ? ParseInteger(parts[index].c_str()) : 0;
}

std::string NowText() { return SystemTimeToStoredText(EngineEnvironment().GetLocalTime()); }

std::string ReplaceAll(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// The stored form of a number text; false for a text that reads as no
// finite number. Plain decimals, as stored or typed, skip reading the value.
bool ConvertNumber(std::string_view input, int decimals, std::string& out) {
  if (dbengine::FormatPlainDecimal(input, decimals, out)) return true;
  std::string text(input);
  // The language is asked last: only texts with both marks need it.
  if (text.find('.') != std::string::npos && text.find(',') != std::string::npos &&
      EngineEnvironment().IsGermanSystemLanguage()) {
    // With both marks on a German system the points group thousands: "1.234,56" loses its point
    // here and the comma becomes a point below, giving "1234.56" to read. "3,5" skips this step
    // and becomes "3.5".
    std::string withoutPoints;
    for (char c : text) {
      if (c != '.') withoutPoints += c;
    }
    text = withoutPoints;
  }
  text = ReplaceAll(text, ',', '.');
  long double value = 0;
  // Either step can refuse: the text may not read as a number, or the value may have no stored
  // form.
  return ParseExtended(text.c_str(), value) && FormatFixed(value, decimals, out);
}

// A stored date or time: seven parts joined by ".".
bool HasSevenParts(std::string_view text) {
  // Six points make seven parts. Only the points are counted; the parts themselves are not
  // examined.
  return std::count(text.begin(), text.end(), '.') == 6;
}

std::string ConvertYesNo(const std::string& input) {
  const std::string text = TrimBlanks(input);
  if (!text.empty()) {
    const char first = text[0];
    // Input starting with a digit or sign goes straight to the number rule below. Otherwise the
    // first letter decides, so "Ja" and "yes" give "1" and "Nein" gives "0".
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+') {
      // The text is not empty here, so first is not the NUL that strchr would also find.
      if (std::strchr("jJyY", first) != nullptr) return "1";
      if (first == 'n' || first == 'N') return "0";
    }
  }
  const int value = ParseInteger(text.c_str());
  // 1 and -1 both mean yes; another number, such as 2, gives "0".
  return value == 1 || value == -1 ? "1" : "0";
}

// Date (type 5): returns false when check refuses it.
bool ConvertDate(const std::string& input, bool check, std::string& out) {
  const std::vector<std::string> parts =
      SplitText(TrimBlanks(input), EngineEnvironment().GetDateSeparator());
  // Fewer than three parts give an empty stored value and success, whatever check says.
  if (parts.size() <= 2) {
    out.clear();
    return true;
  }
  const int day = PartValue(parts, 0);
  const int month = PartValue(parts, 1);
  int year = PartValue(parts, 2);
  // Two-digit years: 21 to 99 in the 1900s, 0 to 20 in the 2000s.
  if (year >= 0 && year < 100) year += year > 20 ? 1900 : 2000;
  if (check) {
    char date[48];
    // Rebuilt with points and the widened year, so ParseDateValue gets the same form whatever
    // separator was typed.
    std::snprintf(date, sizeof date, "%d.%d.%d", day, month, year);
    if (day < 1 || month < 1 || year < 0 || ParseDateValue(date) < 0) return false;
  }
  // Without check the parts are stored as read: 32.1.2024 becomes "32.1.2024.0.0.0.0".
  out = JoinSeven(day, month, year, 0, 0, 0, 0);
  return true;
}

std::string ConvertTime(const std::string& input) {
  const std::vector<std::string> parts =
      SplitText(TrimBlanks(input), EngineEnvironment().GetTimeSeparator());
  // Hours, minutes and seconds are all required. With ":" as separator "8:05:30" becomes
  // "0.0.0.8.5.30.0", while "8:05" gives an empty value.
  if (parts.size() <= 2) return std::string();
  return JoinSeven(0, 0, 0, PartValue(parts, 0), PartValue(parts, 1), PartValue(parts, 2), 0);
}

std::string ConvertDateTime(const std::string& input) {
  const std::string text = TrimBlanks(input);
  // The first blank divides date from time. Without one, the whole text is the date and the time
  // stays at the three zeros set below.
  const size_t blank = text.find(' ');
  const std::string datePart = blank == std::string::npos ? text : text.substr(0, blank);
  const std::vector<std::string> date = SplitText(datePart, EngineEnvironment().GetDateSeparator());
  std::vector<std::string> time = {"0", "0", "0"};
  if (blank != std::string::npos) {
    time = SplitText(text.substr(blank + 1), EngineEnvironment().GetTimeSeparator());
  }
  // The date must have exactly three parts, but missing time parts become 0: "1.2.2024 8:05" is
  // stored as "1.2.2024.8.5.0.0" under "." and ":" as separators.
  if (date.size() != 3) return std::string();
  return JoinSeven(PartValue(date, 0), PartValue(date, 1), PartValue(date, 2), PartValue(time, 0),
                   PartValue(time, 1), PartValue(time, 2), 0);
}

const char* FixedDateFormat(int16_t type) {
  switch (type) {
    case kDataTypeDateTime:
      return "%d.%m.%y %H:%M:%S";
    case kDataTypeDate:
      return "%d.%m.%y";
    default:
      return "%H:%M:%S";
  }
}

}  // namespace

bool TDataTypeInfo::ConvertToStorage(const char* input, std::string& out, bool check,
                                     std::string* message) const {
  const std::string_view text = input != nullptr ? input : "";
  // Gives each refusal the same outcome: empty out, the field's own message if the caller wants
  // it, and false to return directly.
  auto refuse = [&]() {
    out.clear();
    if (message != nullptr) *message = invalidInputMessage;
    return false;
  };
  // Without check, an empty input goes on to its converter even where the field must not be empty.
  if (check && text.empty() && mayBeEmpty == 0) return refuse();
  switch (dataType) {
    case kDataTypeNumber: {
      // An empty optional number stays empty and does not turn into a zero, so "no value" and 0
      // remain distinct.
      if (text.empty() && mayBeEmpty != 0) {
        out.clear();
        return true;
      }
      return ConvertNumber(text, decimals, out) ? true : refuse();
    }
    case kDataTypeYesNo:
      out = ConvertYesNo(std::string(text));
      return true;
    case kDataTypeBinary:
      out.clear();
      return true;
    case kDataTypeDateTime:
    case kDataTypeDate:
    case kDataTypeTime:
      // This input stands for the current local time. Date and time fields also store all seven
      // parts here; display and comparison pick the ones they need.
      if (text == kNowInput) {
        out = NowText();
        return true;
      }
      // A value already in stored form passes unchanged, so converting twice does no harm. The
      // test must come before ConvertDate, which would reset the time parts to 0.
      if (HasSevenParts(text)) {
        out.assign(text.data(), text.size());
        return true;
      }
      if (dataType == kDataTypeDate) {
        return ConvertDate(std::string(text), check, out) ? true : refuse();
      }
      out = dataType == kDataTypeTime ? ConvertTime(std::string(text))
                                      : ConvertDateTime(std::string(text));
      return true;
    default:
      // Text and link values are stored as given.
      out.assign(text.data(), text.size());
      return true;
  }
}

void TDataTypeInfo::CreateDisplayString(const TDBFieldInfo* field, const char* stored,
                                        std::string& out, bool yesNoAsText, bool convertFirst,
                                        TDBManager* database) {
  // Cleared before stored is read, so stored must not point into out.
  out.clear();
  if (field == nullptr) return;
  if (!convertFirst) {
    CreateDisplayString(field, std::string_view(stored != nullptr ? stored : ""), out, yesNoAsText,
                        database);
    return;
  }
  std::string converted;
  // The result can be ignored: a refused number leaves converted empty, and the field then shows
  // as empty.
  field->type.ConvertToStorage(stored, converted, false, nullptr);
  CreateDisplayString(field, std::string_view(converted), out, yesNoAsText, database);
}

void TDataTypeInfo::CreateDisplayString(const TDBFieldInfo* field, std::string_view value,
                                        std::string& out, bool yesNoAsText, TDBManager* database) {
  out.clear();
  if (field == nullptr) return;
  const TDataTypeInfo& type = field->type;
  switch (type.dataType) {
    case kDataTypeNumber: {
      out.assign(value.data(), value.size());
      const char separator = EngineEnvironment().GetDecimalSeparator();
      // Stored numbers use a point, so only that character needs replacing: "1234.50" shows as
      // "1234,50" where the separator is a comma. No grouping marks are added.
      if (separator != '.') std::replace(out.begin(), out.end(), '.', separator);
      return;
    }
    case kDataTypeYesNo:
      if (yesNoAsText) {
        // Reads yes as ConvertYesNo does: 1 or -1.
        const int flag = ParseInteger(std::string(value).c_str());
        out = flag == 1 || flag == -1 ? "Ja" : "Nein";
      } else {
        out.assign(value.data(), value.size());
      }
      return;
    case kDataTypeDateTime:
    case kDataTypeDate:
    case kDataTypeTime:
      // The type's own format; the field's stored format stays as it is.
      if (HasSevenParts(value)) {
        // A value without seven parts, an empty one included, leaves out empty.
        FormatDateParts(std::string(value).c_str(), FixedDateFormat(type.dataType), out);
      }
      return;
    case kDataTypeLink:
      // Links need both a database and an installed hook; without either the display stays empty.
      if (database != nullptr && EngineHooks().displayLinkValue) {
        out = EngineHooks().displayLinkValue(*field, std::string(value), *database);
      }
      return;
    default:
      out.assign(value.data(), value.size());
      return;
  }
}

int TDataTypeInfo::GetValueClass(const TDBFieldInfo* field, TDBManager* database) {
  if (field == nullptr) return 0;
  switch (field->type.dataType) {
    case kDataTypeNumber:
      return 1;
    case kDataTypeYesNo:
    case kDataTypeDateTime:
    case kDataTypeDate:
    case kDataTypeTime:
      return 2;
    case kDataTypeLink:
      if (database != nullptr && EngineHooks().linkValueClass) {
        return EngineHooks().linkValueClass(*field, *database);
      }
      return 0;
    default:
      return 0;
  }
}

int16_t TDataTypeInfo::GetSqlType() const {
  switch (dataType) {
    case kDataTypeNumber:
      // Whole numbers take the ODBC integer code, numbers with decimals the double code.
      return decimals > 0 ? 8 : 4;
    case kDataTypeYesNo:
      return -7;
    case kDataTypeBinary:
      return -3;
    case kDataTypeDateTime:
      return 11;
    case kDataTypeDate:
      return 9;
    case kDataTypeTime:
      return 10;
    default:
      return 12;
  }
}

void TDataTypeInfo::SetFromSqlType(int16_t sqlType, int precision) {
  // Codes outside this range, and 0, leave the whole type unchanged, including its decimals and
  // date format.
  if (sqlType < -7 || sqlType > 12 || sqlType == 0) return;
  switch (sqlType) {
    case 1:
    case 12:
    case -1:
      dataType = kDataTypeText;
      break;
    case 4:
    case 5:
    case -6:
    case -5:
      dataType = kDataTypeNumber;
      // Integer columns force the decimals to 0, replacing the default of 2; precision is ignored.
      decimals = 0;
      break;
    case 9:
      dataType = kDataTypeDate;
      // Here and below the format equals the one FixedDateFormat uses for display, not the default
      // with a four-digit year.
      dateFormat = "%d.%m.%y";
      break;
    case 10:
      dataType = kDataTypeTime;
      dateFormat = "%H:%M:%S";
      break;
    case 11:
      dataType = kDataTypeDateTime;
      dateFormat = "%d.%m.%y %H:%M:%S";
      break;
    case -7:
      dataType = kDataTypeYesNo;
      break;
    case -4:
    case -3:
    case -2:
      dataType = kDataTypeBinary;
      break;
    default:
      dataType = kDataTypeNumber;
      // The codes left over are 2, 3, 6, 7 and 8, the numeric and floating types. A precision of
      // -1 means unknown and keeps the present decimals.
      if (precision != -1) decimals = static_cast<int16_t>(precision);
      break;
  }
}

void TDataTypeInfo::Read(TBaseFile& file) {
  using namespace dbengine;
  // The version comes first because it decides how much follows the common fields. The reads are
  // sequential, so one skipped or reordered call shifts everything after it.
  blockVersion = ReadUInt32(file);
  optionBits = ReadUInt32(file);
  dataType = ReadInt16(file);
  sqlDataType = ReadInt16(file);
  extendedDataType = ReadUInt32(file);
  maximumCharacters = ReadInt32(file);
  decimals = ReadInt16(file);
  minimum = ReadExtended(file);
  maximum = ReadExtended(file);
  hasMinimum = ReadUInt8(file);
  hasMaximum = ReadUInt8(file);
  isCounter = ReadUInt8(file);
  counterStart = ReadExtended(file);
  counterValue = ReadExtended(file);
  // The reserved values are kept so that Write can put them back unchanged.
  reservedByteA = ReadUInt8(file);
  reservedByteB = ReadUInt8(file);
  mayBeEmpty = ReadUInt8(file);
  duplicatesAllowed = ReadUInt8(file);
  readOnly = ReadUInt8(file);
  dateFormat = ReadString(file);
  initialValue = ReadString(file);
  reservedText = ReadString(file);
  invalidInputMessage = ReadString(file);
  linkDatabase = ReadString(file);
  linkDisplayField = ReadString(file);
  // A version 1 block ends before this point, and each later version appends to it. A version 3
  // block supplies reservedByteC and runningNumber but leaves the running total fields as they
  // were.
  if (blockVersion > 1) reservedByteC = ReadUInt8(file);
  if (blockVersion > 2) runningNumber = ReadUInt8(file);
  if (blockVersion > 3) {
    runningTotal = ReadUInt8(file);
    runningTotalSource = ReadString(file);
  }
}

void TDataTypeInfo::Write(TBaseFile& file) const {
  using namespace dbengine;
  // The current layout is written whatever version was read, which is why the tail below has no
  // conditions. The blockVersion member itself keeps the number that was read.
  WriteUInt32(file, 4);
  WriteUInt32(file, optionBits);
  WriteInt16(file, dataType);
  WriteInt16(file, sqlDataType);
  WriteUInt32(file, extendedDataType);
  WriteInt32(file, maximumCharacters);
  WriteInt16(file, decimals);
  WriteExtended(file, minimum);
  WriteExtended(file, maximum);
  WriteUInt8(file, hasMinimum);
  WriteUInt8(file, hasMaximum);
  WriteUInt8(file, isCounter);
  WriteExtended(file, counterStart);
  WriteExtended(file, counterValue);
  WriteUInt8(file, reservedByteA);
  WriteUInt8(file, reservedByteB);
  WriteUInt8(file, mayBeEmpty);
  WriteUInt8(file, duplicatesAllowed);
  WriteUInt8(file, readOnly);
  WriteString(file, dateFormat);
  WriteString(file, initialValue);
  WriteString(file, reservedText);
  WriteString(file, invalidInputMessage);
  WriteString(file, linkDatabase);
  WriteString(file, linkDisplayField);
  // A new field belongs after the present tail, with a higher version number above and a matching
  // condition in Read, so that older blocks stay readable.
  WriteUInt8(file, reservedByteC);
  WriteUInt8(file, runningNumber);
  WriteUInt8(file, runningTotal);
  WriteString(file, runningTotalSource);
}
