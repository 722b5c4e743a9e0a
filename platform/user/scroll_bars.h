// Window scroll bars: the bars of a window made with WS_HSCROLL or
// WS_VSCROLL, their ranges and thumb positions, and the WM_HSCROLL /
// WM_VSCROLL messages they send. The bars take their strips off the
// client area and stay shown; a bar with an empty range is disabled.
#pragma once

#include "platform/kernel/win_types.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// Range and position of the window's bar (SB_HORZ or SB_VERT). FALSE for a
// window without that bar. The position is kept within the range.
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum);
// Returns the previous position (0 for a window without that bar).
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
