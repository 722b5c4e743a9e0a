// AnalyseTextLayout and ScanTextSource on fixture files.
#include <gtest/gtest.h>

#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/text_analysis.h"
#include "tests/support/test_support.h"

namespace {

// Runs the text layout analysis and the text scan over fixture files and compares what comes back.
// Analyse calls AnalyseTextLayout directly and gathers its many output arguments in a Layout, so a
// test can check them as one value. The scan tests go through the shared GlobalInfo object
// instead: they set the path and separator on it, call ScanTextSource and read the results from
// the same object, which the fixture resets before each test.
struct Layout {
  bool found = false;
  char separator = 0;
  CString whole, table, other;
  std::vector<CString> header;
  int32_t first = -1, last = -1, columns = -1;
  bool wholeFile = false;
};

// A separator of 0 leaves the choice to the analysis; the tests then read the one it picked from
// the returned Layout.
Layout Analyse(const std::string& fixture, bool header, char separator = 0) {
  Layout l;
  l.separator = separator;
  c_StringTokenizer lines;
  const std::string path = vorlan_test::DataPath("kelmora/text/" + fixture);
  l.found = AnalyseTextLayout(path.c_str(), header, l.separator, lines, l.whole, false, l.table, l.other, l.header,
                              l.first, l.last, l.columns, l.wholeFile);
  return l;
}

class TextAnalysisTest : public ::testing::Test {
 protected:
  // Both settings live outside the fixture, so values from an earlier test would otherwise carry
  // over into this one.
  void SetUp() override {
    GlobalInfo().Reset();
    ImportMode() = true;
  }
};

TEST_F(TextAnalysisTest, LayoutsOfTheFixtures) {
  const struct {
    const char* fixture;
    bool header;
    bool found;
    char separator;
    int32_t first, last, columns;
    bool wholeFile;
    const char* other;
  } cases[] = {
      {"remarks_semicolon.csv", true, true, ';', 3, 4, 3, false, "Kundenliste Mai\nerstellt von Buchhaltung\n"},
      {"single_field.txt", false, true, '\t', 0, 2, 1, true, ""},
      {"no_header_whole.csv", false, true, ';', 0, 2, 3, true, ""},
      {"no_header_trailing.csv", false, true, ';', 0, 2, 3, false, ""},
      {"more_fields_after.csv", true, true, ';', 1, 2, 2, false, "Summe;1;2;3\nEnde\n"},
      {"empty_header_field.csv", true, true, ';', 1, 2, 3, false, ""},
  };
  for (const auto& c : cases) {
    Layout l = Analyse(c.fixture, c.header);
    EXPECT_EQ(l.found, c.found) << c.fixture;
    EXPECT_EQ(l.separator, c.separator) << c.fixture;
    EXPECT_EQ(l.first, c.first) << c.fixture;
    EXPECT_EQ(l.last, c.last) << c.fixture;
    EXPECT_EQ(l.columns, c.columns) << c.fixture;
    EXPECT_EQ(l.wholeFile, c.wholeFile) << c.fixture;
    EXPECT_EQ(l.other, c.other) << c.fixture;
  }
  // The table text takes in the header but neither the remarks nor a final line break.
  Layout remarks = Analyse("remarks_semicolon.csv", true);
  EXPECT_EQ(remarks.header, (std::vector<CString>{"Name", "Ort", "Betrag"}));
  EXPECT_EQ(remarks.table, "Name;Ort;Betrag\nMüller;Köln;10\nSchulz;Bonn;20");
  Layout empty = Analyse("empty_header_field.csv", true);
  EXPECT_EQ(empty.header, (std::vector<CString>{"Name", "", "Ort"}));  // the first line, as no line qualifies
  Layout missing = Analyse("fehlt.csv", true);
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.first, -1);
  EXPECT_EQ(missing.columns, -1);
}

