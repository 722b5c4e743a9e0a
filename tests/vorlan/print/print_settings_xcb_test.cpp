// The print settings sheet and the print layout dialog on a real X server,
// used with real clicks and keys: tabs, list moves, typed texts, a file
// name typed into the save dialog, Return and Esc.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/x_controls.h"
#include "tests/vorlan/print/print_settings_fixture.h"
#include "vorlan/print/prn_file.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using vorlan_test::ClickListItem;
using vorlan_test::ClickTab;
using vorlan_test::CurrentPageOf;
using vorlan_test::ItemOf;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

TEST(RealPrintSettingsTest, ColumnsMovedAndTitleTypedThenReturn) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  PrintSettingsFixture f;
  // The database gets its own layout named Liste beside the one being edited, so the check after
  // OK can show that the columns reach both.
  TPrintData stored;
  stored.Name = "Liste";
  f.Layouts().Append(stored);
  TPrintData layout;
  layout.Name = "Liste";
  UserSession user;
  // The script is handed over before the sheet opens below, so its first step is to wait for the
  // window.
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Druckeinstellungen");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    HWND available = ItemOf(page, TTablePrintDialog::kAvailableId);
    ClickListItem(x, available, 0);  // "Betrag"
    x.ClickWindow(ItemOf(page, TTablePrintDialog::kAddId));
    // The list's order is Betrag, Bezahlt, Datum, Dauer, and an added field leaves it: with Betrag
    // gone, Dauer moves from index 3 to 2.
    ClickListItem(x, available, 2);  // "Dauer", after the selected column
    x.ClickWindow(ItemOf(page, TTablePrintDialog::kAddId));
    // Dauer is still selected after the move, so the title typed next becomes its title and it
    // ends as Items[0].
    x.ClickWindow(ItemOf(page, TTablePrintDialog::kUpId));
    ASSERT_TRUE(WaitFor([&] { return ListTexts(page, TTablePrintDialog::kColumnsId).size() == 2; }));
    x.ClickWindow(ItemOf(page, TTablePrintDialog::kTitleId));
    x.Key("ctrl+a");
    x.Type("Zeit");
    ClickTab(x, sheet, 1);
    // The next clicks need the other page's controls, so the script waits until the sheet shows a
    // different window.
    ASSERT_TRUE(WaitFor([&] { return CurrentPageOf(sheet) != page; }));
    HWND setup = CurrentPageOf(sheet);
    x.ClickWindow(ItemOf(setup, TDruckDialog::kTitle1Id));
    x.Type("Kopf");
    x.ClickWindow(ItemOf(setup, TDruckDialog::kLandscapeId));
    ASSERT_TRUE(WaitFor([&] { return IsChecked(setup, TDruckDialog::kLandscapeId); }));
    // Focus goes back to an edit field, so Return works as the sheet's OK instead of acting on the
    // landscape button.
    x.ClickWindow(ItemOf(setup, TDruckDialog::kTitle1Id));
    x.Key("Return");
  });
  EXPECT_EQ(RunPrintSettingsSheet(nullptr, &f.db, "Liste", &layout, nullptr), IDOK);
  user.Finish();
  ASSERT_EQ(layout.Items.size(), 2u);
  EXPECT_EQ(layout.Items[0]->FieldName, "Dauer");
  EXPECT_EQ(layout.Items[0]->Title, "Zeit");
  EXPECT_EQ(layout.Items[1]->FieldName, "Betrag");
  EXPECT_EQ(f.Layout("Liste")->Items.size(), 2u);
  EXPECT_EQ(layout.Title1, "Kopf");
  EXPECT_EQ(layout.Landscape, 1);
}

TEST(RealPrintSettingsTest, LayoutListNewByTypingExportByATypedNameThenEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  PrintSettingsFixture f;
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/liste.prn";
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Druckeinstellungen: Tabellarischer Ausdruck");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    vorlan_test::TypeInto(x, ItemOf(page, kListPageNameId), "Monat");
    x.ClickWindow(ItemOf(page, kListPageNewId));
    // Two entries after one New means the list already held a layout, and the export below writes
    // both.
    ASSERT_TRUE(WaitFor([&] { return ListTexts(page, kListPageListId).size() == 2; }));
    x.ClickWindow(ItemOf(page, kListPageExportId));
    ASSERT_NE(vorlan_test::WaitForDialogOver(sheet), nullptr);
    x.Type(path);
    x.Key("Return");
    // The save dialog has to be gone before the tab is clicked, or the click would meet a disabled
    // sheet.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet; }));
    ClickTab(x, sheet, 2);  // the new layout's "Seite einrichten"
    ASSERT_TRUE(WaitFor([&] { return CurrentPageOf(sheet) != page; }));
    x.Key("Escape");
  });
  ConfigurePrintLayouts(&f.db, 2);
  user.Finish();
  // Esc takes back neither the new layout nor its choice as the default.
  EXPECT_NE(f.Layout("Monat"), nullptr);
  EXPECT_EQ(f.db.defaultPrintLayout, "Monat");
  std::vector<TPrintData> read;
  EXPECT_EQ(ImportPrintLayoutFile(path, 2, read), TPrintLayoutFileResult::Ok);
  EXPECT_EQ(read.size(), 2u);
}

}  // namespace
