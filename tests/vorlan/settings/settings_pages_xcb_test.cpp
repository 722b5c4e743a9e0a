// The settings sheet on a real X server with real clicks and keys: a typed
// name and New, fields moved on their tab, Copy, Delete answered by Enter,
// Esc; a separator chosen by keys; the e-mail page's file through the real
// file dialog; text typed on the replace page; "Bearbeiten..." with a fake
// export hook; the calculation page's editor, Tab, Return and "&Testen".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/x_controls.h"
#include "tests/vorlan/settings/settings_pages_fixture.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using vorlan_test::ClickListItem;
using vorlan_test::ClickTab;
using vorlan_test::CurrentPageOf;
using vorlan_test::ItemOf;
using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Runs the sheet "Einstellungen" on the container while `script` acts on
// it as the user; the sheet's result.
int RunAsUser(SettingsPagesFixture& f, TBaseConfigClass& container,
              const std::function<void(XUser& x, HWND sheet)>& script) {
  // Execute blocks until the sheet closes, so the script must be under way before the sheet
  // exists. It therefore begins by waiting for the window.
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Einstellungen");
    ASSERT_NE(sheet, nullptr);
    script(x, sheet);
  });
  // The inner block destroys the sheet before Finish is called; the result is kept outside for the
  // caller.
  int result;
  {
    TExPropertySheet sheet(nullptr, "Einstellungen", 0, false, PSH_HASHELP);
    sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, &f.db, &container, 5));
    result = static_cast<int>(sheet.Execute());
  }
  user.Finish();
  return result;
}

TEST(RealSettingsPagesTest, NewByATypedNameFieldsMovedCopyDeleteByEnterThenEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& clip = f.Sets().ClipBoard;
  AddEntries(clip, {{"Alt", -1}});
  // The sheet ends with Esc, yet the checks below find the new entries and miss the deleted one.
  // New, Copy, Delete and the moved fields act on the container at once, and Cancel does not take
  // them back.
  EXPECT_EQ(RunAsUser(f, clip, [&](XUser& x, HWND sheet) {
    HWND page = CurrentPageOf(sheet);
    vorlan_test::TypeInto(x, ItemOf(page, kListPageNameId), "Liste");
    x.ClickWindow(ItemOf(page, kListPageNewId));
    // Clicks and keys take effect some time after they are sent, so each step waits for its
    // visible result before the next. Window contents are read through OnGuiThread because the
    // script does not run on the thread that owns the windows.
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return Selected(page); }) == "Liste"; }));
    ClickTab(x, sheet, 1);
    ASSERT_TRUE(WaitFor([&] { return CurrentPageOf(sheet) != page; }));
    HWND fields = CurrentPageOf(sheet);
    ClickListItem(x, ItemOf(fields, kFieldMapAvailableId), 0);  // "Betrag"
    x.ClickWindow(ItemOf(fields, kFieldMapAddId));
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return ListTexts(fields, kFieldMapActiveId).size(); }) == 1; }));
    x.Key("alt+a");  // "&Alle": the other four offered fields
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return ListTexts(fields, kFieldMapActiveId).size(); }) == 5; }));
    ClickTab(x, sheet, 0);
    ASSERT_TRUE(WaitFor([&] { return CurrentPageOf(sheet) == page; }));
    x.ClickWindow(ItemOf(page, kListPageCopyId));
    // The copy is selected after it is made and named after its source. Its fields are compared
    // with the others at the end, so it must have taken all five along.
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return Selected(page); }) == "Kopie von Liste"; }));
    ClickListItem(x, ItemOf(page, kListPageListId), 0);  // "Alt"
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return Selected(page); }) == "Alt"; }));
    x.ClickWindow(ItemOf(page, kListPageDeleteId));
    HWND box = vorlan_test::WaitForActiveWindow(EngineProductCaption());
    ASSERT_NE(box, nullptr);
    // Return accepts the box's default button, which confirms the deletion: of "Alt", "Liste" and
    // "Kopie von Liste" two remain.
    x.Key("Return");
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return ListTexts(page, kListPageListId).size(); }) == 2; }));
    x.Key("Escape");
  }), IDCANCEL);
  ASSERT_EQ(AllNames(clip), (Texts{"Liste", "Kopie von Liste"}));
  for (const auto& entry : clip.AllEntries()) {
    Texts fields;
    for (int i = 0; i < entry->Fields.GetCount(); ++i) fields.push_back(entry->Fields.At(i));
    // The stored order is not the order of adding: "Betrag" was added first and stands second.
    EXPECT_EQ(fields, (Texts{"Name", "Betrag", "Bezahlt", "Dauer", "Datum"})) << entry->Name;
  }
}

