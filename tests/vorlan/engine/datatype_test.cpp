// Storage and display conversion, dates, comparisons and SQL types of the
// eight data types.
#include <gtest/gtest.h>

#include "fake_environment.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/fieldinfo.h"
#include "memory_file.h"
#include "vorlan/engine/stored_form.h"

namespace {

// Checks how typed text becomes stored text, how stored text is shown and compared, and how field
// descriptors are written and read back. Stored numbers use a point, and stored dates are seven
// parts separated by points: day, month, year, hour, minute, second, millisecond. The fixture
// builds fields and wraps both conversions, while a fake environment supplies language, date
// separator and clock. Link fields come last, as they need a database and engine hooks to turn a
// stored value into a shown one.
class DataTypeTest : public ::testing::Test {
 protected:
  // Apart from type and message the field keeps its defaults, which the expected values rely on:
  // two decimals, and empty input allowed.
  TDBFieldInfo Field(int16_t type) {
    TDBFieldInfo field;
    field.type.dataType = type;
    field.type.invalidInputMessage = "Ungültige Eingabe";
    return field;
  }
  // For input that must be accepted; refusals call ConvertToStorage directly. The null message
  // pointer is part of the contract: a caller may decline the text.
  std::string Store(const TDBFieldInfo& field, const char* input, bool check = false) {
    std::string out;
    EXPECT_TRUE(field.type.ConvertToStorage(input, out, check, nullptr)) << input;
    return out;
  }
  // Passes the value as already stored and gives no database, so a link field shows nothing here.
  std::string Show(TDBFieldInfo& field, const char* stored, bool yesNoAsText = true) {
    std::string out;
    TDataTypeInfo::CreateDisplayString(&field, stored, out, yesNoAsText, false, nullptr);
    return out;
  }
  // gtest builds a new fixture for each test, so a test can change language or separator for
  // itself. The clock stands at 9.3.2007 14:30:15.250, the value expected wherever the current
  // time is stored.
  FakeEnvironment environment;
};

struct Conversion {
  const char* input;
  const char* stored;
};

TEST_F(DataTypeTest, NumbersStoreWithPointAndTheFieldsDecimals) {
  TDBFieldInfo field = Field(kDataTypeNumber);
  // With a comma present the points are thousands marks and go; a lone point, as in 2.125, is the
  // decimal point. Text without a number becomes zero, but empty input stays empty. 2.125 is exact
  // in binary, so 2.13 shows that halves round away from zero; rounding to even would give 2.12.
  const Conversion cases[] = {
      {"3,5", "3.50"},   {"1.234,56", "1234.56"}, {"abc", "0.00"},     {"", ""},
      {"  -7", "-7.00"}, {"2.125", "2.13"},       {"12e2", "1200.00"},
  };
  for (const Conversion& c : cases) EXPECT_EQ(Store(field, c.input), c.stored) << c.input;
  field.type.decimals = 0;
  // Another exact half: rounding to even would give 2.
  EXPECT_EQ(Store(field, "2,5"), "3");
}

TEST_F(DataTypeTest, OnlyGermanSystemsDropThousandsPoints) {
  TDBFieldInfo field = Field(kDataTypeNumber);
  environment.german = false;
  // The comma becomes a point and the first point stays, giving 1.234.56; reading stops at the
  // second point, and 1.234 rounds to 1.23.
  EXPECT_EQ(Store(field, "1.234,56"), "1.23");  // the comma is a second point
}

TEST_F(DataTypeTest, NumbersWithoutStoredFormAreRefusedWithTheMessage) {
  TDBFieldInfo field = Field(kDataTypeNumber);
  // 1e5000 overflows even an 80-bit long double. 1e2000 fits into one and is refused all the same.
  for (const char* input : {"inf", "-inf", "nan", "1e5000", "1e2000"}) {
    for (bool check : {true, false}) {
      // Filled beforehand to show that a refusal clears the output, with or without checking.
      std::string out = "old";
      std::string message;
      EXPECT_FALSE(field.type.ConvertToStorage(input, out, check, &message)) << input;
      EXPECT_EQ(out, "");
      EXPECT_EQ(message, "Ungültige Eingabe");
    }
  }
}

TEST_F(DataTypeTest, EmptyInputIsRefusedOnlyWhenChecked) {
  TDBFieldInfo field = Field(kDataTypeText);
  field.type.mayBeEmpty = 0;
  std::string out;
  std::string message;
  EXPECT_FALSE(field.type.ConvertToStorage("", out, true, &message));
  EXPECT_EQ(message, "Ungültige Eingabe");
  EXPECT_TRUE(field.type.ConvertToStorage("", out, false, nullptr));
  field.type.dataType = kDataTypeNumber;
  // The same input stays empty in a number field that may be empty.
  EXPECT_EQ(Store(field, ""), "0.00");  // may not be empty: converted
}

TEST_F(DataTypeTest, YesNoStoresOneOrZero) {
  TDBFieldInfo field = Field(kDataTypeYesNo);
  // Yes is a fixed set of words and the values 1 and -1, not anything other than zero: 7 stores 0.
  // Blanks around the word are dropped, case does not matter, and empty input becomes 0 although
  // the field may be empty.
  const Conversion cases[] = {
      {"Ja", "1"},   {"yes", "1"}, {"1", "1"}, {"-1", "1"}, {" j ", "1"}, {"Y", "1"},
      {"nein", "0"}, {"0", "0"},   {"7", "0"}, {"", "0"},   {"x", "0"},   {"+1", "1"},
  };
  for (const Conversion& c : cases) EXPECT_EQ(Store(field, c.input), c.stored) << c.input;
}

TEST_F(DataTypeTest, TextLinkAndBinary) {
  EXPECT_EQ(Store(Field(kDataTypeText), " a;b "), " a;b ");
  EXPECT_EQ(Store(Field(kDataTypeLink), "17"), "17");
  // Text input cannot fill a binary field: the result is empty, yet the conversion succeeds.
  EXPECT_EQ(Store(Field(kDataTypeBinary), "data"), "");
}

TEST_F(DataTypeTest, DatesStoreSevenParts) {
  TDBFieldInfo field = Field(kDataTypeDate);
  // Years of one or two digits up to 20 land in the 2000s, from 21 on in the 1900s; three digits
  // stay as typed. Too few parts store an empty text without being refused, even when checked.
  // Input that already has seven parts passes unchanged, and the current time keeps its clock
  // parts in a pure date field too.
  const Conversion cases[] = {
      {"3.4.07", "3.4.2007.0.0.0.0"},
      {"3.4.25", "3.4.1925.0.0.0.0"},
      {"3.4.5", "3.4.2005.0.0.0.0"},
      {"3.4.20", "3.4.2020.0.0.0.0"},
      {"3.4.21", "3.4.1921.0.0.0.0"},
      {" 31.12.1999 ", "31.12.1999.0.0.0.0"},
      {"3.4.205", "3.4.205.0.0.0.0"},
      {"3.4", ""},
      {"", ""},
      {"1.2.2007.0.0.0.0", "1.2.2007.0.0.0.0"},
      {"\\RVALUE:NOW", "9.3.2007.14.30.15.250"},
  };
  for (const Conversion& c : cases) EXPECT_EQ(Store(field, c.input, true), c.stored) << c.input;
  environment.dateSeparator = '/';
  EXPECT_EQ(Store(field, "3/4/07"), "3.4.2007.0.0.0.0");
}

TEST_F(DataTypeTest, InvalidDatesAreRefusedWhenChecked) {
  TDBFieldInfo field = Field(kDataTypeDate);
  // One case for each limit: month above 12, day 0, day above 31, year above 9999 and a negative
  // day.
  for (const char* input : {"31.13.2005", "0.1.2005", "32.1.2005", "1.1.10000", "-3.4.2005"}) {
    std::string out;
    std::string message;
    EXPECT_FALSE(field.type.ConvertToStorage(input, out, true, &message)) << input;
    EXPECT_EQ(message, "Ungültige Eingabe");
  }
  // Without the check the same impossible month is stored as typed, so a reader of stored dates
  // cannot count on valid parts.
  EXPECT_EQ(Store(field, "31.13.2005", false), "31.13.2005.0.0.0.0");
}

TEST_F(DataTypeTest, TimesAndDateTimes) {
  TDBFieldInfo time = Field(kDataTypeTime);
  // The three date parts stay 0. A time field needs all three clock parts, so the next input
  // stores an empty text, while a date with time below accepts hours and minutes alone and sets
  // the seconds to 0.
  EXPECT_EQ(Store(time, "14:30:15"), "0.0.0.14.30.15.0");
  EXPECT_EQ(Store(time, "14:30"), "");
  EXPECT_EQ(Store(time, "\\RVALUE:NOW"), "9.3.2007.14.30.15.250");
  TDBFieldInfo dateTime = Field(kDataTypeDateTime);
  EXPECT_EQ(Store(dateTime, "9.3.2007 14:30:15"), "9.3.2007.14.30.15.0");
  EXPECT_EQ(Store(dateTime, "9.3.2007 14:30"), "9.3.2007.14.30.0.0");
  EXPECT_EQ(Store(dateTime, "9.3.07"), "9.3.7.0.0.0.0");  // no year expansion here
  EXPECT_EQ(Store(dateTime, "9.3"), "");
  EXPECT_EQ(Store(dateTime, "\\RVALUE:NOW"), "9.3.2007.14.30.15.250");
}

TEST_F(DataTypeTest, DisplayForms) {
  TDBFieldInfo number = Field(kDataTypeNumber);
  EXPECT_EQ(Show(number, "1234.50"), "1234,50");
  TDBFieldInfo yesNo = Field(kDataTypeYesNo);
  EXPECT_EQ(Show(yesNo, "1"), "Ja");
  EXPECT_EQ(Show(yesNo, "-1"), "Ja");
  EXPECT_EQ(Show(yesNo, "0"), "Nein");
  EXPECT_EQ(Show(yesNo, "1", false), "1");
  TDBFieldInfo text = Field(kDataTypeText);
  EXPECT_EQ(Show(text, "abc"), "abc");
  TDBFieldInfo link = Field(kDataTypeLink);
  EXPECT_EQ(Show(link, "3"), "");  // no database
  // Starts filled to show that a missing field empties the output instead of leaving the old text.
  std::string out = "x";
  TDataTypeInfo::CreateDisplayString(nullptr, "1", out, true, false, nullptr);
  EXPECT_EQ(out, "");
  std::string converted;
  // With the fifth argument true the value is typed text and goes through storage first: 3,5
  // becomes 3.50 and is shown as 3,50.
  TDataTypeInfo::CreateDisplayString(&number, "3,5", converted, true, true, nullptr);
  EXPECT_EQ(converted, "3,50");
}

TEST_F(DataTypeTest, DatesDisplayInTheTypesFormatAndKeepTheFieldsFormat) {
  TDBFieldInfo date = Field(kDataTypeDate);
  EXPECT_EQ(Show(date, "1.2.2007.0.0.0.0"), "01.02.2007");
  // The format used for display follows from the type; the field's own must come out unaltered,
  // because it is saved with the descriptor.
  EXPECT_EQ(date.type.dateFormat, "%d.%m.%Y");
  // Six parts are no stored date, so nothing is shown.
  EXPECT_EQ(Show(date, "1.2.2007.0.0.0"), "");
  TDBFieldInfo time = Field(kDataTypeTime);
  EXPECT_EQ(Show(time, "0.0.0.9.5.7.0"), "09:05:07");
  TDBFieldInfo dateTime = Field(kDataTypeDateTime);
  EXPECT_EQ(Show(dateTime, "9.3.2007.14.30.15.0"), "09.03.2007 14:30:15");
}

TEST_F(DataTypeTest, FormatDatePartsWalksTheFormat) {
  std::string out;
  // Day and month are padded to two digits, %% gives one percent sign, and an unknown letter such
  // as q is copied without its percent sign.
  EXPECT_TRUE(FormatDateParts("1.2.2007.3.4.5.6", "%Y-%m-%d %H%%%M:%S %q", out));
  EXPECT_EQ(out, "2007-02-01 03%04:05 q");
  const std::string longFormat(600, 'x');
  // The result of 602 characters still fits; the one of 1200 below does not, and then the call
  // fails and empties the output.
  EXPECT_TRUE(FormatDateParts("1.2.2007.0.0.0.0", (longFormat + "%d").c_str(), out));
  EXPECT_FALSE(FormatDateParts("1.2.2007.0.0.0.0", (longFormat + longFormat).c_str(), out));
  EXPECT_EQ(out, "");
}

TEST_F(DataTypeTest, SystemTimesAndTheirStoredTexts) {
  // SYSTEMTIME begins with year, month, weekday and day, so the 0 is the weekday, which the stored
  // text leaves out. Parts are written without padding.
  EXPECT_EQ(SystemTimeToStoredText(SYSTEMTIME{2006, 12, 0, 24, 18, 5, 9, 7}), "24.12.2006.18.5.9.7");
  const SYSTEMTIME read = StoredTextToSystemTime("24.12.2006.18.5.9.7");
  EXPECT_EQ(SystemTimeToStoredText(read), "24.12.2006.18.5.9.7");
  EXPECT_EQ(read.wYear, 2006);
  EXPECT_EQ(read.wMilliseconds, 7);
  // Not seven parts: the current local time.
  for (const char* text : {"24.12.2006.18.5.9", "24.12.2006.18.5.9.7.1", "", "24.12.2006"}) {
    // Seconds without milliseconds, one part too many, no text and a bare date all give the fake
    // clock's time, so a caller cannot tell a damaged text from the present moment by the result.
    EXPECT_EQ(SystemTimeToStoredText(StoredTextToSystemTime(text)), "9.3.2007.14.30.15.250")
        << text;
  }
  // A null text is accepted and handled like a malformed one; 250 is the fake clock's millisecond.
  EXPECT_EQ(StoredTextToSystemTime(nullptr).wMilliseconds, 250);
}

TEST_F(DataTypeTest, ParseDateText) {
  int day = 0, month = 0, year = 0;
  char separator = 0;
  // The result is year * 10000 + month * 100 + day, so dates sort as plain integers; -1 means no
  // valid date.
  EXPECT_EQ(ParseDateText("12/05/2006", &day, &month, &year, &separator), 20060512);
  EXPECT_EQ(separator, '/');
  EXPECT_EQ(day, 12);
  EXPECT_EQ(month, 5);
  EXPECT_EQ(year, 2006);
  // Separators may vary, and letters before a number are skipped. The year is taken as typed:
  // 1-2-3 gives 3 * 10000 + 2 * 100 + 1 = 30201, without the century that a date field adds.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"5.13.2006", -1},        {"", -1},          {"abc", -1},      {"1-2-3", 30201},
      {"31;12;9999", 99991231}, {"1.1.12345", -1}, {"0.1.2000", -1}, {"x1.x2.2000", 20000201},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDateValue(c.text), c.value) << c.text;
}

