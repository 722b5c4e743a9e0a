// Owner-drawn controls: the list box (LBS_OWNERDRAWFIXED) asks its parent
// for the item height (WM_MEASUREITEM) when it is made and has each visible
// item drawn by the parent (WM_DRAWITEM) on a device context over the
// list's painting; TabbedTextOutA writes text with tab stops.
#pragma once

#include "platform/kernel/win_types.h"

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // (UINT)-1 for an empty list that shows its focus
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;  // in the control's client coordinates
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

// Writes `count` bytes of `text` at (x, y); a tab moves to the next stop
// after the current position: with no stops every 8 average characters,
// with one stop every tabs[0] pixels, else at the given positions (counted
// from `tabOrigin`). Returns MAKELONG(width, height) of the text.
LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin);
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabs);

namespace user_test {
// List boxes answer LB_ERRSPACE once they hold `items` entries (0: no
// limit), so that callers' out-of-space paths can run.
void SetListBoxCapacity(int items);
}  // namespace user_test
