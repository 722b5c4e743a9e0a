// The settings sheets of VORLAN_ConfigOptions on a real X server: a set
// made by a typed name and a click, the sheet left by Esc (code 8, the set
// kept) and by Enter.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_controls.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using vorlan_test::CurrentPageOf;
using vorlan_test::ItemOf;
using vorlan_test::UserSession;
using vorlan_test::XUser;

// Drives the same sheet twice with real keys and clicks. The user's actions are started before
// VORLAN_ConfigOptions, which returns only when the sheet closes, so they first wait for its
// window to appear. Finish is called before the sets are checked. The second round builds on the
// first: it opens with the set "Monat" that the cancelled sheet left behind.
TEST(RealOptionsTest, NewSetByATypedNameEscGivesCode8EnterGivesOk) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Zwischenablage");
    ASSERT_NE(sheet, nullptr);
    HWND page = CurrentPageOf(sheet);
    vorlan_test::TypeInto(x, ItemOf(page, kListPageNameId), "Monat");
    x.ClickWindow(ItemOf(page, kListPageNewId));
    // The click is handled by the other side in its own time, so the count is polled. Two means
    // the new set has joined the one already there, and only then may Esc close the sheet.
    ASSERT_TRUE(vorlan_test::WaitFor([&] { return SendMessageA(ItemOf(page, kListPageListId), LB_GETCOUNT, 0, 0) == 2; }));
    x.Key("Escape");
  });
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 5, 0, "Zwischenablage", nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  user.Finish();
  ASSERT_EQ(VORLAN_NumOptions(db, 5, 0), 2) << "the page works in place";
  int isDefault = 0;
  EXPECT_STREQ(VORLAN_GetOptionName(db, 5, 1, 0, &isDefault, 0, 0, nullptr, nullptr), "Monat");
  EXPECT_EQ(isDefault, 1);

  UserSession again;
  again.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveWindow("Zwischenablage");
    ASSERT_NE(sheet, nullptr);
    x.ClickWindow(ItemOf(CurrentPageOf(sheet), kListPageDescriptionId));
    x.Type("Alle Felder");
    x.Key("Return");
  });
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 5, 0, "Zwischenablage", "Monat"), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  again.Finish();
  VORLAN_CloseAllDBs();
}

}  // namespace
