// Merged documents and the actions on entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/kernel_time.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/field_description.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/merge_document.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"

using vorlan_interface::MergeDocument;
using vorlan_interface::MergeText;
using vorlan_interface::TemplateKindOf;
using vorlan_interface::TranslateValue;
using vorlan_interface::TTemplateKind;

namespace {

using vorlan_test::Field;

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

// Three records (Name, Ort, Aktiv yes/no, Sperre read-only), a category
// first, and one clipboard and one replace set.
class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = vorlan_test::MakeTempDir("actions") + "/";
    db = VORLAN_OpenDB((folder + "a.dbd").c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
    FieldDescription name = Field("Name"), place = Field("Ort"), yes = Field("Aktiv", 2),
                     locked = Field("Sperre");
    locked.readOnly = 1;
    VORLAN_AddField(db, &name, -1, 1);
    VORLAN_AddField(db, &place, -1, 1);
    VORLAN_AddField(db, &yes, -1, 1);
    VORLAN_AddField(db, &locked, -1, 1);
    category = VORLAN_AddCategory(db, -2, "Gruppe");
    const char* names[] = {"Meier", "Huber", "Schmidt"};
    for (int i = 0; i < 3; ++i) {
      ids[i] = VORLAN_AddRecord(db, -2, names[i], 0, names[i], 0, 1, nullptr);
      VORLAN_SetData(db, 1, i == 1 ? "" : "Ulm", ids[i], 0, nullptr, nullptr);
      VORLAN_SetData(db, 2, i == 0 ? "1" : "0", ids[i], 0, nullptr, nullptr);
    }
    TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
    ASSERT_NE(sets, nullptr);
    clip = sets->ClipBoard.EntryAt(sets->ClipBoard.Add("Kopie"));
    replace = sets->Replace.EntryAt(sets->Replace.Add("Leeren"));
    ASSERT_TRUE(clip && replace);
  }
  void TearDown() override {
    if (db) VORLAN_CloseDB(db);
  }
  static std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<kein Clipboard>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      const char* bytes = static_cast<const char*>(GlobalLock(block));
      if (bytes) text = bytes;
      GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
  }
  VORLAN_DB db = nullptr;
  EntryId category = 0;
  EntryId ids[3] = {};
  TClipBoardData* clip = nullptr;
  TReplaceData* replace = nullptr;
  std::string folder;
};

TEST_F(ActionsTest, FrameRefusesBadArguments) {
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Kopie", -1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Kopie", 2, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Fehlt", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(reinterpret_cast<VORLAN_DB>(0x1234), 0, 0, 5, "Kopie", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 3, "Kopie", 1, ids), 1);  // unknown code
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

TEST_F(ActionsTest, ClipboardBytesPerSet) {
  struct Case {
    std::vector<std::string> fields;
    uint8_t record, field;
    int count;  // -1: every entry of the main view
    const char* text;
  } cases[] = {
      {{"Name", "Fehlt", "Ort"}, 0, 1, 3, "Meier\tUlm\r\nHuber\t\r\nSchmidt\tUlm\r\n"},
      {{"Fehlt", "Name", "Aktiv", "Fehlt"}, 5, 3, 2, "Meier;JaHuber;Nein"},
      {{"Name", "Ort"}, 3, 2, 1, "Meier Ulm;"},
      {{"Name", "Ort"}, 1, 4, 1, "Meier,Ulm\t"},
      {{"Name", "Ort"}, 2, 9, 1, "Meier\r\nUlm "},   // code 9: a line break for the run
      {{"Name"}, 0, 0, 0, ""},                       // count 0 with an array
      {{"Name"}, 4, 5, -1, ",Meier,Huber,Schmidt,"},  // the category gives an empty value
  };
  for (const Case& c : cases) {
    clip->Fields.Clear();
    for (const std::string& f : c.fields) clip->Fields.Add(f);
    clip->RecordSeparator = c.record;
    clip->FieldSeparator = c.field;
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "kopie", c.count < 0 ? 0 : c.count,
                                c.count < 0 ? nullptr : ids),
              1);
    EXPECT_EQ(Clipboard(), c.text) << c.text;
    EXPECT_EQ(clip->FieldSeparator, c.field);  // the stored set is unchanged
  }
}

