// The settings list page answered by the responder: opening, the commands
// over sets of several tags, descriptions, settings files (golden bytes,
// damaged files, faulted writes) and the entry pages it puts behind it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/settings/settings_pages_fixture.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_file.h"

namespace {

using vorlan_test::Bytes;
using vorlan_test::Hex;

std::string TempPath(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder ? folder : "/tmp") + "/" + name;
}

// A file that cannot be opened reads as no bytes, so comparisons with expected contents fail
// instead of crashing.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates what an earlier run left under the same name. The stream closes on return, so the
// bytes are in the file before the code under test opens it.
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reduces the recorded message boxes to their texts, in the order shown, for comparison in one
// step.
Texts Boxes(const SheetRun& run) {
  Texts texts;
  for (const Box& box : run.boxes) texts.push_back(box.text);
  return texts;
}

// The callback plays the user while the sheet is open; the container is checked after the sheet
// has closed. The new set takes its tag from the selector 3 passed to RunSettingsSheet.
TEST(ConfigListPageTest, AnEmptyContainerOpensOnANewSetWithItsPages) {
  SettingsPagesFixture f;
  SheetRun run;
  Texts tabs;
  run.user = [&](HWND sheet, HWND page) {
    EXPECT_EQ(Selected(page), "Neue Einstellung1");
    EXPECT_EQ(ItemText(page, kListPageNameId), "Neue Einstellung1");
    tabs = TabTexts(sheet);
    SetItemText(page, kListPageDescriptionId, "Alle Felder");
  };
  EXPECT_EQ(RunSettingsSheet(f, f.Sets().ClipBoard, 3, run), IDOK);
  // The texts are Windows-1252, so \xFC is one character; the g behind it is no hex digit and ends
  // the escape.
  EXPECT_EQ(tabs, (Texts{"Verf\xFCgbare Einstellungen", "Datenfelder", "Separatoren"}));
  ASSERT_EQ(f.Sets().ClipBoard.AllEntries().size(), 1u);
  EXPECT_EQ(f.Sets().ClipBoard.AllEntries()[0]->Tag, 3);
  EXPECT_EQ(f.Sets().ClipBoard.AllEntries()[0]->Description, "Alle Felder") << "stored when the page is left";
  EXPECT_STREQ(f.Sets().ClipBoard.GetCurrentName(), "Neue Einstellung1");
}

TEST(ConfigListPageTest, EnglishTextsWhenTheSystemIsNotGerman) {
  SettingsPagesFixture f;
  f.environment.german = false;
  SheetRun run;
  Texts tabs;
  run.user = [&](HWND sheet, HWND page) {
    tabs = TabTexts(sheet);
    SelectName(page, "New Configuration1");
    Click(page, kListPageCopyId);
    // An empty name makes Rename show its message and change nothing, so both sets keep their
    // names.
    SetItemText(page, kListPageNameId, "");
    Click(page, kListPageRenameId);
  };
  RunSettingsSheet(f, f.Sets().Calc, 0, run);
  EXPECT_EQ(tabs, (Texts{"Available Configurations", "Bearbeiten"}));
  EXPECT_EQ(AllNames(f.Sets().Calc), (Texts{"New Configuration1", "Copy of New Configuration1"}));
  EXPECT_EQ(Boxes(run), (Texts{"Invalid character string length!"}));
}

