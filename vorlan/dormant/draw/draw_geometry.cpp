// Float points and rectangles, unit factors and Cohen-Sutherland clipping.
#include "vorlan/dormant/draw/draw_geometry.h"

#include <algorithm>
#include <cmath>

namespace draw {

namespace units {
namespace {
// The factor is rounded to float before it is widened, so one inch gives about 25.3999996 mm.
// Opposite conversions are not exact inverses: an inch to millimetres and back gives about
// 0.999998.
constexpr double Times(float x, float factor) { return static_cast<double>(x) * static_cast<double>(factor); }
}  // namespace
double InchToMm(float x) { return Times(x, 25.4f); }
double MmToInch(float x) { return Times(x, 0.03937f); }
double PointsToCm(float x) { return Times(x, 0.0351f); }
double TenthPointsToInch(float x) { return Times(x, 0.0013837f); }
double InchToTenthPoints(float x) { return Times(x, 722.7f); }
double CmToPoints(float x) { return Times(x, 28.49f); }
double TenthPointsToTenthMm(float x) { return Times(x, 0.351f); }
double PointsToInch(float x) { return Times(x, 0.013837f); }
// Points here are 72.27 to the inch, not 72.
double InchToPoints(float x) { return Times(x, 72.27f); }
double MmToPoints(float x) { return Times(x, 2.849f); }
double TenthMmToMm(float x) { return Times(x, 0.1f); }
double TenthMmToInch(float x) { return Times(x, 0.003937f); }
double TenthMmToTenthPoints(float x) { return Times(x, 2.849f); }
double InchToTenthMm(float x) { return Times(x, 254.0f); }
double MmToTenthMm(float x) { return Times(x, 10.0f); }
double PointsToMm(float x) { return Times(x, 0.351f); }
double PointsToTenthMm(float x) { return Times(x, 3.51f); }
}  // namespace units

FloatPoint FloatPointFromPoint(FloatPoint& out, POINT p) {
  out = {static_cast<float>(p.x), static_cast<float>(p.y)};
  return out;
}

FloatPoint FloatPointFromInts(FloatPoint& out, int x, int y) {
  out = {static_cast<float>(x), static_cast<float>(y)};
  return out;
}

FloatRect FloatRectFromRect(FloatRect& out, const RECT& r) {
  out = {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
         static_cast<float>(r.bottom)};
  return out;
}

namespace {
uint8_t Code(const FloatRect& r, float x, float y) {
  uint8_t code = 0;
  // The negated test also catches NaN, which thus counts as outside; a point exactly on an edge is
  // inside.
  if (!(x >= r.left)) code |= kOutLeft;
  if (x > r.right) code |= kOutRight;
  if (!(y >= r.top)) code |= kOutTop;
  if (y > r.bottom) code |= kOutBottom;
  return code;
}
}  // namespace

uint8_t FloatRectOutcode(const FloatRect& r, const FloatPoint& p) { return Code(r, p.x, p.y); }

void IntersectFloatRect(FloatRect& out, const FloatRect& a, const FloatRect& b) {
  // Built in a local first, so out may be a or b.
  FloatRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  // Rectangles that only touch keep a result without width: 0 to 10 and 10 to 20 give 10 to 10.
  // Separate ones give zeros.
  if (r.left > r.right || r.top > r.bottom) r = {0, 0, 0, 0};
  out = r;
}

void UnionFloatRect(FloatRect& out, const FloatRect& a, const FloatRect& b) {
  // A rectangle of zeros is not treated as empty: joined with 5 to 10 it gives 0 to 10.
  out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
         std::max(a.bottom, b.bottom)};
}

void SplitFloatRectQuarters(const FloatRect& r, FloatRect out[4]) {
  float mx = r.left + (r.right - r.left) * 0.5f;
  float my = r.top + (r.bottom - r.top) * 0.5f;
  // The order is top left, bottom left, bottom right, top right. r must not be an element of out,
  // because out[0] is written while r is still needed.
  out[0] = {r.left, r.top, mx, my};
  out[1] = {r.left, my, mx, r.bottom};
  out[2] = {mx, my, r.right, r.bottom};
  out[3] = {mx, r.top, r.right, my};
}

FloatPoint LerpPoint(FloatPoint& out, const FloatPoint& a, const FloatPoint& b, float t) {
  float dx = b.x - a.x, dy = b.y - a.y;
  // t is not clamped: values below 0 or above 1 land on the line beyond a or b.
  float px = t * dx, py = t * dy;
  out = {a.x + px, a.y + py};
  return out;
}

