// Clipped lines, hatching, frames, fills, circles, label boxes, Bézier
// curves, corner polylines and shape outlines, read back as pixels.
#include <gtest/gtest.h>

#include "tests/vorlan/dormant/draw_canvas.h"
#include "vorlan/dormant/draw/draw_lines.h"
#include "vorlan/dormant/draw/draw_shapes.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "platform/gdi/gdi_paths.h"
#include <cmath>

using namespace draw;
using draw_test::Canvas;
using draw_test::kBlack;
using draw_test::kRed;
using draw_test::kWhite;

namespace {

TEST(Lines, ClippedLinesAndSeries) {
  Canvas c(40, 40);
  TPen pen(kBlack, 1);
  FloatRect clip{10, 10, 30, 30};
  EXPECT_EQ(DrawClippedLine(*c.dc, nullptr, {0, 20}, {40, 20}, nullptr), 0);
  EXPECT_EQ(DrawClippedLine(*c.dc, &pen, {0, 5}, {40, 5}, &clip), 1);
  EXPECT_EQ(c.CountInk(), 0);
  DrawClippedLine(*c.dc, &pen, {0, 20}, {40, 20}, &clip);
  EXPECT_TRUE(c.Ink(20, 20));
  EXPECT_FALSE(c.Ink(5, 20));
  EXPECT_FALSE(c.Ink(35, 20));
  c.Clear();
  DrawClippedLine(*c.dc, &pen, {0, 20}, {39, 20}, nullptr);
  EXPECT_TRUE(c.Ink(2, 20));
  // A series whose first segment lies outside draws nothing at all.
  c.Clear();
  DrawLineSeries(*c.dc, &pen, {0, 0}, {40, 0}, {0, 5}, {0, 5}, clip, -1);
  EXPECT_EQ(c.CountInk(), 0);
  // Without steps the one segment is drawn once (no endless loop).
  DrawLineSeries(*c.dc, &pen, {0, 20}, {40, 20}, {0, 0}, {0, 0}, clip, -1);
  EXPECT_TRUE(c.Ink(20, 20));
  // A limited series.
  c.Clear();
  DrawLineSeries(*c.dc, &pen, {10, 10}, {30, 10}, {0, 4}, {0, 4}, clip, 2);
  EXPECT_TRUE(c.Ink(20, 10));
  EXPECT_TRUE(c.Ink(20, 14));
  EXPECT_FALSE(c.Ink(20, 18));
}

// Rows (or columns) of the rectangle that hold ink.
std::vector<int> InkRows(const Canvas& c, const FloatRect& r, bool columns) {
  std::vector<int> out;
  int from = columns ? int(r.left) : int(r.top), to = columns ? int(r.right) : int(r.bottom);
  for (int i = from; i <= to; ++i) {
    bool any = false;
    for (int j = columns ? int(r.top) + 1 : int(r.left) + 1; j < (columns ? int(r.bottom) : int(r.right)); ++j)
      any |= columns ? c.Ink(i, j) : c.Ink(j, i);
    if (any) out.push_back(i);
  }
  return out;
}

TEST(Hatching, LineFamilies) {
  Canvas c(60, 60);
  TPen pen(kBlack, 0);
  FloatRect r{10, 10, 50, 50};
  HatchRect(*c.dc, &pen, 0, 10, r);
  EXPECT_EQ(InkRows(c, r, false), (std::vector<int>{15, 25, 35, 45}));
  EXPECT_FALSE(c.Ink(5, 15));  // clipped to r
  c.Clear();
  HatchRect(*c.dc, &pen, 1, 10, r);
  EXPECT_EQ(InkRows(c, r, true), (std::vector<int>{15, 25, 35, 45}));
  c.Clear();
  HatchRect(*c.dc, &pen, 4, 10, r);
  EXPECT_TRUE(c.Ink(15, 30) && c.Ink(30, 15));
  // Diagonals 10 apart: kind 2 on the lines x - y = -32.9 + 14.1 i (from
  // (left + d/2, bottom) to (left, bottom - d/2) and on), kind 3 on
  // x + y = 27.1 + 14.1 i.
  auto near = [&](int x, int y) { return c.Ink(x, y) || c.Ink(x, y - 1) || c.Ink(x, y + 1); };
  c.Clear();
  HatchRect(*c.dc, &pen, 2, 10, r);
  EXPECT_TRUE(near(13, 46));
  EXPECT_TRUE(near(35, 40));
  EXPECT_FALSE(near(35, 33));
  c.Clear();
  HatchRect(*c.dc, &pen, 3, 10, r);
  EXPECT_TRUE(near(13, 14));
  EXPECT_TRUE(near(30, 25));
  EXPECT_FALSE(near(13, 21));
  c.Clear();
  HatchRect(*c.dc, &pen, 5, 10, r);
  EXPECT_TRUE(near(35, 40) && near(30, 25));
  c.Clear();
  HatchRect(*c.dc, &pen, 7, 10, r);  // no such kind
  EXPECT_EQ(c.CountInk(), 0);
  // Spacing 0 with a pen of width 0 becomes 1: every row.
  HatchRect(*c.dc, &pen, 0, 0, r);
  EXPECT_EQ(InkRows(c, r, false).size(), 40u);
}

TEST(Frames, FrameThickFrameAndFills) {
  Canvas c(60, 60);
  TPen pen(kBlack, 1);
  FrameFloatRect(*c.dc, &pen, {10.4f, 10, 50, 49.6f});
  EXPECT_TRUE(c.Ink(10, 30) && c.Ink(50, 30) && c.Ink(30, 10) && c.Ink(30, 50));
  EXPECT_FALSE(c.Ink(30, 30));
  c.Clear();
  DrawThickFrame(*c.dc, kRed, 6, {20, 20, 40, 40});
  EXPECT_EQ(c.Pixel(18, 30), kRed);
  EXPECT_EQ(c.Pixel(30, 22), kRed);
  EXPECT_EQ(c.Pixel(30, 30), kWhite);
  EXPECT_EQ(c.Pixel(16, 30), kWhite);
  c.Clear();
  TBrush red(kRed);
  FillFloatRect(*c.dc, &red, {10, 10, 20, 20}, false);
  EXPECT_EQ(c.Pixel(19, 19), kRed);
  EXPECT_EQ(c.Pixel(20, 19), kWhite);
  FillFloatRect(*c.dc, &red, {30, 30, 40, 40}, true);  // 2.65 units more
  EXPECT_EQ(c.Pixel(42, 42), kRed);
  EXPECT_EQ(c.Pixel(43, 42), kWhite);
}

TEST(Frames, PatFillRectPutsTheBrushBack) {
  Canvas c(30, 30);
  HGDIOBJ before = GetCurrentObject(c.hdc, OBJ_BRUSH);
  auto* red = new TBrush(kRed);
  EXPECT_EQ(PatFillRect(*c.dc, nullptr, {0, 0, 10, 10}), 0);
  EXPECT_NE(PatFillRect(*c.dc, red, {5, 5, 15.4f, 15.6f}), 0);
  EXPECT_EQ(c.Pixel(5, 5), kRed);
  EXPECT_EQ(c.Pixel(14, 15), kRed);
  EXPECT_EQ(c.Pixel(15, 15), kWhite);
  EXPECT_EQ(GetCurrentObject(c.hdc, OBJ_BRUSH), before);
  HBRUSH handle = red->GetHandle();
  delete red;  // deletable now: not selected any more
  EXPECT_EQ(GetObjectType(handle), 0u);
}

TEST(Symbols, CirclesAndLabelBoxes) {
  Canvas c(80, 80);
  TPen pen(kBlack, 1);
  DrawCircle(*c.dc, &pen, {40, 40}, 20);
  EXPECT_EQ(c.Pixel(40, 40), kWhite);  // hollow
  RECT ink = c.InkBox();
  EXPECT_NEAR(ink.left, 20, 1);
  EXPECT_NEAR(ink.right, 59, 1);
  EXPECT_EQ(GetCurrentObject(c.hdc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  c.Clear();
  DrawCrossedCircle(*c.dc, &pen, {40, 40}, 20);
  EXPECT_NE(c.Pixel(40, 40), kWhite);
  EXPECT_NE(c.Pixel(30, 30), kWhite);  // on the X
  EXPECT_NE(c.Pixel(50, 30), kWhite);

  // A label box of h = w = 0: 2 x tmHeight high, text width + tmHeight wide.
  Canvas l(200, 100);
  LOGFONTA lf = draw_test::Face("Liberation Mono", -16);
  DrawStyle s;
  s.font = new TFont(&lf);
  s.textColour = new COLORREF(kBlack);
  s.fillBrush = new TBrush(kRed);
  s.pen = new TPen(RGB(0, 0, 255), 1);
  TEXTMETRICA tm{};
  SIZE text{};
  {
    HGDIOBJ old = SelectObject(l.hdc, s.font->GetHandle());
    GetTextMetricsA(l.hdc, &tm);
    GetTextExtentPoint32A(l.hdc, "Label", 5, &text);
    SelectObject(l.hdc, old);
  }
  DrawLabelBox(*l.dc, &s, {10, 10}, "Label", false, 0, 0, -1, false);
  RECT box = l.InkBox();
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 10);
  EXPECT_NEAR(box.right + 1 - 10, text.cx + tm.tmHeight, 1);
  EXPECT_NEAR(box.bottom + 1 - 10, 2 * tm.tmHeight, 1);
  EXPECT_EQ(l.Pixel(10, 10 + tm.tmHeight), RGB(0, 0, 255));  // outline
  EXPECT_EQ(l.Pixel(10, 10), kWhite);                       // rounded corner
  EXPECT_EQ(l.Pixel(10 + tm.tmHeight / 4, 10 + tm.tmHeight), kRed);
  // The text starts at the inset of h / 4.
  bool black = false;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x < 10 + RoundToInt(tm.tmHeight * 2 * 0.25f); ++x) black |= l.Pixel(x, y) == kBlack;
  EXPECT_FALSE(black);
  // Centred, with a shadow 3 units off and an xor fill.
  l.Clear();
  DrawLabelBox(*l.dc, &s, {100, 50}, "Label", true, 20, 60, R2_XORPEN, true);
  RECT shadowed = l.InkBox();
  EXPECT_EQ(shadowed.left, 70);
  EXPECT_EQ(shadowed.top, 40);
  EXPECT_EQ(shadowed.right, 129 + 3);
  EXPECT_EQ(shadowed.bottom, 59 + 3);
  EXPECT_EQ(GetROP2(l.hdc), R2_COPYPEN);
  EXPECT_EQ(GetCurrentObject(l.hdc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

TEST(Curves, ClippedBezier) {
  Canvas c(60, 60);
  TPen pen(kBlack, 1);
  FloatPoint left[4] = {{-50, 10}, {-40, 0}, {-30, 50}, {-20, 20}};
  FloatRect clip{0, 0, 60, 60};
  EXPECT_EQ(DrawClippedBezier(*c.dc, &pen, left, &clip), 2);
  EXPECT_EQ(c.CountInk(), 0);
  EXPECT_EQ(DrawClippedBezier(*c.dc, nullptr, left, &clip), 0);
  FloatPoint arc[4] = {{5, 55}, {5, 5}, {55, 5}, {55, 55}};
  EXPECT_EQ(DrawClippedBezier(*c.dc, &pen, arc, &clip), 1);
  EXPECT_TRUE(c.Ink(5, 54));
  EXPECT_GT(c.CountInk(), 60);
}

TEST(Curves, CornerPolylinePointLists) {
  FloatPoint pts[3] = {{0, 0}, {100, 0}, {100, 100}};
  struct Expected {
    float x, y;
    int kind;
  };
  auto check = [](const std::vector<CornerPoint>& got, const std::vector<Expected>& want, const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].point.x, want[i].x, 1e-4) << name << " " << i;
      EXPECT_NEAR(got[i].point.y, want[i].y, 1e-4) << name << " " << i;
      EXPECT_EQ(got[i].kind, want[i].kind) << name << " " << i;
    }
  };
  check(CornerPolylinePoints(pts, 3, 10, 0), {{0, 0, 6}, {100, 0, 2}, {100, 100, 2}}, "sharp");
  check(CornerPolylinePoints(pts, 3, 10, 1), {{0, 0, 6}, {90, 0, 2}, {100, 10, 2}, {100, 100, 2}}, "cut");
  check(CornerPolylinePoints(pts, 3, 10, 2),
        {{0, 0, 6}, {90, 0, 2}, {95, 0, 4}, {100, 5, 4}, {100, 10, 4}, {100, 100, 2}}, "rounded");
  check(CornerPolylinePoints(pts, 3, 80, 1), {{0, 0, 6}, {50, 0, 2}, {100, 50, 2}, {100, 100, 2}}, "cut to the middle");
  // Rounded: each side keeps its own distance.
  FloatPoint uneven[3] = {{0, 0}, {100, 0}, {100, 20}};
  check(CornerPolylinePoints(uneven, 3, 30, 2),
        {{0, 0, 6}, {70, 0, 2}, {85, 0, 4}, {100, 5, 4}, {100, 10, 4}, {100, 20, 2}}, "uneven");
  check(CornerPolylinePoints(pts, 2, 10, 2), {{0, 0, 6}, {100, 0, 2}}, "two points");
  EXPECT_EQ(CornerPolylinePoints(pts, 4 - 3, 10, 2).size(), 0u);

  Canvas c(120, 120);
  TPen pen(kBlack, 1);
  EXPECT_EQ(DrawCornerPolyline(*c.dc, &pen, pts, 1, 10, 1, nullptr), 0);
  FloatPoint drawn[3] = {{10, 10}, {110, 10}, {110, 110}};
  EXPECT_EQ(DrawCornerPolyline(*c.dc, &pen, drawn, 3, 20, 1, nullptr), 1);
  EXPECT_TRUE(c.Ink(50, 10));
  EXPECT_FALSE(c.Ink(109, 10));  // the corner is cut
  EXPECT_TRUE(c.Ink(100, 20));
  c.Clear();
  EXPECT_EQ(DrawCornerPolyline(*c.dc, &pen, drawn, 3, 20, 2, nullptr), 1);
  EXPECT_FALSE(c.Ink(110, 10));
  EXPECT_TRUE(c.Ink(110, 60));
}

TEST(ShapeOutlines, PointsOfTheThreeKinds) {
  POINT* points = nullptr;
  EXPECT_EQ(BuildShapePoints({10, 20, 50, 80}, 0, 5, &points), 4);
  EXPECT_EQ(points[0].x, 10);
  EXPECT_EQ(points[1].y, 80);
  EXPECT_EQ(points[2].x, 50);
  EXPECT_EQ(points[3].y, 20);
  // Radius 0, chamfered: the extra points coincide with the corners.
  EXPECT_EQ(BuildShapePoints({10, 20, 50, 80}, 1, 0, &points), 8);
  EXPECT_EQ(points[0].x, 10);
  EXPECT_EQ(points[0].y, 20);
  EXPECT_EQ(points[1].x, 10);
  EXPECT_EQ(points[1].y, 20);
  EXPECT_EQ(points[7].x, 50);
  // Rounded on 40 x 100 with radius 50: r = 20, the corners meet in the
  // middle of the top and bottom edges.
  ASSERT_EQ(BuildShapePoints({0, 0, 40, 100}, 2, 50, &points), 80);
  EXPECT_EQ(points[0].x, 20);
  EXPECT_EQ(points[0].y, 0);
  EXPECT_EQ(points[79].x, 20);
  EXPECT_EQ(points[79].y, 0);
  EXPECT_EQ(points[19].x, 0);   // (L, T + r)
  EXPECT_EQ(points[19].y, 20);
  EXPECT_EQ(points[20].y, 80);  // (L, B - r)
  EXPECT_EQ(points[39].x, 20);  // (L + r, B)
  EXPECT_EQ(points[39].y, 100);
  EXPECT_EQ(points[40].x, 20);  // (R - r, B)
  EXPECT_EQ(points[59].x, 40);  // (R, B - r)
  EXPECT_EQ(points[59].y, 80);
  // On the circle, counter-clockwise on the screen.
  for (int i = 1; i < 19; ++i) {
    double dx = points[i].x - 20, dy = points[i].y - 20;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 20, 0.8) << i;
    EXPECT_LE(points[i].x, points[i - 1].x) << i;
  }
  delete[] points;
}

