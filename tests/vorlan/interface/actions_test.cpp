// Merged documents and the actions on entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/comdlg/comdlg.h"
#include "platform/kernel/kernel_time.h"
#include "platform/kernel/memory.h"
#include "platform/mapi/mime_message.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog_template.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/field_description.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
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

// Names match without regard to case, and a `$` that starts no known name is copied as it stands.
// In `$$Name$` the first `$` is kept, `$Name` becomes Meier and the last `$` is kept.
TEST(MergeText, PlaceholdersInOnePass) {
  // Nr is a prefix of Nr2, so `$Nr3` has to fall back to Nr: "7" followed by the literal "3". Self
  // holds its own placeholder as its value, which would loop or change if output were read again,
  // and Leer must vanish where the unknown name stays.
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
  // The date is handed in as finished text, so these cases do not depend on the clock.
  for (const Case& c : cases) EXPECT_EQ(MergeText(c.text, fields, "05.03.2026"), c.merged) << c.text;
  // A field DATE beats the date.
  EXPECT_EQ(MergeText("$Date", {{"DATE", "Feld"}}, "05.03.2026"), "Feld");
}

// The kind comes from the extension alone, in either case and with trailing blanks ignored. A bare
// "rtf" without a dot counts as text, and so does a null path.
TEST(MergeText, KindsAndEscapes) {
  struct Case {
    const char* path;
    TTemplateKind kind;
  } kinds[] = {{"a.rtf", TTemplateKind::Rtf},     {"/x/A.RTF  ", TTemplateKind::Rtf},
               {"a.htm", TTemplateKind::Html},    {"a.SHTML", TTemplateKind::Html},
               {"a.html ", TTemplateKind::Html},  {"a.txt", TTemplateKind::Text},
               {"rtf", TTemplateKind::Text},      {nullptr, TTemplateKind::Text}};
  for (const Case& c : kinds) EXPECT_EQ(TemplateKindOf(c.path), c.kind) << (c.path ? c.path : "null");
  // The value mixes a CR LF pair with a lone LF. Each must give exactly one break, so the pair may
  // not turn into two `\par ` or two `<br>`.
  const std::string value = "a\\{b}\r\nc<&>\"\nd";
  // RTF escapes the backslash and both braces but leaves `<&>` alone. HTML does the reverse, and
  // plain text passes the value through byte for byte, line breaks included.
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Rtf), "a\\\\\\{b\\}\\par c<&>\"\\par d");
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Html), "a\\{b}<br>c&lt;&amp;&gt;&quot;<br>d");
  EXPECT_EQ(TranslateValue(value, TTemplateKind::Text), value);
}

// Gives each test a fresh database with one record and a fixed clock. The record's values are
// chosen so that escaping, the Nr/Nr2 prefix, the yes/no display and the date can all be read off
// one merged line.
class MergeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing slash lets the tests build paths by plain concatenation.
    folder = vorlan_test::MakeTempDir("merge") + "/";
    db = VORLAN_OpenDB((folder + "m.dbd").c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
    FieldDescription name = Field("Name"), nr = Field("Nr", 1), nr2 = Field("Nr2", 1),
                     ok = Field("Aktiv", 2);
    // The fields are numbered in the order they are added: Name 0, Nr 1, Nr2 2, Aktiv 3. The
    // VORLAN_SetData calls below rely on these numbers, so a new field belongs at the end.
    VORLAN_AddField(db, &name, -1, 1);
    VORLAN_AddField(db, &nr, -1, 1);
    VORLAN_AddField(db, &nr2, -1, 1);
    VORLAN_AddField(db, &ok, -1, 1);
    // The braces and the line break in the name are what make the RTF and text outputs differ.
    entry = VORLAN_AddRecord(db, -2, "r", 0, "Mei{er}\r\nZeile", 0, 1, nullptr);
    VORLAN_SetData(db, 1, "3", entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 2, "4", entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 3, "1", entry, 0, nullptr, nullptr);
    // Day and month have one digit, so the expected 09.02.2026 also proves the leading zeros.
    SYSTEMTIME clock{};
    clock.wYear = 2026;
    clock.wMonth = 2;
    clock.wDay = 9;
    clock.wHour = 12;
    SetTestClock(clock);
  }
  void TearDown() override {
    // Runs even when SetUp stopped at its assertion, which is why the handle is tested before
    // closing. The clock is reset here so that a later test does not inherit the fixed date.
    ClearTestClock();
    if (db) VORLAN_CloseDB(db);
  }
  // MergeDocument works on the engine object, while the API calls take the handle. The pool turns
  // one into the other.
  TDBManager* Engine() { return DatabasePool().Find(db); }
  VORLAN_DB db = nullptr;
  EntryId entry = 0;
  std::string folder;
};