// The result can serve as t for LerpPoint. With absolute set, d is measured from a; otherwise it
// is added to the full length. From (0, 0) to (3, 4) the length is 5, so d = 2 gives 0.4 or 1.4. A
// segment without length gives 0, which avoids the division.
float SegmentFraction(const FloatPoint& a, const FloatPoint& b, float d, bool absolute) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  if (len == 0) return 0;
  if (absolute) return static_cast<float>(static_cast<double>(d) / len);
  return static_cast<float>((static_cast<double>(len) + d) / len);
}

void ComputeOutcode(const LineClipper& c, float x, float y, Outcode& out) {
  // Only bits 0 to 3 change; ClipLine reads them as left, right, top and bottom.
  for (int bit = 0; bit < 4; ++bit) out.reset(static_cast<size_t>(bit));
  uint8_t code = Code(c.rect, x, y);
  for (int bit = 0; bit < 4; ++bit)
    if (code & (1 << bit)) out.set(static_cast<size_t>(bit));
}

bool OutcodesShareSide(const Outcode& a, const Outcode& b) {
  for (size_t bit = 0; bit < 4; ++bit)
    if (a.test(bit) && b.test(bit)) return true;
  return false;
}

namespace {
bool Empty(const Outcode& o) { return !o.test(0) && !o.test(1) && !o.test(2) && !o.test(3); }
}  // namespace

// Cuts the segment in place; its end points may have moved even when the result is false.
bool ClipLine(LineClipper& c) {
  ComputeOutcode(c, c.x1, c.y1, c.outcode1);
  ComputeOutcode(c, c.x2, c.y2, c.outcode2);
  // Each move puts a point on an edge line; four moves per point suffice,
  // the bound only guards against rounding that would cycle.
  for (int moves = 0; moves < 64; ++moves) {
    if (Empty(c.outcode1) && Empty(c.outcode2)) return true;
    // With both ends beyond the same edge, no part of the segment can meet the rectangle.
    if (OutcodesShareSide(c.outcode1, c.outcode2)) return false;
    bool first = !Empty(c.outcode1);
    const Outcode& code = first ? c.outcode1 : c.outcode2;
    const double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    double x, y;
    if (code.test(0)) {
      x = c.rect.left;
      // The other end is not beyond this edge, or the segment would have been refused above, so
      // the divisor is not 0. With the left edge at 0, (-5, 0) to (5, 10) gives y = 5 * 10 / 10 +
      // 0 = 5.
      y = (c.rect.left - x1) * (y2 - y1) / (x2 - x1) + y1;
    } else if (code.test(1)) {
      x = c.rect.right;
      y = (c.rect.right - x1) * (y2 - y1) / (x2 - x1) + y1;
    } else if (code.test(2)) {
      y = c.rect.top;
      x = (c.rect.top - y1) * (x2 - x1) / (y2 - y1) + x1;
    } else {
      y = c.rect.bottom;
      x = (c.rect.bottom - y1) * (x2 - x1) / (y2 - y1) + x1;
    }
    if (first) {
      c.x1 = static_cast<float>(x), c.y1 = static_cast<float>(y);
      ComputeOutcode(c, c.x1, c.y1, c.outcode1);
    } else {
      c.x2 = static_cast<float>(x), c.y2 = static_cast<float>(y);
      ComputeOutcode(c, c.x2, c.y2, c.outcode2);
    }
  }
  // After the last permitted move the line counts as visible only if both ends have come inside.
  return Empty(c.outcode1) && Empty(c.outcode2);
}

FloatPoint DevicePixelSize(FloatPoint& out, const TDC* dc) {
  if (!dc || !dc->GetHDC()) {
    out = {0, 0};
    return out;
  }
  int py = dc->GetDeviceCaps(LOGPIXELSY);
  int px = dc->GetDeviceCaps(LOGPIXELSX);
  // The argument is dots per inch, not a length: 96 * 0.003937 is about 0.378 dots per tenth of a
  // millimetre, and the reciprocal is about 2.646 tenths of a millimetre per pixel.
  out.x = static_cast<float>(1.0 / units::TenthMmToInch(static_cast<float>(px)));
  out.y = static_cast<float>(1.0 / units::TenthMmToInch(static_cast<float>(py)));
  return out;
}

}  // namespace draw
