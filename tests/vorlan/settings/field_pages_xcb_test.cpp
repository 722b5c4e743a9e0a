// The data-field page and the list view page on a real X server, used by
// real keys and clicks; OK by Enter, Cancel by Esc.
#include <gtest/gtest.h>

#include "platform/user/common_controls.h"
#include "tests/support/x_display.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/data_field_page.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_sort_definitions.h"
#include "vorlan/settings/view_sort_page.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Runs a property sheet on a real display while a scripted user presses its keys and buttons. The
// script is handed to the UserSession before Execute, because Execute returns only when the sheet
// is closed; Finish follows before the database is checked. Inside the script, window calls go
// through OnGuiThread or a WaitFor condition, and a wait separates a click from input that depends
// on its effect. PageOf asks the sheet for its current page, whose controls the scripts then look
// up by id.
HWND PageOf(HWND sheet) {
  return OnGuiThread([&] {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  });
}

TEST(RealFieldPagesTest, FieldAddedAndNamedByKeysOkByEnterThenEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  FakeEnvironment environment;
  TDBManager db;
  TDBFieldInfo field;
  field.name = "Name";
  db.InsertField(field, -1);
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Felder");
    ASSERT_NE(sheet, nullptr);
    HWND page = PageOf(sheet);
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(page, TDatenFeldTypDialog::kNewId); }));
    HWND name = OnGuiThread([&] { return GetDlgItem(page, TDatenFeldTypDialog::kNameId); });
    // The click takes effect while the script runs on, so typing must wait until the name edit
    // accepts input.
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(name) != FALSE; }));
    // Emptied first, so that the typed letters become the whole name instead of joining what the
    // edit held.
    OnGuiThread([&] { SetWindowTextA(name, ""); });
    x.ClickWindow(name);
    x.Type("Ort");
    x.Key("Return");
  });
  {
    TExPropertySheet sheet(nullptr, "Felder");
    sheet.AddPage(new TDatenFeldTypDialog(&sheet, &field, &db));
    EXPECT_EQ(sheet.Execute(), IDOK);
  }
  user.Finish();
  ASSERT_EQ(db.GetFieldCount(), 2);
  EXPECT_EQ(db.GetField(1)->name, "Ort");

  UserSession again;
  again.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow("Felder"), nullptr);
    x.Key("Escape");
  });
  {
    TExPropertySheet sheet(nullptr, "Felder");
    sheet.AddPage(new TDatenFeldTypDialog(&sheet, &field, &db));
    // The sheet works on the same database as the first run, so an unchanged count of 2 shows that
    // Esc added no field.
    EXPECT_EQ(sheet.Execute(), IDCANCEL);
  }
  again.Finish();
  EXPECT_EQ(db.GetFieldCount(), 2);
}

TEST(RealFieldPagesTest, ColumnRemovedAndWidthTypedOkByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  InstallSettingsHooks();
  FakeEnvironment environment;
  TDBManager db;
  for (const char* name : {"Name", "Ort"}) {
    TDBFieldInfo field;
    field.name = name;
    // -1 puts the field at the end, which gives the order Name, Ort.
    db.InsertField(field, -1);
  }
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Ansicht");
    ASSERT_NE(sheet, nullptr);
    HWND page = PageOf(sheet);
    // The first column is current: "<--" takes it out.
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(page, TListSortAndDisplayDialog::kRemoveId); }));
    HWND width = OnGuiThread([&] { return GetDlgItem(page, TListSortAndDisplayDialog::kWidthId); });
    // One entry in the available list means that Name has left the columns. Only then does the
    // width edit stand for Ort; typing sooner could give the 80 to the column being removed.
    ASSERT_TRUE(WaitFor([&] {
      return SendMessageA(GetDlgItem(page, TListSortAndDisplayDialog::kAvailableId), LB_GETCOUNT, 0, 0) == 1;
    }));
    OnGuiThread([&] { SetWindowTextA(width, ""); });
    x.ClickWindow(width);
    x.Type("80");
    x.Key("Return");
  });
  {
    TExPropertySheet sheet(nullptr, "Ansicht");
    sheet.AddPage(new TListSortAndDisplayDialog(&sheet, &db, "Liste", true));
    EXPECT_EQ(sheet.Execute(), IDOK);
  }
  user.Finish();
  TListAndSortDisplayFieldInfoMananger& manager = SettingsOf(db)->ListAndSort;
  const TListAndSortDisplayFieldInfoData* list = manager.EntryAtPosition(manager.FindEntry("Liste", 0));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Columns.size(), 1u);
  EXPECT_EQ(list->Columns[0].FieldName, "Ort");
  EXPECT_EQ(list->Columns[0].Width, 80);
}

}  // namespace