TEST_F(MergeDocumentTest, WritesByKindWithTheTestClock) {
  const std::string text = "$name|$Nr|$Nr2|$Aktiv|$DATE";
  const std::string rtf = folder + "out.rtf", txt = folder + "out.txt";
  // The template path only decides the kind here: no vorlage.rtf exists on disk, and the text to
  // merge is passed beside it.
  ASSERT_TRUE(MergeDocument(Engine(), entry, "vorlage.rtf", text, rtf.c_str()));
  // Aktiv was stored as "1" and comes out as Ja, so the merge uses display values, not the stored
  // ones.
  EXPECT_EQ(vorlan_test::ReadFile(rtf), "Mei\\{er\\}\\par Zeile|3|4|Ja|09.02.2026");
  ASSERT_TRUE(MergeDocument(Engine(), entry, "vorlage.txt", text, txt.c_str()));
  EXPECT_EQ(vorlan_test::ReadFile(txt), "Mei{er}\r\nZeile|3|4|Ja|09.02.2026");
  struct stat status {};
  ASSERT_EQ(stat(rtf.c_str(), &status), 0);
  // Merged documents hold record data, so the file must be readable and writable by its owner
  // alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(MergeDocumentTest, UnwritableOutputIsFalse) {
  // An ordinary file used as a folder makes the second path impossible to create. Unlike removed
  // permissions, this also fails for a test run as root.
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
    // Has to be set before VORLAN_AddField, which takes the description as it is at the call.
    locked.readOnly = 1;
    VORLAN_AddField(db, &name, -1, 1);
    VORLAN_AddField(db, &place, -1, 1);
    VORLAN_AddField(db, &yes, -1, 1);
    VORLAN_AddField(db, &locked, -1, 1);
    category = VORLAN_AddCategory(db, -2, "Gruppe");
    // The resulting rows are Meier/Ulm/yes, Huber/(empty)/no and Schmidt/Ulm/no. Sperre is left
    // empty in all three. The empty Ort of Huber matters to the clipboard and plug-in
    // expectations.
    const char* names[] = {"Meier", "Huber", "Schmidt"};
    for (int i = 0; i < 3; ++i) {
      ids[i] = VORLAN_AddRecord(db, -2, names[i], 0, names[i], 0, 1, nullptr);
      VORLAN_SetData(db, 1, i == 1 ? "" : "Ulm", ids[i], 0, nullptr, nullptr);
      VORLAN_SetData(db, 2, i == 0 ? "1" : "0", ids[i], 0, nullptr, nullptr);
    }
    TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
    ASSERT_NE(sets, nullptr);
    // Add answers an index and EntryAt turns it into a pointer to the set inside the database's
    // settings. The tests edit the sets through these borrowed pointers, so they must not be used
    // after the database is closed, and TearDown deletes nothing.
    clip = sets->ClipBoard.EntryAt(sets->ClipBoard.Add("Kopie"));
    replace = sets->Replace.EntryAt(sets->Replace.Add("Leeren"));
    ASSERT_TRUE(clip && replace);
  }
  void TearDown() override {
    if (db) VORLAN_CloseDB(db);
  }
  // Answers a marker text when the clipboard cannot be opened, so that this failure is not
  // mistaken for an empty clipboard.
  static std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<kein Clipboard>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
      // The block belongs to the clipboard: it is locked, copied and unlocked, but not freed, and
      // the copy must be made before CloseClipboard.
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
  // Code 11 covers a negative count, a positive count without a list and an unknown set name. A
  // handle that is not in the pool gives code 1 instead.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Kopie", -1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Kopie", 2, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Fehlt", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(reinterpret_cast<VORLAN_DB>(0x1234), 0, 0, 5, "Kopie", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  // An unknown action code is no error. The 0 that follows also shows that code 1 from the call
  // before does not linger.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 3, "Kopie", 1, ids), 1);  // unknown code
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