TEST_F(DataTypeTest, CompareValuesByType) {
  TDBFieldInfo date = Field(kDataTypeDate);
  long double number = 0;
  EXPECT_EQ(TDataTypeInfo::CompareValues(&date, "1.2.2007.0.0.0.0", "31.1.2007.23.59.59.999", false,
                                         false, false, &number, nullptr),
            1);
  // The first value comes back as one number made of year, month, day, hour, minute, second and
  // millisecond: 20070201000000000 here. The clock takes the lowest nine digits, so a later day
  // outweighs any time of day.
  EXPECT_EQ(number, 2007e13L + 2e11L + 1e9L);
  TDBFieldInfo dateTime = Field(kDataTypeDateTime);
  // A single millisecond decides between two dates with time.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&dateTime, "1.2.2007.0.0.0.0", "1.2.2007.0.0.0.1", false,
                                         false, false, nullptr, nullptr),
            -1);
  TDBFieldInfo time = Field(kDataTypeTime);
  // A time field ignores the date parts, so the same hour on different days is equal.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&time, "1.1.2000.10.0.0.0", "2.2.1999.10.0.0.0", false,
                                         false, false, nullptr, nullptr),
            0);
  TDBFieldInfo numberField = Field(kDataTypeNumber);
  // Compared as numbers, since as text 10,5 would come before 9.75. The comma is understood even
  // though the fourth argument is false.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&numberField, "10,5", "9.75", false, false, false, &number,
                                         nullptr),
            1);
  EXPECT_EQ(number, 10.5L);
  EXPECT_EQ(
      TDataTypeInfo::CompareValues(&numberField, "inf", "0", false, false, false, nullptr, nullptr),
      0);  // malformed values compare as zeros
  // With the fourth argument true both sides are converted as typed input first, and each becomes
  // 1234.50.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&numberField, "1.234,5", "1234.5", true, false, false,
                                         nullptr, nullptr),
            0);
  TDBFieldInfo yesNo = Field(kDataTypeYesNo);
  EXPECT_EQ(TDataTypeInfo::CompareValues(&yesNo, "0", "1", false, false, false, nullptr, nullptr),
            -1);
  EXPECT_EQ(TDataTypeInfo::CompareValues(&yesNo, "Ja", "1", true, false, false, nullptr, nullptr),
            0);
  TDBFieldInfo binary = Field(kDataTypeBinary);
  // Binary values have no order: different contents compare as equal.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&binary, "a", "b", false, false, false, nullptr, nullptr),
            0);
  TDBFieldInfo text = Field(kDataTypeText);
  // Texts follow the system collation, not the byte order.
  EXPECT_GT(TDataTypeInfo::CompareValues(&text, "B", "a", false, false, false, nullptr, nullptr),
            0);
  // Texts that differ only in case must not count as equal.
  EXPECT_NE(TDataTypeInfo::CompareValues(&text, "A", "a", false, false, false, nullptr, nullptr),
            0);
  EXPECT_EQ(TDataTypeInfo::CompareValues(&text, "B", "a", false, true, false, nullptr, nullptr), 1);
  EXPECT_EQ(CompareSortText("abc", "abc", true), 0);
}