TEST_F(ActionsTest, ReplaceGoesOnPastAReadOnlyField) {
  replace->Fields.Add("Sperre");
  replace->Fields.Add("Ort");
  replace->Fields.Add("Fehlt");
  replace->ReplaceText = "neu";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 10, "Leeren", 2, ids), 1);
  TDBManager& engine = *DatabasePool().Find(db);
  std::string shown;
  for (int i = 0; i < 3; ++i) {
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(1), false, shown, true, true);
    EXPECT_EQ(shown, i < 2 ? "neu" : "Ulm");
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(3), false, shown, true, true);
    EXPECT_EQ(shown, "");
  }
  replace->Fields.Clear();
  replace->Fields.Add("Sperre");
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 10, "Leeren", 3, ids), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 9);
}

// The opener and printer record their arguments; the test waits for the
// (background) programs' records.
TEST_F(ActionsTest, MergedDocumentsPerEntryGoToOpenerAndPrinter) {
  const std::string record = folder + "record.txt";
  for (const char* kind : {"open", "print"}) {
    const std::string script = folder + kind + ".sh";
    std::ofstream(script) << "#!/bin/sh\necho " << kind << " \"$@\" >> '" << record << "'\n";
    chmod(script.c_str(), 0700);
  }
  WriteProfileStringA("SHELL", "OPENER", (folder + "open.sh").c_str());
  WriteProfileStringA("SHELL", "PRINTER", (folder + "print.sh").c_str());
  const std::string templatePath = folder + "Brief.rtf";
  std::ofstream(templatePath) << "{Sehr geehrte(r) $Name}";

  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, templatePath.c_str(), 3, ids), 1);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 13, templatePath.c_str(), 1, ids + 1), 1);
  std::string lines;
  for (int wait = 0; wait < 1000; ++wait) {
    lines = ReadAll(record);
    if (std::count(lines.begin(), lines.end(), '\n') >= 4) break;
    usleep(10000);
  }
  std::vector<std::string> written;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) written.push_back(line);
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 4u) << lines;
  const std::string working = written[0].substr(5, written[0].size() - 5 - 12);
  EXPECT_EQ(written[0], "open " + working + "[1]Brief.rtf");
  EXPECT_EQ(written[1], "open " + working + "[2]Brief.rtf");
  EXPECT_EQ(written[2], "open " + working + "[3]Brief.rtf");
  EXPECT_EQ(written[3], "print " + working + "Brief.rtf");
  EXPECT_EQ(ReadAll(working + "[3]Brief.rtf"), "{Sehr geehrte(r) Schmidt}");
  EXPECT_EQ(ReadAll(working + "Brief.rtf"), "{Sehr geehrte(r) Huber}");
  struct stat status {};
  ASSERT_EQ(stat((working + "Brief.rtf").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // No template, and an output that cannot be written (a folder in the way).
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, (folder + "fehlt.rtf").c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, folder.c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  std::filesystem::create_directory(working + "Zaun.txt");
  std::ofstream(folder + "Zaun.txt") << "$Name";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, (folder + "Zaun.txt").c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 26);
}

TEST_F(ActionsTest, CalculationWritesFieldsAndReportsParseErrors) {
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  TCalcData* calc = sets->Calc.EntryAt(sets->Calc.Add("Rechnen"));
  ASSERT_NE(calc, nullptr);
  calc->Script = "/* Ort setzen */ Ort := \"Berlin\"; 1;";
  std::vector<std::pair<std::string, std::string>> boxes;
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind != ModalKind::kMessageBox) return;
    boxes.emplace_back(context.caption, context.text);
    EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "rechnen", 2, ids), 1);
  TDBManager& engine = *DatabasePool().Find(db);
  std::string shown;
  for (int i = 0; i < 3; ++i) {
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(1), false, shown, true, true);
    EXPECT_EQ(shown, i < 2 ? "Berlin" : "Ulm");
  }
  EXPECT_TRUE(boxes.empty());

  calc->Script = "Ort := ;";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "Rechnen", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 13);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first.rfind("Zeichenkette: '", 0), 0u) << boxes[0].first;
  EXPECT_EQ(boxes[0].second.rfind("Parserfehler: ", 0), 0u) << boxes[0].second;
}

}  // namespace