TEST_F(TextAnalysisTest, QuotedFieldsKeepTheirSeparatorsAndUtf8IsDecoded) {
  Layout l = Analyse("quoted_utf8.csv", true);
  ASSERT_TRUE(l.found);
  EXPECT_EQ(l.separator, ',');
  EXPECT_EQ(l.columns, 2);
  CGlobalInfo& g = GlobalInfo();
  g.m_DataSource = vorlan_test::DataPath("kelmora/text/quoted_utf8.csv").c_str();
  g.m_TextSeparatorType = 2;
  // Starts as the opposite of the expected answer, so the scan itself has to set it.
  bool allLinesFit = false;
  ASSERT_TRUE(g.ScanTextSource(allLinesFit, nullptr));
  EXPECT_TRUE(allLinesFit);
  ASSERT_EQ(g.m_TextPreviewLines.size(), 3u);
  EXPECT_EQ(g.m_TextPreviewLines[1], (CImportTXTLine{"Müller, Hans", "Köln"}));
  EXPECT_EQ(g.m_TextPreviewLines[2], (CImportTXTLine{"Schulz \"Bob\"", "Bonn"}));
  EXPECT_EQ(g.m_TableList, (std::vector<CString>{"[TEXTDATEI]"}));
}

TEST_F(TextAnalysisTest, ScanTextSourceFillsTheLayout) {
  CGlobalInfo& g = GlobalInfo();
  g.m_DataSource = vorlan_test::DataPath("kelmora/text/ragged.csv").c_str();
  // Type 4 with the user separator ";" comes back as type 1, while the user separator keeps its
  // text.
  g.m_TextSeparatorType = 4;
  g.m_TextUserSeparator = ";";
  // Only the first field has a type and a precision beforehand. The scan keeps 8 and 4 and adds 12
  // and 2 for the second field.
  g.m_TextFieldTypes = {8};
  g.m_TextFieldPrecisions = {4};
  bool allLinesFit = true;
  CString other;
  ASSERT_TRUE(g.ScanTextSource(allLinesFit, &other));
  EXPECT_FALSE(allLinesFit);
  EXPECT_EQ(g.m_TextSeparatorType, 1);
  EXPECT_EQ(g.m_TextUserSeparator, ";");
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"Name", "Ort"}));
  EXPECT_EQ(g.m_TextFieldTypes, (std::vector<int32_t>{8, 12}));
  EXPECT_EQ(g.m_TextFieldPrecisions, (std::vector<int32_t>{4, 2}));
  ASSERT_EQ(g.m_TextPreviewLines.size(), 4u);
  EXPECT_EQ(g.m_TextPreviewLines[1], (CImportTXTLine{"A", "B"}));  // the third field dropped
  EXPECT_EQ(g.m_TextPreviewLines[2], (CImportTXTLine{"C", ""}));   // padded
  EXPECT_EQ(g.m_TextPreviewLines[3], (CImportTXTLine{"Schulz", "Bonn"}));

  g.m_DataSource = vorlan_test::DataPath("kelmora/text/long_value.csv").c_str();
  ASSERT_TRUE(g.ScanTextSource(allLinesFit, nullptr));
  EXPECT_EQ(g.m_TextFieldTypes, (std::vector<int32_t>{8, -1}));  // the kept type, then the long value

  // Without a header the given names stay and the gaps are filled by position counted from 1,
  // hence "Feld2".
  g.m_TextUseHeader = false;
  g.m_TextFieldNames = {"Erste"};
  ASSERT_TRUE(g.ScanTextSource(allLinesFit, nullptr));
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"Erste", "Feld2"}));

  // A failed scan must also empty the field lists, or those of the previous file would seem to
  // belong to this one.
  g.m_DataSource = vorlan_test::DataPath("kelmora/text/fehlt.csv").c_str();
  EXPECT_FALSE(g.ScanTextSource(allLinesFit, nullptr));
  EXPECT_TRUE(g.m_TextFieldNames.empty() && g.m_TextFieldTypes.empty() && g.m_TextFieldPrecisions.empty());
}

}  // namespace
