// TScroller: the scroll position of a window's content in scroll units
// (OWL's members and virtual operations). A window owns its scroller
// (TWindow::Scroller); the window's WM_HSCROLL/WM_VSCROLL go to HScroll
// and VScroll.
#pragma once

#include "platform/owl/owl.h"

class TScroller {
 public:
  TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
      : Window(window), XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange) {}
  virtual ~TScroller() = default;
  TScroller(const TScroller&) = delete;
  TScroller& operator=(const TScroller&) = delete;

  virtual void SetUnits(int xUnit, int yUnit) {
    XUnit = xUnit;
    YUnit = yUnit;
  }
  // The page steps: half the client in scroll units (OWL's rule).
  virtual void SetPageSize();
  // The window's scroll bar ranges after XRange and YRange.
  virtual void SetSBarRange();
  // Stores the ranges and keeps the position within them.
  virtual void SetRange(long xRange, long yRange);
  // The ranges from a total size in logical units.
  virtual void SetTotalRangeOfUnits(long xTotalUnits, long yTotalUnits);
  // Moves the device context's origin to the scroll position (AutoOrg).
  virtual void BeginView(HDC dc, RECT& rect);
  virtual void EndView() {}
  // The scroll codes of WM_VSCROLL / WM_HSCROLL.
  virtual void VScroll(UINT code, int thumbPosition);
  virtual void HScroll(UINT code, int thumbPosition);
  // Moves to (x, y) units, kept within 0 .. range; moves the thumbs.
  virtual void ScrollTo(long x, long y);
  virtual bool IsAutoMode() { return AutoMode; }
  virtual void AutoScroll() {}

  TWindow* Window;
  long XPos = 0, YPos = 0;
  int XUnit, YUnit;
  long XRange, YRange;
  int XLine = 1, YLine = 1;
  int XPage = 1, YPage = 1;
  bool AutoMode = true;
  bool AutoOrg = true;
  bool HasHScrollBar = false;
  bool HasVScrollBar = false;
};
