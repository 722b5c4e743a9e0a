// TUIBorder: a 3D border of a style on a frame rectangle, drawn with
// DrawEdge; the client rectangle is the frame less the border's rings.
#pragma once

#include "platform/owl/owl_print.h"
#include "platform/user/draw_frame.h"

class TUIBorder {
 public:
  enum TStyle { None, Plain, Raised, Recessed, Embossed, Grooved, ButtonUp, ButtonDn, WndRaised, WndRecessed, WellSet };
  enum TFlag : unsigned {
    Left = BF_LEFT,
    Top = BF_TOP,
    Right = BF_RIGHT,
    Bottom = BF_BOTTOM,
    Rect = BF_RECT,
    Middle = BF_MIDDLE,
    Soft = BF_SOFT,
    Adjust = BF_ADJUST,
    Flat = BF_FLAT,
    Mono = BF_MONO,
  };

  // flags: the sides (all four when none is given), Soft, Mono, Flat, Middle.
  TUIBorder(const TRect& frame, TStyle style, unsigned flags = 0);

  TRect GetBoundingRect() const { return Frame; }
  TRect GetClientRect() const;
  void Paint(TDC& dc) const;
  // The rings the style draws (0 to 2).
  int Width() const;

 private:
  UINT Edge() const;
  TRect Frame;
  TStyle Style;
  unsigned Flags;
};
