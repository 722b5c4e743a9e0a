// Control behaviours the programs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/user.h"

namespace {

// Collects each WM_COMMAND of the dialog as a pair of control ID and notification code.
struct Parent {
  HWND window = nullptr;
  std::vector<std::pair<int, int>> commands;
};

// The dialog procedure is a plain function without access to the fixture, so it reaches the list
// through this pointer.
Parent* g_parent = nullptr;

// The low word of wParam is the control ID and the high word the notification code. Only
// WM_INITDIALOG is reported as handled.
INT_PTR CALLBACK Record(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && g_parent) g_parent->commands.push_back({LOWORD(wParam), HIWORD(wParam)});
  return message == WM_INITDIALOG;
}

// Builds one dialog with the controls under test: 10 is a single-line edit, 11 a multi-line one,
// 20 and 21 share a radio group, 22 starts another, and 30 is a check box that the program must
// set itself.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t;
    t.cx = 300;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    t.items = {
        {10, "EDIT", "", WS_TABSTOP | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 80, 12},
        {11, "EDIT", "", WS_TABSTOP | WS_VISIBLE | ES_MULTILINE, 5, 20, 80, 30},
        {20, "BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 100, 5, 40, 10},
        {21, "BUTTON", "B", BS_AUTORADIOBUTTON | WS_VISIBLE, 100, 15, 40, 10},
        {22, "BUTTON", "C", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 100, 25, 40, 10},
        {30, "BUTTON", "Check", BS_CHECKBOX | WS_VISIBLE, 100, 40, 40, 10},
    };
    parent_.window = CreateDialogIndirectParamA(nullptr, &t, nullptr, Record, 0);
    // Set only after creation, so notifications sent while the dialog is built are not counted.
    g_parent = &parent_;
    ASSERT_NE(parent_.window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_.window);
    // Cleared after the window is destroyed, as destruction may still send commands, and before
    // parent_ goes away.
    g_parent = nullptr;
  }
  int Count(int id, int code) {
    int n = 0;
    for (auto& c : parent_.commands) n += c.first == id && c.second == code;
    return n;
  }
  HWND Item(int id) { return GetDlgItem(parent_.window, id); }
  Parent parent_;
};