// The commands over a container holding sets tagged 3, -1 and 4, shown
// under selector 3.
TEST(ConfigListPageTest, CommandTable) {
  // One command sequence with the state expected after it. list is what the page shows under
  // selector 3 and all is the container in its own order, so a hidden set or a different order
  // shows up in one but not the other.
  struct Case {
    const char* what;
    std::function<void(HWND page)> act;
    Texts list;      // the list page's items afterwards
    Texts all;       // every entry of the container
    std::string current;
    Texts boxes;
  };
  const std::string inUse = "Eine Einstellung mit diesem Namen existiert bereits!";
  const Case cases[] = {
      {"New with blanks around the name",
       [](HWND page) {
         // The blanks around the name are dropped before the set is stored.
         SetItemText(page, kListPageNameId, "  Liste  ");
         Click(page, kListPageNewId);
       },
       {"A", "B", "Neue Einstellung1", "Neue Einstellung3", "Liste"},
       {"A", "B", "C", "Neue Einstellung1", "Neue Einstellung3", "Liste"},
       "Liste",
       {}},
      {"New with a name in use (other case) takes the first free number",
       [](HWND page) {
         // Names are compared without regard to case, so "a" clashes with "A". New then falls back
         // to a default name, and as 1 and 3 are taken it gets number 2.
         SetItemText(page, kListPageNameId, "a");
         Click(page, kListPageNewId);
       },
       {"A", "B", "Neue Einstellung1", "Neue Einstellung3", "Neue Einstellung2"},
       {"A", "B", "C", "Neue Einstellung1", "Neue Einstellung3", "Neue Einstellung2"},
       "Neue Einstellung2",
       {}},
      {"New with blanks only",
       [](HWND page) {
         // Nothing is left once the blanks are dropped, which leads to the same default name as a
         // clash does.
         SetItemText(page, kListPageNameId, "   ");
         Click(page, kListPageNewId);
       },
       {"A", "B", "Neue Einstellung1", "Neue Einstellung3", "Neue Einstellung2"},
       {"A", "B", "C", "Neue Einstellung1", "Neue Einstellung3", "Neue Einstellung2"},
       "Neue Einstellung2",
       {}},
      {"Copy twice",
       [](HWND page) {
         SelectName(page, "B");
         Click(page, kListPageCopyId);
         // The first copy has become the selected set, so B must be selected again. As "Kopie von
         // B" is taken now, the second copy gets a 1 appended.
         SelectName(page, "B");
         Click(page, kListPageCopyId);
       },
       {"A", "B", "Neue Einstellung1", "Neue Einstellung3", "Kopie von B", "Kopie von B1"},
       {"A", "B", "C", "Neue Einstellung1", "Neue Einstellung3", "Kopie von B", "Kopie von B1"},
       "Kopie von B1",
       {}},
      {"Rename to its own name in other case",
       [](HWND page) {
         SelectName(page, "A");
         // The check does not exempt the set being renamed: "a" matches its own name "A", so the
         // box appears and the name stays.
         SetItemText(page, kListPageNameId, "a");
         Click(page, kListPageRenameId);
       },
       {"A", "B", "Neue Einstellung1", "Neue Einstellung3"},
       {"A", "B", "C", "Neue Einstellung1", "Neue Einstellung3"},
       "A",
       {inUse}},
      {"Rename to a hidden set's name is allowed",
       [](HWND page) {
         SelectName(page, "A");
         // C is tagged 4 and not shown under selector 3, and Rename does not count it as a clash.
         // The container ends with two sets named "C". In the list the renamed item moves to the
         // end, while the container keeps its order.
         SetItemText(page, kListPageNameId, "C");
         Click(page, kListPageRenameId);
       },
       {"B", "Neue Einstellung1", "Neue Einstellung3", "C"},
       {"C", "B", "C", "Neue Einstellung1", "Neue Einstellung3"},
       "C",
       {}},
      {"Delete the last item selects the one before",
       [](HWND page) {
         SelectName(page, "Neue Einstellung3");
         Click(page, kListPageDeleteId);
         // With no item after the deleted one, the selection moves to the one before it, which
         // also becomes the current name.
         EXPECT_EQ(Selected(page), "Neue Einstellung1");
       },
       {"A", "B", "Neue Einstellung1"},
       {"A", "B", "C", "Neue Einstellung1"},
       "Neue Einstellung1",
       {"Soll dieser Eintrag wirklich gel\xF6scht werden?"}},
  };
  for (const Case& c : cases) {
    SettingsPagesFixture f;
    auto& clip = f.Sets().ClipBoard;
    // Tag -1 is shown under any selector and tag 3 matches the selector used here, so C is the one
    // set the page hides.
    AddEntries(clip, {{"A", 3}, {"B", -1}, {"C", 4}, {"Neue Einstellung1", 3}, {"Neue Einstellung3", -1}});
    clip.SetCurrentName("A");
    SheetRun run;
    Texts list;
    run.user = [&](HWND, HWND page) {
      c.act(page);
      // Read inside the callback, while the page is still open.
      list = ListTexts(page, kListPageListId);
    };
    RunSettingsSheet(f, clip, 3, run);
    EXPECT_EQ(list, c.list) << c.what;
    EXPECT_EQ(AllNames(clip), c.all) << c.what;
    EXPECT_EQ(clip.GetCurrentName(), c.current) << c.what;
    EXPECT_EQ(Boxes(run), c.boxes) << c.what;
  }
}

