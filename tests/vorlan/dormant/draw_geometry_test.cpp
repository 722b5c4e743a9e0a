// Float geometry, unit factors and line clipping.
#include <gtest/gtest.h>

#include <type_traits>

#include "tests/vorlan/dormant/draw_canvas.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/dormant/draw/draw_geometry.h"
#include "vorlan/print/print_units.h"

using namespace draw;

namespace {

// Pins the float geometry helpers to worked values: line clipping and its outcodes, rectangle
// arithmetic, points along a segment, unit factors and the size of a device pixel. Clipping is
// table-driven: each ClipCase supplies a segment and its expected result, which is compared with
// the LineClipper that ClipLine changes in place. The other tests call their helper directly, and
// only the last one needs a canvas.
struct ClipCase {
  const char* name;
  FloatPoint a, b;
  bool visible;
  FloatPoint a2, b2;
};

TEST(ClipLine, Table) {
  const FloatRect box{10, 10, 110, 60};
  // Each row holds the segment, whether part of it is visible, and the expected end points. In
  // "both points moved" the line y = x meets the bottom edge at 60 before the right edge at 110,
  // so it ends at (60, 60). In "missing the corner" one end is only left and the other only above,
  // so no shared side rejects it, yet at y = 10 the line is at x = 3.3, still outside.
  const ClipCase cases[] = {
      {"wholly left", {0, 0}, {5, 50}, false, {0, 0}, {5, 50}},
      {"wholly below", {20, 70}, {90, 80}, false, {20, 70}, {90, 80}},
      {"inside", {20, 20}, {100, 50}, true, {20, 20}, {100, 50}},
      {"inside to right", {60, 30}, {160, 30}, true, {60, 30}, {110, 30}},
      {"outside to inside", {0, 35}, {50, 35}, true, {10, 35}, {50, 35}},
      // From above-left: first to the left edge line (y = 0, still above),
      // then to the top edge.
      {"through a corner region", {0, -10}, {40, 30}, true, {20, 10}, {40, 30}},
      {"both points moved", {0, 0}, {120, 120}, true, {10, 10}, {60, 60}},
      {"on the edges", {10, 10}, {110, 60}, true, {10, 10}, {110, 60}},
      {"along the top edge", {0, 10}, {200, 10}, true, {10, 10}, {110, 10}},
      {"missing the corner", {0, 15}, {10, 0}, false, {}, {}},
  };
  for (const ClipCase& c : cases) {
    LineClipper clip{};
    clip.rect = box;
    clip.x1 = c.a.x, clip.y1 = c.a.y, clip.x2 = c.b.x, clip.y2 = c.b.y;
    EXPECT_EQ(ClipLine(clip), c.visible) << c.name;
    // Skips "missing the corner": its b2.x is 0 while b.x is 10, so the end points left behind by
    // a late rejection are not checked.
    if (!c.visible && c.a2.x == c.a.x && c.b2.y == c.b.y && c.b2.x == c.b.x) {  // rejected at once
      EXPECT_EQ(clip.x1, c.a.x) << c.name;
      EXPECT_EQ(clip.y2, c.b.y) << c.name;
    }
    if (c.visible) {
      EXPECT_FLOAT_EQ(clip.x1, c.a2.x) << c.name;
      EXPECT_FLOAT_EQ(clip.y1, c.a2.y) << c.name;
      EXPECT_FLOAT_EQ(clip.x2, c.b2.x) << c.name;
      EXPECT_FLOAT_EQ(clip.y2, c.b2.y) << c.name;
      // A visible result must end with both outcodes empty, meaning neither end is still outside a
      // side.
      EXPECT_EQ(clip.outcode1.to_ulong(), 0u) << c.name;
      EXPECT_EQ(clip.outcode2.to_ulong(), 0u) << c.name;
    }
  }
}

TEST(ClipLine, LayoutAndOutcodes) {
  static_assert(std::is_aggregate_v<LineClipper>);
  static_assert(offsetof(LineClipper, outcode2) > offsetof(LineClipper, outcode1));
  static_assert(offsetof(LineClipper, rect) > offsetof(LineClipper, outcode2));
  static_assert(offsetof(LineClipper, x1) > offsetof(LineClipper, rect));
  // Twelve bytes from x1 to y2 leave room for exactly two floats between them.
  static_assert(offsetof(LineClipper, y2) == offsetof(LineClipper, x1) + 12);
  const FloatRect r{0, 0, 10, 10};
  EXPECT_EQ(FloatRectOutcode(r, {-1, -1}), kOutLeft | kOutTop);
  EXPECT_EQ(FloatRectOutcode(r, {11, 11}), kOutRight | kOutBottom);
  // Points on an edge count as inside: x = 10 is the right edge and y = 0 the top.
  EXPECT_EQ(FloatRectOutcode(r, {10, 0}), 0);
  EXPECT_EQ(FloatRectOutcode(r, {std::nanf(""), 5}), kOutLeft);  // tested as not x >= left
  LineClipper c{};
  c.rect = r;
  Outcode code;
  code.set(200);
  ComputeOutcode(c, 20, 5, code);
  EXPECT_TRUE(code.test(1));
  EXPECT_TRUE(code.test(200));  // bits above 3 are left alone
  Outcode other;
  other.set(1);
  EXPECT_TRUE(OutcodesShareSide(code, other));
  other.reset(1);
  // The two sets now have only bit 200 in common, which is not a side and must not count.
  other.set(200);
  EXPECT_FALSE(OutcodesShareSide(code, other));
}

TEST(FloatRects, IntersectUnionAndQuarters) {
  FloatRect out;
  // Rectangles that merely touch at x = 10 give a zero-width result with their common height, not
  // the empty rectangle.
  IntersectFloatRect(out, {0, 0, 10, 10}, {10, 2, 20, 8});
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.right, 10);
  EXPECT_EQ(out.top, 2);
  EXPECT_EQ(out.bottom, 8);
  // With a gap between 10 and 11 the result is all zeros, overwriting the previous values, rather
  // than a rectangle with left > right.
  IntersectFloatRect(out, {0, 0, 10, 10}, {11, 0, 20, 10});
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, 0);
  EXPECT_EQ(out.bottom, 0);
  UnionFloatRect(out, {0, 5, 10, 10}, {20, 0, 30, 7});
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, 30);
  EXPECT_EQ(out.bottom, 10);
  FloatRect q[4];
  SplitFloatRectQuarters({0, 0, 10, 20}, q);
  // Rows are left, top, right, bottom. The order is top left, bottom left, bottom right, top
  // right, split at x = 5 and y = 10.
  const float expected[4][4] = {{0, 0, 5, 10}, {0, 10, 5, 20}, {5, 10, 10, 20}, {5, 0, 10, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].left, expected[i][0]) << i;
    EXPECT_EQ(q[i].top, expected[i][1]) << i;
    EXPECT_EQ(q[i].right, expected[i][2]) << i;
    EXPECT_EQ(q[i].bottom, expected[i][3]) << i;
  }
  RECT r{1, 2, 3, 4};
  FloatRectFromRect(out, r);
  EXPECT_EQ(out.bottom, 4);
}

