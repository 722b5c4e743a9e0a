// TScroller's default behaviour (OWL's): ranges on the window's scroll
// bars, page steps from the client size, origin moved for painting.
#include "platform/owl/scroller.h"

#include <algorithm>

void TScroller::SetPageSize() {
  if (!Window || !Window->GetHandle()) return;
  RECT client{};
  Window->GetClientRect(client);
  // A client 205 wide with XUnit 10 gives a page of 20. One narrower than a unit still gives 1, so
  // paging keeps moving.
  if (XUnit > 0) XPage = std::max(1, static_cast<int>((client.right - client.left) / XUnit));
  if (YUnit > 0) YPage = std::max(1, static_cast<int>((client.bottom - client.top) / YUnit));
}

void TScroller::SetSBarRange() {
  if (!Window || !Window->GetHandle()) return;
  if (HasHScrollBar) ::SetScrollRange(*Window, SB_HORZ, 0, static_cast<int>(std::max(0L, XRange)), TRUE);
  if (HasVScrollBar) ::SetScrollRange(*Window, SB_VERT, 0, static_cast<int>(std::max(0L, YRange)), TRUE);
}

void TScroller::SetRange(long xRange, long yRange) {
  XRange = xRange;
  YRange = yRange;
  SetSBarRange();
  // Scrolls to the old position so that it is clamped to the new range: XPos 80 with a range of 50
  // becomes 50.
  ScrollTo(XPos, YPos);
}

void TScroller::SetTotalRangeOfUnits(long xTotalUnits, long yTotalUnits) {
  // The division drops the rest: 1000 at XUnit 16 gives 62. A unit of 0 or less gives an empty
  // range.
  long x = XUnit > 0 ? xTotalUnits / XUnit : 0, y = YUnit > 0 ? yTotalUnits / YUnit : 0;
  SetRange(x, y);
}

void TScroller::BeginView(HDC dc, RECT&) {
  // At XPos 5 and XUnit 10 the origin moves to 50, so content drawn at 50 appears at the client's
  // left edge.
  if (AutoOrg && dc) ::SetWindowOrgEx(dc, static_cast<int>(XPos * XUnit), static_cast<int>(YPos * YUnit), nullptr);
}

void TScroller::VScroll(UINT code, int thumb) {
  long y = YPos;
  switch (code) {
    case SB_LINEUP: y -= YLine; break;
    case SB_LINEDOWN: y += YLine; break;
    case SB_PAGEUP: y -= YPage; break;
    case SB_PAGEDOWN: y += YPage; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: y = thumb; break;
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = YRange; break;
    default: return;
  }
  // The steps above may overshoot either end; ScrollTo clamps them.
  ScrollTo(XPos, y);
}

void TScroller::HScroll(UINT code, int thumb) {
  long x = XPos;
  switch (code) {
    // The vertical code names work here because their values equal those of the horizontal codes.
    case SB_LINEUP: x -= XLine; break;
    case SB_LINEDOWN: x += XLine; break;
    case SB_PAGEUP: x -= XPage; break;
    case SB_PAGEDOWN: x += XPage; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: x = thumb; break;
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = XRange; break;
    default: return;
  }
  ScrollTo(x, YPos);
}

void TScroller::ScrollTo(long x, long y) {
  // A negative range counts as 0, since std::clamp needs its lower bound not above its upper.
  long nx = std::clamp(x, 0L, std::max(0L, XRange));
  long ny = std::clamp(y, 0L, std::max(0L, YRange));
  // An unchanged position causes no repaint. A changed one is stored even while there is no
  // window.
  if (nx == XPos && ny == YPos) return;
  XPos = nx;
  YPos = ny;
  if (!Window || !Window->GetHandle()) return;
  ::InvalidateRect(*Window, nullptr, TRUE);
  if (HasHScrollBar) ::SetScrollPos(*Window, SB_HORZ, static_cast<int>(XPos), TRUE);
  if (HasVScrollBar) ::SetScrollPos(*Window, SB_VERT, static_cast<int>(YPos), TRUE);
}