// The expected texts fix what the separator codes mean: 0 is a line break, 1 a tab, 2 a space, 3 a
// semicolon and 4 a comma, while 5 between records adds nothing. The record separator follows each
// record, the last one included; the field separator stands only between fields.
TEST_F(ActionsTest, ClipboardBytesPerSet) {
  struct Case {
    // An unknown field is dropped together with its separator, as in "Meier;Ja". A known field
    // with an empty value keeps its separator, so Huber's row is "Huber", a tab and the line
    // break.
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
    // One stored set serves all cases, so the fields of the case before must go first.
    clip->Fields.Clear();
    for (const std::string& f : c.fields) clip->Fields.Add(f);
    clip->RecordSeparator = c.record;
    clip->FieldSeparator = c.field;
    // A zero count means two things: with a null list the action runs over the main view, with an
    // array it runs over no entries at all. The lower-case name shows that sets are found
    // regardless of case.
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "kopie", c.count < 0 ? 0 : c.count,
                                c.count < 0 ? nullptr : ids),
              1);
    EXPECT_EQ(Clipboard(), c.text) << c.text;
    EXPECT_EQ(clip->FieldSeparator, c.field);  // the stored set is unchanged
  }
}

TEST_F(ActionsTest, ReplaceGoesOnPastAReadOnlyField) {
  // The read-only field comes first on purpose: Ort can only change if the run carries on after
  // the refusal. The unknown name at the end must not make the action fail either.
  replace->Fields.Add("Sperre");
  replace->Fields.Add("Ort");
  replace->Fields.Add("Fehlt");
  replace->ReplaceText = "neu";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 10, "Leeren", 2, ids), 1);
  TDBManager& engine = *DatabasePool().Find(db);
  std::string shown;
  for (int i = 0; i < 3; ++i) {
    // Emptied before each call so that a value left from the previous read cannot satisfy the
    // check.
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(1), false, shown, true, true);
    EXPECT_EQ(shown, i < 2 ? "neu" : "Ulm");
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(3), false, shown, true, true);
    EXPECT_EQ(shown, "");
  }
  replace->Fields.Clear();
  replace->Fields.Add("Sperre");
  // The action still answers 1 when its single field is read-only. The refusal shows only in the
  // last error, so a caller who looks at the result alone misses it.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 10, "Leeren", 3, ids), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 9);
}

// True for WM_INITDIALOG lets the dialog manager set the default focus. False for the rest leaves
// the messages to default handling.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Esc or Enter waiting in the queue ends the loops before the next entry.
TEST_F(ActionsTest, EscapeOrEnterEndsTheLoops) {
  DialogTemplate t;
  t.caption = "Liste";
  t.cx = 100;
  t.cy = 50;
  t.style = WS_POPUP | WS_CAPTION;
  // A posted key needs a window whose queue belongs to this thread. The dialog is modeless, so
  // creating it returns at once and the key stays waiting until the action looks at the queue.
  HWND window = CreateDialogIndirectParamA(nullptr, &t, nullptr, PlainProc, 0);
  ASSERT_NE(window, nullptr);
  clip->Fields.Add("Name");
  replace->Fields.Add("Ort");
  replace->ReplaceText = "neu";
  for (WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
    // The key must be queued before the action starts, as the call does not return until the loop
    // is over. Each run gets a key of its own, so neither depends on what the one before left in
    // the queue.
    PostMessageA(window, WM_KEYDOWN, key, 0);
    // Being stopped by the user is not a failure: the answer is 1, with an empty text on the
    // clipboard.
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 5, "Kopie", 3, ids), 1);
    EXPECT_EQ(Clipboard(), "");
    PostMessageA(window, WM_KEYDOWN, key, 0);
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 10, "Leeren", 3, ids), 1);
    TDBManager& engine = *DatabasePool().Find(db);
    std::string shown;
    engine.GetDisplayValue(ids[0], engine.GetField(1), false, shown, true, true);
    // Even the first entry keeps its old value, so the key is looked at before an entry is
    // changed, not after.
    EXPECT_EQ(shown, "Ulm");
  }
  DestroyWindow(window);
}

