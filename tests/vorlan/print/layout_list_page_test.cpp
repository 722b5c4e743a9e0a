// The print layout dialog's list page answered by the responder: opening,
// the current layout, New, Copy, Rename and Delete with their names and
// messages in both languages, and .prn import and export through the file
// dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/hex_bytes.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/print/layout_golden.h"
#include "tests/vorlan/print/print_settings_fixture.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/print/prn_file.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using Texts = std::vector<std::string>;
// Runs the print layout dialog without a user and checks what it leaves in the database. A test
// fills a PrintSettingsFixture, puts its clicks into DialogRun::user and calls RunDialog, which
// answers the modal windows while ConfigurePrintLayouts is running and closes the sheet with OK.
// The helpers look at two places: Selected and Select work on the page's list box, Names reads the
// layouts behind it, and the two can differ in order and spelling. The file tests build .prn bytes
// by hand from layout_golden, and StoredForm turns a whole list into bytes for comparison.
const char kCaption[] = "Druckeinstellungen: Tabellarischer Ausdruck";

struct Box {
  std::string text;
  // The MB_ flags of the box, so that a test can check its buttons and icon.
  UINT type;
};

// One run of the dialog: `user` acts on the sheet and its first page;
// message boxes are recorded and answered with `boxAnswer`; file dialogs
// get the next name of `files` (Cancel when none is left).
struct DialogRun {
  std::function<void(HWND sheet, HWND page)> user;
  int boxAnswer = IDYES;
  std::vector<std::string> files;
  std::vector<Box> boxes;
  int tabs = 0;
};

// The responder is entered again for windows that run.user opens: a click on Delete or Import made
// inside the sheet's branch brings up a box or file dialog, and a nested call answers it before
// the click returns. nextFile lives outside the lambda so that it counts on across these calls.
int RunDialog(PrintSettingsFixture& f, DialogRun& run) {
  size_t nextFile = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // A sheet with another caption would fall through to the file dialog branches. run.user would
    // then not be called, and tabs would stay 0.
    if (context.kind == ModalKind::kPropertySheet && context.caption == kCaption) {
      HWND sheet = context.window;
      run.user(sheet, ShowPage(sheet, 0));
      HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
      // Counted after user has acted, so it shows the pages left at the end: 3 while a layout
      // exists, 1 once the last one is deleted.
      run.tabs = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
      PressSheet(sheet, PSBTN_OK);
    } else if (context.kind == ModalKind::kMessageBox) {
      run.boxes.push_back({context.text, context.type});
      EndDialog(context.window, run.boxAnswer);
    } else if (nextFile < run.files.size()) {
      SetDlgItemTextA(context.window, edt1, run.files[nextFile++].c_str());
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    } else {
      EndDialog(context.window, IDCANCEL);
    }
  });
  return ConfigurePrintLayouts(&f.db, 2);
}

// Gives the names in the order of the layouts themselves. The list box can show another order,
// since a renamed entry moves to its end.
Texts Names(PrintSettingsFixture& f) {
  Texts names;
  for (int i = 0; i < f.Layouts().GetLayoutCount(); ++i) names.push_back(f.Layouts().At(i)->Name);
  return names;
}

void AddLayouts(PrintSettingsFixture& f, const Texts& names) {
  for (const std::string& name : names) {
    TPrintData layout;
    layout.Name = name;
    f.Layouts().Append(layout);
  }
}

std::string Selected(HWND page) {
  HWND list = GetDlgItem(page, kListPageListId);
  int index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected; the tests see that as the
  // empty string.
  if (index < 0) return "";
  char text[256] = "";
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

void Select(HWND page, const std::string& name) {
  HWND list = GetDlgItem(page, kListPageListId);
  // The -1 searches the whole list from the top. The complete text has to match, so "Liste" does
  // not stop at "Liste 2", but letter case is ignored.
  int index = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(name.c_str())));
  SelectListItem(page, kListPageListId, index);
}