TEST(ConfigListPageTest, DeletingTheOnlySetLeavesNothingSelected) {
  SettingsPagesFixture f;
  auto& replace = f.Sets().Replace;
  // Under selector 0 the set tagged 7 is not listed, so "Nur" is the single visible set although
  // the container holds two.
  AddEntries(replace, {{"Hidden", 7}, {"Nur", -1}});
  SheetRun run;
  // The answer is changed while the sheet runs: the first Delete is refused and must keep the
  // selection, the second is confirmed.
  run.boxAnswer = IDNO;
  run.user = [&](HWND sheet, HWND page) {
    EXPECT_EQ(TabTexts(sheet).size(), 3u);
    Click(page, kListPageDeleteId);  // answered No
    EXPECT_EQ(Selected(page), "Nur");
    run.boxAnswer = IDYES;
    Click(page, kListPageDeleteId);
    EXPECT_EQ(Selected(page), "");
    EXPECT_EQ(ItemText(page, kListPageNameId), "");
    EXPECT_EQ(ItemText(page, kListPageDescriptionId), "");
    // Delete and Export need a selected set; Import has to stay available, or an emptied list
    // could not be filled from a file.
    EXPECT_FALSE(IsEnabled(page, kListPageDeleteId));
    EXPECT_FALSE(IsEnabled(page, kListPageExportId));
    EXPECT_TRUE(IsEnabled(page, kListPageImportId));
  };
  RunSettingsSheet(f, replace, 0, run);
  EXPECT_EQ(run.tabs, 1) << "no set, no pages";
  // Deleting the last visible set neither touches the hidden one nor makes it current, so the
  // current name is empty.
  EXPECT_EQ(AllNames(replace), (Texts{"Hidden"}));
  EXPECT_STREQ(replace.GetCurrentName(), "");
  // One question per click on Delete, the refused one included.
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND));
}

TEST(ConfigListPageTest, DescriptionsAreStoredOnSelectionChangeNotAfterDelete) {
  SettingsPagesFixture f;
  auto& mail = f.Sets().Email;
  AddEntries(mail, {{"A", -1}, {"B", -1}, {"C", -1}});
  SheetRun run;
  run.user = [&](HWND, HWND page) {
    SetItemText(page, kListPageDescriptionId, "zu A");
    // Leaving A by selecting B is what stores A's text; the container is checked at once, before
    // the sheet closes.
    SelectName(page, "B");
    EXPECT_EQ(mail.AllEntries()[0]->Description, "zu A");
    SetItemText(page, kListPageDescriptionId, "zu B, dann weg");
    // B goes away with unsaved text in the description field. C takes its place in the list, and
    // storing that text as part of the selection change would give it to C.
    Click(page, kListPageDeleteId);
    EXPECT_EQ(Selected(page), "C");
    EXPECT_EQ(ItemText(page, kListPageDescriptionId), "") << "C's own description";
  };
  RunSettingsSheet(f, mail, 0, run);
  EXPECT_EQ(AllNames(mail), (Texts{"A", "C"}));
  EXPECT_EQ(mail.AllEntries()[0]->Description, "zu A");
  EXPECT_EQ(mail.AllEntries()[1]->Description, "");
}

