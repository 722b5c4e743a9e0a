// The settings sheet on a real X server with real clicks and keys: a typed
// name and New, a field moved on its tab, Delete answered by Enter, Esc.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "tests/vorlan/settings/settings_pages_fixture.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

HWND PageOf(HWND sheet) {
  return OnGuiThread([&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); });
}

HWND ItemOf(HWND dialog, int id) {
  return OnGuiThread([&] { return GetDlgItem(dialog, id); });
}

void ClickTab(XUser& x, HWND sheet, int index) {
  HWND tab = OnGuiThread([&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)); });
  RECT item = OnGuiThread([&] {
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  });
  x.ClickWindow(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

void ClickListItem(XUser& x, HWND list, int index) {
  RECT item = OnGuiThread([&] {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  });
  x.ClickWindow(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

int RunSheet(SettingsPagesFixture& f, TBaseConfigClass& container) {
  TExPropertySheet sheet(nullptr, "Einstellungen", 0, false, PSH_HASHELP);
  sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, &f.db, &container, 5));
  return sheet.Execute();
}

TEST(RealSettingsPagesTest, NewByATypedNameAFieldMovedDeleteByEnterThenEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  SettingsPagesFixture f;
  auto& clip = f.Sets().ClipBoard;
  AddEntries(clip, {{"Alt", -1}});
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Einstellungen");
    ASSERT_NE(sheet, nullptr);
    HWND page = PageOf(sheet);
    x.ClickWindow(ItemOf(page, kListPageNameId));
    x.Key("ctrl+a");
    x.Type("Liste");
    x.ClickWindow(ItemOf(page, kListPageNewId));
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return Selected(page); }) == "Liste"; }));
    ClickTab(x, sheet, 1);
    ASSERT_TRUE(WaitFor([&] { return PageOf(sheet) != page; }));
    HWND fields = PageOf(sheet);
    ClickListItem(x, ItemOf(fields, kFieldMapAvailableId), 0);  // "Betrag"
    x.ClickWindow(ItemOf(fields, kFieldMapAddId));
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return ListTexts(fields, kFieldMapActiveId).size(); }) == 1; }));
    ClickTab(x, sheet, 0);
    ASSERT_TRUE(WaitFor([&] { return PageOf(sheet) == page; }));
    ClickListItem(x, ItemOf(page, kListPageListId), 0);  // "Alt"
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return Selected(page); }) == "Alt"; }));
    x.ClickWindow(ItemOf(page, kListPageDeleteId));
    HWND box = vorlan_test::WaitForActiveWindow(EngineProductCaption());
    ASSERT_NE(box, nullptr);
    x.Key("Return");
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return ListTexts(page, kListPageListId).size(); }) == 1; }));
    x.Key("Escape");
  });
  EXPECT_EQ(RunSheet(f, clip), IDCANCEL);
  user.Finish();
  ASSERT_EQ(AllNames(clip), Texts{"Liste"});
  ASSERT_EQ(clip.AllEntries()[0]->Fields.GetCount(), 1);
  EXPECT_EQ(clip.AllEntries()[0]->Fields.At(0), "Betrag");
}

}  // namespace