// The opener and printer record their arguments; the test waits for the
// (background) programs' records.
TEST_F(ActionsTest, MergedDocumentsPerEntryGoToOpenerAndPrinter) {
  const std::string record = folder + "record.txt";
  for (const char* kind : {"open", "print"}) {
    const std::string script = folder + kind + ".sh";
    // Appending lets several scripts running at the same time share one record file; each adds one
    // line with its kind and arguments.
    std::ofstream(script) << "#!/bin/sh\necho " << kind << " \"$@\" >> '" << record << "'\n";
    chmod(script.c_str(), 0700);
  }
  WriteProfileStringA("SHELL", "OPENER", (folder + "open.sh").c_str());
  WriteProfileStringA("SHELL", "PRINTER", (folder + "print.sh").c_str());
  const std::string templatePath = folder + "Brief.rtf";
  std::ofstream(templatePath) << "{Sehr geehrte(r) $Name}";

  // Action 14 opens and action 13 prints. Three entries give the names [1]Brief.rtf to
  // [3]Brief.rtf, while a single entry keeps the plain name, so the two calls do not overwrite
  // each other's files.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, templatePath.c_str(), 3, ids), 1);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 13, templatePath.c_str(), 1, ids + 1), 1);
  std::string lines;
  // Waits at most 1000 times 10 ms, about ten seconds. Counting line ends rather than lines means
  // a half-written last line is not taken for complete.
  for (int wait = 0; wait < 1000; ++wait) {
    lines = vorlan_test::ReadFile(record);
    if (std::count(lines.begin(), lines.end(), '\n') >= 4) break;
    usleep(10000);
  }
  std::vector<std::string> written;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) written.push_back(line);
  // The background programs finish in any order. Sorting puts the three "open" lines by number
  // before the "print" line.
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), 4u) << lines;
  // Cuts the working folder out of the first line: "open " takes 5 characters in front and
  // "[1]Brief.rtf" takes 12 at the end. The closing slash stays in the result.
  const std::string working = written[0].substr(5, written[0].size() - 5 - 12);
  EXPECT_EQ(written[0], "open " + working + "[1]Brief.rtf");
  EXPECT_EQ(written[1], "open " + working + "[2]Brief.rtf");
  EXPECT_EQ(written[2], "open " + working + "[3]Brief.rtf");
  EXPECT_EQ(written[3], "print " + working + "Brief.rtf");
  // The template's own braces come through unchanged; escaping applies to inserted values only.
  // Schmidt is the third entry, and Huber below is the one reached by `ids + 1`.
  EXPECT_EQ(vorlan_test::ReadFile(working + "[3]Brief.rtf"), "{Sehr geehrte(r) Schmidt}");
  EXPECT_EQ(vorlan_test::ReadFile(working + "Brief.rtf"), "{Sehr geehrte(r) Huber}");
  struct stat status {};
  ASSERT_EQ(stat((working + "Brief.rtf").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // No template, and an output that cannot be written (a folder in the way).
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, (folder + "fehlt.rtf").c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, folder.c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  // Blocks the output because a single entry is written under the template's plain name. Code 26
  // sets this case apart from the template errors above, which give 11.
  std::filesystem::create_directory(working + "Zaun.txt");
  std::ofstream(folder + "Zaun.txt") << "$Name";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 14, (folder + "Zaun.txt").c_str(), 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 26);
}

TEST_F(ActionsTest, CalculationWritesFieldsAndReportsParseErrors) {
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  TCalcData* calc = sets->Calc.EntryAt(sets->Calc.Add("Rechnen"));
  ASSERT_NE(calc, nullptr);
  // The script names a field directly and assigns to it, which writes to the record. The comment
  // at its start must be skipped by the parser.
  calc->Script = "/* Ort setzen */ Ort := \"Berlin\"; 1;";
  std::vector<std::pair<std::string, std::string>> boxes;
  // Message boxes are modal, so without an answer the action would not return. The responder notes
  // caption and text and closes the box with OK.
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
    // Schmidt lies outside the count of 2 and keeps Ulm.
    EXPECT_EQ(shown, i < 2 ? "Berlin" : "Ulm");
  }
  EXPECT_TRUE(boxes.empty());

  calc->Script = "Ort := ;";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "Rechnen", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 13);
  ASSERT_EQ(boxes.size(), 1u);
  // `rfind(text, 0) == 0` tests whether the string starts with the text. The rest of caption and
  // message is left open.
  EXPECT_EQ(boxes[0].first.rfind("Zeichenkette: '", 0), 0u) << boxes[0].first;
  EXPECT_EQ(boxes[0].second.rfind("Parserfehler: ", 0), 0u) << boxes[0].second;
}