TEST(ConfigListPageTest, TwoSetsOfOneNameShowTheFirst) {
  SettingsPagesFixture f;
  auto& calc = f.Sets().Calc;
  // The two names differ in case alone, which the page treats as the same name. The hidden "Other"
  // makes list positions differ from container positions: list item 1 is entry 2.
  AddEntries(calc, {{"Other", 5}, {"Gleich", -1}, {"gleich", -1}});
  calc.AllEntries()[1]->Script = "erstes";
  calc.AllEntries()[2]->Script = "zweites";
  SheetRun run;
  run.user = [&](HWND sheet, HWND page) {
    // The second item is clicked, but the set is looked up by name and the first match wins. Both
    // the name field and the script page therefore show "Gleich" with "erstes".
    SelectListItem(page, kListPageListId, 1);
    EXPECT_EQ(ItemText(page, kListPageNameId), "Gleich");
    EXPECT_EQ(ItemText(ShowPage(sheet, 1), kCalcScriptId), "erstes");
  };
  RunSettingsSheet(f, calc, 0, run);
}

// A clipboard container written by hand: current name "Liste", one set
// "Liste" tagged 3 (fields "Name", "Betrag", separators 1 and 3) and one
// "Alt" tagged -1 with a description.
const char kClipFile[] =
    "4B 66 0B 04 | F3 EE 27 04 | 01 00 00 00 | 05 00 00 00 4C 69 73 74 65 | 02 00 00 00"
    // "Liste": YMRA, version 2, header 2, tag 3, name, empty description, extra 0
    "59 4D 52 41 | 02 00 00 00 | 02 00 00 00 | 03 00 00 00 | 05 00 00 00 4C 69 73 74 65 | 00 00 00 00 |"
    " 00 00 00 00 | 01 | 03 | 02 00 00 00 | 04 00 00 00 4E 61 6D 65 | 06 00 00 00 42 65 74 72 61 67"
    // "Alt": tag -1, description "x"
    "59 4D 52 41 | 02 00 00 00 | 02 00 00 00 | FF FF FF FF | 03 00 00 00 41 6C 74 | 01 00 00 00 78 |"
    " 00 00 00 00 | 00 | 00 | 00 00 00 00";

TEST(ConfigListPageTest, ImportAndExportAgainstAHandWrittenFile) {
  const std::string in = TempPath("liste.clip");
  const std::string out = TempPath("zurueck.clip");
  WriteAll(in, Hex(kClipFile));
  SettingsPagesFixture f;
  auto& clip = f.Sets().ClipBoard;
  // This set must be gone afterwards: an import replaces the contents of the container instead of
  // adding to them.
  AddEntries(clip, {{"Weg", -1}});
  SheetRun run;
  // The file dialogs take these paths in order, so the import reads the first and the export
  // writes the second.
  run.files = {in, out};
  Texts tabs;
  run.user = [&](HWND sheet, HWND page) {
    Click(page, kListPageImportId);
    EXPECT_EQ(ListTexts(page, kListPageListId), (Texts{"Liste", "Alt"}));
    EXPECT_EQ(Selected(page), "Liste") << "the imported current name";
    // Taken after the import, to show that the imported current set has its pages behind the list.
    tabs = TabTexts(sheet);
    Click(page, kListPageExportId);
  };
  RunSettingsSheet(f, clip, 3, run);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(tabs.size(), 3u);
  ASSERT_EQ(AllNames(clip), (Texts{"Liste", "Alt"}));
  const TClipBoardData& liste = *clip.AllEntries()[0];
  EXPECT_EQ(liste.Tag, 3);
  EXPECT_EQ(liste.RecordSeparator, 1);
  EXPECT_EQ(liste.FieldSeparator, 3);
  ASSERT_EQ(liste.Fields.GetCount(), 2);
  EXPECT_EQ(liste.Fields.At(1), "Betrag");
  EXPECT_EQ(clip.AllEntries()[1]->Description, "x");
  // Since nothing was edited between import and export, the written stream has to equal the
  // hand-written one, down to the current name and the order of the sets.
  EXPECT_EQ(ReadAll(out), Hex(kClipFile)) << "written back byte for byte";
  // The filters of the dialogs are the container's.
  EXPECT_EQ(run.fileDialogNames, (Texts{"", ""}));
}

