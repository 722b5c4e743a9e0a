// The reader of delimited text files: decoding, splitting, damaged input
// and the committed sample files.
#include "platform/odbctext/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace odbctext {
namespace {

// The fields of every record, "|" between fields and "/" between records;
// a quoted field is shown in <>.
std::string Show(std::string_view text, DelimitedFormat format) {
  DelimitedReader reader(text, format);
  TextRecord record;
  std::string shown;
  bool first = true;
  while (reader.Next(&record)) {
    if (!first) shown += "/";
    first = false;
    for (size_t i = 0; i < record.fields.size(); ++i) {
      if (i) shown += "|";
      const TextField& field = record.fields[i];
      shown += field.quoted ? "<" + field.value + ">" : field.value;
    }
  }
  return shown;
}

TEST(TextReaderTest, DetectsAndDecodesEncodings) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::string text;  // Windows-1252
  };
  const std::vector<Case> cases = {
      {"", TextEncoding::kWindows1252, ""},
      {"plain ASCII", TextEncoding::kWindows1252, "plain ASCII"},
      {"M\xC3\xBCller", TextEncoding::kUtf8, "M\xFCller"},
      {"M\xFCller", TextEncoding::kWindows1252, "M\xFCller"},
      // One invalid sequence makes the whole file Windows-1252.
      {"\xC3\xBC and \xFC", TextEncoding::kWindows1252, "\xC3\xBC and \xFC"},
      {"\xEF\xBB\xBF\xE2\x82\xAC 5", TextEncoding::kUtf8WithMark, "\x80 5"},
      {"\xEF\xBB\xBF\xE4\xB8\xAD", TextEncoding::kUtf8WithMark, "?"},
      // With a byte order mark a malformed sequence is one '?' a byte.
      {"\xEF\xBB\xBF" "a\xFF" "b", TextEncoding::kUtf8WithMark, "a?b"},
      {std::string("\xFF\xFE" "A\0\xE4\0\xAC\x20", 8), TextEncoding::kUtf16LittleEndian, "A\xE4\x80"},
      {std::string("\xFE\xFF\0A\0\xE4", 6), TextEncoding::kUtf16BigEndian, "A\xE4"},
      // A pair beyond the code page, a lone surrogate, an odd last byte.
      {std::string("\xFF\xFE=\xD8\x00\xDEx\0\x00\xDC" "y\0z", 13), TextEncoding::kUtf16LittleEndian, "?x?y?"},
      // Overlong forms and surrogates in UTF-8 are not UTF-8.
      {"\xC0\xAF", TextEncoding::kWindows1252, "\xC0\xAF"},
      {"\xED\xA0\x80", TextEncoding::kWindows1252, "\xED\xA0\x80"},
      {"\xF4\x90\x80\x80", TextEncoding::kWindows1252, "\xF4\x90\x80\x80"},
      {"\xE2\x82", TextEncoding::kWindows1252, "\xE2\x82"},
  };
  for (const Case& c : cases) {
    TextEncoding encoding = TextEncoding::kUtf16BigEndian;
    EXPECT_EQ(DecodeToWindows1252(c.bytes, &encoding), c.text) << c.bytes;
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
  }
}

TEST(TextReaderTest, SplitsRecordsAndFields) {
  struct Case {
    std::string text;
    DelimitedFormat format;
    std::string shown;
  };
  const DelimitedFormat semicolon{';', '"'};
  const DelimitedFormat comma{',', '"'};
  const std::vector<Case> cases = {
      {"", semicolon, ""},
      {"a;b", semicolon, "a|b"},
      {"a;b\n", semicolon, "a|b/"},  // a final line feed gives an empty record
      {"a;b\r\nc;d\r\n", semicolon, "a|b/c|d/"},
      {"\n\nx", semicolon, "//x"},
      {"a;;b;", semicolon, "a||b|"},
      {";", semicolon, "|"},
      {" a ; b ", semicolon, " a | b "},  // unquoted fields stand as they are
      {"\"M\xFCller, Hans\",Hans", comma, "<M\xFCller, Hans>|Hans"},
      {"\"a\"\"b\",c", comma, "<a\"b>|c"},
      {"\"\",x", comma, "<>|x"},
      {"\"zwei\nZeilen\";x\ny", semicolon, "<zwei\nZeilen>|x/y"},
      {"\"mit\r\nCRLF\";x", semicolon, "<mit\r\nCRLF>|x"},
      {"a;  \"b;c\"  ;d", semicolon, "a|<b;c>|d"},   // blanks around the quotes
      {"\"ab\"cd;e", semicolon, "<abcd>|e"},          // text after the closing one
      {"ab\"c;d", semicolon, "ab\"c|d"},              // a delimiter inside stays
      {"'x;y';z", {';', '\''}, "<x;y>|z"},
      {"\"x;y\";z", {';', 0}, "\"x|y\"|z"},         // no delimiter: no quoting
      {"a b  c", {' ', '"'}, "a|b||c"},
      {" \"x\"", {' ', '"'}, "|<x>"},                // no blanks skipped when they separate
      {"a\tb", {'\t', '"'}, "a|b"},
      {"a;b", {0, '"'}, "a;b"},                       // no separator: one field
      {"a\rb;c", semicolon, "ab|c"},                  // a lone carriage return is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.text, c.format), c.shown) << c.text;
}

// Damaged input: every case gives a defined answer and loses no text.
TEST(TextReaderTest, DamagedInputTable) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      // A delimiter that never closes does not swallow the rest.
      {"\"offen;a\nb;c", "\"offen|a/b|c"},
      {"x;\"", "x|\""},
      {"\"", "\""},
      {"\"a\"\"", "\"a\"\""},
      // After an unclosed one, later delimiters are plain text too.
      {"\"a\n\"\";b", "\"a/\"\"|b"},
      {std::string("a\0b;c", 5), std::string("a\0b|c", 5)},
      {"\r\r\r", ""},
      {"\r\n\r\n", "//"},
      {std::string(70000, 'x') + ";y", std::string(70000, 'x') + "|y"},
  };
  const DelimitedFormat format{';', '"'};
  for (const Case& c : cases) EXPECT_EQ(Show(c.text, format), c.shown) << c.text.substr(0, 40);
}

