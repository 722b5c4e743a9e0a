// The pages of one settings set behind the list page, answered by the
// responder: fields, separators, e-mail, replace, the export definition
// with a fake export hook, and the calculation page's pickers and test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_support.h"
#include "tests/vorlan/settings/settings_pages_fixture.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/list_page_template.h"

namespace {

// Runs the sheet on container's only set and shows its page `page`.
template <class Container>
void OnPage(SettingsPagesFixture& f, Container& container, int page, const std::function<void(HWND sheet, HWND)>& act,
            bool cancel = false) {
  // The sheet stays open inside RunSettingsSheet while act runs, so act sees live controls. What
  // OK or Cancel left in the entry can be checked once this function has returned.
  SheetRun run;
  run.cancel = cancel;
  run.user = [&](HWND sheet, HWND) { act(sheet, ShowPage(sheet, page)); };
  RunSettingsSheet(f, container, 0, run);
}

std::string ComboText(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  const int index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is chosen; the empty text stands for that.
  if (index < 0) return "";
  char text[256] = "";
  // The message takes no buffer size, so the texts in these lists must be shorter than 256
  // characters.
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

Texts ComboTexts(HWND page, int id) {
  HWND combo = GetDlgItem(page, id);
  Texts texts;
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[256] = "";
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

void ChooseCombo(HWND page, int id, const std::string& text) {
  HWND combo = GetDlgItem(page, id);
  const int index = static_cast<int>(
      SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  // A failed assertion leaves only this helper. The calling test goes on with the old selection,
  // so later checks may fail as well.
  ASSERT_GE(index, 0) << text;
  // Setting the selection by message sends the page no change notification, so the page has to
  // read the combo box itself when it needs the choice.
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

TEST(EntryPagesTest, FieldPageButtonsAndMoves) {
  SettingsPagesFixture f;
  TDBFieldInfo counted;
  counted.name = "Zeile";
  // Makes "Zeile" a row-number field, which the available list must leave out.
  counted.type.runningNumber = 1;
  f.db.InsertField(counted, -1);
  auto& clip = f.Sets().ClipBoard;
  AddEntries(clip, {{"Liste", -1}});
  // A reference into the set itself, so the checks below see what the page has stored, not what
  // its lists show.
  TFieldNameList& fields = clip.AllEntries()[0]->Fields;
  for (const char* name : {"Datum", "Name", "Weg"}) fields.Add(name);
  OnPage(f, clip, 1, [&](HWND sheet, HWND page) {
    EXPECT_EQ(ListTexts(page, kFieldMapActiveId), (Texts{"Datum", "Name", "Weg"})) << "an unknown name is kept";
    EXPECT_EQ(ListTexts(page, kFieldMapAvailableId), (Texts{"Betrag", "Bezahlt", "Dauer"}))
        << "sorted; excluded and row-number fields left out";
    struct Case {
      int list, index;
      bool add, remove, up, down;
    };
    // The rows build on each other. In the last one "Bezahlt" is selected in the available list,
    // but "Weg" from the row before is still current in the active list. That is why Remove and Up
    // stay enabled and Down does not.
    for (const Case& c : {Case{kFieldMapActiveId, -1, false, false, false, false},
                          Case{kFieldMapActiveId, 0, false, true, false, true},
                          Case{kFieldMapActiveId, 2, false, true, true, false},
                          Case{kFieldMapAvailableId, 1, true, true, true, false}}) {
      SelectListItem(page, c.list, c.index);
      EXPECT_EQ(IsEnabled(page, kFieldMapAddId), c.add) << c.list << " " << c.index;
      EXPECT_EQ(IsEnabled(page, kFieldMapRemoveId), c.remove) << c.list << " " << c.index;
      EXPECT_EQ(IsEnabled(page, kFieldMapUpId), c.up) << c.list << " " << c.index;
      EXPECT_EQ(IsEnabled(page, kFieldMapDownId), c.down) << c.list << " " << c.index;
    }
    Click(page, kFieldMapAddId);  // "Bezahlt" behind "Weg", the active current entry
    EXPECT_EQ(ListTexts(page, kFieldMapActiveId), (Texts{"Datum", "Name", "Weg", "Bezahlt"}));
    // The added "Bezahlt" is now the current entry, so Up moves it, giving "Datum", "Name",
    // "Bezahlt", "Weg". Removing "Datum" afterwards leaves the three names checked below.
    Click(page, kFieldMapUpId);
    SelectListItem(page, kFieldMapActiveId, 0);
    Click(page, kFieldMapRemoveId);  // "Datum" back behind the current entry, not sorted in
    EXPECT_EQ(ListTexts(page, kFieldMapAvailableId), (Texts{"Betrag", "Dauer", "Datum"}));
    // Going to another page stores the list while the sheet is still open.
    ShowPage(sheet, 0);
    EXPECT_EQ(fields.GetCount(), 3);
    EXPECT_EQ(fields.At(0), "Name");
    EXPECT_EQ(fields.At(1), "Bezahlt");
    EXPECT_EQ(fields.At(2), "Weg");
    page = ShowPage(sheet, 1);
    Click(page, kFieldMapAllId);
    // The button does not append the rest to the active names. "Weg", which is no field of the
    // database, is gone, and "Bezahlt" now stands behind "Betrag".
    EXPECT_EQ(ListTexts(page, kFieldMapActiveId), (Texts{"Name", "Betrag", "Bezahlt", "Dauer", "Datum"}));
    EXPECT_FALSE(IsEnabled(page, kFieldMapAllId));
    EXPECT_FALSE(IsEnabled(page, kFieldMapAddId));
    Click(page, kFieldMapClearId);
    EXPECT_FALSE(IsEnabled(page, kFieldMapClearId));
  });
  EXPECT_EQ(fields.GetCount(), 0) << "Leeren, stored by OK";
}

TEST(EntryPagesTest, Separators) {
  SettingsPagesFixture f;
  auto& clip = f.Sets().ClipBoard;
  AddEntries(clip, {{"Liste", -1}});
  TClipBoardData& entry = *clip.AllEntries()[0];
  // The stored number is not the position in the list. The texts are sorted: "Zeilenumbruch"
  // stands last but is stored as 0, and "Tabulator" at position 4 is stored as 1.
  entry.FieldSeparator = 3;
  entry.RecordSeparator = 0;
  OnPage(f, clip, 2, [&](HWND, HWND page) {
    EXPECT_EQ(ComboText(page, kSeparatorFieldId), "Semikolon");
    EXPECT_EQ(ComboText(page, kSeparatorRecordId), "Zeilenumbruch");
    EXPECT_EQ(ComboTexts(page, kSeparatorFieldId),
              (Texts{"Kein Trennzeichen", "Komma", "Leerzeichen", "Semikolon", "Tabulator", "Zeilenumbruch"}));
    ChooseCombo(page, kSeparatorRecordId, "Tabulator");
  });
  EXPECT_EQ(entry.RecordSeparator, 1);
  EXPECT_EQ(entry.FieldSeparator, 3);
  // No separator has the number 9, so nothing is selected, and OK must not overwrite the value
  // with a default.
  entry.FieldSeparator = 9;
  OnPage(f, clip, 2, [&](HWND, HWND page) { EXPECT_EQ(ComboText(page, kSeparatorFieldId), ""); });
  EXPECT_EQ(entry.FieldSeparator, 9) << "kept without a choice";
}

TEST(EntryPagesTest, EmailKeepsTheHiddenBitAndTheWholeAttachment) {
  SettingsPagesFixture f;
  auto& mail = f.Sets().Email;
  AddEntries(mail, {{"Rundbrief", -1}});
  TEmailData& entry = *mail.AllEntries()[0];
  // Bit 8 is set in advance and must still be there at the end, so the page may change only the
  // bits it handles.
  entry.Flags = kEmailSpool | 8;
  entry.Attachment = std::string(300, 'a');
  std::vector<std::string> mapped;
  SettingsPageHooks().mapPath = [&](char* path) {
    // The original path is saved first because the next line overwrites the same buffer with the
    // text built from it.
    mapped.emplace_back(path);
    std::snprintf(path, MAX_PATH, "/abs/%s", mapped.back().c_str());
  };
  const std::string chosen = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/anhang.pdf";
  std::ofstream(chosen) << "%PDF";
  SheetRun run;
  // Only the first file dialog gets an answer. The second finds the list used up and counts as
  // cancelled.
  run.files = {chosen};
  run.user = [&](HWND sheet, HWND) {
    HWND page = ShowPage(sheet, 1);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kEmailSpoolId)));
    // The box is invisible but still carries the spool bit, so the bit survives storing the page.
    EXPECT_TRUE(IsChecked(page, kEmailSpoolId));
    SetItemText(page, kEmailSubjectId, "Betreff");
    Click(page, kEmailChooseId);  // 300 characters: not mapped, the dialog starts empty
    ShowPage(sheet, 0);
    EXPECT_EQ(entry.Attachment, chosen);
    // Changed while the page is not showing; going back to it loads the new path.
    entry.Attachment = "rel/datei.txt";
    page = ShowPage(sheet, 1);
    Click(page, kEmailAttachmentId);
    Click(page, kEmailChooseId);  // Cancel: the path stays
    EXPECT_EQ(ItemText(page, kEmailPathId), "rel/datei.txt");
  };
  RunSettingsSheet(f, mail, 0, run);
  // The hooks outlive the test, and this one refers to a local vector, so it must be taken out
  // before the test ends.
  SettingsPageHooks().mapPath = nullptr;
  // The one call is for the short path. The 300 characters exceed MAX_PATH, which is 260, and
  // never reach the hook.
  EXPECT_EQ(mapped, Texts{"rel/datei.txt"});
  // The mapped path goes only to the file dialog as its starting name; the page and the entry keep
  // the relative one.
  EXPECT_EQ(run.fileDialogNames, (Texts{"", "/abs/rel/datei.txt"}));
  EXPECT_EQ(entry.Subject, "Betreff");
  EXPECT_EQ(entry.Flags, kEmailSpool | kEmailAttachment | 8);
  // A long path typed into the set survives a visit whole.
  entry.Attachment = std::string(300, 'b');
  OnPage(f, mail, 1, [](HWND, HWND) {});
  // Merely showing the page and pressing OK must not cut the path to MAX_PATH.
  EXPECT_EQ(entry.Attachment.size(), 300u);
}

TEST(EntryPagesTest, ReplaceTextIsStoredWhenLeftNotOnCancel) {
  SettingsPagesFixture f;
  auto& replace = f.Sets().Replace;
  AddEntries(replace, {{"Anrede", -1}});
  TReplaceData& entry = *replace.AllEntries()[0];
  entry.ReplaceText = "alt";
  OnPage(f, replace, 1, [](HWND, HWND page) {
    EXPECT_EQ(ItemText(page, kReplaceTextId), "alt");
    // Typed, but the sheet then ends with Cancel, so the entry keeps "alt".
    SetItemText(page, kReplaceTextId, "neu");
  }, true);
  EXPECT_EQ(entry.ReplaceText, "alt");
  OnPage(f, replace, 1, [](HWND, HWND page) { SetItemText(page, kReplaceTextId, "Sehr geehrte\r\nDamen"); });
  EXPECT_EQ(entry.ReplaceText, "Sehr geehrte\r\nDamen");
}

TEST(EntryPagesTest, FileExportThroughTheExportHook) {
  struct Case {
    const char* what;
    bool withCategory;
    bool result;
    std::string written;  // what the wizard saves ("" leaves the file as it is)
    bool emptyFile;
    int flags;
    std::string expected;
  };
  // A new definition is taken over only when the hook returns true and the file is not empty.
  // "HALB" is dropped because the export failed, and the emptied file because there is nothing to
  // store. A registered category adds 0x800 to the flags: 0x4400 becomes 0x4C00.
  const Case cases[] = {
      {"edited", false, true, "NEU", false, 0x4400, "NEU"},
      {"with categories", true, true, "KAT", false, 0x4C00, "KAT"},
      {"cancelled wizard", false, false, "", false, 0x4400, "ALT"},
      {"failed export that wrote", false, false, "HALB", false, 0x4400, "ALT"},
      {"an emptied file", false, true, "", true, 0x4400, "ALT"},
  };
  for (const Case& c : cases) {
    SettingsPagesFixture f;
    if (c.withCategory) {
      auto category = std::make_unique<TDBCategoryInfo>();
      category->categoryId = 1;
      ASSERT_TRUE(f.db.RegisterCategory(category));
    }
    auto& exports = f.Sets().FileExport;
    AddEntries(exports, {{"Export", -1}});
    TFileExpData& entry = *exports.AllEntries()[0];
    entry.Definition.Assign("ALT", 3);
    std::string path;
    int flags = 0;
    std::string before;
    unsigned mode = 0;
    // Takes the place of the export wizard. The page hands over its definition in a temporary
    // file, and the hook notes path, flags and content before it writes its own text.
    SettingsPageHooks().exportDefinition = [&](TDBManager& database, const char* file, int given) {
      EXPECT_EQ(&database, &f.db);
      path = file;
      flags = given;
      struct stat info {};
      stat(file, &info);
      // The permissions have to be read here, as the file is gone when the click returns. 0600
      // lets only the owner read and write it.
      mode = info.st_mode & 0777;
      std::ifstream in(file, std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), {});
      if (!c.written.empty() || c.emptyFile) std::ofstream(file, std::ios::binary | std::ios::trunc) << c.written;
      return c.result;
    };
    OnPage(f, exports, 1, [](HWND, HWND page) { Click(page, kFileExportEditId); });
    // The hook refers to variables of this pass of the loop and must not stay installed beyond it.
    SettingsPageHooks().exportDefinition = nullptr;
    EXPECT_EQ(before, "ALT") << c.what;
    EXPECT_EQ(mode, 0600u) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    // The definition is raw bytes with a size, so the text is built from both and does not rely on
    // a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Definition.GetData()), entry.Definition.GetSize()),
              c.expected)
        << c.what;
    struct stat info {};
    EXPECT_NE(stat(path.c_str(), &info), 0) << c.what << ": no file left";
  }
}