TEST_F(Controls, EditChangeNotifications) {
  // Win32 sends EN_CHANGE for WM_SETTEXT on a single-line edit, not on a
  // multi-line one, and for EM_REPLACESEL on both.
  SetWindowTextA(Item(10), "1");
  SetWindowTextA(Item(11), "a\r\nb");
  EXPECT_EQ(Count(10, EN_CHANGE), 1);
  EXPECT_EQ(Count(11, EN_CHANGE), 0);
  char buffer[16];
  GetWindowTextA(Item(11), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a\r\nb");
  SendMessageA(Item(11), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
  EXPECT_EQ(Count(11, EN_CHANGE), 1);
  // Typing changes the text only once the messages are dispatched.
  SetFocus(Item(10));
  SendMessageA(Item(10), EM_SETSEL, 1, 1);
  // Only queues the input, so the text is still "1" until the pending messages are processed.
  SimulateText(Item(10), "2\xE4");
  GetWindowTextA(Item(10), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "1");
  ProcessPendingMessages();
  GetWindowTextA(Item(10), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "12\xE4");
  // One for the SetWindowTextA at the start and one for each of the two typed characters.
  EXPECT_EQ(Count(10, EN_CHANGE), 3);
  EXPECT_TRUE(SendMessageA(Item(10), EM_GETMODIFY, 0, 0));
}

TEST_F(Controls, EditSelectionAndLimit) {
  SetWindowTextA(Item(10), "Bruttolohn");
  SendMessageA(Item(10), EM_SETSEL, 2, 5);
  DWORD start = 0, end = 0;
  SendMessageA(Item(10), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 5u);
  // Positions 2 to 5 of "Bruttolohn" are "utt". Replacing them by "X" gives "BrXolohn", 10 - 3 + 1
  // = 8 characters.
  SendMessageA(Item(10), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("X"));
  char buffer[32];
  GetWindowTextA(Item(10), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "BrXolohn");
  EXPECT_EQ(GetWindowTextLengthA(Item(10)), 8);
}

TEST_F(Controls, MultiLineSelectionCountsLineBreaksAsTwo) {
  // "ab" CR LF "cd" CR LF "e": positions count CR and LF, as the text does.
  SetWindowTextA(Item(11), "ab\r\ncd\r\ne");
  auto selection = [&] {
    DWORD start = 0, end = 0;
    SendMessageA(Item(11), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::make_pair(static_cast<int>(start), static_cast<int>(end));
  };
  // The text has 9 positions: a 0, b 1, CR 2, LF 3, c 4, d 5, CR 6, LF 7, e 8. An end of -1 or one
  // beyond the text becomes 9, and a position inside a line break moves back to its start.
  struct Case {
    int start, end;
    std::pair<int, int> expected;
  } cases[] = {
      {4, 5, {4, 5}},    // the "c" after the first break
      {8, 9, {8, 9}},    // the "e"
      {3, 3, {2, 2}},    // between CR and LF: before the break
      {0, -1, {0, 9}},   // everything
      {8, 100, {8, 9}},  // an end beyond the text
  };
  for (const Case& c : cases) {
    SendMessageA(Item(11), EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(selection(), c.expected) << c.start << ", " << c.end;
  }
  SendMessageA(Item(11), EM_SETSEL, 4, 5);
  // Replaces the "c" at 4 by four characters, counting CR and LF, so the caret ends at 4 + 4 = 8,
  // just before the "d".
  SendMessageA(Item(11), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("X\r\nY"));
  char buffer[32];
  GetWindowTextA(Item(11), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ab\r\nX\r\nYd\r\ne");
  EXPECT_EQ(selection(), std::make_pair(8, 8)) << "the caret after the inserted text";
}

// The tab character is text in a multi-line edit (which gets it only when
// it asked the dialog manager for Tab). A single-line edit takes no tab.
// (That Tab leaves the focus in the edit shows on a real display.)
TEST_F(Controls, MultiLineEditTakesTheTabCharacter) {
  SetWindowTextA(Item(11), "a");
  SendMessageA(Item(11), EM_SETSEL, 1, 1);
  SendMessageA(Item(11), WM_KEYDOWN, VK_TAB, 1);
  SendMessageA(Item(11), WM_CHAR, '\t', 1);
  SendMessageA(Item(11), WM_KEYUP, VK_TAB, 0xC0000001);
  char buffer[16];
  GetWindowTextA(Item(11), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a\t");
  // Setting the text of a multi-line edit sends no EN_CHANGE, so the single one comes from the tab
  // character. The key messages alone add nothing.
  EXPECT_EQ(Count(11, EN_CHANGE), 1);
  EXPECT_TRUE(SendMessageA(Item(11), EM_GETMODIFY, 0, 0));
  SetWindowTextA(Item(10), "a");
  SendMessageA(Item(10), WM_CHAR, '\t', 1);
  GetWindowTextA(Item(10), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a");
}

TEST_F(Controls, RadioGroupsAndManualCheckBox) {
  SendMessageA(Item(20), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 20), BST_CHECKED);
  SendMessageA(Item(21), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 20), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 21), BST_CHECKED);
  // C starts a group of its own.
  SendMessageA(Item(22), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 21), BST_CHECKED);
  // Button 21 lost no check and got no further click when 22 was chosen, so its count stays at
  // one.
  EXPECT_EQ(Count(21, BN_CLICKED), 1);
  // A BS_CHECKBOX does not check itself; the program does.
  SendMessageA(Item(30), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 30), BST_UNCHECKED);
  EXPECT_EQ(Count(30, BN_CLICKED), 1);
  CheckDlgButton(parent_.window, 30, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent_.window, 30), BST_CHECKED);
}

TEST_F(Controls, WindowBasics) {
  HWND edit = Item(10);
  EXPECT_EQ(GetDlgCtrlID(edit), 10);
  EXPECT_EQ(GetParent(edit), parent_.window);
  EXPECT_TRUE(IsChild(parent_.window, edit));
  // Children are ordered as in the template, so the first item is the first child and item 11
  // follows it.
  EXPECT_EQ(GetWindow(parent_.window, GW_CHILD), edit);
  EXPECT_EQ(GetWindow(edit, GW_HWNDNEXT), Item(11));
  EnableWindow(edit, FALSE);
  EXPECT_FALSE(IsWindowEnabled(edit));
  EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_STYLE) & WS_DISABLED);
  EnableWindow(edit, TRUE);
  EXPECT_TRUE(IsWindowEnabled(edit));
  ShowWindow(edit, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(edit));
  ShowWindow(edit, SW_SHOW);
  // IsWindowVisible also depends on the parent, and the dialog is created without WS_VISIBLE, so
  // the edit is compared with its parent and not with TRUE.
  EXPECT_EQ(IsWindowVisible(edit), IsWindowVisible(parent_.window));
  SetDlgItemInt(parent_.window, 10, static_cast<UINT>(-12), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(parent_.window, 10, &ok, TRUE)), -12);
  EXPECT_TRUE(ok);
  SetDlgItemTextA(parent_.window, 10, "12a");
  // "12a" is not a whole number, which is reported through `ok`; the return value alone could not
  // tell this from a real 0.
  GetDlgItemInt(parent_.window, 10, &ok, TRUE);
  EXPECT_FALSE(ok);
  MoveWindow(edit, 1, 2, 30, 40, TRUE);
  RECT r;
  GetClientRect(edit, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
  // Subclassing through GWLP_WNDPROC and CallWindowProcA.
  static WNDPROC original = nullptr;
  static int seen = 0;
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SETTEXT) ++seen;
    // Every message is passed on. Without this the edit would not store the new text that is
    // checked below.
    return CallWindowProcA(original, w, m, wp, lp);
  }));
  SetWindowTextA(edit, "neu");
  EXPECT_EQ(seen, 1);
  char buffer[8];
  GetWindowTextA(edit, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "neu");
  HWND gone = edit;
  DestroyWindow(gone);
  EXPECT_FALSE(IsWindow(gone));
  // A destroyed control can no longer be found by its ID in the dialog.
  EXPECT_EQ(GetDlgItem(parent_.window, 10), nullptr);
}