TEST_F(DataTypeTest, SqlTypes) {
  // The codes are those of ODBC. Decimals matter for numbers alone: with none the column is an
  // integer (4), otherwise a double (8). A link is declared like text.
  const struct {
    int16_t type;
    int16_t decimals;
    int16_t sql;
  } cases[] = {
      {kDataTypeText, 2, 12},  {kDataTypeNumber, 2, 8},  {kDataTypeNumber, 0, 4},
      {kDataTypeYesNo, 2, -7}, {kDataTypeBinary, 2, -3}, {kDataTypeDateTime, 2, 11},
      {kDataTypeDate, 2, 9},   {kDataTypeTime, 2, 10},   {kDataTypeLink, 2, 12},
  };
  for (const auto& c : cases) {
    TDataTypeInfo type;
    type.dataType = c.type;
    type.decimals = c.decimals;
    EXPECT_EQ(type.GetSqlType(), c.sql) << c.type;
  }
}

TEST_F(DataTypeTest, SetFromSqlType) {
  const struct {
    int16_t sql;
    int precision;
    int16_t type;
    int16_t decimals;
    const char* format;
  } cases[] = {
      {12, 5, kDataTypeText, 2, "%d.%m.%Y"},
      {-1, 5, kDataTypeText, 2, "%d.%m.%Y"},
      {4, 5, kDataTypeNumber, 0, "%d.%m.%Y"},
      {-5, 5, kDataTypeNumber, 0, "%d.%m.%Y"},
      {9, 5, kDataTypeDate, 2, "%d.%m.%y"},
      {10, 5, kDataTypeTime, 2, "%H:%M:%S"},
      {11, 5, kDataTypeDateTime, 2, "%d.%m.%y %H:%M:%S"},
      {-7, 5, kDataTypeYesNo, 2, "%d.%m.%Y"},
      {-4, 5, kDataTypeBinary, 2, "%d.%m.%Y"},
      {8, 4, kDataTypeNumber, 4, "%d.%m.%Y"},
      {3, -1, kDataTypeNumber, 2, "%d.%m.%Y"},
      {0, 4, kDataTypeLink, 2, "%d.%m.%Y"},
      {13, 4, kDataTypeLink, 2, "%d.%m.%Y"},
      {-8, 4, kDataTypeLink, 2, "%d.%m.%Y"},
  };
  for (const auto& c : cases) {
    TDataTypeInfo type;
    // The start value shows what unknown codes do: 0, 13 and -8 leave the type alone, while each
    // known code has to replace it. The precision becomes the decimals only for 8 and 3, and not
    // when it is negative; the integer codes 4 and -5 set 0.
    type.dataType = kDataTypeLink;
    type.SetFromSqlType(c.sql, c.precision);
    EXPECT_EQ(type.dataType, c.type) << c.sql;
    EXPECT_EQ(type.decimals, c.decimals) << c.sql;
    EXPECT_EQ(type.dateFormat, c.format) << c.sql;
  }
}