TEST(TextReaderTest, CountsLinesOfRecordsAndFields) {
  DelimitedReader reader("a;\"b\nc\";d\n\ne;\"\nf\"", {';', '"'});
  TextRecord record;
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ(record.line, 1);
  ASSERT_EQ(record.fields.size(), 3u);
  EXPECT_EQ(record.fields[2].line, 2);
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ(record.line, 3);
  EXPECT_TRUE(record.fields.empty());
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ(record.line, 4);
  ASSERT_EQ(record.fields.size(), 2u);
  EXPECT_EQ(record.fields[1].value, "\nf");
  EXPECT_FALSE(reader.Next(&record));
}

TEST(TextReaderTest, RecordTextsKeepQuotesAndSplitAgain) {
  const DelimitedFormat format{',', '"'};
  const std::vector<std::string> records =
      SplitRecordTexts("h1,h2\r\n\"a,\r\nb\",c\r\n", format);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "h1,h2");
  EXPECT_EQ(records[1], "\"a,\r\nb\",c");
  EXPECT_EQ(records[2], "");
  const std::vector<TextField> fields = SplitRecordFields(records[1], format);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].value, "a,\r\nb");
  EXPECT_TRUE(fields[0].quoted);
  EXPECT_EQ(fields[1].value, "c");
  EXPECT_TRUE(SplitRecordFields("", format).empty());
}

TEST(TextReaderTest, ReadsTheSampleFiles) {
  std::string text;
  TextEncoding encoding{};
  ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath("odbctext/quoted_utf8.csv"), &text, &encoding));
  EXPECT_EQ(encoding, TextEncoding::kUtf8);
  EXPECT_EQ(Show(text, {',', '"'}),
            "Name|Vorname|Notiz/<M\xFCller, Hans>|Hans|<sagt \"Hallo\"\nund geht>/Stra\xDF" "er|Eva|/");

  ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath("odbctext/utf16le_bom.txt"), &text, &encoding));
  EXPECT_EQ(encoding, TextEncoding::kUtf16LittleEndian);
  EXPECT_EQ(Show(text, {'\t', '"'}), "Name|Ort/J\xFCrgen|G\xF6ttingen/Zo\xEB|\x80uro/");

  ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath("odbctext/utf8_bom.csv"), &text, &encoding));
  EXPECT_EQ(encoding, TextEncoding::kUtf8WithMark);
  EXPECT_EQ(Show(text, {';', '"'}), "Name|Preis/<Gr\xFC\xDF" "e>|1,5/");

  // Windows-1252 with remark lines above the table and a blank last line.
  ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath("odbctext/remarks_semicolon.csv"), &text, &encoding));
  EXPECT_EQ(encoding, TextEncoding::kWindows1252);
  EXPECT_EQ(SplitRecordTexts(text, {';', '"'}),
            (std::vector<std::string>{"Export vom 3.1.2024", "Bitte nicht bearbeiten", "Name;Ort;Betrag",
                                      "Meier;Bonn;12,50", "Schulz;K\xF6ln;7", "", ""}));
}

// The sample files of the text analysis, as the reader splits them: the
// number of fields of each record ("-" for an empty record).
TEST(TextReaderTest, SplitsTheAnalysisSamples) {
  struct Case {
    const char* file;
    char separator;
    std::string counts;
  };
  const std::vector<Case> cases = {
      {"single_field.txt", ';', "1 1 1 -"},
      {"no_final_break.csv", ';', "2 2"},  // no empty last record
      {"more_fields_later.csv", ';', "2 2 3 2 -"},
      {"empty_header_field.csv", ';', "3 3 3 -"},
      {"remarks_semicolon.csv", ';', "1 1 3 3 3 - -"},
      {"quoted_long.csv", ';', "2 2 2 -"},
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath(std::string("odbctext/") + c.file), &text)) << c.file;
    DelimitedReader reader(text, {c.separator, '"'});
    TextRecord record;
    std::string counts;
    while (reader.Next(&record)) {
      if (!counts.empty()) counts += " ";
      counts += record.fields.empty() ? "-" : std::to_string(record.fields.size());
    }
    EXPECT_EQ(counts, c.counts) << c.file;
  }
  std::string text;
  ASSERT_TRUE(ReadTextFile(vorlan_test::DataPath("odbctext/quoted_long.csv"), &text));
  const std::vector<std::string> records = SplitRecordTexts(text, {';', '"'});
  const std::vector<TextField> fields = SplitRecordFields(records.at(1), {';', '"'});
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].value, "Meier");
  EXPECT_EQ(fields[1].value, std::string(300, 'x'));
}

TEST(TextReaderTest, RefusesWhatIsNoReadableFile) {
  std::string text = "old";
  EXPECT_FALSE(ReadTextFile(vorlan_test::ScratchDir() + "/missing.csv", &text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(ReadTextFile(vorlan_test::ScratchDir(), &text));  // a folder
}

}  // namespace
}  // namespace odbctext
