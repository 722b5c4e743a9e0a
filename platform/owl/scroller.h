// TScroller: the scroll position of a window's content in scroll units
// (OWL's members). A window owns its scroller (TWindow::Scroller).
#pragma once

#include "platform/owl/owl.h"

class TScroller {
 public:
  TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
      : Window(window), XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange) {}
  virtual ~TScroller() = default;
  TScroller(const TScroller&) = delete;
  TScroller& operator=(const TScroller&) = delete;

  // Moves to (x, y) units, kept within 0 .. range.
  void ScrollTo(long x, long y) {
    XPos = x < 0 ? 0 : (x > XRange ? XRange : x);
    YPos = y < 0 ? 0 : (y > YRange ? YRange : y);
  }
  void SetUnits(int xUnit, int yUnit) {
    XUnit = xUnit;
    YUnit = yUnit;
  }
  void SetRange(long xRange, long yRange) {
    XRange = xRange;
    YRange = yRange;
    ScrollTo(XPos, YPos);
  }

  TWindow* Window;
  long XPos = 0, YPos = 0;
  int XUnit, YUnit;
  long XRange, YRange;
};