// SetParent moves a child and keeps its visibility.
TEST_F(Controls, SetParentKeepsVisibility) {
  // The dialog has to be shown first, because a child of a hidden parent does not count as
  // visible.
  ShowWindow(parent_.window, SW_SHOW);
  DialogTemplate t;
  t.cx = 100;
  t.cy = 50;
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  HWND other = CreateDialogIndirectParamA(nullptr, &t, nullptr, Record, 0);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(IsWindowVisible(other));
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible);
    // Two different controls, so the hidden case does not affect the visible one: 11 is hidden and
    // moved, 10 is shown and moved.
    HWND child = Item(visible ? 10 : 11);
    ShowWindow(child, visible ? SW_SHOW : SW_HIDE);
    // SetParent returns the former parent.
    EXPECT_EQ(SetParent(child, other), parent_.window);
    EXPECT_EQ(GetParent(child), other);
    EXPECT_EQ(IsWindowVisible(child), visible);
    EXPECT_EQ((GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE) != 0, visible);
  }
  DestroyWindow(other);
}

// TTM_GETTEXTA copies at most wParam characters, or 80 when wParam is 0,
// always with the terminating zero.
TEST_F(Controls, ToolTipTextIsCopiedBounded) {
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", 0, 0, 0, 0, 0, parent_.window, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  std::string text(120, 'x');
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND;
  info.hwnd = parent_.window;
  // With TTF_IDISHWND the tool is identified by a window handle, here that of the first edit. The
  // queries below reuse `info` and so ask for the same tool.
  info.uId = reinterpret_cast<UINT_PTR>(Item(10));
  info.lpszText = text.data();
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
  // The size includes the terminating zero: 0 stands for 80 and gives 79 characters, 10 gives 9,
  // and 1 leaves room for the zero alone. 200 is more than needed, so all 120 arrive.
  struct Case {
    WPARAM size;
    size_t copied;
  } cases[] = {{0, 79}, {10, 9}, {1, 0}, {200, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> buffer(256, '#');
    info.lpszText = buffer.data();
    SendMessageA(tip, TTM_GETTEXTA, c.size, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::string(buffer.data()), std::string(c.copied, 'x'));
    // The zero is at index `copied`. The byte after it must still be the filler, which shows that
    // nothing was written past the end of the text.
    EXPECT_EQ(buffer[c.copied + 1], '#');
  }
  DestroyWindow(tip);
}

}  // namespace
