// TProfiScroller: the preview's scroller. Ranges above 32,767 units are
// shown on a 0 .. 32,767 scroll bar and scaled back; every position change
// repaints the whole window; the DC's origin is left alone (the page view
// computes its own offsets). UI thread.
#pragma once

#include "platform/owl/scroller.h"

class TProfiScroller : public TScroller {
 public:
  TProfiScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange);

  void SetPageSize() override {}
  void SetSBarRange() override;
  void SetRange(long xRange, long yRange) override;
  void BeginView(HDC, RECT&) override {}
  void EndView() override {}
  void VScroll(UINT code, int thumbPosition) override;
  void HScroll(UINT code, int thumbPosition) override;
  void ScrollTo(long x, long y) override;
  void AutoScroll() override;

  // Positions per scroll-bar step: range / 32767 above 32,767, else 1.0.
  double XScale = 1.0;
  double YScale = 1.0;
  bool LinesFromClient = true;
  bool EraseOnScroll = false;
  bool RepaintOnScroll = true;

  static constexpr long kBarMaximum = 0x7FFF;

 private:
  void Rescale();
  void SetThumb(int bar, long position, double scale);
  bool HasWindow() const { return Window && Window->GetHandle(); }
};
