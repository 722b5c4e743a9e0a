// The data-type part of a field: how a value of the field is stored, shown,
// checked and compared. Values are stored as texts:
//   0 text      the text as entered
//   1 number    "." as decimal point, exactly the field's decimals
//   2 yes/no    "1" or "0"
//   3 binary    always empty
//   4 date and time, 5 date, 6 time
//               seven integers joined by ".": day, month, year, hour,
//               minute, second, milliseconds (unused parts 0)
//   7 link      the entry id of a record in the linked database
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

class TDBFieldInfo;
class TDBManager;

class TBaseFile;

enum TDataTypeCode : int16_t {
  kDataTypeText = 0,
  kDataTypeNumber = 1,
  kDataTypeYesNo = 2,
  kDataTypeBinary = 3,
  kDataTypeDateTime = 4,
  kDataTypeDate = 5,
  kDataTypeTime = 6,
  kDataTypeLink = 7,
};

// Longest display text of a date; longer results are refused.
constexpr size_t kMaxDateText = 1023;

class TDataTypeInfo {
 public:
  uint32_t blockVersion = 4;
  uint32_t optionBits = 0;  // bit 0: look for the linked database beside this one
  int16_t dataType = kDataTypeText;
  int16_t sqlDataType = 0;
  uint32_t extendedDataType = 0;
  int32_t maximumCharacters = -1;
  int16_t decimals = 2;
  long double minimum = 0;
  long double maximum = 0;
  uint8_t hasMinimum = 0;
  uint8_t hasMaximum = 0;
  uint8_t isCounter = 0;
  uint8_t reservedByteA = 0;
  long double counterStart = 0;
  long double counterValue = 0;
  uint8_t reservedByteB = 0;
  uint8_t mayBeEmpty = 1;
  uint8_t duplicatesAllowed = 1;
  uint8_t readOnly = 0;
  uint8_t reservedByteC = 0;
  uint8_t runningNumber = 0;
  uint8_t runningTotal = 0;
  std::string dateFormat = "%d.%m.%Y";
  std::string initialValue;
  std::string reservedText;
  std::string invalidInputMessage;
  std::string linkDatabase;
  std::string linkDisplayField;
  std::string runningTotalSource;

  // The stored form of input in out. Returns false, with out empty and the
  // invalid-input message copied to message (when given), when check is set
  // and an empty input is not allowed or a date is invalid, and whatever
  // check says for numbers that have no stored form ("inf", "nan", too
  // large, or longer than kMaxNumberText). Null input counts as empty.
  bool ConvertToStorage(const char* input, std::string& out, bool check,
                        std::string* message) const;

  // The display form of a stored value of field in out: numbers with the
  // system decimal separator, yes/no as "Ja"/"Nein" when yesNoAsText is
  // set, dates in the type's fixed format, links through the linked
  // database (database may be null: then empty). A null field gives empty.
  // convertFirst passes the text through ConvertToStorage first.
  static void CreateDisplayString(const TDBFieldInfo* field, const char* stored, std::string& out,
                                  bool yesNoAsText, bool convertFirst, TDBManager* database);
  // The same for a stored value given with its length (no NUL inside).
  static void CreateDisplayString(const TDBFieldInfo* field, std::string_view stored,
                                  std::string& out, bool yesNoAsText, TDBManager* database);

  // Compares two values of field: -1, 0 or 1 (text compares: any sign).
  // The first value as a number goes to numberOut (when given); dates are
  // numbers of the form year*10^13 + month*10^11 + ... + milliseconds.
  static int CompareValues(const TDBFieldInfo* field, const char* text1, const char* text2,
                           bool convertFirst, bool localeSort, bool raw, long double* numberOut,
                           TDBManager* database);

  // 0 text, 1 number, 2 yes/no or date/time; a link takes the class of the
  // linked database's display field.
  static int GetValueClass(const TDBFieldInfo* field, TDBManager* database);

  // The ODBC SQL type code of the column that holds values of this type.
  int16_t GetSqlType() const;
  // Takes the data type (and decimals or date format) from an external
  // column's SQL type and precision; unknown codes change nothing.
  void SetFromSqlType(int16_t sqlType, int precision);

  // The type block in its stored form; Read keeps the defaults of fields
  // that the stored block version lacks. Short transfers throw the file's
  // exception.
  void Read(TBaseFile& file);
  void Write(TBaseFile& file) const;
};

// Reads a date from its end (year, month, day; at most 4, 2 and 2 digits),
// parts ended by ",", ".", "/", "-" or ";". Returns year*10000 + month*100 +
// day, or -1 without digits or for an impossible day, month or year. The
// parts and the last separator go to the given pointers when not null.
// Reentrant.
int ParseDateText(const char* text, int* day, int* month, int* year, char* separator);
int ParseDateValue(const char* text);

// Formats the parts of a stored date value (text split at ".") with format:
// %d %m day and month ("%02d"), %Y %y the year, %H %M %S ("%02d"); "%"
// before another character gives that character. Returns false, with out
// empty, when the result would exceed kMaxDateText.
bool FormatDateParts(const char* stored, const char* format, std::string& out);

// The seven-part stored text of a time: "%d.%d.%d.%d.%d.%d.%d" of day,
// month, year, hour, minute, second and milliseconds.
std::string SystemTimeToStoredText(const SYSTEMTIME& time);
// The time of a seven-part stored text (the day of the week left 0); any
// other text gives the current local time of the engine's environment.
SYSTEMTIME StoredTextToSystemTime(const char* text);

// The text comparison of CompareValues for two plain texts.
int CompareSortText(const char* text1, const char* text2, bool localeSort);