TEST_F(DataTypeTest, ValueClasses) {
  const int16_t types[] = {0, 1, 2, 3, 4, 5, 6, 7};
  // Indexed in step with the types above. These are given as plain numbers, so swapping two
  // constants of different classes fails here. Without a database a link falls into class 0.
  const int classes[] = {0, 1, 2, 0, 2, 2, 2, 0};
  for (int i = 0; i < 8; ++i) {
    TDBFieldInfo field = Field(types[i]);
    EXPECT_EQ(TDataTypeInfo::GetValueClass(&field, nullptr), classes[i]) << i;
  }
}

TEST_F(DataTypeTest, DescriptorRoundTripsThroughItsStoredForm) {
  TDBFieldInfo field = Field(kDataTypeNumber);
  field.name = "Betrag";
  field.caption = "Beschriftung";
  field.valuePosition = 3;
  field.type.minimum = -1.5L;
  field.type.maximum = 1e6L;
  field.type.counterValue = 41;
  field.type.isCounter = 1;
  field.type.runningTotalSource = "Summe";
  MemoryFile stream;
  field.Write(stream);
  // marker, id, reserved, name, position, 2 bytes; block: 4+4+2+2+4+4+2, 2
  // reals, 3 bytes, 2 reals, 5 bytes, 6 strings, 3 bytes, 1 string;
  // caption.
  const size_t expected = 4 + 4 + 4 + (4 + 6) + 2 + 2 + 22 + 20 + 3 + 20 + 5 + (6 * 4 + 8 + 17) +
                          3 + (4 + 5) + (4 + 12);
  // Strings take a four-byte length plus their characters, and reals ten bytes. The six strings
  // hold 24 bytes of lengths, 8 of the default date format and 17 of the message, its umlaut
  // counting as one byte. The sum is 173.
  EXPECT_EQ(stream.Bytes().size(), expected);
  // Writing leaves the position at the end, so reading needs the rewind.
  stream.Seek(0);
  TDBFieldInfo read;
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(read.name, "Betrag");
  EXPECT_EQ(read.caption, "Beschriftung");
  EXPECT_EQ(read.valuePosition, 3);
  EXPECT_EQ(read.type.minimum, -1.5L);
  EXPECT_EQ(read.type.maximum, 1e6L);
  EXPECT_EQ(read.type.counterValue, 41);
  EXPECT_EQ(read.type.invalidInputMessage, "Ungültige Eingabe");
  EXPECT_EQ(read.type.runningTotalSource, "Summe");
  // The serial belongs to the object in memory and is not taken from the stream.
  EXPECT_NE(read.serial, field.serial);
}

