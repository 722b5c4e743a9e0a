// Outlines of plain, chamfered and rounded rectangles as paths, points and
// regions.
#include "vorlan/dormant/draw/draw_shapes.h"

#include <cmath>
#include <vector>

#include "platform/gdi/gdi_paths.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/dormant/draw/draw_select.h"

namespace draw {

namespace {

// pi / 38 as a float, so that the last of 20 steps lies at 90 degrees.
constexpr float kQuarterStep = 0.08267347514629364f;

// Lists the outline from the top edge, beside the left corner, down the left side, along the
// bottom and up the right side. The last point is not joined to the first; closing is left to the
// path or region made from the list. A kind other than chamfered or rounded gives the four plain
// corners.
std::vector<POINT> Outline(const FloatRect& rect, int kind, float radius) {
  const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  float r = radius;
  // The radius is held to half the shorter side so that opposite corners do not cross: in a 100 by
  // 40 rectangle, 30 becomes 20.
  if (r >= (R - L) / 2) r = (R - L) / 2;
  if (r >= (B - T) / 2) r = (B - T) / 2;
  std::vector<POINT> out;
  auto add = [&](float x, float y) { out.push_back({RoundToInt(x), RoundToInt(y)}); };
  if (kind == kShapeChamfered) {
    add(L + r, T), add(L, T + r), add(L, B - r), add(L + r, B);
    add(R - r, B), add(R, B - r), add(R, T + r), add(R - r, T);
  } else if (kind == kShapeRounded) {
    FloatPoint q[20];
    for (int i = 0; i < 20; ++i) {
      double a = i * static_cast<double>(kQuarterStep);
      // q[0] is (r, 0) and q[19] is (0, r); the four corners reuse this quarter with changed
      // signs.
      q[i] = {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
    }
    add(L + r, T);
    // Starts at 18 because q[19] would repeat the point just added. That point and these 19 make
    // 20 per corner, 80 in total.
    for (int j = 18; j >= 0; --j) add(L + r - q[j].x, T + r - q[j].y);
    add(L, B - r);
    for (int j = 1; j <= 19; ++j) add(L + r - q[j].x, B - r + q[j].y);
    add(R - r, B);
    for (int j = 18; j >= 0; --j) add(R - r + q[j].x, B - r + q[j].y);
    add(R, T + r);
    for (int j = 1; j <= 19; ++j) add(R - r + q[j].x, T + r - q[j].y);
  } else {
    add(L, T), add(L, B), add(R, B), add(R, T);
  }
  return out;
}

}  // namespace

bool BuildShapePath(TDC& dc, const FloatRect& rect, int kind, float radius) {
  if (!::BeginPath(dc)) return false;
  if (kind == kShapeRounded) ::SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  std::vector<POINT> points = Outline(rect, kind, radius);
  ::MoveToEx(dc, points[0].x, points[0].y, nullptr);
  for (size_t i = 1; i < points.size(); ++i) ::LineTo(dc, points[i].x, points[i].y);
  // Closing joins the last point to the first with a proper corner. On failure the open path is
  // dropped so that the DC does not keep collecting.
  if (!::CloseFigure(dc)) {
    ::AbortPath(dc);
    return false;
  }
  return ::EndPath(dc) != FALSE;
}

int BuildShapePoints(const FloatRect& rect, int kind, float radius, POINT** points) {
  if (!points) return 0;
  // *points must be null or an array from new[] on entry, since it is freed before it is replaced.
  delete[] *points;
  *points = nullptr;
  std::vector<POINT> outline = Outline(rect, kind, radius);
  *points = new POINT[outline.size()];
  std::copy(outline.begin(), outline.end(), *points);
  return static_cast<int>(outline.size());
}

TRegion* CreateShapeRegion(TDC& dc, const FloatRect& rect, int kind, float radius) {
  POINT* points = nullptr;
  int n = BuildShapePoints(rect, kind, radius, &points);
  if (n <= 0 || !points) {
    delete[] points;
    return nullptr;
  }
  ::LPtoDP(dc, points, n);
  // The points are in device units by now, which is what SelectClipRgn expects of a region.
  auto* region = new TRegion(points, n, WINDING);
  delete[] points;
  return region;
}

bool ClipToShape(TDC& dc, const FloatRect& rect, int kind, float radius, const HRGN* extra) {
  RECT box{};
  // An empty extra region counts as not given; it does not clip everything away. It is combined in
  // device units.
  bool hasExtra = extra && *extra && ::GetRgnBox(*extra, &box) != NULLREGION;
  TRegion* region = CreateShapeRegion(dc, rect, kind, radius);
  if (!region) return false;
  if (!region->GetHandle() || ::GetRgnBox(*region, &box) == NULLREGION) {
    delete region;
    return false;
  }
  if (hasExtra) {
    ::CombineRgn(*region, *region, *extra, RGN_AND);
    if (::GetRgnBox(*region, &box) == NULLREGION) {
      delete region;
      return false;
    }
  }
  ::SelectClipRgn(dc, *region);
  // SelectClipRgn works with a copy, so the region can be deleted here. The tests that return
  // false come before it, which keeps the old clip intact.
  delete region;
  return true;
}

bool PaintShape(TDC& dc, const TBrush* fill, const TPen* outline, const FloatRect& rect, int kind, float radius) {
  if (!fill && !outline) return false;
  if (!BuildShapePath(dc, rect, kind, radius)) return false;
  HDC hdc = dc.GetHDC();
  if (fill && !outline) {
    ScopedSelection b(hdc, fill->GetHandle());
    ::FillPath(hdc);
  } else if (outline && !fill) {
    ScopedSelection p(hdc, outline->GetHandle());
    ::StrokePath(hdc);
  } else {
    // Painting uses up the path, so fill and outline have to happen in one call; after FillPath
    // there would be nothing left to stroke.
    ScopedSelection p(hdc, outline->GetHandle());
    ScopedSelection b(hdc, fill->GetHandle());
    ::StrokeAndFillPath(hdc);
  }
  return true;
}

}  // namespace draw