TEST(LayoutListPageTest, AnEmptyDatabaseOpensOnANewLayoutWithItsPages) {
  PrintSettingsFixture f;
  // Called with no responder in place: for a second argument of 5 the answer 3 has to come back
  // without a dialog, unlike the 2 that RunDialog passes.
  EXPECT_EQ(ConfigurePrintLayouts(&f.db, 5), 3);
  DialogRun run;
  run.user = [&](HWND sheet, HWND page) {
    EXPECT_EQ(Selected(page), "Neue Einstellung1");
    EXPECT_EQ(ItemText(page, kListPageNameId), "Neue Einstellung1");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDCANCEL)));
    SetItemText(page, kListPageDescriptionId, "Alle Felder");
  };
  EXPECT_EQ(RunDialog(f, run), IDOK);
  EXPECT_EQ(run.tabs, 3);
  EXPECT_EQ(Names(f), (Texts{"Neue Einstellung1"}));
  // Nobody chose a default here; closing with OK stores the name of the selected entry.
  EXPECT_EQ(f.db.defaultPrintLayout, "Neue Einstellung1");
  EXPECT_EQ(f.Layout("Neue Einstellung1")->Description, "Alle Felder");
  EXPECT_EQ(f.Layout("Neue Einstellung1")->Items.size(), 0u) << "the pages were not opened";
  // Opened again: the description is still there.
  DialogRun again;
  // This run edits nothing, so the check after it also shows that OK on an untouched page does not
  // clear the stored description.
  again.user = [&](HWND, HWND page) { EXPECT_EQ(ItemText(page, kListPageDescriptionId), "Alle Felder"); };
  RunDialog(f, again);
  EXPECT_EQ(f.Layout("Neue Einstellung1")->Description, "Alle Felder");
}

TEST(LayoutListPageTest, TheCurrentNameSelectsExactlyBeforeByPrefix) {
  struct Case {
    const char* current;
    const char* selected;
  };
  // "Liste" equals "liste" apart from letter case, and that beats "Liste 2", which stands earlier
  // and merely begins with it. "List" equals neither, so the first name with that prefix is taken.
  // An empty name and "Keine" end on the first entry.
  for (const Case& c : {Case{"Liste", "liste"}, Case{"List", "Liste 2"}, Case{"", "Liste 2"}, Case{"Keine", "Liste 2"}}) {
    PrintSettingsFixture f;
    AddLayouts(f, {"Liste 2", "liste"});
    f.db.defaultPrintLayout = c.current;
    DialogRun run;
    run.user = [&](HWND, HWND page) { EXPECT_EQ(Selected(page), c.selected) << c.current; };
    RunDialog(f, run);
    // OK stores the spelling of the selected layout: a default of "Liste" comes back as "liste",
    // and "Keine" as "Liste 2".
    EXPECT_EQ(f.db.defaultPrintLayout, c.selected);
  }
}

TEST(LayoutListPageTest, NewAndCopyNames) {
  PrintSettingsFixture f;
  AddLayouts(f, {"Neue Einstellung1", "Neue Einstellung3", "A", "Kopie von A"});
  // Index 2 is "A". The title marks its contents, to show later that Copy takes over more than the
  // name.
  f.Layouts().At(2)->Title1 = "Titel von A";
  DialogRun run;
  run.user = [&](HWND, HWND page) {
    // Typing alone renames nothing: "Neue Einstellung1" is selected here and still has its name at
    // the end. The typed text is what New uses for the layout it adds.
    SetItemText(page, kListPageNameId, "Liste");
    Click(page, kListPageNewId);
    EXPECT_EQ(Selected(page), "Liste");
    SetItemText(page, kListPageNameId, "LISTE");  // taken, in other letter case
    Click(page, kListPageNewId);
    // As "LISTE" is taken, New makes up a name with the lowest free number: 1 and 3 exist, so it
    // is 2. No message appears, whereas Rename reports a taken name.
    EXPECT_EQ(Selected(page), "Neue Einstellung2");
    Select(page, "A");
    Click(page, kListPageCopyId);
    // "Kopie von A" exists already, so a 2 is put directly behind it. The copy of "Liste" further
    // down gets no number because its plain name is free.
    EXPECT_EQ(Selected(page), "Kopie von A2");
    Select(page, "Liste");
    Click(page, kListPageCopyId);
    EXPECT_EQ(Selected(page), "Kopie von Liste");
  };
  RunDialog(f, run);
  EXPECT_EQ(Names(f), (Texts{"Neue Einstellung1", "Neue Einstellung3", "A", "Kopie von A", "Liste",
                             "Neue Einstellung2", "Kopie von A2", "Kopie von Liste"}));
  EXPECT_EQ(f.Layout("Kopie von A2")->Title1, "Titel von A");
  EXPECT_EQ(f.db.defaultPrintLayout, "Kopie von Liste");
  EXPECT_TRUE(run.boxes.empty());
}

