// A border put outside a rectangle, so that the rectangle stays its
// inside. Styles: 0 none, 1 a plain frame of `thickness` one-pixel rings
// in `color`, 2 to 10 the 3D borders of TUIBorder (6 and 7 soft, 10
// mono); any other style is 9.
#pragma once

#include <cstdint>

#include "platform/owl/dib.h"
#include "platform/owl/owl_print.h"

// Paints the border unless measureOnly is set; outer (may be null)
// receives the rectangle the border takes.
void PaintBorderAround(TDC& dc, const TRect& rect, int style, TColor color, int16_t thickness, TRect* outer,
                       bool measureOnly);
// The rectangle the border around rect takes.
void BorderOuterRect(const TRect& rect, int style, int16_t thickness, TRect& outer);