TEST(EntryPagesTest, FileExportWithoutATemporaryFileCallsNothing) {
  SettingsPagesFixture f;
  auto& exports = f.Sets().FileExport;
  AddEntries(exports, {{"Export", -1}});
  bool called = false;
  SettingsPageHooks().exportDefinition = [&](TDBManager&, const char*, int) { return called = true; };
  const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  OnPage(f, exports, 1, [&](HWND, HWND page) {
    // The missing folder is set only around the click, so the temporary file cannot be created
    // while the rest of the test keeps a usable path.
    setenv("TMPDIR", (saved + "/gibt-es-nicht").c_str(), 1);
    Click(page, kFileExportEditId);
    setenv("TMPDIR", saved.c_str(), 1);
  });
  SettingsPageHooks().exportDefinition = nullptr;
  EXPECT_FALSE(called);
}

// ---- calculation page -----------------------------------------------------

struct CalcFixture : SettingsPagesFixture {
  CalcFixture() {
    TDBFieldInfo blank;
    // The space in the name makes the query identifier differ from the plain name, which the last
    // row of the insert table needs.
    blank.name = "Brutto Lohn";
    db.InsertField(blank, -1);
    AddEntries(Sets().Calc, {{"Rechnung", -1}});
  }
  TCalcData& Entry() { return *Sets().Calc.AllEntries()[0]; }
};