TEST(LayoutListPageTest, RenameAndDeleteByTheNameTheItemShows) {
  PrintSettingsFixture f;
  AddLayouts(f, {"A", "B", "C"});
  f.Layout("C")->Title1 = "von C";
  DialogRun run;
  run.user = [&](HWND, HWND page) {
    Select(page, "A");
    SetItemText(page, kListPageNameId, "a");  // its own name: nothing, no message
    Click(page, kListPageRenameId);
    SetItemText(page, kListPageNameId, "Erste");
    Click(page, kListPageRenameId);  // moves to the end of the list
    EXPECT_EQ(ListTexts(page, kListPageListId), (Texts{"B", "C", "Erste"}));
    Select(page, "C");
    // After the rename the box shows B, C, Erste while the layouts still begin with the renamed
    // one. C has index 1 in the box and 2 among the layouts, so deleting by the box's index would
    // remove B.
    Click(page, kListPageDeleteId);  // the list's second entry, the layouts' third
    EXPECT_EQ(ListTexts(page, kListPageListId), (Texts{"B", "Erste"}));
    EXPECT_EQ(Selected(page), "Erste");
    Click(page, kListPageDeleteId);  // the last: the one before becomes selected
    EXPECT_EQ(Selected(page), "B");
    Click(page, kListPageDeleteId);
    EXPECT_EQ(Selected(page), "");
    EXPECT_EQ(ItemText(page, kListPageNameId), "");
    EXPECT_FALSE(IsEnabled(page, kListPageDeleteId));
    EXPECT_TRUE(IsEnabled(page, kListPageNewId));
  };
  RunDialog(f, run);
  EXPECT_EQ(run.tabs, 1) << "no layout, no pages";
  EXPECT_TRUE(Names(f).empty());
  EXPECT_EQ(f.db.defaultPrintLayout, "");
  // One question for each of the three deletions, answered Yes by the default boxAnswer. The
  // rename to "a" added no box.
  ASSERT_EQ(run.boxes.size(), 3u);
  EXPECT_EQ(run.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

TEST(LayoutListPageTest, MessagesInBothLanguages) {
  struct Case {
    bool german;
    Texts expected;
  };
  // The texts stand in the order in which run.user provokes them: empty name, taken name, delete,
  // unreadable file, foreign print type, failed write. Umlauts are single bytes, \xFC for "ü", so
  // a UTF-8 literal would not compare equal.
  const Case cases[] = {
      {true,
       {"Ung\xFCltige Zeichenkettenl\xE4nge!", "Eine Einstellung mit diesem Namen existiert bereits!",
        "Soll dieser Eintrag wirklich gel\xF6scht werden?", "Falscher Dateityp oder Datei defekt!",
        "Dieser Einstellungstyp kann nicht an dieser Stelle eingef\xFCgt werden!", "Fehler beim Schreiben!"}},
      {false,
       {"Invalid character string length!", "An configuration with this name exists already!",
        "Are you sure you want to delete the selected entry?", "Wrong file type or invalid file!",
        "This type of configuration cannot be inserted here!", "Error writing file!"}},
  };
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string wrong = dir + "/wrong.prn";
  const std::string foreign = dir + "/foreign.prn";
  ASSERT_TRUE(vorlan_test::WriteFile(wrong, "nicht prn"));
  {
    vorlan_test::Bytes bytes = vorlan_test::Hex("3A 8A 67 00 01 00 00 00 " + layout_golden::DefaultLayout("X"));
    // The file starts with 4 bytes of magic and 4 of count; the layout then has 4 bytes of version
    // and 4 of flags. That puts the print type at offset 16, where Head wrote 2.
    bytes[8 + 8] = 4;
    ASSERT_TRUE(vorlan_test::WriteFile(foreign, std::string(bytes.begin(), bytes.end())));
  }
  for (const Case& c : cases) {
    PrintSettingsFixture f;
    f.environment.german = c.german;
    AddLayouts(f, {"A", "B"});
    DialogRun run;
    // No keeps "A" when the deletion is asked, so that both names must still be there at the end.
    run.boxAnswer = IDNO;
    // Used up in the order of the clicks: two imports, then the export, which fails because its
    // folder does not exist.
    run.files = {wrong, foreign, dir + "/missing/folder/out.prn"};
    run.user = [&](HWND sheet, HWND page) {
      char title[64] = "";
      HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = title;
      item.cchTextMax = sizeof title;
      SendMessageA(tab, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
      EXPECT_STREQ(title, c.german ? "Verf\xFCgbare Einstellungen" : "Available Configurations");
      SetItemText(page, kListPageNameId, "");
      Click(page, kListPageRenameId);
      // "A" is selected, and "b" collides with the other layout "B" because letter case does not
      // count.
      SetItemText(page, kListPageNameId, "b");
      Click(page, kListPageRenameId);
      Click(page, kListPageDeleteId);  // answered No
      Click(page, kListPageImportId);
      Click(page, kListPageImportId);
      Click(page, kListPageExportId);
    };
    RunDialog(f, run);
    Texts texts;
    for (const Box& box : run.boxes) texts.push_back(box.text);
    EXPECT_EQ(texts, c.expected);
    EXPECT_EQ(Names(f), (Texts{"A", "B"}));
  }
}

// The layouts of a list as their stored bytes, to compare field by field.
vorlan_test::Bytes StoredForm(TPrintLayoutList& layouts) {
  TMemFile file(4096);
  WritePrintLayoutFile(file, layouts);
  return vorlan_test::BytesOf(file);
}

TEST(LayoutListPageTest, ExportAndImportIntoAnotherDatabase) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/alle.prn";
  PrintSettingsFixture source;
  AddLayouts(source, {"Erste", "Zweite"});
  TPrintData& first = *source.Layout("Erste");
  first.Title1 = "Lohn";
  first.Landscape = 1;
  first.SortName = "Nach Name";
  first.Items.push_back(std::make_unique<TPrintItem>());
  first.Items[0]->FieldName = "Betrag";
  first.Items[0]->Sum = 1;
  DialogRun exportRun;
  exportRun.files = {path};
  exportRun.user = [&](HWND, HWND page) {
    // The text is still just typed when Export is clicked, before any OK. It must reach the file
    // all the same, as the check on the target's description shows.
    SetItemText(page, kListPageDescriptionId, "exportiert");
    Click(page, kListPageExportId);
  };
  RunDialog(source, exportRun);
  EXPECT_TRUE(exportRun.boxes.empty());

  PrintSettingsFixture target;
  // "zweite" matches the file's "Zweite" apart from letter case, so that layout is replaced in its
  // place, while "Erste" is new.
  AddLayouts(target, {"zweite", "Eigene"});
  DialogRun importRun;
  importRun.files = {path};
  importRun.user = [&](HWND, HWND page) {
    Click(page, kListPageImportId);
    // The replaced layout's entry keeps its text; the new one is appended.
    EXPECT_EQ(ListTexts(page, kListPageListId), (Texts{"zweite", "Eigene", "Erste"}));
    EXPECT_EQ(Selected(page), "Erste");
  };
  RunDialog(target, importRun);
  EXPECT_TRUE(importRun.boxes.empty());
  EXPECT_EQ(Names(target), (Texts{"Zweite", "Eigene", "Erste"}));
  // Built in the order the target must have after the import: the replaced layout first, its own
  // one untouched, the new one last.
  TPrintLayoutList expected;
  expected.Append(*source.Layout("Zweite"));
  expected.Append(*target.Layout("Eigene"));
  expected.Append(*source.Layout("Erste"));
  EXPECT_EQ(StoredForm(target.Layouts()), StoredForm(expected));
  EXPECT_EQ(target.Layout("Erste")->Description, "exportiert");
}

TEST(LayoutListPageTest, DamagedFilesLeaveTheDatabaseAsItWas) {
  using layout_golden::DefaultLayout;
  using vorlan_test::Hex;
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string two = DefaultLayout("Erste") + DefaultLayout("Zweite");
  std::string longTitle = DefaultLayout("Lang");
  // The version and flags before the print type give seven zero bytes in a row, one too few for
  // the search, so the first hit is right behind the print type. Twelve characters are four bytes;
  // read with the low byte first they make a length of 0x10000000.
  longTitle.replace(longTitle.find("00 00 00 00 00 00 00 00 "), 12, "00 00 00 10 ");  // Title1's length
  // Version 1: no orientation, description, ignored text or sort name.
  const std::string version1 = layout_golden::Head("01 00 00 00 ") + vorlan_test::Zeros(8) +
                               vorlan_test::StringHex("Alt") + layout_golden::kFonts +
                               layout_golden::kFixedDefaults + "00 00 00 00 ";
  vorlan_test::Bytes foreign = Hex("3A 8A 67 00 02 00 00 00 " + two);
  // The first of the two layouts gets a foreign type, the second stays valid. Neither may be
  // imported.
  foreign[8 + 8] = 5;
  vorlan_test::Bytes cut = Hex("3A 8A 67 00 02 00 00 00 " + two);
  // A layout ends with 17 bytes after its fixed defaults, so 60 bytes less cuts 43 bytes into
  // those of "Zweite". "Erste" is complete in the file and still must not arrive.
  cut.resize(cut.size() - 60);
  struct Case {
    const char* what;
    vorlan_test::Bytes bytes;
    bool message;
    Texts names;
  };
  const Case cases[] = {
      {"count 0", Hex("3A 8A 67 00 00 00 00 00"), false, {"A"}},
      {"wrong magic", Hex("3A 8A 67 01 01 00 00 00 " + DefaultLayout("X")), true, {"A"}},
      {"cut in the second layout", cut, true, {"A"}},
      {"foreign print type", foreign, true, {"A"}},
      {"a length beyond the file", Hex("3A 8A 67 00 01 00 00 00 " + longTitle), true, {"A"}},
      {"version 1", Hex("3A 8A 67 00 01 00 00 00 " + version1), false, {"A", "Alt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/case.prn";
    ASSERT_TRUE(vorlan_test::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end())));
    PrintSettingsFixture f;
    AddLayouts(f, {"A"});
    // A value that differs from the default, so that a layout reset by a failed import would show
    // in the stored bytes.
    f.Layout("A")->Title1 = "bleibt";
    const vorlan_test::Bytes before = StoredForm(f.Layouts());
    DialogRun run;
    run.files = {path};
    run.user = [&](HWND, HWND page) { Click(page, kListPageImportId); };
    RunDialog(f, run);
    EXPECT_EQ(run.boxes.size(), c.message ? 1u : 0u);
    EXPECT_EQ(Names(f), c.names);
    // With a second name expected the import succeeded and the bytes have to differ; the contents
    // of "Alt" are checked after the loop.
    if (c.names.size() == 1) {
      EXPECT_EQ(StoredForm(f.Layouts()), before);
    }
  }
  PrintSettingsFixture f;
  DialogRun run;
  run.files = {dir + "/v1.prn"};
  ASSERT_TRUE(vorlan_test::WriteFile(run.files[0], [&] {
    vorlan_test::Bytes b = Hex("3A 8A 67 00 01 00 00 00 " + version1);
    return std::string(b.begin(), b.end());
  }()));
  run.user = [&](HWND, HWND page) { Click(page, kListPageImportId); };
  RunDialog(f, run);
  ASSERT_NE(f.Layout("Alt"), nullptr);
  // Version 1 stores neither field, so both must come out with these values and not with bytes
  // read from what follows.
  EXPECT_EQ(f.Layout("Alt")->Landscape, 0);
  EXPECT_EQ(f.Layout("Alt")->SortName, "");
}

TEST(LayoutListPageTest, DeletingTheLayoutThatItsPagesEditAfterTheyWereShown) {
  PrintSettingsFixture f;
  AddLayouts(f, {"A", "B"});
  DialogRun run;
  run.user = [&](HWND sheet, HWND page) {
    ShowPage(sheet, 1);  // "Ausgabefelder" on A
    ShowPage(sheet, 2);  // "Seite einrichten" on A
    ShowPage(sheet, 0);
    Click(page, kListPageDeleteId);
    EXPECT_EQ(Selected(page), "B");
    // The page was last shown for "A", which is gone. Shown again it has to edit the new
    // selection, so the title must arrive in "B".
    HWND setup = ShowPage(sheet, 2);
    SetItemText(setup, TDruckDialog::kTitle1Id, "auf B");
    ShowPage(sheet, 0);
  };
  RunDialog(f, run);
  EXPECT_EQ(Names(f), (Texts{"B"}));
  EXPECT_EQ(f.Layout("B")->Title1, "auf B");
}

}  // namespace
