// The entry-sort dialog that VORLAN_SortCategories opens, on a real X
// server, answered by real clicks and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/x_display.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/sort_dialog.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::XUser;

// The bytes follow a single-byte Western code page, where \xE4 is the a-umlaut. The escape ends
// there because the next letter, g, is not a hex digit.
const char kSortCaption[] = "Datenbankeintr\xE4ge sortieren";

// Copies the ids before the list is released. A failed call gives an empty vector, which no
// comparison below accepts.
std::vector<int> TopLevel(VORLAN_DB db) {
  int count = 0;
  int* ids = nullptr;
  if (VORLAN_GetCategoryChildList(db, -2, 0, 0, 0, 0, &count, &ids, 3, nullptr, 0) != 1) return {};
  std::vector<int> out(ids, ids + count);
  VORLAN_GetCategoryDeleteChildList(ids);
  return out;
}

TEST(RealSortDialogTest, SortCategoriesDescendingByClicksCancelByEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  const int alpha = VORLAN_AddCategory(db, -1, "Alpha");
  const int zeta = VORLAN_AddCategory(db, -1, "Zeta");
  ASSERT_EQ(TopLevel(db), (std::vector<int>{alpha, zeta}));
  UserSession user;
  // The clicks are handed over before the sort is called, because the dialog they wait for only
  // appears during that call, which returns once it is answered.
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kSortCaption);
    ASSERT_NE(dialog, nullptr);
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, TDbSortDlg::kDescendingId); }));
    x.Key("Return");
  });
  EXPECT_EQ(VORLAN_SortCategories(db, 1, 0, 0, -2, 1, 0), 1);
  user.Finish();
  EXPECT_EQ(TopLevel(db), (std::vector<int>{zeta, alpha}));

  UserSession again;
  again.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow(kSortCaption), nullptr);
    x.Key("Escape");
  });
  EXPECT_EQ(VORLAN_SortCategories(db, 1, 0, 0, -2, 1, 0), 0);
  again.Finish();
  // Escape makes the call return 0, and the descending order from the first round stays.
  EXPECT_EQ(TopLevel(db), (std::vector<int>{zeta, alpha}));
  VORLAN_CloseAllDBs();
}

}  // namespace