TEST(CalcPageTest, InsertTable) {
  struct Case {
    const char* script;
    int start, end;
    int picker;
    std::string item;
    std::string expected;
  };
  // Start and end count characters, with a line break as two: in "a\r\nbc" the range 4 to 5 is the
  // "c", which the insertion replaces. What follows a function depends on the place: behind "x("
  // strpos ends with a space, in front of "x" with a semicolon and a space. Constants and
  // operators get only spaces.
  const Case cases[] = {
      {"x( )", 2, 2, kCalcFunctionPickerId, "strpos", "x( strpos(, , , )  )"},
      {"f(a ,b)", 3, 3, kCalcFunctionPickerId, "strlen", "f(a strlen()  ,b)"},
      {"x", 0, 0, kCalcFunctionPickerId, "strpos", " strpos(, , , ); x"},
      {"f(\r\n)", 4, 4, kCalcFunctionPickerId, "strlen", "f(\r\n strlen() )"},
      {"f(\r\n)", 2, 2, kCalcFunctionPickerId, "strlen", "f( strlen() \r\n)"},
      {"a\r\nbc", 4, 5, kCalcLogicPickerId, "if then", "a\r\nb if() then { } "},
      {"", 0, 0, kCalcArithmeticPickerId, "var", "var := ;"},
      {"", 0, 0, kCalcArithmeticPickerId, "PI", " PI "},
      {"", 0, 0, kCalcFunctionPickerId, "Field", " Field[]; "},
      {"", 0, 0, kCalcFunctionPickerId, "BreakOnEscape", " BreakOnEscape; "},
      {"", 0, 0, kCalcComparisonPickerId, "<>", " <> "},
      {"", 0, 0, kCalcFieldPickerId, MakeQueryIdentifier("Brutto Lohn"), " " + MakeQueryIdentifier("Brutto Lohn") + " "},
  };
  // If both were equal, the last row could not show that the quoted form is inserted.
  EXPECT_NE(MakeQueryIdentifier("Brutto Lohn"), "Brutto Lohn");
  CalcFixture f;
  OnPage(f, f.Sets().Calc, 1, [&](HWND, HWND page) {
    for (const Case& c : cases) {
      // Each case sets the whole text and the selection anew, so one open page serves all rows.
      SetItemText(page, kCalcScriptId, c.script);
      SendMessageA(GetDlgItem(page, kCalcScriptId), EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
      ChooseCombo(page, c.picker, c.item);
      // Each insert button has the number that follows its picker's.
      Click(page, c.picker + 1);
      EXPECT_EQ(ItemText(page, kCalcScriptId), c.expected) << c.script << " + " << c.item;
    }
  });
}

TEST(CalcPageTest, SwitchesRefillThePickerAndAreKeptWhenThePageIsLeft) {
  const std::string ini = TCalcMapPage::OptionsFile();
  // Without the file the page starts with its default switches, all three of the function counts
  // below depend on that.
  std::remove(ini.c_str());
  CalcFixture f;
  OnPage(f, f.Sets().Calc, 1, [&](HWND, HWND page) {
    EXPECT_EQ(ComboTexts(page, kCalcFunctionPickerId).size(), 36u);
    Click(page, kCalcMathId);
    // Each click turns one group off: 36 entries lose 19 with the mathematical functions, and the
    // remaining 17 lose 4 with the string functions.
    EXPECT_EQ(ComboTexts(page, kCalcFunctionPickerId).size(), 17u);
    Click(page, kCalcStringId);
    EXPECT_EQ(ComboTexts(page, kCalcFunctionPickerId).size(), 13u);
  }, true);
  // 7 is the fallback for a missing key. A stored switch would read as 0 or 1, so 7 proves that
  // nothing was written.
  EXPECT_EQ(GetPrivateProfileIntA("CALC", "USE_MATH_FNC", 7, ini.c_str()), 7u) << "Cancel writes nothing";
  OnPage(f, f.Sets().Calc, 1, [&](HWND sheet, HWND page) {
    Click(page, kCalcMathId);
    // Leaving the page writes the switches at once, so they are kept although the sheet is then
    // cancelled. The untouched database switch is written too, as 1.
    ShowPage(sheet, 0);
  }, true);
  EXPECT_EQ(GetPrivateProfileIntA("CALC", "USE_MATH_FNC", 7, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("CALC", "USE_DB_FNC", 7, ini.c_str()), 1u);
  OnPage(f, f.Sets().Calc, 1, [&](HWND, HWND page) {
    EXPECT_FALSE(IsChecked(page, kCalcMathId));
    // 17 and not 13: the string switch turned off in the first run was never stored.
    EXPECT_EQ(ComboTexts(page, kCalcFunctionPickerId).size(), 17u);
  });
  std::remove(ini.c_str());
}

TEST(CalcPageTest, TestCountsAndErrors) {
  CalcFixture f;
  for (int i = 0; i < 4; ++i) {
    TDBRecordData* record = f.db.NewRecord(("R" + std::to_string(i)).c_str());
    TDBCategoryData* entry = f.db.NewEntry(-2, record->recordId, false, -1, -1);
    std::vector<TDBCategoryData*> one = {entry};
    f.db.AddEntriesToViews(one, false);
  }
  // The cursor is put on the same number under which the four entries were created.
  f.db.cursor = -2;
  const std::string field = MakeQueryIdentifier("Betrag");
  struct Case {
    std::string script;
    bool all;
    std::string box;
    std::string caption;
    bool selected;  // the faulty character is selected
    int selectStart;
  };
  // The count is of assignments, not of records: two of them over four records give 8. A
  // comparison changes nothing and gives 0, and without the all-records switch only the absence of
  // errors is reported. Error positions count from the start of the whole script, including
  // comments and line breaks: the ")" is at 12 behind six characters, a two-character break and "2
  // = ".
  const Case cases[] = {
      {field + " := 1;", true, "Es w\xE4ren 4 Eintr\xE4ge betroffen.", "", false, 0},
      {field + " := 1; " + field + " := 2;", true, "Es w\xE4ren 8 Eintr\xE4ge betroffen.", "", false, 0},
      {"1 = 1;", true, "Es w\xE4ren 0 Eintr\xE4ge betroffen.", "", false, 0},
      {"1 = 1;", false, "Es ist kein Fehler aufgetreten.", "", false, 0},
      {"/* Kommentar */ 1 = = 1;", false, "", "Zeichenkette: '='", true, 20},
      {"1 = 1;\r\n2 = ) 2;", false, "", "Zeichenkette: ')'", true, 12},
  };
  for (const Case& c : cases) {
    SheetRun run;
    // Declared outside the callback because the selection is compared only after the sheet has
    // closed.
    DWORD start = 0, end = 0;
    run.user = [&](HWND sheet, HWND) {
      HWND page = ShowPage(sheet, 1);
      SetItemText(page, kCalcScriptId, c.script);
      CheckDlgButton(page, kCalcAllRecordsId, c.all ? BST_CHECKED : BST_UNCHECKED);
      Click(page, kCalcTestId);
      SendMessageA(GetDlgItem(page, kCalcScriptId), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
      // The test run must not leave the mouse captured, whether it ends with a count or with an
      // error.
      EXPECT_EQ(GetCapture(), nullptr) << c.script;
    };
    RunSettingsSheet(f, f.Sets().Calc, 0, run);
    // Asserted because the checks below read the first box; exactly one may appear per test run.
    ASSERT_EQ(run.boxes.size(), 1u) << c.script;
    if (c.caption.empty()) {
      EXPECT_EQ(run.boxes[0].text, c.box) << c.script;
    } else {
      // Only the beginning of the message is fixed here; the faulty character is checked through
      // the caption.
      EXPECT_EQ(run.boxes[0].text.rfind("Parserfehler: ", 0), 0u) << c.script;
      EXPECT_EQ(run.boxes[0].caption, c.caption) << c.script;
    }
    if (c.selected) {
      EXPECT_EQ(static_cast<int>(start), c.selectStart) << c.script;
      EXPECT_EQ(end, start + 1) << c.script;
    }
  }
}

}  // namespace