TEST(ConfigListPageTest, AllSetsOfEveryTagTravelThroughAFile) {
  const std::string path = TempPath("alle.sort");
  SettingsPagesFixture f;
  auto& sort = f.Sets().ListAndSort;
  // The kind acts as the selector of these definitions: 0 is the list view and 1 a sort order, so
  // the page opened with selector 1 lists two of the three.
  for (auto [name, kind] : {std::pair{"Ansicht", 0}, {"Nach Name", 1}, {"Nach Betrag", 1}}) {
    TListAndSortDisplayFieldInfoData definition;
    definition.Name = name;
    definition.Kind = static_cast<uint8_t>(kind);
    sort.AppendEntry(definition);
  }
  sort.SetCurrentName("Nach Betrag");
  // The export works on the container, not on what a page shows, so definitions of both kinds go
  // into the file.
  EXPECT_EQ(ExportSettingsFile(path, sort), TSettingsFileResult::Ok);
  SettingsPagesFixture other;
  auto& target = other.Sets().ListAndSort;
  SheetRun run;
  run.files = {path};
  run.user = [&](HWND, HWND page) {
    Click(page, kListPageImportId);
    EXPECT_EQ(ListTexts(page, kListPageListId), (Texts{"Nach Name", "Nach Betrag"}));
    EXPECT_EQ(Selected(page), "Nach Betrag");
  };
  RunSettingsSheet(other, target, 1, run);
  EXPECT_TRUE(run.boxes.empty());
  // The list hides the definition of kind 0, but the import must still bring it along.
  EXPECT_EQ(target.GetEntryCount(), 3) << "the list view too";
  EXPECT_STREQ(target.GetCurrentName(), "Nach Betrag");
}

