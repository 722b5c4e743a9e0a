// Owner-drawn list boxes ask their dialog for the item height when they are
// made; tabbed text moves to the given stops.
#include <gtest/gtest.h>

#include "platform/user/user.h"

namespace {

// Checks two separate parts of the drawing layer. The list test counts in g_measured how often a
// dialog is asked for an item height while its controls are created, then changes the height and
// other values by messages and reads them back. The tab test measures single letters first and
// builds from them the widths expected for texts with tabs.
int g_measured = 0;

INT_PTR CALLBACK MeasuringProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    ++g_measured;
    EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(mis->CtlID, 77u);
    EXPECT_GT(mis->itemHeight, 0u);  // the font's height until answered
    // The answer travels back in the structure itself, and TRUE marks it as given.
    mis->itemHeight = 23;
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST(OwnerDraw, ListAsksForItsHeightOnceAndTakesNewHeights) {
  DialogTemplate t;
  t.caption = "Liste";
  t.cx = 100;
  t.cy = 80;
  t.style = WS_POPUP | WS_CAPTION;
  t.items = {{77, "LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VISIBLE, 5, 5, 90, 70, 0},
             {78, "LISTBOX", "", LBS_HASSTRINGS | WS_VISIBLE, 5, 5, 90, 70, 0}};
  g_measured = 0;
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, MeasuringProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(g_measured, 1);  // the plain list asks nothing
  HWND list = GetDlgItem(dialog, 77);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 23);
  EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(17, 0)), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 17);
  // A height of zero is refused, while 17 was accepted above.
  EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(0, 0)), LB_ERR);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  // Item texts are bytes, control characters included.
  const char raw[] = "\x0A\x0D" "Feld";
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(raw));
  // The text has two control bytes, four letters and the terminator, 7 bytes in all, so 16 are
  // enough.
  char back[16] = "";
  SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(back));
  EXPECT_STREQ(back, raw);
  DestroyWindow(dialog);
}

TEST(OwnerDraw, TabbedTextMovesToTheStops) {
  // A window first: the layer's application measures the fonts.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HDC dc = GetDC(window);
  SIZE a{}, ab{};
  GetTextExtentPoint32A(dc, "a", 1, &a);
  GetTextExtentPoint32A(dc, "ab", 2, &ab);
  // Two explicit stops. After "a" one tab leads to 50 and a second to 120; the "b" that follows
  // adds the width of "ab" less that of "a".
  INT stops[] = {50, 120};
  // A single stop repeats at its own distance, so two tabs after "a" end at 60.
  INT every[] = {30};
  struct Case {
    const char* text;
    int count;
    const INT* tabs;
    int width;
  } cases[] = {
      {"ab", 2, stops, static_cast<int>(ab.cx)},
      {"a\tb", 3, stops, 50 + static_cast<int>(ab.cx - a.cx)},
      {"a\t\tb", 4, stops, 120 + static_cast<int>(ab.cx - a.cx)},
      {"\t", 1, every, 30},
      {"a\t\t", 3, every, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int n = c.tabs == every ? 1 : 2;
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, c.text, c.count, n, c.tabs)), c.width);
    // Text and tab origin both start at 10, so the stops count from the start of the text and the
    // width matches the measured one.
    EXPECT_EQ(LOWORD(TabbedTextOutA(dc, 10, 0, c.text, c.count, n, c.tabs, 10)), c.width);
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