// The sheet's current page after a click on tab `index`.
HWND ShowTab(XUser& x, HWND sheet, int index) {
  // The wait is for a page other than the one before, so index must name a tab that is not already
  // current; otherwise the check fails after the wait.
  HWND before = CurrentPageOf(sheet);
  ClickTab(x, sheet, index);
  EXPECT_TRUE(WaitFor([&] { return CurrentPageOf(sheet) != before; })) << "tab " << index;
  return CurrentPageOf(sheet);
}

int CurrentItem(HWND combo) {
  // CB_GETCURSEL gives -1 when nothing is selected.
  return OnGuiThread([&] { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); });
}

TEST(RealSettingsPagesTest, SeparatorChosenByKeysThenOkByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& clip = f.Sets().ClipBoard;
  AddEntries(clip, {{"Liste", -1}});
  int chosen = -1;
  EXPECT_EQ(RunAsUser(f, clip, [&](XUser& x, HWND sheet) {
    HWND page = ShowTab(x, sheet, 2);
    HWND combo = ItemOf(page, kSeparatorFieldId);
    const int before = CurrentItem(combo);
    // Up needs an item above the current one, so the selection must not be the first.
    ASSERT_GT(before, 0) << "the line break, the last text";
    // The entry stores the item's data, not its index, so the expected value is read from the
    // combo box before the keys are pressed.
    chosen = OnGuiThread([&] { return static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, before - 1, 0)); });
    x.ClickWindow(combo);  // opens the list
    x.Key("Up");
    x.Key("Return");
    // The first Return only closes the open list. The second must not be sent until the choice is
    // made and the combo box has the focus, since it is meant to press the sheet's OK.
    ASSERT_TRUE(WaitFor([&] { return CurrentItem(combo) == before - 1; }));
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::FocusedWindow() == combo; }));
    x.Key("Return");
  }), IDOK);
  EXPECT_EQ(clip.AllEntries()[0]->FieldSeparator, chosen);
  // Only the field separator was changed; the record separator keeps its 0.
  EXPECT_EQ(clip.AllEntries()[0]->RecordSeparator, 0);
}

TEST(RealSettingsPagesTest, EmailSubjectTypedAndAttachmentChosenInTheFileDialog) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& email = f.Sets().Email;
  AddEntries(email, {{"Post", -1}});
  const std::string path = vorlan_test::MakeTempDir() + "/anhang.txt";
  // The temporary stream is closed at the end of the statement, so the file is there with its
  // content before the dialog is asked for it.
  std::ofstream(path) << "Anhang";
  EXPECT_EQ(RunAsUser(f, email, [&](XUser& x, HWND sheet) {
    HWND page = ShowTab(x, sheet, 1);
    x.ClickWindow(ItemOf(page, kEmailSubjectId));
    x.Type("Lohn");
    x.ClickWindow(ItemOf(page, kEmailChooseId));
    // Typing before the file dialog is up would send the path to the e-mail page, where the
    // subject was just typed.
    ASSERT_NE(vorlan_test::WaitForDialogOver(sheet), nullptr);
    x.Type(path);
    x.Key("Return");
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(ItemOf(page, kEmailPathId)) == path; }));
    // The path may appear before the sheet is active again, so the click on OK waits for both.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet; }));
    x.ClickWindow(ItemOf(sheet, IDOK));
  }), IDOK);
  EXPECT_EQ(email.AllEntries()[0]->Subject, "Lohn");
  EXPECT_EQ(email.AllEntries()[0]->Attachment, path);
}

TEST(RealSettingsPagesTest, ReplaceTextTypedOverTwoLinesThenOkByClick) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& replace = f.Sets().Replace;
  AddEntries(replace, {{"Ersatz", -1}});
  EXPECT_EQ(RunAsUser(f, replace, [&](XUser& x, HWND sheet) {
    HWND page = ShowTab(x, sheet, 1);
    HWND text = ItemOf(page, kReplaceTextId);
    x.ClickWindow(text);
    x.Type("Neu");
    x.Key("Return");  // a new line, not OK
    x.Type("Zeile");
    // The edit control stores a line break as CR and LF, and the entry takes the text over in that
    // form. OK is clicked because Return stays inside this field.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(text) == "Neu\r\nZeile"; }));
    x.ClickWindow(ItemOf(sheet, IDOK));
  }), IDOK);
  EXPECT_EQ(replace.AllEntries()[0]->ReplaceText, "Neu\r\nZeile");
}