// Two messages are kept apart: wrong for streams that cannot be read, refused for a readable
// header that does not suit this container. In both cases the import must leave the container as
// it was, without a partly read set.
TEST(ConfigListPageTest, DamagedFilesLeaveTheContainerUnchanged) {
  const std::string wrong = "Falscher Dateityp oder Datei defekt!";
  const std::string refused = "Dieser Einstellungstyp kann nicht an dieser Stelle eingef\xFCgt werden!";
  const Bytes good = Hex(kClipFile);
  // Overwrites bytes of the good file in place without changing its length, so a damaged case
  // differs from it in one value.
  auto with = [&](size_t at, const char* hex) {
    Bytes bytes = good;
    Bytes patch = Hex(hex);
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
  };
  // A sort definitions stream as a clipboard file.
  SettingsPagesFixture sorts;
  TListAndSortDisplayFieldInfoData definition;
  definition.Name = "Sortierung";
  definition.Kind = 1;
  sorts.Sets().ListAndSort.AppendEntry(definition);
  const std::string sortBytes = SettingsFileBytes(sorts.Sets().ListAndSort);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  // Offsets into the hand-written file: 0 is the magic, 8 the container version, 21 the number of
  // sets (after four 4-byte values and the 5 letters of "Liste") and 41 the name length of the
  // first set, whose data starts at 25. The cut at 60 falls just before that set's field count.
  // The huge count and the negative length must be refused, not used for reading or allocating.
  const Case cases[] = {
      {"empty file", {}, wrong},
      {"wrong magic", with(0, "4B 66 0B 05"), wrong},
      {"cut after the magic", Bytes(good.begin(), good.begin() + 4), wrong},
      {"cut in an entry", Bytes(good.begin(), good.begin() + 60), wrong},
      {"count 2^31-1", with(21, "FF FF FF 7F"), wrong},
      {"negative name length", with(41, "FF FF FF FF"), wrong},
      {"container version 2", with(8, "02"), refused},
      {"a sort stream as clip", Bytes(sortBytes.begin(), sortBytes.end()), refused},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath("kaputt.clip");
    WriteAll(path, c.bytes);
    SettingsPagesFixture f;
    auto& clip = f.Sets().ClipBoard;
    // "Auch" is tagged 9 and hidden under selector 3; it has to survive a failed import like the
    // visible set.
    AddEntries(clip, {{"Bleibt", 3}, {"Auch", 9}});
    clip.AllEntries()[0]->Fields.Add("Name");
    clip.SetCurrentName("Bleibt");
    // The serialised bytes serve as a snapshot of all sets, hidden ones included, and of the
    // current name.
    const std::string before = SettingsFileBytes(clip);
    SheetRun run;
    run.files = {path};
    Texts list;
    run.user = [&](HWND sheet, HWND page) {
      ShowPage(sheet, 1);  // the pages of the set exist when it is read
      // The list page must be in front again before its Import button is clicked.
      ShowPage(sheet, 0);
      Click(page, kListPageImportId);
      list = ListTexts(page, kListPageListId);
    };
    RunSettingsSheet(f, clip, 3, run);
    EXPECT_EQ(Boxes(run), Texts{c.message}) << c.what;
    EXPECT_EQ(list, Texts{"Bleibt"}) << c.what;
    EXPECT_EQ(SettingsFileBytes(clip), before) << c.what;
    EXPECT_EQ(run.tabs, 3) << c.what << ": the set's pages again";
  }
  // A file that cannot be opened.
  SettingsPagesFixture f;
  AddEntries(f.Sets().ClipBoard, {{"Bleibt", -1}});
  // Called without a page; a path in a folder that does not exist gives the same result as an
  // unreadable stream.
  EXPECT_EQ(ImportSettingsFile(TempPath("gibt-es-nicht/x.clip"), f.Sets().ClipBoard), TSettingsFileResult::WrongType);
  EXPECT_EQ(AllNames(f.Sets().ClipBoard), Texts{"Bleibt"});
}

