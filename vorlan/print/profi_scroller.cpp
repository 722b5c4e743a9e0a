// The preview scroller: scaled scroll bars, whole-window repaints.
#include "vorlan/print/profi_scroller.h"

#include <algorithm>

namespace {

// A range of 32,767 still gives 1.0, while 100,000 gives about 3.05185 positions per bar step.
double ScaleOf(long range) {
  if (range <= TProfiScroller::kBarMaximum) return 1.0;
  // range x 1/32767, the constant held in extended precision.
  static const long double kStep = 1.0L / 32767.0L;
  return static_cast<double>(static_cast<long double>(range) * kStep);
}

// The inverse of SetThumb. With a scale of 3.05185 thumb 100 means position 305, so dragging moves
// in jumps of about three positions.
long FromThumb(int thumb, double scale) {
  return scale != 1.0 ? static_cast<long>(thumb * scale) : thumb;
}

}  // namespace

TProfiScroller::TProfiScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
    : TScroller(window, xUnit, yUnit, xRange, yRange) {
  // Overrides the units handed to the base class: one unit is one position, so ranges and
  // positions need no further factor.
  XUnit = YUnit = 1;
  XLine = YLine = 1;
  AutoOrg = false;
  Rescale();
}

// Must run after every change of XRange or YRange, since the bar range and the thumb conversions
// both rely on the scales.
void TProfiScroller::Rescale() {
  XScale = ScaleOf(XRange);
  YScale = ScaleOf(YRange);
}

void TProfiScroller::SetRange(long xRange, long yRange) {
  XRange = xRange;
  YRange = yRange;
  Rescale();
  SetSBarRange();
  // Scrolling to the current position pulls it into the new range: position 400 with a range cut
  // to 300 becomes 300 and repaints. A position still inside causes no repaint.
  ScrollTo(XPos, YPos);
  if (HasWindow() && LinesFromClient) {
    RECT client{};
    Window->GetClientRect(client);
    // A line step is a tenth of the client area, 80 for a width of 800, and at least 1 so that the
    // arrows still move in a tiny window.
    XLine = std::max(1, static_cast<int>((client.right - client.left) / 10));
    YLine = std::max(1, static_cast<int>((client.bottom - client.top) / 10));
  }
}

void TProfiScroller::SetSBarRange() {
  if (!HasWindow()) return;
  auto apply = [&](bool present, int bar, long range, double scale) {
    if (!present) return;
    int wanted = static_cast<int>(scale != 1.0 ? kBarMaximum : std::max(0L, range));
    int minimum = 0, maximum = 0;
    ::GetScrollRange(*Window, bar, &minimum, &maximum);
    // Setting the range redraws the bar, so an unchanged maximum is left alone.
    if (wanted != maximum) ::SetScrollRange(*Window, bar, 0, wanted, TRUE);
  };
  apply(HasHScrollBar, SB_HORZ, XRange, XScale);
  apply(HasVScrollBar, SB_VERT, YRange, YScale);
}

void TProfiScroller::SetThumb(int bar, long position, double scale) {
  // Position 50,000 in a range of 100,000 gives 16383.5, cut to thumb 16383.
  int thumb = static_cast<int>(scale != 1.0 ? static_cast<long>(position / scale) : position);
  if (thumb != ::GetScrollPos(*Window, bar)) ::SetScrollPos(*Window, bar, thumb, TRUE);
}

void TProfiScroller::ScrollTo(long x, long y) {
  if (!HasWindow()) return;
  x = std::max(0L, std::min(x, XRange));
  y = std::max(0L, std::min(y, YRange));
  // At either end of the range further scrolling stops here, without a repaint.
  if (x == XPos && y == YPos) return;
  // Stored before repainting, because UpdateWindow paints at once and the paint code must see the
  // new position.
  XPos = x;
  YPos = y;
  if (RepaintOnScroll) {
    ::InvalidateRect(*Window, nullptr, EraseOnScroll);
    ::UpdateWindow(*Window);
  }
  if (HasHScrollBar) SetThumb(SB_HORZ, XPos, XScale);
  if (HasVScrollBar) SetThumb(SB_VERT, YPos, YScale);
}

// The sums may overshoot the range, as ScrollTo limits them. Codes not listed, such as
// SB_ENDSCROLL, change nothing.
void TProfiScroller::VScroll(UINT code, int thumb) {
  long y;
  switch (code) {
    case SB_LINEUP: y = YPos - YLine; break;
    case SB_LINEDOWN: y = YPos + YLine; break;
    case SB_PAGEUP: y = YPos - YPage; break;
    case SB_PAGEDOWN: y = YPos + YPage; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: y = FromThumb(thumb, YScale); break;
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = YRange; break;
    default: return;
  }
  ScrollTo(XPos, y);
}

void TProfiScroller::HScroll(UINT code, int thumb) {
  long x;
  switch (code) {
    case SB_LINEUP: x = XPos - XLine; break;
    case SB_LINEDOWN: x = XPos + XLine; break;
    case SB_PAGEUP: x = XPos - XPage; break;
    case SB_PAGEDOWN: x = XPos + XPage; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: x = FromThumb(thumb, XScale); break;
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = XRange; break;
    default: return;
  }
  ScrollTo(x, YPos);
}

void TProfiScroller::AutoScroll() {
  if (!AutoMode || !HasWindow()) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(*Window, &cursor);
  RECT client{};
  Window->GetClientRect(client);
  // The bound capping the magnitude first, then the one of at least a line.
  auto bounded = [](long d, long low, long high) { return std::max(low, std::min(d, high)); };
  long dy = 0, dx = 0;
  // One line for every full 10 pixels outside, at most a page and at least a line. With YLine 80,
  // 35 pixels above the window give -240 if the page is that large, and 5 pixels give -80.
  if (cursor.y < 0) dy = std::min(bounded((cursor.y / 10) * YLine, -YPage, 0), static_cast<long>(-YLine));
  else if (cursor.y > client.bottom)
    dy = std::max(bounded(((cursor.y - client.bottom) / 10) * YLine, 0, YPage), static_cast<long>(YLine));
  // Sideways the border counts as well: x = 0 already scrolls one line to the left, whereas y = 0
  // does not scroll up.
  if (cursor.x <= 0) dx = std::min(bounded((cursor.x / 10) * XLine, -XPage, 0), static_cast<long>(-XLine));
  else if (cursor.x >= client.right)
    dx = std::max(bounded(((cursor.x - client.right) / 10) * XLine, 0, XPage), static_cast<long>(XLine));
  // Both directions go into one call, so a diagonal move repaints once.
  ScrollTo(XPos + dx, YPos + dy);
}
