/*
 * Places a border around a rectangle by growing it outward, so the given rectangle remains the
 * inside. Painting and measuring run through one helper that takes a null device context for
 * measuring, which keeps both results equal for the same style and thickness. Colour has no effect
 * on the size.
 */
#include "vorlan/dormant/bitmaps/border.h"

#include "platform/owl/ui_border.h"

namespace {

// The framed rectangle of a border style; paints it on dc when given.
TRect Around(TDC* dc, const TRect& rect, int style, TColor color, int16_t thickness) {
  if (style == 0) return rect;
  if (style < 0 || style > 10) style = 9;
  if (style == 1) {
    const int t = thickness;
    if (dc) {
      HBRUSH brush = ::CreateSolidBrush(color);
      for (int i = 1; i <= t; ++i) {
        RECT ring{rect.left - i, rect.top - i, rect.right + i, rect.bottom + i};
        ::FrameRect(*dc, &ring, brush);
      }
      ::DeleteObject(brush);
    }
    if (t < 1) return rect;
    return TRect(rect.left - t, rect.top - t, rect.right + t, rect.bottom + t);
  }
  const unsigned flags = (style == 6 || style == 7) ? BF_SOFT : (style == 10 ? BF_MONO : 0);
  const auto s = static_cast<TUIBorder::TStyle>(style);
  // The widths come from a probe border of the style.
  TUIBorder probe(TRect(0, 0, 4, 4), s, flags);
  TRect bound = probe.GetBoundingRect(), client = probe.GetClientRect();
  // The probe's outer size minus its client size counts both sides of the border, so half of it is
  // the width of one side. A difference of 4 gives 2, and the rectangle then grows by 2 on each
  // side.
  const int h = ((bound.right - bound.left) - (client.right - client.left)) / 2;
  const int v = ((bound.bottom - bound.top) - (client.bottom - client.top)) / 2;
  TRect framed(rect.left - h, rect.top - v, rect.right + h, rect.bottom + v);
  if (dc) TUIBorder(framed, s, flags).Paint(*dc);
  return framed;
}

}  // namespace

void PaintBorderAround(TDC& dc, const TRect& rect, int style, TColor color, int16_t thickness, TRect* outer,
                       bool measureOnly) {
  TRect r = Around(measureOnly ? nullptr : &dc, rect, style, color, thickness);
  if (outer) *outer = r;
}

void BorderOuterRect(const TRect& rect, int style, int16_t thickness, TRect& outer) {
  outer = Around(nullptr, rect, style, TColor(), thickness);
}