TEST(ConfigListPageTest, AFaultedExportKeepsTheOldFile) {
  const std::string path = TempPath("alt.replace");
  const Bytes old = Hex("4B 66 0B 04 00");
  SettingsPagesFixture f;
  auto& replace = f.Sets().Replace;
  AddEntries(replace, {{"Neu", -1}});
  const std::string fresh = SettingsFileBytes(replace);
  // Repeats the export and fails its first file system call, then its second, and so on. The loop
  // ends when an export makes fewer calls than the number chosen, as the fault was then never
  // reached and the export must have succeeded.
  for (int call = 1;; ++call) {
    // The old contents are put back each round, because a round that fails after the rename leaves
    // the new file in place.
    WriteAll(path, old);
    vorlan_test::TFaultyFileSystem faulty;
    faulty.FailCall(call);
    const TSettingsFileResult result = ExportSettingsFile(path, replace);
    const Bytes now = ReadAll(path);
    if (faulty.Count() < call) {
      EXPECT_EQ(result, TSettingsFileResult::Ok);
      EXPECT_EQ(now, Bytes(fresh.begin(), fresh.end()));
      // Makes sure the loop tested at least three failing calls and did not end because the
      // exports went past the fault layer.
      EXPECT_GT(call, 3);
      break;
    }
    // The old file or the new one, never a torn one; the old one while
    // the rename has not happened.
    Texts counted;
    // The attribute calls are recorded but not numbered for FailCall, so they are left out to make
    // entry call - 1 the one that failed.
    for (const std::string& made : faulty.Calls())
      if (made.rfind("Attributes", 0) != 0 && made.rfind("DescriptorAttributes", 0) != 0) counted.push_back(made);
    const std::string what = counted[static_cast<size_t>(call - 1)];
    bool renamed = false;
    // Looks just at the calls before the failed one: a rename among them has already put the new
    // file in place, so a later failure cannot bring the old one back.
    for (int i = 0; i < call - 1; ++i) renamed = renamed || counted[static_cast<size_t>(i)].rfind("Rename", 0) == 0;
    // An export may also report Ok although a call failed; then the new contents must be complete.
    if (result == TSettingsFileResult::Ok || renamed) {
      EXPECT_EQ(now, Bytes(fresh.begin(), fresh.end())) << "call " << call << ": " << what;
    } else {
      EXPECT_EQ(now, old) << "call " << call << ": " << what;
    }
  }
  // Through the page: the message, and the old file stays.
  WriteAll(path, old);
  vorlan_test::TFaultyFileSystem faulty;
  // Unlike FailCall, the fault lasts from the second call on, so cleaning up after the failed
  // write fails too. Heal ends it before the results are read.
  faulty.CrashFromCall(2);
  SheetRun run;
  run.files = {path};
  run.user = [&](HWND, HWND page) { Click(page, kListPageExportId); };
  RunSettingsSheet(f, replace, 0, run);
  faulty.Heal();
  ASSERT_FALSE(run.boxes.empty());
  EXPECT_EQ(run.boxes.back().text, "Fehler beim Schreiben!") << "after the dialog's overwrite question";
  EXPECT_EQ(run.boxes.back().type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND));
  EXPECT_EQ(ReadAll(path), old);
}

// Each kind of container brings its own entry pages behind the common list page. The containers
// start empty, so opening the sheet creates a set and with it the pages; ListAndSort has none and
// shows the list alone.
TEST(ConfigListPageTest, PagesOfEachKind) {
  SettingsPagesFixture f;
  struct Case {
    TBaseConfigClass* container;
    Texts tabs;
  };
  const Case cases[] = {
      {&f.Sets().ClipBoard, {"Verf\xFCgbare Einstellungen", "Datenfelder", "Separatoren"}},
      {&f.Sets().FieldConfig, {"Verf\xFCgbare Einstellungen", "Datenfelder"}},
      {&f.Sets().FileExport, {"Verf\xFCgbare Einstellungen", "Bearbeiten"}},
      {&f.Sets().Email, {"Verf\xFCgbare Einstellungen", "Email-Einstellungen", "Datenfelder"}},
      {&f.Sets().Replace, {"Verf\xFCgbare Einstellungen", "Ersetzen-Einstellungen", "Datenfelder"}},
      {&f.Sets().Calc, {"Verf\xFCgbare Einstellungen", "Bearbeiten"}},
      {&f.Sets().ListAndSort, {"Verf\xFCgbare Einstellungen"}},
  };
  for (const Case& c : cases) {
    SheetRun run;
    Texts tabs;
    run.user = [&](HWND sheet, HWND) {
      tabs = TabTexts(sheet);
      // Starts at 1 because page 0 is the list page, which is already open. Showing each page
      // proves that it can be created, not just that its tab exists.
      for (int i = 1; i < static_cast<int>(tabs.size()); ++i) EXPECT_NE(ShowPage(sheet, i), nullptr);
    };
    RunSettingsSheet(f, *c.container, 1, run);
    EXPECT_EQ(tabs, c.tabs) << c.container->GetFileFilter();
  }
}

}  // namespace
