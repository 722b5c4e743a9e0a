// The settings-sheet exports: their codes, and that the sheet's work
// reaches the database.
#include <gtest/gtest.h>

#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include <algorithm>
#include <string>
#include <vector>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/data_field_page.h"
#include "vorlan/settings/filter_page.h"
#include "vorlan/settings/view_sort_page.h"

namespace {

FieldDescription Field(const char* name, int16_t type) {
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = name;
  return d;
}

HWND PageOf(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
// Selects the entry with this text in a list or combo box and tells the page.
void Choose(HWND page, int id, const char* text, bool combo) {
  HWND box = GetDlgItem(page, id);
  const LRESULT index = SendMessageA(box, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                                     static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  ASSERT_GE(index, 0) << text;
  SendMessageA(box, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(box));
}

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

// Kind 1 opens the filter page over the database's filters. The filter a
// user builds there comes back from VORLAN_GetFilter byte for byte, and
// compiles and matches as a query of the database.
TEST_F(ConfigExports, FilterSheetWritesAFilterTheQueryLanguageRuns) {
  FieldDescription name = Field("Name", 0), amount = Field("Betrag", 1);
  VORLAN_AddField(db, &name, -1, 1);
  VORLAN_AddField(db, &amount, -1, 1);
  std::vector<int> records;
  for (const char* who : {"Meier", "Huber", "Schmidt \"der Alte\""}) {
    records.push_back(VORLAN_AddRecord(db, -2, who, 0, who, 0, 1, nullptr));
  }
  VORLAN_SetData(db, 1, "5", records[0], 0, nullptr, nullptr);
  VORLAN_SetData(db, 1, "12", records[1], 0, nullptr, nullptr);
  VORLAN_SetData(db, 1, "20", records[2], 0, nullptr, nullptr);
  int sheets = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ++sheets;
    HWND page = PageOf(context.window);
    // The fresh filter's one row: Name like "meier", or Betrag above 10
    // with a quoted, backslashed value in between.
    Choose(page, TFilterDialog::kFieldId, "Name", true);
    SetDlgItemTextA(page, TFilterDialog::kValueId, "meier");
    Click(page, TFilterDialog::kNewRowId);
    Choose(page, TFilterDialog::kConnectiveId, "oder", true);
    Choose(page, TFilterDialog::kFieldId, "Betrag", true);
    Choose(page, TFilterDialog::kConditionId, "gr\xF6\xDF" "er", true);
    SetDlgItemTextA(page, TFilterDialog::kValueId, "15");
    Click(page, TFilterDialog::kNewRowId);
    Choose(page, TFilterDialog::kConnectiveId, "und", true);
    Choose(page, TFilterDialog::kFieldId, "Name", true);
    Choose(page, TFilterDialog::kConditionId, "ungleich", true);
    SetDlgItemTextA(page, TFilterDialog::kValueId, "x\"y\\");
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  ASSERT_EQ(VORLAN_ConfigOptions(db, nullptr, 1, 0, "Filter", "Neuer"), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(sheets, 1);
  ASSERT_EQ(VORLAN_NumOptions(db, 1, 0), 1);
  int isDefault = 0;
  EXPECT_STREQ(VORLAN_GetOptionName(db, 1, 0, 0, &isDefault, 0, 0, nullptr, nullptr), "Neuer Filter");
  EXPECT_EQ(isDefault, 0);  // the default name stays "Neuer"
  const char* text = VORLAN_GetFilter(db, "neuer filter");
  ASSERT_NE(text, nullptr);
  const std::string expected =
      "   \\eval{Name|*=|\"meier\"|4} "
      " or  \\eval{Betrag|>|15|0} "
      " and  \\eval{Name|<>|\"x\\\"y\\\\\"|4} ";
  EXPECT_EQ(std::string(text), expected);
  TDBManager& engine = *DatabasePool().Find(db);
  QX_QueryCache query(&engine, text, false);
  ASSERT_EQ(query.compileError, nullptr) << query.expandedText;
  std::vector<bool> matches;
  for (int entry : records) matches.push_back(query.Matches(entry));
  EXPECT_EQ(matches, (std::vector<bool>{true, false, true}));
  // The sheet's work stays when it is cancelled: code 8.
  ScopedModalResponder cancel([&](const ModalContext& context) {
    HWND page = PageOf(context.window);
    SetDlgItemTextA(page, TFilterDialog::kNameId, "Zweiter");
    Click(page, TFilterDialog::kNewFilterId);
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 1, 0, "Filter", nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  EXPECT_EQ(VORLAN_NumOptions(db, 1, 0), 2);
}

// A number row whose value is left empty, as a new row starts, still
// gives a filter that compiles: the empty value compares as 0.
TEST_F(ConfigExports, FilterRowWithAnEmptyNumberCompiles) {
  FieldDescription amount = Field("Betrag", 1);
  VORLAN_AddField(db, &amount, -1, 1);
  const int zero = VORLAN_AddRecord(db, -2, "a", 0, "0", 0, 1, nullptr);
  const int empty = VORLAN_AddRecord(db, -2, "b", 0, "", 0, 1, nullptr);
  const int seven = VORLAN_AddRecord(db, -2, "c", 0, "7", 0, 1, nullptr);
  ScopedModalResponder responder([&](const ModalContext& context) {
    Choose(PageOf(context.window), TFilterDialog::kConditionId, "gleich", true);
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  ASSERT_EQ(VORLAN_ConfigOptions(db, nullptr, 1, 0, "Filter", nullptr), 1);
  const char* text = VORLAN_GetFilter(db, "Neuer Filter");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "   \\eval{Betrag|=||0} ");
  QX_QueryCache query(DatabasePool().Find(db), text, false);
  ASSERT_EQ(query.compileError, nullptr) << query.expandedText;
  EXPECT_TRUE(query.Matches(zero));
  EXPECT_TRUE(query.Matches(empty));
  EXPECT_FALSE(query.Matches(seven));
}

// The sort page's "-->" takes the direction of its box, "Alle" the
// defaults; VORLAN_SortFlat orders three records by that definition, and
// records equal in every column come out last offered first.
TEST_F(ConfigExports, SortPageColumnsOrderSortFlat) {
  FieldDescription name = Field("Name", 0), town = Field("Ort", 0);
  VORLAN_AddField(db, &name, -1, 1);
  VORLAN_AddField(db, &town, -1, 1);
  struct Row {
    const char* name;
    const char* town;
  };
  std::vector<int> ids;
  for (const Row& row : {Row{"Abt", "K\xF6ln"}, Row{"Abt", "Berlin"}, Row{"Zeh", "K\xF6ln"}}) {
    ids.push_back(VORLAN_AddRecord(db, -2, row.name, 0, row.name, 0, 1, nullptr));
    VORLAN_SetData(db, 1, row.town, ids.back(), 0, nullptr, nullptr);
  }
  bool both = true;
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND page = PageOf(context.window);
    Click(page, TListSortAndDisplayDialog::kClearId);
    Choose(page, TListSortAndDisplayDialog::kAvailableId, "Ort", false);
    CheckDlgButton(page, TListSortAndDisplayDialog::kAscendingId, BST_UNCHECKED);
    Click(page, TListSortAndDisplayDialog::kAddId);
    if (both) {
      CheckDlgButton(page, TListSortAndDisplayDialog::kAscendingId, BST_UNCHECKED);
      Choose(page, TListSortAndDisplayDialog::kAvailableId, "Name", false);
      Click(page, TListSortAndDisplayDialog::kAllId);
    }
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  const auto sorted = [&](const char* definition) {
    int count = 0;
    int* array = nullptr;
    EXPECT_EQ(VORLAN_SortFlat(db, definition, &count, &array), 1);
    std::vector<int> order(array, array + count);
    VORLAN_GetCategoryDeleteChildList(array);
    return order;
  };
  ASSERT_EQ(VORLAN_ConfigView(db, nullptr, "Sortierung", "Beide", 1), 1);
  // Ort descending, then Name ascending.
  EXPECT_EQ(sorted("Beide"), (std::vector<int>{ids[0], ids[2], ids[1]}));
  both = false;
  ASSERT_EQ(VORLAN_ConfigView(db, nullptr, "Sortierung", "Nur Ort", 1), 1);
  // The two records in K\xF6ln tie: the later one comes first.
  EXPECT_EQ(sorted("Nur Ort"), (std::vector<int>{ids[2], ids[0], ids[1]}));
}

}  // namespace