TEST_F(ActionsTest, CalculationReportsEvaluationErrorsAndWritesFilesOnlyItself) {
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  TCalcData* calc = sets->Calc.EntryAt(sets->Calc.Add("Rechnen"));
  ASSERT_NE(calc, nullptr);
  const std::string written = folder + "geschrieben.txt";
  // The names end up joined as "MeierHuberSchmidt", so a last argument of 1 appends rather than
  // replaces.
  calc->Script = "WriteTextFile(\"" + written + "\", Name, 1); 1;";
  std::vector<std::pair<std::string, std::string>> boxes;
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.emplace_back(context.caption, context.text);
    EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "Rechnen", 3, ids), 1);
  EXPECT_EQ(vorlan_test::ReadFile(written), "MeierHuberSchmidt");
  // The same call from a filter of the tree writes nothing.
  std::filesystem::remove(written);
  int* found = nullptr;
  int count = 0;
  const std::string filter = "WriteTextFile(\"" + written + "\", Name, 1) = 1";
  VORLAN_GetCategoryChildList(db, -2, 0, 0, 1, 0, &count, &found, 3, filter.c_str(), 0);
  // The list is allocated by the library and has to go back through its own release function.
  if (found) VORLAN_GetCategoryDeleteChildList(found);
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_TRUE(boxes.empty());

  // "Meier" has no tenth character: the first entry stops the run.
  calc->Script = "Ort := char_at(Name, 9); 1;";
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "Rechnen", 3, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 13);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Vorlan Version 1.0");
  EXPECT_EQ(boxes[0].second,
            "Auswertungsfehler: Zugriff auf ungültigen Index in der Zeichenkette!");
}

// Action 7 hands the set's definition to the exchange library as a private
// file that is gone afterwards.
struct RecordedExport {
  // Holds the path of the definition file, while definitionBytes holds its content. Both are taken
  // during the call, because the file no longer exists once the action has returned.
  std::string definition;
  std::string definitionBytes;
  int mode = 0;
  int flags = 0;
  bool mapper = false;
  std::string exchangeBytes;
  int calls = 0;
};
// The replacement function captures nothing, so it reports through this global.
RecordedExport g_export;
// Does nothing: the test compares its address to see that the mapper was passed through.
void Mapper(char*) {}

TEST_F(ActionsTest, FileExportHandsThePrivateDefinitionToTheExchangeLibrary) {
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  TFileExpData* set = sets->FileExport.EntryAt(sets->FileExport.Add("Export"));
  ASSERT_NE(set, nullptr);
  // Three letters, a zero byte and five letters make 9 bytes. Code that treated the definition as
  // a C string would lose everything after "DEF".
  set->Definition.Assign("DEF\0bytes", 9);
  // The library table is shared by the whole process, so it is copied here and put back at the end
  // of the test.
  const TDBExternalLibraries saved = ExternalLibraries();
  ExternalLibraries().LoadKelmora = [] { return true; };
  ExternalLibraries().ODBC_EXPORT_VRL = [](const char* definition, const char* path, const char*,
                                           void (*mapper)(char*), int flags, int, const char* const*,
                                           const char* const*,
                                           int (*)(const char*, const char*, int, int)) {
    ++g_export.calls;
    g_export.definition = definition ? definition : "";
    g_export.definitionBytes = vorlan_test::ReadFile(g_export.definition);
    struct stat status {};
    stat(g_export.definition.c_str(), &status);
    g_export.mode = static_cast<int>(status.st_mode & 0777);
    g_export.flags = flags;
    g_export.mapper = mapper == &Mapper;
    g_export.exchangeBytes = vorlan_test::ReadFile(path);
    return 1;
  };
  VORLAN_SetPathMapper(&Mapper);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 7, "EXPORT", 2, ids), 1);
  // Reset right after the call, as the mapper is set without a database handle and would otherwise
  // stay for later calls.
  VORLAN_SetPathMapper(nullptr);
  EXPECT_EQ(g_export.calls, 1);
  EXPECT_EQ(g_export.definitionBytes, std::string("DEF\0bytes", 9));
  EXPECT_EQ(g_export.mode, 0600);
  EXPECT_EQ(g_export.flags, 0x4800);
  EXPECT_TRUE(g_export.mapper);
  // Two entries were passed, so Huber must be in the exchange file and Schmidt must not.
  EXPECT_NE(g_export.exchangeBytes.find("Huber"), std::string::npos);
  EXPECT_EQ(g_export.exchangeBytes.find("Schmidt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(g_export.definition));

  // The export's answer is the action's: no exchange library, 0 with code
  // 14, and the definition is gone all the same.
  ExternalLibraries().LoadKelmora = [] { return false; };
  // Counts the entries of the temporary folder before and after the failed run, which reveals
  // leftovers whatever they are called. It needs TMPDIR to be set in the environment.
  const size_t before = std::distance(std::filesystem::directory_iterator(getenv("TMPDIR")),
                                      std::filesystem::directory_iterator());
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 7, "Export", 0, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 14);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(getenv("TMPDIR")),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 7, "Fehlt", 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  ExternalLibraries() = saved;
}