TEST(RealSettingsPagesTest, EditDefinitionThroughTheExportHookThenEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& exports = f.Sets().FileExport;
  AddEntries(exports, {{"Ausgabe", -1}});
  exports.AllEntries()[0]->Definition.Assign("ALT", 3);
  std::string handed, given;
  int flags = 0;
  // Stands in for the export editor: it notes the path, the content and the flags it was given,
  // then overwrites the file as a user's edit would. Returning true reports that the definition
  // was changed.
  SettingsPageHooks().exportDefinition = [&](TDBManager&, const char* path, int wizardFlags) {
    handed = path;
    given = vorlan_test::ReadFile(path);
    flags = wizardFlags;
    // Truncating drops the old "ALT". The stream closes at the end of the statement, so the new
    // bytes are on disk when the page reads them back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "NEUE DEFINITION";
    return true;
  };
  EXPECT_EQ(RunAsUser(f, exports, [&](XUser& x, HWND sheet) {
    HWND page = ShowTab(x, sheet, 1);
    x.ClickWindow(ItemOf(page, kFileExportEditId));
    // The new text has 15 bytes and the old one 3, so the size alone shows that the edited file
    // has been taken in. Only then may Esc close the sheet.
    ASSERT_TRUE(WaitFor([&] { return exports.AllEntries()[0]->Definition.GetSize() == 15; }));
    x.Key("Escape");
  }), IDCANCEL);
  // The hook outlives the test unless it is reset, and it refers to local variables of this test.
  SettingsPageHooks().exportDefinition = nullptr;
  EXPECT_EQ(given, "ALT");
  EXPECT_EQ(flags, 0x4400);
  struct stat status {};
  // lstat fails once the path no longer exists, so a non-zero result means the file handed to the
  // hook was removed.
  EXPECT_NE(lstat(handed.c_str(), &status), 0) << "the temporary definition is gone";
  const TExportDefinition& definition = exports.AllEntries()[0]->Definition;
  // The definition is raw bytes with a size, so the length is given instead of relying on a
  // closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(definition.GetData()), 15), "NEUE DEFINITION")
      << "edited in place, kept after Esc";
}

TEST(RealSettingsPagesTest, CalcEditorTakesTabAndReturnTestBoxClosedByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& calc = f.Sets().Calc;
  AddEntries(calc, {{"Rechnung", -1}});
  // Tab and Return must arrive in the script as "\t" and "\r\n". In an ordinary dialog field they
  // would move the focus or press the default button.
  const std::string script = "1 = 1;\t2 = 2;\r\n3 = 3;";
  EXPECT_EQ(RunAsUser(f, calc, [&](XUser& x, HWND sheet) {
    HWND page = ShowTab(x, sheet, 1);
    HWND editor = ItemOf(page, kCalcScriptId);
    x.ClickWindow(editor);
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::FocusedWindow() == editor; }));
    x.Type("1 = 1;");
    x.Key("Tab");
    x.Type("2 = 2;");
    x.Key("Return");
    x.Type("3 = 3;");
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(editor) == script; }))
        << "[" << OnGuiThread([&] { return vorlan_test::TextOf(editor); }) << "]";
    // The text alone does not show where the focus is; this makes sure that neither key has moved
    // it out of the editor.
    EXPECT_EQ(vorlan_test::FocusedWindow(), editor);
    x.ClickWindow(ItemOf(page, kCalcTestId));
    HWND box = vorlan_test::WaitForActiveWindow(EngineProductCaption());
    ASSERT_NE(box, nullptr);
    x.Key("Return");
    // The sheet is blocked while the result box is open, so OK is clicked only after the sheet is
    // active again.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet; }));
    x.ClickWindow(ItemOf(sheet, IDOK));
  }), IDOK);
  EXPECT_EQ(calc.AllEntries()[0]->Script, script);
  // Removes the page's options file so that it does not outlast the test.
  std::remove(TCalcMapPage::OptionsFile().c_str());
}

}  // namespace
