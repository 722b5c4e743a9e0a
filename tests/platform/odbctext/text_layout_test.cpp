// Typed values of text columns and the schema.ini section of a file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/odbctext/schema_ini.h"
#include "platform/odbctext/text_values.h"

namespace odbctext {
namespace {

// Tests the parsers beneath the driver directly, with neither a driver manager nor files. The
// value parsers turn a field's text into a number or a normalised date and return an empty
// optional for text that does not fit. ParseSchemaIni takes the whole ini text and a file name and
// returns the layout of that file's section, or defaults if it has none.
TEST(TextLayoutTest, FloatsFollowTheDecimalSymbol) {
  struct Case {
    std::string text;
    char symbol;
    std::optional<double> value;
  };
  // Groups before the comma need exactly three digits: 1.234.567,25 is accepted, while 1.23,4 and
  // 12.3456,7 are not. 1e999 is beyond the range of a double. With '^' as symbol 7 still parses,
  // because it contains no decimal symbol.
  const std::vector<Case> cases = {
      {"1234,5", ',', 1234.5},   {"1.234,5", ',', 1234.5}, {"1.234.567,25", ',', 1234567.25},
      {"-0,25", ',', -0.25},     {"+3", ',', 3.0},         {",5", ',', 0.5},
      {"1,5e2", ',', 150.0},     {"2.5", '.', 2.5},        {"1e-3", '.', 0.001},
      // A dot with a decimal comma only groups thousands before a comma.
      {"1.5", ',', std::nullopt}, {"1.234", ',', std::nullopt}, {"1.23,4", ',', std::nullopt},
      {"12.3456,7", ',', std::nullopt}, {".5", ',', std::nullopt},
      {"1,234.5", '.', std::nullopt}, {"1,5", '.', std::nullopt}, {"", ',', std::nullopt},
      {"-", ',', std::nullopt},  {"1e", ',', std::nullopt}, {"1e999", '.', std::nullopt},
      {"12a", ',', std::nullopt}, {"1,5", '^', std::nullopt}, {"7", '^', 7.0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTextFloat(c.text, c.symbol), c.value) << c.text << " " << c.symbol;
}

TEST(TextLayoutTest, IntegersAndDates) {
  EXPECT_EQ(ParseTextInteger("-17"), -17);
  EXPECT_EQ(ParseTextInteger("+17"), 17);
  // The whole text must be one optional sign and digits; the last case overflows even 64 bits.
  for (const char* bad : {"", "+", "+-1", "1.0", "1 2", "0x10", "99999999999999999999"}) {
    EXPECT_EQ(ParseTextInteger(bad), std::nullopt) << bad;
  }
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  // Day and month may have one digit in the dotted form but need two in the form with hyphens. A
  // time needs hours and minutes, and missing seconds become 00. 29 February passes for 2024 and
  // fails for 2023, which is no leap year.
  const std::vector<Case> dates = {
      {"3.1.2024", "2024-01-03 00:00:00"},         {"03.01.2024 7:05", "2024-01-03 07:05:00"},
      {"2024-01-03", "2024-01-03 00:00:00"},       {"2024-12-31 23:59:59", "2024-12-31 23:59:59"},
      {"29.2.2024", "2024-02-29 00:00:00"},        {"29.2.2023", std::nullopt},
      {"31.4.2024", std::nullopt},                 {"2024-1-3", std::nullopt},
      {"3.1.24", std::nullopt},                    {"2024-01-03 24:00", std::nullopt},
      {"2024-01-03 12:60", std::nullopt},          {"2024-01-03T12:00", std::nullopt},
      {"2024-01-03 12", std::nullopt},             {"0.1.2024", std::nullopt},
      {"3.13.2024", std::nullopt},                 {"", std::nullopt},
  };
  for (const Case& c : dates) EXPECT_EQ(ParseTextDate(c.text), c.value) << c.text;
}

TEST(TextLayoutTest, ReadsTheSectionOfTheFile) {
  // The section is found without regard to case, and the first section's tab format must not leak
  // into it. Col3 stands before Col2 on purpose: the number, not the order of the lines, decides
  // the position.
  const std::string ini =
      "[andere.csv]\r\nFormat=TabDelimited\r\nCol1=X Integer\r\n"
      "[Kunden.CSV]\r\nColNameHeader=False\r\nFormat=Delimited(;)\r\nDecimalSymbol=,\r\nTextDelimiter=none\r\n"
      "Col1=Nr Integer\r\nCol3=\"Name (lang)\" Char Width 40\r\nCol2=Betrag Float\r\nCol4=Am Date\r\n"
      "Col5=Text LongChar\r\nCol6=Wer Unbekannt\r\n";
  const TextFileLayout layout = ParseSchemaIni(ini, "kunden.csv");
  EXPECT_EQ(layout.separator, ';');
  EXPECT_EQ(layout.text_delimiter, 0);
  EXPECT_EQ(layout.decimal_symbol, ',');
  EXPECT_EQ(layout.column_name_header, false);
  ASSERT_EQ(layout.columns.size(), 6u);
  EXPECT_EQ(layout.columns[0].name, "Nr");
  EXPECT_EQ(layout.columns[0].type, TextColumnType::kInteger);
  EXPECT_EQ(layout.columns[1].type, TextColumnType::kFloat);
  EXPECT_EQ(layout.columns[2].name, "Name (lang)");
  EXPECT_EQ(layout.columns[3].type, TextColumnType::kDate);
  EXPECT_EQ(layout.columns[4].type, TextColumnType::kLongChar);
  // An unknown type name falls back to text instead of dropping the column.
  EXPECT_EQ(layout.columns[5].type, TextColumnType::kChar);

  EXPECT_EQ(ParseSchemaIni("[a.txt]\nFormat=Delimited(\t)\n", "a.txt").separator, '\t');
  EXPECT_EQ(ParseSchemaIni("[a.txt]\nFormat=Delimited( )\n", "a.txt").separator, ' ');
  // Empty brackets give 0, which the reader takes as no separator at all.
  EXPECT_EQ(ParseSchemaIni("[a.txt]\nFormat=Delimited()\n", "a.txt").separator, 0);
  EXPECT_EQ(ParseSchemaIni("[a.txt]\nTextDelimiter='\n", "a.txt").text_delimiter, '\'');
  // Gaps among the columns are text columns; no section: the defaults.
  const TextFileLayout gaps = ParseSchemaIni("[a.txt]\nCol3=c Integer\n", "a.txt");
  // Col3 alone makes three columns, the first without a name.
  ASSERT_EQ(gaps.columns.size(), 3u);
  EXPECT_EQ(gaps.columns[0].name, "");
  const TextFileLayout none = ParseSchemaIni("[b.txt]\nFormat=Delimited(;)\n", "a.txt");
  EXPECT_EQ(none.separator, ',');
  EXPECT_EQ(none.text_delimiter, '"');
  EXPECT_FALSE(none.column_name_header.has_value());
  EXPECT_TRUE(none.columns.empty());
}

}  // namespace
}  // namespace odbctext
