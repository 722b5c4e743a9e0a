// Clipped lines, hatching, frames, fills, circles, label boxes, Bézier
// curves and corner polylines.
#include "vorlan/dormant/draw/draw_lines.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/gdi/gdi_paths.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/dormant/draw/draw_select.h"

namespace draw {

namespace {

// Turns float geometry into GDI calls: a routine checks its DC or pen, selects what it needs
// through ScopedSelection, converts the coordinates and draws. Straight segments with a clip pass
// through ClipLine first, so they reach the DC already cut to the float rectangle. HatchRect
// reduces a fill to line series that end by running out of that rectangle. A corner polyline is
// first turned into a point list, which is then replayed as clipped lines and curves. Between
// calls the state lives in the DC: selected objects are put back, while the current position and
// the text settings of DrawLabelBox stay.
float PenWidth(const TPen* p) {
  LOGPEN lp{};
  if (!p || ::GetObjectA(p->GetHandle(), sizeof lp, &lp) <= 0) return 0;
  return static_cast<float>(lp.lopnWidth.x);
}

HPEN PenOf(const TPen* p) { return p ? p->GetHandle() : nullptr; }

void Line(HDC dc, float x1, float y1, float x2, float y2) {
  ::MoveToEx(dc, RoundToInt(x1), RoundToInt(y1), nullptr);
  ::LineTo(dc, RoundToInt(x2), RoundToInt(y2));
}

// Drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2, so negative coordinates move
// right or down.
int Trunc(float v) { return static_cast<int>(v); }

}  // namespace

int DrawClippedLine(TDC& dc, const TPen* p, FloatPoint a, FloatPoint b, const FloatRect* clip) {
  if (!p) return 0;
  if (clip) {
    LineClipper c{};
    c.rect = *clip;
    c.x1 = a.x, c.y1 = a.y, c.x2 = b.x, c.y2 = b.y;
    // A segment wholly outside still counts as handled; the result tells whether there was a pen,
    // not whether something was drawn.
    if (!ClipLine(c)) return 1;
    a = {c.x1, c.y1}, b = {c.x2, c.y2};
  }
  ScopedSelection selected(dc, PenOf(p));
  Line(dc, a.x, a.y, b.x, b.y);
  return 1;
}

void DrawLineSeries(TDC& dc, const TPen* p, FloatPoint start, FloatPoint end, FloatPoint startStep,
                    FloatPoint endStep, const FloatRect& clip, int count) {
  if (!dc.GetHDC() || !p) return;
  // A negative count leaves the end of the loop to the clip test, so the steps must carry the
  // segments out of the rectangle.
  if (count < 0) count = INT_MAX;
  // Without a step every segment is the first one: draw it once.
  if (startStep.x == 0 && startStep.y == 0 && endStep.x == 0 && endStep.y == 0) count = std::min(count, 1);
  ScopedSelection selected(dc, PenOf(p));
  for (int i = 0; i < count; ++i) {
    // Positions come from the index instead of a running sum, so float rounding errors do not add
    // up over a long series.
    float fi = static_cast<float>(i);
    LineClipper c{};
    c.rect = clip;
    c.x1 = start.x + fi * startStep.x, c.y1 = start.y + fi * startStep.y;
    c.x2 = end.x + fi * endStep.x, c.y2 = end.y + fi * endStep.y;
    // The first miss ends the series. It therefore has to begin with a segment that meets the
    // clip, or nothing is drawn.
    if (!ClipLine(c)) break;
    Line(dc, c.x1, c.y1, c.x2, c.y2);
  }
}

void HatchRect(TDC& dc, const TPen* p, int kind, float spacing, const FloatRect& r) {
  if (!dc.GetHDC() || !p) return;
  float w = PenWidth(p);
  // Lines closer than half the pen's width would only paint over each other: with a pen of 6, a
  // spacing of 2 becomes 3. The floor of 1 below also keeps a zero or negative spacing from
  // producing a series that does not advance.
  if (spacing < w * 0.5f) spacing = w * 0.5f;
  if (spacing < 1.0f) spacing = 1.0f;
  // Diagonals advance along the rectangle's sides, so the step is longer by the root of 2: a
  // spacing of 10 steps by 14.14, which leaves 10 between the lines measured at right angles.
  float d = static_cast<float>(std::sqrt(2.0) * spacing);
  // The first line lies half a spacing inside the edge or corner.
  float half = spacing / 2, dh = d / 2;
  if (kind == 0 || kind == 4)
    DrawLineSeries(dc, p, {r.left, r.top + half}, {r.right, r.top + half}, {0, spacing}, {0, spacing}, r, -1);
  if (kind == 1 || kind == 4)
    DrawLineSeries(dc, p, {r.left + half, r.top}, {r.left + half, r.bottom}, {spacing, 0}, {spacing, 0}, r, -1);
  // One end runs right along the bottom while the other climbs the left side by the same amount,
  // which keeps the line at 45 degrees. Both ends later pass the rectangle's corners; ClipLine
  // cuts them back until the line has passed the opposite corner.
  if (kind == 2 || kind == 5)
    DrawLineSeries(dc, p, {r.left + dh, r.bottom}, {r.left, r.bottom - dh}, {d, 0}, {0, -d}, r, -1);
  if (kind == 3 || kind == 5)
    DrawLineSeries(dc, p, {r.left + dh, r.top}, {r.left, r.top + dh}, {d, 0}, {0, d}, r, -1);
}

void FrameFloatRect(TDC& dc, const TPen* p, const FloatRect& r) {
  if (!dc.GetHDC() || !p) return;
  ScopedSelection selected(dc, PenOf(p));
  ::MoveToEx(dc, RoundToInt(r.left), RoundToInt(r.top), nullptr);
  ::LineTo(dc, RoundToInt(r.right), RoundToInt(r.top));
  ::LineTo(dc, RoundToInt(r.right), RoundToInt(r.bottom));
  ::LineTo(dc, RoundToInt(r.left), RoundToInt(r.bottom));
  ::LineTo(dc, RoundToInt(r.left), RoundToInt(r.top));
}

void DrawThickFrame(TDC& dc, COLORREF colour, float thickness, const FloatRect& r) {
  if (!dc.GetHDC()) return;
  TBrush brush(colour);
  // Width 0 gives a pen one device pixel wide under whatever mapping the DC has.
  TPen pen(colour, 0, PS_SOLID);
  ScopedSelection selected(dc, pen.GetHandle());
  // Half the thickness falls on either side of the edge: thickness 4 on a left edge at 10 fills
  // from 8 to 12. The bands also reach this far past the corners, so the corners are filled.
  float b = thickness * 0.5f;
  auto band = [&](float l, float t, float rr, float bb) {
    RECT box{Trunc(l), Trunc(t), Trunc(rr), Trunc(bb)};
    ::FillRect(dc, &box, brush);
  };
  auto line = [&](float x1, float y1, float x2, float y2) {
    ::MoveToEx(dc, Trunc(x1), Trunc(y1), nullptr);
    ::LineTo(dc, Trunc(x2), Trunc(y2));
  };
  band(r.left - b, r.top - b, r.right + b, r.top + b);
  // The line keeps a thin frame visible: with thickness 0.5 at 10.5 both band edges truncate to 10
  // and FillRect paints nothing.
  line(r.left - b, r.top, r.right + b, r.top);
  band(r.left - b, r.top - b, r.left + b, r.bottom + b);
  line(r.left, r.top - b, r.left, r.bottom + b);
  band(r.left - b, r.bottom - b, r.right + b, r.bottom + b);
  line(r.left - b, r.bottom, r.right + b, r.bottom);
  band(r.right - b, r.top - b, r.right + b, r.bottom + b);
  line(r.right, r.top - b, r.right, r.bottom + b);
}

int PatFillRect(TDC& dc, const TBrush* b, const FloatRect& r) {
  if (!dc.GetHDC() || !b) return 0;
  // The brush is put back afterwards so that it can be deleted later.
  ScopedSelection selected(dc, b->GetHandle());
  // The size is rounded from the difference, not taken between rounded edges, so the right or
  // bottom edge can differ from the one FillFloatRect gets for the same rectangle.
  return ::PatBlt(dc, RoundToInt(r.left), RoundToInt(r.top), RoundToInt(r.right - r.left),
                  RoundToInt(r.bottom - r.top), PATCOPY);
}

void FillFloatRect(TDC& dc, const TBrush* b, const FloatRect& r, bool extend) {
  if (!dc.GetHDC() || !b) return;
  float right = r.right, bottom = r.bottom;
  // FillRect leaves out the right and bottom edges; one more pixel covers them. The pixel size
  // comes in 0.1 mm, so the sum fits a DC mapped to that unit.
  if (extend) {
    FloatPoint pixel;
    DevicePixelSize(pixel, &dc);
    right += pixel.x;
    bottom += pixel.y;
  }
  RECT box{RoundToInt(r.left), RoundToInt(r.top), RoundToInt(right), RoundToInt(bottom)};
  ::FillRect(dc, &box, b->GetHandle());
}

void DrawLabelBox(TDC& dc, const DrawStyle* s, FloatPoint at, const char* text, bool centred, float h, float w,
                  int rop2, bool shadow) {
  if (!dc.GetHDC() || !s || !s->font || !s->textColour) return;
  if (!text) text = "";
  HDC hdc = dc.GetHDC();
  // The font must be selected before the measurements below, which read the DC's current font.
  ScopedSelection font(hdc, s->font->GetHandle());
  ::SetTextColor(hdc, *s->textColour);
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextAlign(hdc, TA_LEFT | TA_TOP);
  // The default box is two text heights tall. With a text height of 16 and a width of 50, h is 32,
  // e is 16, w is 66 and the inset is 8, which leaves 8 units free on all four sides of the text.
  if (h == 0) {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    h = static_cast<float>(tm.tmHeight * 2.0);
  }
  float e = h * 0.5f;
  if (w == 0) {
    SIZE size{};
    ::GetTextExtentPointA(hdc, text, static_cast<int>(std::strlen(text)), &size);
    w = static_cast<float>(size.cx) + e;
  }
  RECT box;
  if (centred)
    box = {RoundToInt(at.x - w / 2), RoundToInt(at.y - e), RoundToInt(at.x + w / 2), RoundToInt(at.y + e)};
  else
    box = {RoundToInt(at.x), RoundToInt(at.y), RoundToInt(at.x + w), RoundToInt(at.y + h)};
  int corner = Trunc(e);
  HPEN pen = PenOf(s->pen);
  if (shadow) {
    int offset = Trunc(static_cast<float>(10.0 * 0.3f));
    LOGPEN lp{};
    // The shadow takes the pen's colour. Without a pen the zeroed record gives black, and the DC's
    // current pen draws the shadow's edge.
    if (pen) ::GetObjectA(pen, sizeof lp, &lp);
    TBrush shade(lp.lopnColor);
    ScopedSelection p(hdc, pen);
    ScopedSelection b(hdc, shade.GetHandle());
    ::RoundRect(hdc, box.left + offset, box.top + offset, box.right + offset, box.bottom + offset, corner, corner);
  }
  int previous = R2_COPYPEN;
  // The raster mode applies to the fill alone and is put back before outline and text. A negative
  // rop2 leaves the DC's mode as it is.
  if (rop2 >= 0) previous = ::SetROP2(hdc, rop2);
  {
    // Without an edge here, the border is not mixed with the background by rop2; it is drawn
    // separately below.
    ScopedSelection p(hdc, ::GetStockObject(NULL_PEN));
    ScopedSelection b(hdc, s->fillBrush ? s->fillBrush->GetHandle() : nullptr);
    ::RoundRect(hdc, box.left, box.top, box.right, box.bottom, corner, corner);
  }
  if (rop2 >= 0) ::SetROP2(hdc, previous);
  {
    ScopedSelection p(hdc, pen);
    // The hollow brush keeps the outline pass from covering the fill.
    ScopedSelection b(hdc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(hdc, box.left, box.top, box.right, box.bottom, corner, corner);
  }
  int inset = RoundToInt(h * 0.25f);
  ::TextOutA(hdc, box.left + inset, box.top + inset, text, static_cast<int>(std::strlen(text)));
}

void DrawCircle(TDC& dc, const TPen* p, FloatPoint c, float radius) {
  if (!dc.GetHDC() || !p) return;
  LOGBRUSH hollow{BS_NULL, 0, 0};
  TBrush brush(&hollow);
  // Declared after the brush, so it is destroyed first: the DC gets its old brush back before this
  // one is deleted.
  ScopedSelection b(dc, brush.GetHandle());
  ScopedSelection pen(dc, PenOf(p));
  ::Ellipse(dc, RoundToInt(c.x - radius), RoundToInt(c.y - radius), RoundToInt(c.x + radius),
            RoundToInt(c.y + radius));
}

void DrawCrossedCircle(TDC& dc, const TPen* p, FloatPoint c, float r) {
  if (!dc.GetHDC() || !p) return;
  DrawCircle(dc, p, c, r);
  // Puts the ends of the cross on the circle: a radius of 10 gives offsets of 7.07.
  float k = static_cast<float>(1.0 / std::sqrt(2.0));
  float rk = r * k;
  // DrawCircle has already put the previous pen back, so the pen is selected again for the cross.
  ScopedSelection pen(dc, PenOf(p));
  Line(dc, c.x - rk, c.y - rk, c.x + rk, c.y + rk);
  Line(dc, c.x + rk, c.y - rk, c.x - rk, c.y + rk);
}

int DrawClippedBezier(TDC& dc, const TPen* p, const FloatPoint pts[4], const FloatRect* clip) {
  if (!p) return 0;
  if (clip) {
    // The margin of 1 around the first point gives a straight horizontal or vertical curve a box
    // with some area; without it the test below would reject the curve as empty.
    FloatRect bounds{pts[0].x - 1, pts[0].y - 1, pts[0].x + 1, pts[0].y + 1};
    for (int i = 0; i < 4; ++i) {
      bounds.left = std::min(bounds.left, pts[i].x), bounds.right = std::max(bounds.right, pts[i].x);
      bounds.top = std::min(bounds.top, pts[i].y), bounds.bottom = std::max(bounds.bottom, pts[i].y);
    }
    FloatRect seen;
    IntersectFloatRect(seen, bounds, *clip);
    // A Bézier curve stays within the box of its four points, so no overlap means nothing visible.
    // When the boxes do overlap, the curve is drawn whole, not cut at the clip.
    if (seen.left >= seen.right || seen.top >= seen.bottom) return 2;
  }
  POINT rounded[4];
  for (int i = 0; i < 4; ++i) rounded[i] = {RoundToInt(pts[i].x), RoundToInt(pts[i].y)};
  ScopedSelection selected(dc, PenOf(p));
  ::MoveToEx(dc, rounded[0].x, rounded[0].y, nullptr);
  ::PolyBezierTo(dc, rounded + 1, 3);
  return 1;
}

std::vector<CornerPoint> CornerPolylinePoints(const FloatPoint* pts, int count, float c, int corners) {
  std::vector<CornerPoint> list;
  if (!pts || count < 2) return list;
  list.push_back({pts[0], PT_MOVETO});
  auto length = [](FloatPoint a, FloatPoint b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  };
  for (int i = 1; i <= count - 2; ++i) {
    FloatPoint u = pts[i - 1], v = pts[i], n = pts[i + 1];
    // At most half a leg is taken, so the corners at its two ends cannot overlap: with c 10 and a
    // leg of 12, each gets 6.
    float h = std::min(c, length(u, v) * 0.5f);
    float k = std::min(c, length(v, n) * 0.5f);
    if (corners == 1 || corners == 2) {
      // A cut takes the same length from both legs, a rounding as much as each leg allows. With c
      // 10 and legs of 8 and 30, a cut takes 4 and 4, a rounding 4 and 10.
      float before = corners == 1 ? std::min(h, k) : h;
      float after = corners == 1 ? std::min(h, k) : k;
      FloatPoint p1, p2;
      LerpPoint(p1, u, v, SegmentFraction(u, v, -before, false));
      LerpPoint(p2, v, n, SegmentFraction(v, n, after, true));
      if (corners == 1) {
        list.push_back({p1, PT_LINETO});
        list.push_back({p2, PT_LINETO});
      } else {
        // The control points lie halfway between the curve's ends and the corner, so the curve
        // leaves and meets the legs in their own direction.
        FloatPoint m1{(p1.x + v.x) * 0.5f, (p1.y + v.y) * 0.5f};
        FloatPoint m2{(v.x + p2.x) * 0.5f, (v.y + p2.y) * 0.5f};
        // This line ends where the curve starts; the three PT_BEZIERTO entries after it must stay
        // together, as the drawing loop takes them as one curve.
        list.push_back({p1, PT_LINETO});
        list.push_back({m1, PT_BEZIERTO});
        list.push_back({m2, PT_BEZIERTO});
        list.push_back({p2, PT_BEZIERTO});
      }
    } else {
      list.push_back({v, PT_LINETO});
    }
  }
  list.push_back({pts[count - 1], PT_LINETO});
  return list;
}

int DrawCornerPolyline(TDC& dc, const TPen* p, const FloatPoint* pts, int count, float cornerSize, int corners,
                       const FloatRect* clip) {
  if (!p || !pts || count < 2) return 0;
  float w = PenWidth(p);
  FloatRect enlarged{};
  // The clip grows by the pen's width so that a line just outside it, whose thickness still
  // reaches in, is not dropped.
  if (clip) enlarged = {clip->left - w, clip->top - w, clip->right + w, clip->bottom + w};
  const FloatRect* use = clip ? &enlarged : nullptr;
  std::vector<CornerPoint> list = CornerPolylinePoints(pts, count, cornerSize, corners);
  FloatPoint current = list[0].point;
  for (size_t i = 0; i < list.size(); ++i) {
    const CornerPoint& e = list[i];
    if (e.kind == PT_MOVETO) {
      current = e.point;
    } else if (e.kind == PT_LINETO) {
      DrawClippedLine(dc, p, current, e.point, use);
      current = e.point;
    } else if (i + 2 < list.size()) {
      FloatPoint curve[4] = {current, list[i].point, list[i + 1].point, list[i + 2].point};
      DrawClippedBezier(dc, p, curve, use);
      // The position moves on even when the curve was skipped as outside, so the next piece starts
      // at the right point.
      current = list[i + 2].point;
      // Two entries are skipped here and the third by the loop's own increment.
      i += 2;
    }
  }
  return 1;
}

}  // namespace draw