TEST(ShapeOutlines, RegionsPathsAndClipping) {
  Canvas c(100, 100);
  TRegion* region = CreateShapeRegion(*c.dc, {10, 10, 90, 90}, 2, 30);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->Contains(50, 50));
  EXPECT_TRUE(region->Contains(50, 11));
  EXPECT_FALSE(region->Contains(12, 12));
  delete region;
  region = CreateShapeRegion(*c.dc, {10, 10, 90, 90}, 1, 30);
  EXPECT_FALSE(region->Contains(15, 15));
  EXPECT_TRUE(region->Contains(40, 15));
  delete region;

  TBrush red(kRed);
  TPen blue(RGB(0, 0, 255), 1);
  EXPECT_FALSE(PaintShape(*c.dc, nullptr, nullptr, {10, 10, 90, 90}, 2, 20));
  EXPECT_EQ(c.CountInk(), 0);
  EXPECT_TRUE(PaintShape(*c.dc, &red, nullptr, {10, 10, 90, 90}, 2, 20));
  EXPECT_EQ(c.Pixel(50, 50), kRed);
  EXPECT_EQ(c.Pixel(11, 11), kWhite);
  c.Clear();
  EXPECT_TRUE(PaintShape(*c.dc, &red, &blue, {10, 10, 90, 90}, 1, 20));
  EXPECT_EQ(c.Pixel(50, 50), kRed);
  EXPECT_EQ(c.Pixel(50, 10), RGB(0, 0, 255));
  c.Clear();
  EXPECT_TRUE(PaintShape(*c.dc, nullptr, &blue, {10, 10, 90, 90}, 0, 0));
  EXPECT_EQ(c.Pixel(50, 50), kWhite);
  EXPECT_EQ(GetCurrentObject(c.hdc, OBJ_PEN), GetStockObject(BLACK_PEN));

  // An extra region beside the shape: false, the clip unchanged.
  c.Clear();
  HRGN beside = CreateRectRgn(95, 95, 100, 100);
  EXPECT_FALSE(ClipToShape(*c.dc, {10, 10, 50, 50}, 2, 10, &beside));
  RECT all{0, 0, 100, 100};
  FillRect(c.hdc, &all, red);
  EXPECT_EQ(c.Pixel(1, 1), kRed);
  // Clipped to a rounded shape and an overlapping extra region.
  c.Clear();
  HRGN right = CreateRectRgn(30, 0, 100, 100);
  EXPECT_TRUE(ClipToShape(*c.dc, {10, 10, 50, 50}, 2, 10, &right));
  FillRect(c.hdc, &all, red);
  EXPECT_EQ(c.Pixel(40, 30), kRed);
  EXPECT_EQ(c.Pixel(20, 30), kWhite);  // outside the extra region
  EXPECT_EQ(c.Pixel(49, 11), kWhite);  // the rounded corner
  EXPECT_EQ(c.Pixel(60, 30), kWhite);
  SelectClipRgn(c.hdc, nullptr);
  DeleteObject(beside);
  DeleteObject(right);
  // An empty shape clips nothing.
  EXPECT_FALSE(ClipToShape(*c.dc, {10, 10, 10, 50}, 0, 0, nullptr));
}

}  // namespace
