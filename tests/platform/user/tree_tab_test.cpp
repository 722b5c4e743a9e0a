// Tree view and tab control behaviours.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/user.h"

namespace {

// Drives a tree view and a tab control by messages inside one small dialog and checks both their
// answers and the notifications the dialog receives. Record is the dialog procedure in both tests
// and appends each WM_NOTIFY code to g_codes. That list outlives a test, so the tests clear it
// just before the step they examine. The tab test also steers Record through g_refuseTabChange and
// reads back the selection Record saw while the change was pending.
std::vector<UINT> g_codes;
bool g_refuseTabChange = false;
// -2 is neither a tab index nor the -1 of "no selection", so a value still at -2 shows that
// TCN_SELCHANGING never came.
int g_tabSelectionDuringChanging = -2;

INT_PTR CALLBACK Record(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    g_codes.push_back(nm->code);
    if (nm->code == TCN_SELCHANGING) {
      g_tabSelectionDuringChanging = static_cast<int>(SendMessageA(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
      // The return value of a dialog procedure only says that the message was handled; the answer
      // itself travels in DWLP_MSGRESULT. Nonzero there refuses the change.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, g_refuseTabChange);
      return TRUE;
    }
  }
  return message == WM_INITDIALOG;
}

HWND MakeDialog() {
  DialogTemplate t;
  t.cx = 200;
  t.cy = 150;
  t.style = WS_POPUP | WS_CAPTION;
  t.items = {{1, WC_TREEVIEWA, "", TVS_HASBUTTONS | TVS_LINESATROOT | WS_VISIBLE, 5, 5, 100, 100},
             {2, WC_TABCONTROLA, "", WS_VISIBLE, 110, 5, 80, 20}};
  return CreateDialogIndirectParamA(nullptr, &t, nullptr, Record, 0);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM param) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST(TreeView, InsertNavigateSelectDelete) {
  HWND dialog = MakeDialog();
  HWND tree = GetDlgItem(dialog, 1);
  HTREEITEM root = Insert(tree, TVI_ROOT, TVI_LAST, "Kunden", 1);
  HTREEITEM b = Insert(tree, root, TVI_SORT, "Schmidt", 2);
  // Inserted after "Schmidt" but sorted before it, so the order checked below comes from TVI_SORT
  // and not from the order of the calls.
  HTREEITEM a = Insert(tree, root, TVI_SORT, "M\xFCller", 3);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
  auto next = [&](UINT flag, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
  };
  EXPECT_EQ(next(TVGN_ROOT, nullptr), root);
  EXPECT_EQ(next(TVGN_CHILD, root), a);  // sorted: "Müller" before "Schmidt"
  EXPECT_EQ(next(TVGN_NEXT, a), b);
  EXPECT_EQ(next(TVGN_PARENT, b), root);
  char text[32];
  TVITEMA item{};
  item.mask = TVIF_TEXT | TVIF_PARAM;
  item.hItem = a;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(text, "M\xFCller");
  EXPECT_EQ(item.lParam, 3);
  g_codes.clear();
  EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(next(TVGN_CARET, nullptr), b);
  EXPECT_EQ(g_codes, (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
  g_codes.clear();
  // Deleting the root takes its two children along: the count drops from 3 to 0 and one
  // TVN_DELETEITEMA comes for each item.
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), TVN_DELETEITEMA), 3);
  DestroyWindow(dialog);
}

TEST(TabControl, SelectionChangeCanBeRefused) {
  HWND dialog = MakeDialog();
  HWND tab = GetDlgItem(dialog, 2);
  for (const char* name : {"Allgemein", "Seite", "Schrift"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(name);
    // Index 9 lies past the end, so each tab is appended and the names get the indexes 0, 1 and 2.
    SendMessageA(tab, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  g_codes.clear();
  // TCM_SETCURSEL answers with the previous selection, here tab 0.
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 2, 0), 0);  // no notifications for the program's change
  EXPECT_TRUE(g_codes.empty());
  ShowWindow(dialog, SW_SHOW);
  SetFocus(tab);
  g_refuseTabChange = true;
  // Left from tab 2 would lead to tab 1. Record refuses, so the selection stays at 2; the same key
  // succeeds once the flag is cleared.
  SimulateKey(tab, VK_LEFT);
  ProcessPendingMessages();
  EXPECT_EQ(g_tabSelectionDuringChanging, 2);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  g_refuseTabChange = false;
  SimulateKey(tab, VK_LEFT);
  ProcessPendingMessages();
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_codes.back(), TCN_SELCHANGE);
  DestroyWindow(dialog);
}

}  // namespace
