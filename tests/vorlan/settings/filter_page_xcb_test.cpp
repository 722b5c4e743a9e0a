// The settings sheets the exports open, on a real X server with real keys
// and clicks: the filter page (kind 1), a link field made on the data-field
// page with its database chosen in the real file dialog, and the sort page.
// OK by Enter, Esc giving code 8.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/common_controls.h"
#include "platform/comdlg/comdlg.h"
#include "tests/support/test_support.h"
#include "tests/support/x_controls.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/data_field_page.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_sort_definitions.h"
#include "vorlan/settings/filter_page.h"
#include "vorlan/settings/view_sort_page.h"

namespace {

using vorlan_test::ClickListItem;
using vorlan_test::CurrentPageOf;
using vorlan_test::ItemOf;
using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

FieldDescription Field(const char* name, int16_t type = 0, const char* caption = nullptr) {
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = name;
  d.caption = caption;
  return d;
}

int Count(HWND window, UINT message) {
  return OnGuiThread([&] { return static_cast<int>(SendMessageA(window, message, 0, 0)); });
}

// Esc on the sheet titled `caption` that `open` runs: 0 and code 8.
void ExpectEscapeGivesCode8(const char* caption, const std::function<int()>& open) {
  UserSession user;
  user.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow(caption), nullptr);
    x.Key("Escape");
  });
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  user.Finish();
}

class RealSettingsSheets : public testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_TEST_DISPLAY();
    InstallSettingsHooks();
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override { VORLAN_CloseAllDBs(); }
  TDBManager& Engine() { return *DatabasePool().Find(db); }
  VORLAN_DB db = nullptr;
};

// A row from the drop-downs and a typed value, a second row by a click, the
// first shown again by a click on its line; OK by Enter, then Esc.
TEST_F(RealSettingsSheets, FilterRowByKeysAndClicks) {
  FieldDescription name = Field("Name"), town = Field("Ort", 0, "Wohnort");
  VORLAN_AddField(db, &name, -1, 1);
  VORLAN_AddField(db, &town, -1, 1);
  std::string shownAgain;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Filter");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    HWND rows = ItemOf(page, TFilterDialog::kRowListId);
    ASSERT_EQ(Count(rows, LB_GETCOUNT), 1);  // "Neuer Filter" with its row
    HWND value = ItemOf(page, TFilterDialog::kValueId);
    x.ClickWindow(value);
    x.Type("Bonn");
    x.Key("shift+Tab");  // the condition, "gleich"
    x.Key("Down");       // "ungleich"
    x.Key("shift+Tab");  // the field: "Name", "Wohnort"
    x.Type("w");
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(GetDlgItem(page, TFilterDialog::kFieldId)) == "Wohnort"; }));
    x.ClickWindow(ItemOf(page, TFilterDialog::kNewRowId));
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(rows, LB_GETCOUNT, 0, 0) == 2; }));
    x.ClickWindow(value);
    x.Type("Koeln");
    ClickListItem(x, rows, 0);
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(GetDlgItem(page, TFilterDialog::kValueId)) == "Bonn"; }));
    shownAgain = OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(page, TFilterDialog::kConditionId)); });
    x.ClickWindow(value);
    x.Key("Return");
  });
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 1, 0, "Filter", nullptr), 1);
  user.Finish();
  EXPECT_EQ(shownAgain, "ungleich");
  ASSERT_EQ(Engine().filters.size(), 1u);
  const auto& rows = Engine().filters[0]->Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FieldName, "Ort");
  EXPECT_EQ(rows[0].Condition, 3);
  EXPECT_EQ(rows[0].Value, "Bonn");
  EXPECT_EQ(rows[1].FieldName, "Ort");
  EXPECT_EQ(rows[1].Value, "Koeln");
  const char* text = VORLAN_GetFilter(db, "Neuer Filter");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "   \\eval{Ort|<>|\"Bonn\"|4}    \\eval{Ort|*=|\"Koeln\"|4} ");

  ExpectEscapeGivesCode8("Filter", [&] { return VORLAN_ConfigOptions(db, nullptr, 1, 0, "Filter", nullptr); });
  EXPECT_EQ(Engine().filters.size(), 1u);
}