TEST_F(DataTypeTest, OldTypeBlocksKeepTheDefaultsTheyLack) {
  TDBFieldInfo field = Field(kDataTypeText);
  // Both values differ from their default 0, so a reader that takes a value the old version
  // lacked, or misses one it had, is noticed.
  field.type.runningNumber = 1;
  field.type.runningTotal = 1;
  MemoryFile stream;
  field.type.Write(stream);
  const std::vector<uint8_t> written = stream.Bytes();
  // Version 3 has the running number, not the total or its source; version
  // 2 neither; the last string is empty (4 bytes).
  struct Case {
    uint8_t version;
    size_t cut;
    uint8_t runningNumber;
  };
  for (const Case& c : {Case{2, 1 + 1 + 4, 0}, Case{3, 1 + 4, 1}}) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> bytes = written;
    // The block starts with its version, and newer values were appended at the end. Changing the
    // first byte and cutting the tail therefore gives an old block.
    bytes[0] = c.version;
    bytes.resize(bytes.size() - c.cut);
    MemoryFile old(bytes);
    TDataTypeInfo read;
    read.Read(old);
    EXPECT_EQ(read.blockVersion, c.version);
    EXPECT_EQ(read.runningNumber, c.runningNumber);
    EXPECT_EQ(read.runningTotal, 0);
    // The reader has to stop exactly at the end, because in a descriptor the caption follows
    // directly.
    EXPECT_EQ(static_cast<size_t>(old.Position()), bytes.size());
  }
}

