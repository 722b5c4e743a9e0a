// The list view and sort definition page in a running sheet, driven from
// the responder: the default definition, adding and removing columns, the
// column settings and the names it looks definitions up by.
#include <gtest/gtest.h>

#include <functional>

#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_sort_definitions.h"
#include "vorlan/settings/view_sort_page.h"

namespace {

using Page = TListSortAndDisplayDialog;
using Names = std::vector<std::string>;

// Each test runs the page in a modal property sheet, changes it from a script and then compares
// the definition stored in the database settings. Run builds the sheet, hands the script the page
// window and presses a sheet button, which ends Execute. The script works through Click, Select
// and Type, which deliver the notifications the page acts on. Definitions are found by name and
// kind, 0 for a list view and 1 for a sort definition, and they outlast the sheet, so a second Run
// edits what the first one stored.
HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
Names ListTexts(HWND dialog, int id) {
  Names texts;
  HWND list = GetDlgItem(dialog, id);
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT takes no buffer size, so the entries must stay below 512 characters.
    char text[512] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}
// LB_SETCURSEL does not notify the parent. Without the LBN_SELCHANGE sent by hand the page would
// not learn of the new selection and its buttons and fields would stay as they were.
void Select(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}
// EN_CHANGE is sent explicitly, so the page takes over the text whether or not the edit control
// reports a change made by the program.
void Type(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Turns the installing call into a member, so that it can run ahead of the construction of other
// members.
struct Hooks {
  Hooks() { InstallSettingsHooks(); }
};

class ViewSortPage : public testing::Test {
 protected:
  void SetUp() override {
    // The three fields cover the cases of the default definition: no caption, a caption that
    // differs from the name, and a running number.
    for (const char* name : {"Name", "Ort", "Nr"}) {
      TDBFieldInfo field;
      field.name = name;
      if (std::string(name) == "Ort") field.caption = "Wohnort";
      if (std::string(name) == "Nr") field.type.runningNumber = 1;
      db.InsertField(field, -1);
    }
  }
  TListAndSortDisplayFieldInfoMananger& Manager() { return SettingsOf(db)->ListAndSort; }
  // The kind belongs to the key, so a list view and a sort definition are looked up separately
  // even under one name. Callers check for null before they use a definition that may not exist.
  TListAndSortDisplayFieldInfoData* Definition(const char* name, int kind) {
    return Manager().EntryAtPosition(Manager().FindEntry(name, kind));
  }
  int Run(const char* name, bool listView, const std::function<void(HWND)>& script,
          bool ok = true) {
    TExPropertySheet sheet(nullptr, "Ansicht");
    // A new page for each run, so whatever a later run shows was read from the stored definition.
    sheet.AddPage(new Page(&sheet, &db, name, listView));
    ScopedModalResponder responder([&](const ModalContext& context) {
      // The control ids belong to the page, not to the sheet around it, so the script needs the
      // page's window.
      script(CurrentPage(context.window));
      SendMessageA(context.window, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
    });
    return sheet.Execute();
  }
  static Names ColumnNames(const TListAndSortDisplayFieldInfoData& definition) {
    Names names;
    for (const auto& column : definition.Columns) names.push_back(column.FieldName);
    return names;
  }

  // Members are built in declaration order: the hooks must be installed and the environment
  // present before the database is constructed.
  Hooks hooks;
  FakeEnvironment environment;
  TDBManager db;
};

// A new list view takes every offered field (the row number too), with the
// caption or else the name; a sort definition leaves the row number out.
TEST_F(ViewSortPage, DefaultDefinitions) {
  Run("Liste", true, [](HWND page) {
    // The list shows field names; the caption "Wohnort" appears only in the stored column.
    EXPECT_EQ(ListTexts(page, Page::kSelectedId), (Names{"Name", "Ort", "Nr"}));
    EXPECT_TRUE(ListTexts(page, Page::kAvailableId).empty());
    // With every field taken there is nothing left for this button to add.
    EXPECT_FALSE(IsEnabled(page, Page::kAllId));
  });
  ASSERT_NE(Definition("Liste", 0), nullptr);
  EXPECT_EQ(Definition("Liste", 0)->Columns[1].Caption, "Wohnort");
  EXPECT_EQ(Definition("Liste", 0)->Columns[0].Caption, "Name");
  // Trailing blanks: created stripped and edited under the same name.
  Run("Sortierung  ", false, [](HWND page) {
    EXPECT_EQ(ListTexts(page, Page::kSelectedId), (Names{"Name", "Ort"}));
    // Clearing before OK tells an edit from a creation: had the page failed to find its definition
    // again, the default columns would remain.
    Click(page, Page::kClearId);
  });
  ASSERT_NE(Definition("Sortierung", 1), nullptr);
  EXPECT_TRUE(Definition("Sortierung", 1)->Columns.empty());
  // Empty, blank and null names create and write nothing.
  const int before = Manager().GetEntryCount();
  // The cast lets the braced list deduce const char* as its element type; a bare nullptr has a
  // type of its own and would not compile here.
  for (const char* name : {"", "   ", static_cast<const char*>(nullptr)}) {
    Run(name, true, [](HWND page) {
      // Without a usable name no default definition is made, so all three fields stay on the
      // available side.
      EXPECT_EQ(ListTexts(page, Page::kAvailableId), (Names{"Name", "Ort", "Nr"}));
    });
  }
  EXPECT_EQ(Manager().GetEntryCount(), before);
}

// "-->" with "Aufsteigend" cleared adds a descending column; "Alle" adds
// ascending ones whatever the boxes show; another case edits the stored one.
TEST_F(ViewSortPage, SortColumns) {
  // Creating "S" would take both fields by default; emptying it first gives the next run something
  // to add.
  Run("S", false, [](HWND page) { Click(page, Page::kClearId); });
  Run("s", false, [](HWND page) {
    EXPECT_FALSE(IsEnabled(page, Page::kAddId));
    Select(page, Page::kAvailableId, 1);  // Ort
    EXPECT_TRUE(IsEnabled(page, Page::kAddId));
    // CheckDlgButton sends no click notification, so the page has to read the boxes at the moment
    // the column is added.
    CheckDlgButton(page, Page::kAscendingId, BST_UNCHECKED);
    CheckDlgButton(page, Page::kPunctuationId, BST_CHECKED);
    Click(page, Page::kAddId);
    // Ort has left the available list, so Name is the only entry and has index 0.
    Select(page, Page::kAvailableId, 0);
    // Cleared again so that the ascending result of the next button cannot come from the box.
    CheckDlgButton(page, Page::kAscendingId, BST_UNCHECKED);
    Click(page, Page::kAllId);
    EXPECT_EQ(ListTexts(page, Page::kSelectedId), (Names{"Ort", "Name"}));
  });
  const TListAndSortDisplayFieldInfoData& sort = *Definition("S", 1);
  EXPECT_EQ(ColumnNames(sort), (Names{"Ort", "Name"}));
  EXPECT_EQ(sort.Columns[0].Ascending, 0);
  EXPECT_EQ(sort.Columns[0].PunctuationAsSymbol, 1);
  EXPECT_EQ(sort.Columns[0].Caption, "Wohnort");
  EXPECT_EQ(sort.Columns[1].Ascending, 1);
  EXPECT_EQ(sort.Columns[1].PunctuationAsSymbol, 0);
}

// Widths: no number 0, "120,7" 121, too large clamped; an unknown
// alignment shows nothing and is kept; a column moved up stays moved.
TEST_F(ViewSortPage, ColumnSettings) {
  Run("L", true, [](HWND) {});
  // Written straight into the stored definition, to give the page a value its combo box has no
  // entry for.
  Definition("L", 0)->Columns[2].Alignment = 7;
  Run("L", true, [](HWND page) {
    Type(page, Page::kWidthId, "abc");
    Select(page, Page::kSelectedId, 1);
    Type(page, Page::kWidthId, "120,7");
    Type(page, Page::kCaptionId, "Stadt");
    Click(page, Page::kUpId);
    EXPECT_EQ(ListTexts(page, Page::kSelectedId), (Names{"Ort", "Name", "Nr"}));
    // Nr is still last after the move; -1 is CB_ERR, meaning no entry is selected.
    Select(page, Page::kSelectedId, 2);
    EXPECT_EQ(SendMessageA(GetDlgItem(page, Page::kAlignmentId), CB_GETCURSEL, 0, 0), -1);
    // After the move index 1 is Name, so the width and alignment that follow belong to Name and
    // not to Ort.
    Select(page, Page::kSelectedId, 1);
    // Far above INT32_MAX, which is 2147483647; the stored width must stop there and not wrap
    // around.
    Type(page, Page::kWidthId, "99999999999");
    // The combo box position is not the stored value: position 3 is stored as alignment 1.
    // CB_SETCURSEL does not notify either, hence the message after it.
    SendMessageA(GetDlgItem(page, Page::kAlignmentId), CB_SETCURSEL, 3, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(Page::kAlignmentId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, Page::kAlignmentId)));
  });
  const TListAndSortDisplayFieldInfoData& list = *Definition("L", 0);
  // Asserted, because the checks below index the columns by position.
  ASSERT_EQ(ColumnNames(list), (Names{"Ort", "Name", "Nr"}));
  EXPECT_EQ(list.Columns[0].Width, 121);
  EXPECT_EQ(list.Columns[0].Caption, "Stadt");
  EXPECT_EQ(list.Columns[1].Width, INT32_MAX);
  EXPECT_EQ(list.Columns[1].Alignment, 1);  // "Rechts"
  EXPECT_EQ(list.Columns[2].Alignment, 7);
}

}  // namespace