// A field "Mail" with addresses, sendmail and the opener pointed at
// recording scripts: one file per message, one line per opened file.
class MailActionTest : public ActionsTest {
 protected:
  void SetUp() override {
    // Comes first because the lines below need the folder, the open database and its four fields.
    ActionsTest::SetUp();
    FieldDescription mail = Field("Mail");
    ASSERT_GE(VORLAN_AddField(db, &mail, -1, 1), 0);
    messages = folder + "post/";
    std::filesystem::create_directory(messages);
    const std::string sendmail = folder + "sendmail.sh", opener = folder + "open.sh";
    // mktemp gives each message a file of its own, so the number of files is the number of
    // messages sent. They lie in a separate folder so that no other test file is counted.
    std::ofstream(sendmail) << "#!/bin/sh\ncat > \"$(mktemp '" << messages << "mXXXXXX')\"\n";
    // The record appears whole (moved into place).
    std::ofstream(opener) << "#!/bin/sh\n{ cat \"$1\"; stat -c %a \"$1\"; } > '" << folder
                          << "o.tmp' && mv '" << folder << "o.tmp' '" << folder
                          << "geoeffnet.txt'\n";
    chmod(sendmail.c_str(), 0700);
    chmod(opener.c_str(), 0700);
    WriteProfileStringA("MAIL", "MAPI", "1");
    WriteProfileStringA("MAIL", "SENDMAIL", sendmail.c_str());
    WriteProfileStringA("SHELL", "OPENER", opener.c_str());
    TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
    set = sets->Email.EntryAt(sets->Email.Add("Rundbrief"));
    ASSERT_NE(set, nullptr);
    set->Fields.Add("Mail");
    // An unknown field among the address fields; the expected counts show that it adds nothing,
    // not even a failure.
    set->Fields.Add("Fehlt");
    set->Subject = "Betreff";
    set->Message = "Hallo";
  }
  void SetMail(int record, const char* value) {
    // Mail is the fifth field added, hence number 4. The record argument is a position in ids, not
    // an entry id.
    VORLAN_SetData(db, 4, value, ids[record], 0, nullptr, nullptr);
  }
  // Runs the action with the summary box answered; returns its text.
  std::string Run(int count, int* list, int* result) {
    // Stays empty when no box appears, which is how the tests recognise a run that was refused
    // before sending. The action's answer goes out through the result pointer.
    std::string summary;
    ScopedModalResponder responder([&](const ModalContext& context) {
      summary = context.text;
      EndDialog(context.window, IDOK);
    });
    *result = VORLAN_ExecAction(db, 0, 0, 8, "rundbrief", count, list);
    return summary;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> all;
    for (const auto& file : std::filesystem::directory_iterator(messages))
      all.push_back(vorlan_test::ReadFile(file.path().string()));
    // A directory is listed in no fixed order, so the texts are sorted for a stable result.
    std::sort(all.begin(), all.end());
    return all;
  }
  static std::string Summary(int sent, int failed, int duplicates) {
    return "Es wurden " + std::to_string(sent) + " Emails versandt.\n" + std::to_string(failed) +
           " Emails konnten nicht versandt werden.\n" + std::to_string(duplicates) +
           " Emails waren mehrfach vorhanden.";
  }
  std::string Opened() {
    std::string text;
    // The opener runs in the background, so this polls for up to about ten seconds. An empty
    // answer means that nothing was opened in that time.
    for (int wait = 0; wait < 1000 && text.empty(); ++wait) {
      text = vorlan_test::ReadFile(folder + "geoeffnet.txt");
      if (text.empty()) usleep(10000);
    }
    return text;
  }
  std::string messages;
  TEmailData* set = nullptr;
};