// A new field made a link by keys, its database chosen in the real file
// dialog by a typed path, its display field by a key; OK by Enter.
TEST_F(RealSettingsSheets, LinkFieldChosenInTheFileDialog) {
  const std::string target = vorlan_test::MakeTempDir("link") + "/ziel.dbd";
  VORLAN_DB linked = VORLAN_OpenDB(target.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(linked, nullptr);
  FieldDescription number = Field("Nummer", 1), title = Field("Titel");
  VORLAN_AddField(linked, &number, -1, 1);
  VORLAN_AddField(linked, &title, -1, 1);
  ASSERT_EQ(VORLAN_Save(linked, nullptr), 1);
  ASSERT_EQ(VORLAN_CloseDB(linked), 1);
  FieldDescription name = Field("Name");
  VORLAN_AddField(db, &name, -1, 1);

  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Felder");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    x.ClickWindow(ItemOf(page, TDatenFeldTypDialog::kNewId));
    HWND nameEdit = ItemOf(page, TDatenFeldTypDialog::kNameId);
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(nameEdit) == "Neues Datenfeld"; }));
    vorlan_test::TypeInto(x, nameEdit, "Kunde");
    x.Key("Tab");  // the type list
    x.Type("l");   // "Link zu einer Datenbank"
    HWND choose = ItemOf(page, TDatenFeldTypDialog::kChooseLinkId);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(choose) != FALSE; }));
    x.ClickWindow(choose);
    HWND dialog = vorlan_test::WaitForDialogOver(sheet);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(vorlan_test::FocusedWindow(), ItemOf(dialog, edt1));
    x.Type(target);
    x.Key("Return");
    HWND shown = ItemOf(page, TDatenFeldTypDialog::kLinkFieldId);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(shown, CB_GETCOUNT, 0, 0) == 2; }));
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet; }));
    OnGuiThread([&] { SetFocus(choose); });
    x.Key("Tab");  // the display field list: "Nummer", "Titel"
    x.Type("t");
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(shown) == "Titel"; }));
    x.ClickWindow(ItemOf(page, TDatenFeldTypDialog::kCaptionId));
    x.Key("Return");
  });
  EXPECT_EQ(VORLAN_ConfigDataFields(db, nullptr, "Felder", -1), 1);
  user.Finish();
  ASSERT_EQ(Engine().GetFieldCount(), 2);
  const TDBFieldInfo& field = *Engine().GetField(1);
  EXPECT_EQ(field.name, "Kunde");
  EXPECT_EQ(field.type.dataType, kDataTypeLink);
  EXPECT_EQ(field.type.linkDatabase, target);
  EXPECT_EQ(field.type.linkDisplayField, "Titel");
}

// Columns of a sort definition by clicks: emptied, Ort added and turned
// descending, the rest by "Alle", Name moved up; OK by Enter, then Esc
// with code 8.
TEST_F(RealSettingsSheets, SortColumnsByClicks) {
  FieldDescription name = Field("Name"), town = Field("Ort");
  VORLAN_AddField(db, &name, -1, 1);
  VORLAN_AddField(db, &town, -1, 1);
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Sortierung");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    HWND available = ItemOf(page, TListSortAndDisplayDialog::kAvailableId);
    HWND selected = ItemOf(page, TListSortAndDisplayDialog::kSelectedId);
    x.ClickWindow(ItemOf(page, TListSortAndDisplayDialog::kClearId));
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(available, LB_GETCOUNT, 0, 0) == 2; }));
    const int town = OnGuiThread([&] {
      return static_cast<int>(
          SendMessageA(available, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Ort")));
    });
    ClickListItem(x, available, town);
    HWND add = ItemOf(page, TListSortAndDisplayDialog::kAddId);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(add) != FALSE; }));
    x.ClickWindow(add);
    HWND ascending = ItemOf(page, TListSortAndDisplayDialog::kAscendingId);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(ascending) != FALSE; }));
    x.ClickWindow(ascending);
    ASSERT_TRUE(WaitFor([&] { return IsDlgButtonChecked(page, TListSortAndDisplayDialog::kAscendingId) == BST_UNCHECKED; }));
    x.ClickWindow(ItemOf(page, TListSortAndDisplayDialog::kAllId));
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(selected, LB_GETCOUNT, 0, 0) == 2; }));
    ClickListItem(x, selected, 1);
    HWND up = ItemOf(page, TListSortAndDisplayDialog::kUpId);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(up) != FALSE; }));
    x.ClickWindow(up);  // Name before Ort
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(selected, LB_GETCURSEL, 0, 0) == 0; }));
    ClickListItem(x, selected, 1);
    x.Key("Return");
  });
  EXPECT_EQ(VORLAN_ConfigView(db, nullptr, "Sortierung", "S", 1), 1);
  user.Finish();
  TListAndSortDisplayFieldInfoMananger& manager = SettingsOf(Engine())->ListAndSort;
  const TListAndSortDisplayFieldInfoData* definition = manager.EntryAtPosition(manager.FindEntry("S", 1));
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->Columns.size(), 2u);
  EXPECT_EQ(definition->Columns[0].FieldName, "Name");
  EXPECT_EQ(definition->Columns[0].Ascending, 1);
  EXPECT_EQ(definition->Columns[1].FieldName, "Ort");
  EXPECT_EQ(definition->Columns[1].Ascending, 0);

  ExpectEscapeGivesCode8("Sortierung", [&] { return VORLAN_ConfigView(db, nullptr, "Sortierung", "S", 1); });
}

}  // namespace