TEST_F(DataTypeTest, DescriptorWithoutMarkerOrCutShortFails) {
  MemoryFile stream(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  TDBFieldInfo field;
  // A wrong marker is an ordinary false, whereas data that ends early throws; callers have to deal
  // with both.
  EXPECT_FALSE(field.Read(stream));
  TDBFieldInfo full;
  MemoryFile written;
  full.Write(written);
  std::vector<uint8_t> bytes = written.Bytes();
  // Cuts into the caption, the last thing written.
  bytes.resize(bytes.size() - 3);
  MemoryFile cut(bytes);
  EXPECT_THROW(field.Read(cut), TMemFileReadWriteException);
  // A damaged string length fails on the short read, not on memory.
  MemoryFile huge(
      std::vector<uint8_t>{0x59, 0x4D, 0x52, 0x41, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  // After marker, id and reserved word comes a name length of 0xFFFFFFFF with no characters behind
  // it.
  EXPECT_THROW(field.Read(huge), TMemFileReadWriteException);
}

TEST_F(DataTypeTest, NewDescriptorsCountTheirSerial) {
  TDBFieldInfo first;
  TDBFieldInfo second;
  // Holds only while no other descriptor is created between the two. A copy keeps its source's
  // serial, so serials do not tell copies apart.
  EXPECT_EQ(second.serial, first.serial + 1);
  TDBFieldInfo copy(first);
  EXPECT_EQ(copy.serial, first.serial);
  EXPECT_EQ(first.type.blockVersion, 4u);
  EXPECT_EQ(first.type.decimals, 2);
  EXPECT_EQ(first.type.maximumCharacters, -1);
  EXPECT_EQ(first.type.mayBeEmpty, 1);
  EXPECT_EQ(first.valuePosition, -1);
}

}  // namespace

namespace {

TEST(LinkFields, ShowAndCompareThroughTheLinkedDatabase) {
  FakeEnvironment environment;
  TDBManager* const noDatabase = nullptr;
  TDBFieldInfo link;
  link.type.dataType = kDataTypeLink;
  // The hooks are global to the process, so the old ones are kept for putting back at the end.
  const auto savedDisplay = EngineHooks().displayLinkValue;
  const auto savedClass = EngineHooks().linkValueClass;
  // The shown texts sort the opposite way to the stored values 1 and 2, which lets the comparison
  // below reveal which of the two it uses.
  EngineHooks().displayLinkValue = [](const TDBFieldInfo&, const std::string& stored, TDBManager&) {
    return stored == "1" ? "Zeta" : "Alpha";
  };
  EngineHooks().linkValueClass = [](const TDBFieldInfo&, TDBManager&) { return 1; };
  TDBManager database;
  std::string shown;
  TDataTypeInfo::CreateDisplayString(&link, "1", shown, true, false, &database);
  EXPECT_EQ(shown, "Zeta");
  // The text still holds Zeta from the call before, so this also shows that it is emptied.
  TDataTypeInfo::CreateDisplayString(&link, "1", shown, true, false, noDatabase);
  EXPECT_EQ(shown, "");
  // Stored, 1 comes before 2; shown, Zeta comes after Alpha. The result 1 proves that the shown
  // texts are compared.
  EXPECT_EQ(TDataTypeInfo::CompareValues(&link, "1", "2", false, true, false, nullptr, &database),
            1);
  EXPECT_EQ(TDataTypeInfo::GetValueClass(&link, &database), 1);
  // Without a database the hook's answer 1 is not used.
  EXPECT_EQ(TDataTypeInfo::GetValueClass(&link, noDatabase), 0);
  // Reached even when a check above fails, since EXPECT macros do not leave the test.
  EngineHooks().displayLinkValue = savedDisplay;
  EngineHooks().linkValueClass = savedClass;
}

}  // namespace