TEST_F(MailActionTest, AddressesCountedSentAndListed) {
  // Addresses are split at semicolons and line breaks, trimmed and lower-cased. Anna therefore
  // counts once as sent and once as duplicate, and Bert loses his prefix. With Carl that makes 3
  // sent, 2 failed (dora and Wort) and 1 duplicate; "keine Adresse" enters none of the counts.
  SetMail(0, "Anna@Example.de; anna@example.DE ;mailto:bert@example.de");
  SetMail(1, "keine Adresse");
  SetMail(2, "carl@example.de\r\nMailTo:dora@example.de;Wort; ;");
  int result = 0;
  // "MailTo:" is no "mailto:": the lower-cased rest is refused by the mail
  // layer and counts as failed.
  EXPECT_EQ(Run(3, ids, &result), Summary(3, 2, 1));
  EXPECT_EQ(result, 1);
  const std::vector<std::string> sent = Messages();
  ASSERT_EQ(sent.size(), 3u);
  std::vector<std::string> to;
  for (const std::string& message : sent) {
    const size_t at = message.find("To: ");
    ASSERT_NE(at, std::string::npos) << message;
    // Takes what follows the four characters of "To: " up to the line end.
    to.push_back(message.substr(at + 4, message.find('\n', at) - at - 4));
    EXPECT_NE(message.find("Subject: Betreff"), std::string::npos);
    EXPECT_NE(message.find("Hallo"), std::string::npos);
  }
  std::sort(to.begin(), to.end());
  EXPECT_EQ(to, (std::vector<std::string>{"anna@example.de", "bert@example.de", "carl@example.de"}));
  // The failed list, opened as a private text file.
  EXPECT_EQ(Opened(), "mailto:dora@example.de\r\nWort\r\n600\n");

  // Count 0 with an array: nothing sent, three zeros.
  std::filesystem::remove(folder + "geoeffnet.txt");
  EXPECT_EQ(Run(0, ids, &result), Summary(0, 0, 0));
  EXPECT_EQ(result, 1);
  // The three files are those of the first run, as the folder is not emptied in between.
  EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(MailActionTest, AttachmentsMustBeRegularFilesAndMergePerRecipient) {
  SetMail(0, "anna@example.de");
  SetMail(2, "carl@example.de");
  set->Flags = kEmailAttachment;
  const std::string fifo = folder + "rohr", missing = folder + "fehlt.txt";
  // Opening a pipe that has no writer would block, so a check that opened the attachment would
  // hang here. The kind of file must be found out first.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int result = 0;
  for (const std::string& path : {missing, fifo, folder}) {
    set->Attachment = path;
    EXPECT_EQ(Run(3, ids, &result), "") << path;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(VORLAN_GetLastError(), 27);
    EXPECT_EQ(std::string(VORLAN_GetLastErrorString(27)),
              "Der Dateianhang '" + path + "' konnte nicht gefunden werden!");
  }
  EXPECT_TRUE(Messages().empty());

  // A template merged for each recipient.
  const std::string letter = folder + "Brief.txt";
  std::ofstream(letter) << "Liebe(r) $Name";
  set->Attachment = letter;
  set->Flags = kEmailAttachment | kEmailTemplate;
  // Huber has no address and is passed over without counting as failed.
  EXPECT_EQ(Run(3, ids, &result), Summary(2, 0, 0));
  EXPECT_EQ(result, 1);
  const std::vector<std::string> sent = Messages();
  ASSERT_EQ(sent.size(), 2u);
  // The sorted order depends on the message texts, so each message is identified by its address
  // instead.
  const std::string anna = sent[0].find("anna@") != std::string::npos ? sent[0] : sent[1];
  const std::string carl = sent[0].find("anna@") != std::string::npos ? sent[1] : sent[0];
  // The attachment is compared in encoded form, using the same encoder so that the line breaks
  // agree. It keeps the template's file name, although its content differs per recipient.
  EXPECT_NE(anna.find(platform_mapi::EncodeBase64Lines("Liebe(r) Meier")), std::string::npos);
  EXPECT_NE(carl.find(platform_mapi::EncodeBase64Lines("Liebe(r) Schmidt")), std::string::npos);
  EXPECT_NE(anna.find("Brief.txt"), std::string::npos);

  // Mail switched off: the layer cannot be bound.
  WriteProfileStringA("MAIL", "MAPI", "0");
  EXPECT_EQ(Run(1, ids, &result), "");
  EXPECT_EQ(result, 0);
  // The same code as for a missing attachment; only the error text tells the two apart.
  EXPECT_EQ(VORLAN_GetLastError(), 27);
  EXPECT_STREQ(VORLAN_GetLastErrorString(27),
               "Die MAPI-Schnittstelle kann nicht initialisiert werden!");
}

// The test plug-in logs each call; names are cut to 2,047 bytes.
class PluginActionTest : public ActionsTest {
 protected:
  void SetUp() override {
    ActionsTest::SetUp();
    log = folder + "plugin.log";
    // The plug-in is loaded into this process and so sees its environment. The stop variable is
    // cleared because another test sets it and it would outlast that test.
    setenv("VORLAN_PLUGIN_LOG", log.c_str(), 1);
    unsetenv("VORLAN_PLUGIN_STOP");
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(vorlan_test::ReadFile(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Removing the log makes each call answer just the lines written since the last one.
    std::filesystem::remove(log);
    return lines;
  }
  std::string log;
};

TEST_F(PluginActionTest, EntriesReachDBReceive) {
  // Wider than 32 bits, so a cut anywhere on the way to the plug-in would show in the logged
  // number.
  const intptr_t big = static_cast<intptr_t>(0x123456789ABCLL);
  EXPECT_EQ(VORLAN_ExecAction(db, big, 7, 11, RECEIVE_PLUGIN, 2, ids), 1);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // After the two passed values comes the entry's position and the count, starting at 0/2. The
  // number in brackets equals the length of the field name, and Aktiv arrives as the stored "1",
  // not as Ja.
  EXPECT_EQ(lines[0],
            "123456789abc 7 0/2 Name[4]=Meier(0,0) Ort[3]=Ulm(0,0) Aktiv[5]=1(2,0) "
            "Sperre[6]=(0,0)");
  EXPECT_EQ(lines[1].substr(0, 48), "123456789abc 7 1/2 Name[4]=Huber(0,0) Ort[3]=(0,");
  EXPECT_NE(lines[1].find("Aktiv[5]=0(2,0)"), std::string::npos);

  // A zero answer ends the hand-over; the action still ran.
  setenv("VORLAN_PLUGIN_STOP", "0", 1);
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 11, RECEIVE_PLUGIN, 3, ids), 1);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(PluginActionTest, LibrariesThatCannotServeAndTheDialog) {
  const std::string text = folder + "kein.so";
  // The file exists but is no library, so loading fails with code 11 and no file dialog is
  // involved.
  std::ofstream(text) << "keine Bibliothek";
  for (const std::string& path : {std::string(RECEIVE_PLUGIN_WITHOUT), text}) {
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 11, path.c_str(), 1, ids), 0) << path;
    EXPECT_EQ(VORLAN_GetLastError(), 11);
  }
  // No file given: the user picks one, or cancels (code 8).
  std::string filter;
  bool pick = true;
  // Plays the user in the file dialog: it either types the plug-in's path and presses OK, or
  // presses Cancel. The flag is captured by reference, so changing it later switches the
  // behaviour.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (pick) SetDlgItemTextA(context.window, edt1, RECEIVE_PLUGIN);
    SendMessageA(GetDlgItem(context.window, pick ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
  });
  // A path that does not exist is treated like none at all: the dialog opens, and the chosen
  // library then receives the entry.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 11, (folder + "fehlt.so").c_str(), 1, ids), 1);
  EXPECT_EQ(Lines().size(), 1u);
  pick = false;
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 11, nullptr, 1, ids), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
