// List box, combo box, list view and progress bar behaviours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/user.h"

namespace {

// Record gets no pointer to the fixture, so what it hears is kept at file scope and shared by the
// tests; SetUp empties both lists.
std::vector<std::pair<int, int>> g_commands;
std::vector<std::pair<int, UINT>> g_notifies;

INT_PTR CALLBACK Record(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
  if (message == WM_NOTIFY) {
    // The header belongs to the sender and is read during the message, so the id and code are
    // copied out.
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    g_notifies.push_back({static_cast<int>(nm->idFrom), nm->code});
  }
  return message == WM_INITDIALOG;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t;
    t.cx = 300;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    // The tests address the controls by these ids: 1 plain, 2 sorted and 3 multiple-selection list
    // box, 4 drop-down list, 5 sorted combo box with an edit field, 6 list view, 7 progress bar.
    t.items = {
        {1, "LISTBOX", "", LBS_NOTIFY | WS_VISIBLE, 5, 5, 80, 60},
        {2, "LISTBOX", "", LBS_SORT | LBS_NOTIFY | WS_VISIBLE, 90, 5, 80, 60},
        {3, "LISTBOX", "", LBS_EXTENDEDSEL | WS_VISIBLE, 180, 5, 80, 60},
        {4, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VISIBLE | WS_VSCROLL, 5, 70, 80, 100},
        {5, "COMBOBOX", "", CBS_DROPDOWN | CBS_SORT | WS_VISIBLE, 90, 70, 80, 100},
        {6, WC_LISTVIEWA, "", LVS_REPORT | LVS_SINGLESEL | WS_VISIBLE, 5, 90, 200, 80},
        {7, PROGRESS_CLASSA, "", WS_VISIBLE, 5, 180, 200, 10},
    };
    dialog_ = CreateDialogIndirectParamA(nullptr, &t, nullptr, Record, 0);
    ASSERT_NE(dialog_, nullptr);
    // Cleared after the dialog is made, so messages sent during creation are not counted.
    g_commands.clear();
    g_notifies.clear();
  }
  void TearDown() override { DestroyWindow(dialog_); }
  LRESULT Send(int id, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessageA(dialog_, id, m, w, l); }
  // Sends any message whose lParam is a string, searches included; w is then the insert position
  // or the index after which a search starts.
  LRESULT Add(int id, UINT m, const char* s, WPARAM w = 0) { return Send(id, m, w, reinterpret_cast<LPARAM>(s)); }
  // The get-text messages carry no buffer size, so the entries must stay below 64 characters. The
  // zeroed buffer gives an empty string if nothing is written.
  std::string Text(int id, UINT m, int index) {
    char buffer[64] = {};
    Send(id, m, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  int Commands(int id, int code) {
    int n = 0;
    for (auto& c : g_commands) n += c.first == id && c.second == code;
    return n;
  }
  HWND dialog_ = nullptr;
};

// The unsorted box keeps the order of adding. The sorted ones ignore case, so alpha comes before
// Beta, and put the umlaut after Zeta.
TEST_F(Lists, SortedAndUnsortedInserts) {
  struct Case {
    int id;
    UINT add, insert, get;
    std::vector<std::string> expected;
  } cases[] = {
      {1, LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, {"x", "Zeta", "alpha", "\xC4pfel", "Beta"}},
      {2, LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, {"x", "alpha", "Beta", "Zeta", "\xC4pfel"}},
      {5, CB_ADDSTRING, CB_INSERTSTRING, CB_GETLBTEXT, {"x", "alpha", "Beta", "Zeta", "\xC4pfel"}},
  };
  for (const Case& c : cases) {
    for (const char* s : {"Zeta", "alpha", "\xC4pfel", "Beta"}) Add(c.id, c.add, s);
    // An insert at a position never sorts.
    EXPECT_EQ(Add(c.id, c.insert, "x", 0), 0);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(Text(c.id, c.get, static_cast<int>(i)), c.expected[i]) << c.id << " " << i;
  }
  // -1 searches from the top. Box 2 now holds x, alpha, Beta, Zeta and the umlaut entry, so the
  // prefix "be" finds index 2 and the whole word "ZETA" index 3, both without regard to case.
  EXPECT_EQ(Add(2, LB_FINDSTRING, "be", static_cast<WPARAM>(-1)), 2);
  EXPECT_EQ(Add(2, LB_FINDSTRINGEXACT, "ZETA", static_cast<WPARAM>(-1)), 3);
  EXPECT_EQ(Add(2, LB_FINDSTRING, "q", static_cast<WPARAM>(-1)), LB_ERR);
}

TEST_F(Lists, SelectionAfterDeleteAndItemData) {
  for (const char* s : {"a", "b", "c", "d"}) Add(1, LB_ADDSTRING, s);
  // The data 100 to 103 marks a to d, so later checks can tell which item has moved to an index.
  for (int i = 0; i < 4; ++i) Send(1, LB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i);
  EXPECT_EQ(Send(1, LB_SETCURSEL, 2), 2);
  // Returns the number of items left. With a gone, c moves from index 2 to 1 and takes its data
  // 102 along.
  EXPECT_EQ(Send(1, LB_DELETESTRING, 0), 3);  // an item above: the selection moves with its item
  EXPECT_EQ(Send(1, LB_GETCURSEL), 1);
  EXPECT_EQ(Send(1, LB_GETITEMDATA, 1), 102);
  EXPECT_EQ(Send(1, LB_DELETESTRING, 1), 2);  // the selected item: no selection
  EXPECT_EQ(Send(1, LB_GETCURSEL), LB_ERR);
  // With c gone too, b and d are left, and d with its 103 has moved up to index 1.
  EXPECT_EQ(Send(1, LB_GETITEMDATA, 1), 103);
  EXPECT_EQ(Send(1, LB_DELETESTRING, 5), LB_ERR);
  // Program changes send no LBN_SELCHANGE.
  EXPECT_EQ(Commands(1, LBN_SELCHANGE), 0);

  for (const char* s : {"a", "b", "c", "d", "e"}) Add(3, LB_ADDSTRING, s);
  // LB_SETCURSEL is for single-selection boxes; this one is changed through LB_SETSEL, with the
  // state in wParam and the index in lParam.
  EXPECT_EQ(Send(3, LB_SETCURSEL, 1), LB_ERR);
  Send(3, LB_SETSEL, TRUE, 1);
  Send(3, LB_SETSEL, TRUE, 3);
  Send(3, LB_SETCARETINDEX, 3);
  EXPECT_EQ(Send(3, LB_GETSELCOUNT), 2);
  EXPECT_EQ(Send(3, LB_GETCARETINDEX), 3);
  int selected[4] = {};
  EXPECT_EQ(Send(3, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 3);
  // Index -1 applies the state to all items, here clearing both.
  Send(3, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
  EXPECT_EQ(Send(3, LB_GETSELCOUNT), 0);
}

TEST_F(Lists, ComboSelectionNotifications) {
  for (const char* s : {"2004", "2005", "2006", "2007"}) Add(4, CB_ADDSTRING, s);
  EXPECT_EQ(Send(4, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Send(4, CB_SETCURSEL, 2), 2);
  EXPECT_EQ(Send(4, CB_SETCURSEL, 9), CB_ERR);  // out of range clears the selection
  EXPECT_EQ(Send(4, CB_GETCURSEL), CB_ERR);
  // The failed call above cleared the selection, so it is set again before the text is read.
  Send(4, CB_SETCURSEL, 2);
  EXPECT_EQ(Commands(4, CBN_SELCHANGE), 0);
  char buffer[16];
  GetDlgItemTextA(dialog_, 4, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "2006");
  EXPECT_EQ(Add(4, CB_SELECTSTRING, "2005", static_cast<WPARAM>(-1)), 1);
  EXPECT_EQ(Send(4, CB_GETCURSEL), 1);
  EXPECT_EQ(Commands(4, CBN_SELCHANGE), 0);
  // The user's choice is announced.
  HWND combo = GetDlgItem(dialog_, 4);
  SetFocus(combo);
  // The key moves the selection from 2005 at index 1 to 2006 at index 2, but it is only queued
  // here.
  SimulateKey(combo, VK_DOWN);
  EXPECT_EQ(Send(4, CB_GETCURSEL), 1);  // not before it is dispatched
  ProcessPendingMessages();
  EXPECT_EQ(Send(4, CB_GETCURSEL), 2);
  EXPECT_EQ(Commands(4, CBN_SELCHANGE), 1);
  // Deleting the selected entry leaves none.
  Send(4, CB_DELETESTRING, 2);
  EXPECT_EQ(Send(4, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Send(4, CB_GETCOUNT), 3);
}

// Text set by the program sends no CBN_EDITCHANGE; one typed character sends exactly one.
TEST_F(Lists, ComboEditChange) {
  HWND combo = GetDlgItem(dialog_, 5);
  SetWindowTextA(combo, "II");
  char buffer[8];
  GetWindowTextA(combo, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "II");
  EXPECT_EQ(Commands(5, CBN_EDITCHANGE), 0);
  SetFocus(combo);
  SimulateText(combo, "I");
  ProcessPendingMessages();
  EXPECT_EQ(Commands(5, CBN_EDITCHANGE), 1);
}

TEST_F(Lists, ListViewReport) {
  const char* titles[] = {"", "Bruttolohn bis", "Lohnsteuer"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    col.pszText = const_cast<char*>(titles[i]);
    col.fmt = i ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // The first column has width 0, so the visible values are in subitems from 1 on.
    col.cx = i ? 100 : 0;
    EXPECT_EQ(Send(6, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col)), i);
  }
  EXPECT_EQ(Send(6, LVM_GETCOLUMNWIDTH, 0), 0);
  for (int r = 0; r < 3; ++r) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = r;
    item.pszText = const_cast<char*>("");
    item.lParam = 10 + r;
    // The position comes from iItem, not from wParam, and the index given to the new row is
    // returned.
    EXPECT_EQ(Send(6, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), r);
    std::string value = std::to_string(r) + ".000,00";
    // The same structure now describes a subitem; LVM_SETITEMTEXTA takes the row from wParam.
    item.iSubItem = 1;
    item.pszText = value.data();
    EXPECT_TRUE(Send(6, LVM_SETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item)));
  }
  EXPECT_EQ(Send(6, LVM_GETITEMCOUNT), 3);
  char buffer[32];
  LVITEMA get{};
  get.iSubItem = 1;
  get.pszText = buffer;
  get.cchTextMax = sizeof buffer;
  // Returns the length of the text without its terminator: "2.000,00" has 8 characters.
  EXPECT_EQ(Send(6, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&get)), 8);
  EXPECT_STREQ(buffer, "2.000,00");
  LVFINDINFOA find{};
  // Searches by the rows' lParam values 10, 11 and 12, so 11 is row 1 and 99 is not found.
  find.flags = LVFI_PARAM;
  find.lParam = 11;
  EXPECT_EQ(Send(6, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  find.lParam = 99;
  EXPECT_EQ(Send(6, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), -1);
  // Selecting by state notifies; LVS_SINGLESEL keeps one selected item.
  LVITEMA state{};
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  Send(6, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  Send(6, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(Send(6, LVM_GETSELECTEDCOUNT), 1);
  EXPECT_EQ(Send(6, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  int changed = 0;
  for (auto& n : g_notifies) changed += n.first == 6 && n.second == LVN_ITEMCHANGED;
  // A lower bound, since the row that loses the selection can send a notification of its own.
  EXPECT_GE(changed, 2);
  EXPECT_TRUE(Send(6, LVM_ENSUREVISIBLE, 2, FALSE));
  // Returns the previous extended style, still 0; a mask of 0 in wParam changes all the bits.
  EXPECT_EQ(Send(6, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0);
  EXPECT_EQ(Send(6, LVM_GETEXTENDEDLISTVIEWSTYLE), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(Send(6, LVM_DELETEITEM, 0));
  // The selection stays with its row, which moved from index 2 to 1.
  EXPECT_EQ(Send(6, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_TRUE(Send(6, LVM_DELETEALLITEMS));
  EXPECT_EQ(Send(6, LVM_GETITEMCOUNT), 0);
}

TEST_F(Lists, ProgressBar) {
  // Returns the old range, the default 0 to 100, packed as low and high word.
  EXPECT_EQ(Send(7, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELRESULT(0, 100));
  EXPECT_EQ(Send(7, PBM_SETPOS, 20), 0);
  EXPECT_EQ(Send(7, PBM_GETPOS), 20);
  // Positions are clamped to the range, so 80 becomes 50.
  Send(7, PBM_SETPOS, 80);
  EXPECT_EQ(Send(7, PBM_GETPOS), 50);
  // 100000 does not fit the 16-bit halves of PBM_SETRANGE; 70000 is above 65535 too, so it shows
  // that the position is not cut to 16 bits.
  Send(7, PBM_SETRANGE32, 0, 100000);
  Send(7, PBM_SETPOS, 70000);
  EXPECT_EQ(Send(7, PBM_GETPOS), 70000);
}

}  // namespace
