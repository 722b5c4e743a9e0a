// Merged documents and the actions on entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/kernel_time.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/merge_document.h"
#include "vorlan/interface/vorlan_api.h"

using vorlan_interface::MergeDocument;
using vorlan_interface::MergeText;
using vorlan_interface::TemplateKindOf;
using vorlan_interface::TranslateValue;
using vorlan_interface::TTemplateKind;

namespace {

FieldDescription Field(const char* name, int16_t type = 0) {
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.decimals = 0;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = name;
  return d;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MergeText, PlaceholdersInOnePass) {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"Nr", "7"}, {"Nr2", "acht"}, {"Name", "Meier"}, {"Self", "$Self"}, {"Leer", ""}};
  struct Case {
    const char* text;
    const char* merged;
  } cases[] = {
      {"Herr $Name.", "Herr Meier."},
      {"$NAME $name $nAmE", "Meier Meier Meier"},
      {"$Nr/$Nr2/$Nr3", "7/acht/73"},          // longest name wins
      {"[$Self]", "[$Self]"},                  // inserted text is not scanned again
      {"$$Name$", "$Meier$"},
      {"$Leer|$Unbekannt", "|$Unbekannt"},
      {"$DATE $date $DATUM", "05.03.2026 05.03.2026 $DATUM"},
      {"kein Platzhalter", "kein Platzhalter"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeText(c.text, fields, "05.03.2026"), c.merged) << c.text;
  // A field DATE beats the date.
  EXPECT_EQ(MergeText("$Date", {{"DATE", "Feld"}}, "05.03.2026"), "Feld");
}

TEST(MergeText, KindsAndEscapes) {
  struct Case {
    const char* path;
    TTemplateKind kind;
  } kinds[] = {{"a.rtf", TTemplateKind::Rtf},     {"/x/A.RTF  ", TTemplateKind::Rtf},
               {"a.htm", TTemplateKind::Html},    {"a.SHTML", TTemplateKind::Html},
               {"a.html ", TTemplateKind::Html},  {"a.txt", TTemplateKind::Text},
               {"rtf", TTemplateKind::Text},      {nullptr, TTemplateKind::Text}};
  for (const Case& c : kinds) EXPECT_EQ(TemplateKindOf(c.path), c.kind) << (c.path ? c.path : "null");
  const std::string value = "a\\{b}\r\nc<&>\"\nd";
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Rtf), "a\\\\\\{b\\}\\par c<&>\"\\par d");
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Html), "a\\{b}<br>c&lt;&amp;&gt;&quot;<br>d");
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Text), value);
}

class MergeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = vorlan_test::MakeTempDir("merge") + "/";
    db = VORLAN_OpenDB((folder + "m.dbd").c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
    FieldDescription name = Field("Name"), nr = Field("Nr", 1), nr2 = Field("Nr2", 1),
                     ok = Field("Aktiv", 2);
    VORLAN_AddField(db, &name, -1, 1);
    VORLAN_AddField(db, &nr, -1, 1);
    VORLAN_AddField(db, &nr2, -1, 1);
    VORLAN_AddField(db, &ok, -1, 1);
    entry = VORLAN_AddRecord(db, -2, "r", 0, "Mei{er}\r\nZeile", 0, 1, nullptr);
    VORLAN_SetData(db, 1, "3", entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 2, "4", entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 3, "1", entry, 0, nullptr, nullptr);
    SYSTEMTIME clock{};
    clock.wYear = 2026;
    clock.wMonth = 2;
    clock.wDay = 9;
    clock.wHour = 12;
    SetTestClock(clock);
  }
  void TearDown() override {
    ClearTestClock();
    if (db) VORLAN_CloseDB(db);
  }
  TDBManager* Engine() { return DatabasePool().Find(db); }
  VORLAN_DB db = nullptr;
  EntryId entry = 0;
  std::string folder;
};

TEST_F(MergeDocumentTest, WritesByKindWithTheTestClock) {
  const std::string text = "$name|$Nr|$Nr2|$Aktiv|$DATE";
  const std::string rtf = folder + "out.rtf", txt = folder + "out.txt";
  ASSERT_TRUE(MergeDocument(Engine(), entry, "vorlage.rtf", text, rtf.c_str()));
  EXPECT_EQ(ReadAll(rtf), "Mei\\{er\\}\\par Zeile|3|4|Ja|09.02.2026");
  ASSERT_TRUE(MergeDocument(Engine(), entry, "vorlage.txt", text, txt.c_str()));
  EXPECT_EQ(ReadAll(txt), "Mei{er}\r\nZeile|3|4|Ja|09.02.2026");
  struct stat status {};
  ASSERT_EQ(stat(rtf.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(MergeDocumentTest, UnwritableOutputIsFalse) {
  const std::string file = folder + "datei";
  std::ofstream(file) << "x";
  EXPECT_FALSE(MergeDocument(Engine(), entry, "a.txt", "$Name", (folder + "fehlt/out.txt").c_str()));
  EXPECT_FALSE(MergeDocument(Engine(), entry, "a.txt", "$Name", (file + "/out.txt").c_str()));
  EXPECT_FALSE(MergeDocument(Engine(), entry, "a.txt", "$Name", ""));
}

}  // namespace