TEST(FloatPoints, SegmentFractionAndLerp) {
  FloatPoint a{0, 0}, b{3, 4};
  // The segment is 5 long, so 1 unit from a is 1 / 5 = 0.2; with false, -1 lands one unit before
  // b, at 0.8.
  EXPECT_FLOAT_EQ(SegmentFraction(a, b, 1, true), 0.2f);
  EXPECT_FLOAT_EQ(SegmentFraction(a, b, -1, false), 0.8f);
  // A segment of no length yields 0 whatever the distance, instead of a division by zero.
  EXPECT_EQ(SegmentFraction(a, a, 7, true), 0);
  EXPECT_EQ(SegmentFraction(b, b, -7, false), 0);
  FloatPoint p;
  LerpPoint(p, a, b, 0.5f);
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, 2.0f);
  FloatPointFromInts(p, -3, 9);
  EXPECT_EQ(p.x, -3);
  // Halves round upwards, also below zero: -1.5 becomes -1, where std::round would give -2.
  EXPECT_EQ(RoundToInt(-0.5f), 0);
  EXPECT_EQ(RoundToInt(-1.5f), -1);
  EXPECT_EQ(RoundToInt(2.5f), 3);
}

TEST(UnitFactors, ExactProductsOfSinglePrecisionConstants) {
  using namespace draw::units;
  struct Factor {
    // The double return type also selects the overload: PointsToMm exists in the global namespace
    // too, but returns float and cannot match this pointer.
    double (*f)(float);
    float constant;
  };
  const Factor table[] = {
      {InchToMm, 25.4f},           {MmToInch, 0.03937f},          {PointsToCm, 0.0351f},
      {TenthPointsToInch, 0.0013837f}, {InchToTenthPoints, 722.7f}, {CmToPoints, 28.49f},
      {TenthPointsToTenthMm, 0.351f}, {PointsToInch, 0.013837f},   {InchToPoints, 72.27f},
      {MmToPoints, 2.849f},        {TenthMmToMm, 0.1f},           {TenthMmToInch, 0.003937f},
      {TenthMmToTenthPoints, 2.849f}, {InchToTenthMm, 254.0f},    {MmToTenthMm, 10.0f},
      {PointsToMm, 0.351f},        {PointsToTenthMm, 3.51f},
  };
  EXPECT_EQ(std::size(table), 17u);
  // Exact comparison works because the product of two floats fits in a double without rounding.
  for (float x : {1.0f, 3.0f, 0.1f, 1234.5f, -7.25f})
    for (const Factor& f : table) EXPECT_EQ(f.f(x), static_cast<double>(x) * static_cast<double>(f.constant));
  // Unrounded: not the float product.
  EXPECT_NE(InchToMm(0.1f), static_cast<double>(0.1f * 25.4f));
  // The print module's factors of the same names stay float and apart.
  static_assert(std::is_same_v<decltype(::PointsToMm(1.0f)), float>);
  static_assert(std::is_same_v<decltype(draw::units::PointsToMm(1.0f)), double>);
  EXPECT_EQ(static_cast<int>(::MmToTenthMm(0.3f)), 3);
}

TEST(DevicePixels, SizeInTenthMillimetres) {
  draw_test::Canvas canvas(4, 4);
  FloatPoint size;
  DevicePixelSize(size, canvas.dc);
  // The expected sizes depend on this resolution: 254 tenths of a millimetre per inch / 96 =
  // 2.6458.
  ASSERT_EQ(canvas.dc->GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_NEAR(size.x, 2.6458, 0.0001);
  EXPECT_NEAR(size.y, 2.6458, 0.0001);
  // Without a DC the size is set to zero, not left at the earlier 2.6458.
  DevicePixelSize(size, nullptr);
  EXPECT_EQ(size.x, 0);
  EXPECT_EQ(size.y, 0);
}

}  // namespace
