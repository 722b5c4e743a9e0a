// The settings-sheet exports: their codes, and that the sheet's work
// reaches the database.
#include <gtest/gtest.h>

#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/data_field_page.h"

namespace {

class ConfigExports : public testing::Test {
 protected:
  void SetUp() override { db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1); }
  void TearDown() override { VORLAN_CloseAllDBs(); }
  VORLAN_DB db = nullptr;
};

TEST_F(ConfigExports, DataFieldsCodes) {
  int sheets = 0;
  int button = PSBTN_OK;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ++sheets;
    HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageA(GetDlgItem(page, TDatenFeldTypDialog::kNewId), BM_CLICK, 0, 0);
    SendMessageA(context.window, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
  });
  // A bad index: code 2 and no sheet.
  for (int index : {0, -2}) {
    EXPECT_EQ(VORLAN_ConfigDataFields(db, nullptr, "Felder", index), 0);
    EXPECT_EQ(VORLAN_GetLastError(), 2);
  }
  EXPECT_EQ(sheets, 0);
  EXPECT_EQ(VORLAN_ConfigDataFields(db, nullptr, "Felder", -1), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  ASSERT_EQ(VORLAN_GetFieldSize(db), 1);
  EXPECT_STREQ(VORLAN_GetFieldName(db, 0), "Neues Datenfeld");
  button = PSBTN_CANCEL;
  EXPECT_EQ(VORLAN_ConfigDataFields(db, nullptr, "Felder", 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  EXPECT_EQ(VORLAN_GetFieldSize(db), 1);
  EXPECT_EQ(VORLAN_ConfigDataFields(nullptr, nullptr, "Felder", -1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  EXPECT_EQ(sheets, 2);
}

// Cancel gives code 8; anything else 1; a definition made on the page
// stays either way.
TEST_F(ConfigExports, ViewCodes) {
  int button = PSBTN_CANCEL;
  ScopedModalResponder responder([&](const ModalContext& context) {
    SendMessageA(context.window, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
  });
  EXPECT_EQ(VORLAN_ConfigView(db, nullptr, "Ansicht", "Liste", 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  EXPECT_EQ(VORLAN_GetListDisplayFieldSize(db, "Liste"), 0);
  button = PSBTN_OK;
  EXPECT_EQ(VORLAN_ConfigView(db, nullptr, "Ansicht", "Sortierung", 1), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(VORLAN_ConfigView(nullptr, nullptr, "Ansicht", "Liste", 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

// The sort definitions' settings sheet shows the sort page of the
// selected definition beside its list.
TEST_F(ConfigExports, SortDefinitionsSheetShowsTheSortPage) {
  std::vector<int> pages;
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETTABCONTROL, 0, 0));
    pages.push_back(static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)));
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  ASSERT_EQ(VORLAN_ConfigView(db, nullptr, "Ansicht", "S", 1), 1);
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 3, 1, "Sortierungen", "S"), 1);
  EXPECT_EQ(pages, (std::vector<int>{1, 2}));
}

}  // namespace
