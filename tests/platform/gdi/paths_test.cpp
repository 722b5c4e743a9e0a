// Bézier curves, ellipses, rounded rectangles, raster operations, paths,
// polygon regions, justified, tabbed and rotated text, read back as pixels
// of memory DCs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi_paths.h"
#include "tests/platform/gdi/gdi_test_support.h"

using gdi_test::DibSurface;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Ink bounds of every non-white pixel.
RECT InkBox(const DibSurface& s) {
  // Starts inverted, so the first inked pixel sets all four sides. The bounds are inclusive: one
  // pixel at (3, 4) gives 3, 4, 3, 4. A blank surface keeps right = -1, left of its left side.
  RECT r{s.width, s.height, -1, -1};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Pixel(x, y) != kWhite) {
        r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x), r.bottom = std::max<LONG>(r.bottom, y);
      }
  return r;
}

// A negative height asks for the character height, a positive one for the cell height. The
// escapement is in tenths of a degree. The caller deletes the font.
HFONT Font(const char* face, int height, int escapement = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = FW_NORMAL;
  // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so the name stays
  // terminated even when it is cut.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

TEST(Shapes, EllipseAndRoundRectFillInsideAndLeaveTheCorners) {
  DibSurface s(60, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(s.dc, red);
  // Without a pen, all the ink comes from the brush.
  HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Ellipse(s.dc, 0, 0, 40, 40));
  EXPECT_EQ(s.Pixel(20, 20), kRed);
  // The circle has its centre at (20, 20) and radius 20; this point is about 27 away, so it lies
  // in the corner outside.
  EXPECT_EQ(s.Pixel(1, 1), kWhite);
  EXPECT_EQ(s.Pixel(45, 20), kWhite);
  // A pen alone outlines: the middle stays white.
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  // The null brush also takes red out of the DC, and the middle of the rounded rectangle stays
  // unpainted.
  SelectObject(s.dc, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(RoundRect(s.dc, 42, 0, 60, 40, 10, 10));
  EXPECT_EQ(s.Pixel(51, 20), kWhite);
  EXPECT_EQ(s.Pixel(42, 20), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(42, 0), kWhite);  // the corner is cut
  SelectObject(s.dc, oldBrush);
  SelectObject(s.dc, oldPen);
  DeleteObject(red);
}

TEST(Shapes, RasterOperationsCombineWithTheSurface) {
  DibSurface s(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(s.dc, red);
  HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
  EXPECT_EQ(GetROP2(s.dc), R2_COPYPEN);
  EXPECT_EQ(SetROP2(s.dc, R2_XORPEN), R2_COPYPEN);
  // Corner ellipses of size 0 make this a plain rectangle.
  RoundRect(s.dc, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(s.Pixel(10, 10), RGB(0, 255, 255));  // red xor white
  // The same shape a second time undoes the first: (255, 0, 0) xor (0, 255, 255) is white again.
  RoundRect(s.dc, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(s.Pixel(10, 10), kWhite);
  SetROP2(s.dc, R2_NOP);
  Ellipse(s.dc, 0, 0, 20, 20);
  // Covers the whole surface, so it checks both that R2_NOP drew nothing and that the double xor
  // left no ink at the edges.
  EXPECT_EQ(s.CountNonWhite(), 0);
  // 0 is no valid mode; the call answers 0 and not a previous mode.
  EXPECT_EQ(SetROP2(s.dc, 0), 0);
  SetROP2(s.dc, R2_COPYPEN);
  SelectObject(s.dc, oldBrush);
  SelectObject(s.dc, oldPen);
  DeleteObject(red);
}

TEST(Shapes, TheStateGoesWithItsDC) {
  // Each round deletes a DC with a changed mode and an open path. A later DC may get the same
  // handle value and must still start with R2_COPYPEN, which is why this repeats.
  for (int i = 0; i < 20; ++i) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN) << i;
    SetROP2(dc, R2_XORPEN);
    BeginPath(dc);
    DeleteDC(dc);
    // With the DC gone its state is gone too, so calls on the old handle fail.
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), 0);
    EXPECT_FALSE(EndPath(dc));
  }
}

TEST(Shapes, BrushesFromDescriptions) {
  LOGBRUSH solid{BS_SOLID, kRed, 0}, hollow{BS_NULL, 0, 0};
  HBRUSH a = CreateBrushIndirect(&solid), b = CreateBrushIndirect(&hollow);
  LOGBRUSH back{};
  EXPECT_EQ(GetObjectA(a, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lbColor, kRed);
  DibSurface s(10, 10);
  RECT all{0, 0, 10, 10};
  // A null brush paints nothing, so the surface stays white.
  FillRect(s.dc, &all, b);
  EXPECT_EQ(s.CountNonWhite(), 0);
  FillRect(s.dc, &all, a);
  EXPECT_EQ(s.Pixel(5, 5), kRed);
  EXPECT_EQ(CreateBrushIndirect(nullptr), nullptr);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Paths, RecordedFigureDrawsOnlyWhenFilledOrStroked) {
  DibSurface s(40, 40);
  EXPECT_FALSE(FillPath(s.dc));   // no path yet
  EXPECT_FALSE(CloseFigure(s.dc));
  ASSERT_TRUE(BeginPath(s.dc));
  // The call returns the previous direction, so this also checks that counterclockwise is the
  // default.
  EXPECT_EQ(SetArcDirection(s.dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  MoveToEx(s.dc, 5, 5, nullptr);
  LineTo(s.dc, 35, 5);
  LineTo(s.dc, 35, 35);
  LineTo(s.dc, 5, 35);
  EXPECT_TRUE(CloseFigure(s.dc));
  EXPECT_EQ(s.CountNonWhite(), 0);  // recording draws nothing
  ASSERT_TRUE(EndPath(s.dc));
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(s.dc, red);
  ASSERT_TRUE(FillPath(s.dc));
  EXPECT_EQ(s.Pixel(20, 20), kRed);
  EXPECT_EQ(s.Pixel(2, 2), kWhite);
  // Filling consumes the path; drawing it again takes a new BeginPath and EndPath.
  EXPECT_FALSE(FillPath(s.dc));  // used up
  // A stroked path outlines only.
  DibSurface t(40, 40);
  BeginPath(t.dc);
  MoveToEx(t.dc, 5, 5, nullptr);
  LineTo(t.dc, 35, 5);
  LineTo(t.dc, 35, 35);
  CloseFigure(t.dc);
  EndPath(t.dc);
  ASSERT_TRUE(StrokePath(t.dc));
  EXPECT_EQ(t.Pixel(20, 5), RGB(0, 0, 0));
  // Inside the triangle but off its lines: StrokePath leaves the interior alone.
  EXPECT_EQ(t.Pixel(30, 10), kWhite);
  EXPECT_NE(t.Pixel(20, 20), kWhite);  // the closing diagonal
  // Stroke and fill: both.
  DibSurface u(40, 40);
  // The same brush is now selected into two DCs, s and u, and has to leave both before it is
  // deleted.
  HGDIOBJ oldU = SelectObject(u.dc, red);
  BeginPath(u.dc);
  MoveToEx(u.dc, 5, 5, nullptr);
  LineTo(u.dc, 35, 5);
  LineTo(u.dc, 35, 35);
  LineTo(u.dc, 5, 35);
  EndPath(u.dc);
  ASSERT_TRUE(StrokeAndFillPath(u.dc));
  EXPECT_EQ(u.Pixel(20, 20), kRed);
  // No line was recorded along x = 5 and CloseFigure was not called, so this edge comes from
  // StrokeAndFillPath closing the figure itself.
  EXPECT_EQ(u.Pixel(5, 20), RGB(0, 0, 0));  // the figure was closed
  SelectObject(u.dc, oldU);
  SelectObject(s.dc, old);
  DeleteObject(red);
}

TEST(Paths, BezierRunsFromTheCurrentPositionToItsEnd) {
  DibSurface s(50, 50);
  MoveToEx(s.dc, 5, 45, nullptr);
  POINT pts[3] = {{5, 5}, {45, 5}, {45, 45}};
  // Each curve takes three points, two controls and an end, so a count of 2 is refused.
  EXPECT_FALSE(PolyBezierTo(s.dc, pts, 2));
  ASSERT_TRUE(PolyBezierTo(s.dc, pts, 3));
  POINT now{};
  // Moving away returns the position held until then, which has to be the curve's end point.
  MoveToEx(s.dc, 0, 0, &now);
  EXPECT_EQ(now.x, 45);
  EXPECT_EQ(now.y, 45);
  RECT ink = InkBox(s);
  // Halfway along the curve y is (45 + 3 * 5 + 3 * 5 + 45) / 8 = 15; the pen's width and rounding
  // get two pixels either way.
  EXPECT_LE(ink.top, 17);  // the curve's top lies at y = 15
  EXPECT_GE(ink.top, 13);
  EXPECT_EQ(s.Pixel(25, 30), kWhite);
}

TEST(Regions, PolygonsFillByTheirMode) {
  // Two overlapping squares drawn as one figure each way round: the
  // overlap counts twice.
  POINT pts[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  // Both squares run the same way round, so (15, 15) has winding number 2 and is inside for
  // WINDING. ALTERNATE counts crossings, and an even number means outside.
  HRGN winding = CreatePolygonRgn(pts, 10, WINDING);
  HRGN alternate = CreatePolygonRgn(pts, 10, ALTERNATE);
  ASSERT_TRUE(winding && alternate);
  EXPECT_TRUE(PtInRegion(winding, 15, 15));
  EXPECT_FALSE(PtInRegion(alternate, 15, 15));
  EXPECT_TRUE(PtInRegion(alternate, 5, 5));
  RECT box{};
  // Two offset squares do not form a rectangle, hence a complex region.
  EXPECT_EQ(GetRgnBox(winding, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 30);
  // Two points enclose no area, so no region is made.
  EXPECT_EQ(CreatePolygonRgn(pts, 2, WINDING), nullptr);
  DeleteObject(winding);
  DeleteObject(alternate);
}

TEST(Text, JustificationWidensTheNextLineOnly) {
  DibSurface s(200, 30);
  HFONT font = Font("Liberation Mono", -16);
  HGDIOBJ old = SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  TextOutA(s.dc, 0, 0, "a b c", 5);
  int plain = InkBox(s).right;
  DibSurface t(200, 30);
  SelectObject(t.dc, font);
  SetBkMode(t.dc, TRANSPARENT);
  // The 40 extra pixels are shared by the two spaces in "a b c", 20 each, so the last letter ends
  // exactly 40 further right.
  ASSERT_TRUE(SetTextJustification(t.dc, 40, 2));
  TextOutA(t.dc, 0, 0, "a b c", 5);
  EXPECT_EQ(InkBox(t).right, plain + 40);
  DibSurface u(200, 30);
  SelectObject(u.dc, font);
  SetBkMode(u.dc, TRANSPARENT);
  SetTextJustification(u.dc, 40, 2);
  // Zero values cancel the setting before it reaches any text.
  SetTextJustification(u.dc, 0, 0);
  TextOutA(u.dc, 0, 0, "a b c", 5);
  EXPECT_EQ(InkBox(u).right, plain);
  SelectObject(s.dc, old);
  // The font taken out of s also serves t and u: what matters is that the test's font is selected
  // nowhere when it is deleted.
  SelectObject(t.dc, old);
  SelectObject(u.dc, old);
  DeleteObject(font);
}

TEST(Text, TabbedExtentsAndBaselineAlignment) {
  DibSurface s(200, 60);
  HFONT font = Font("Liberation Mono", -20);
  HGDIOBJ old = SelectObject(s.dc, font);
  SIZE one{};
  GetTextExtentPoint32A(s.dc, "x", 1, &one);
  TEXTMETRICA tm{};
  GetTextMetricsA(s.dc, &tm);
  DWORD plain = GetTabbedTextExtentA(s.dc, "ab", 2, 0, nullptr);
  // The result packs the width into the low word and the height into the high word.
  EXPECT_EQ(LOWORD(plain), 2 * one.cx);
  EXPECT_EQ(HIWORD(plain), tm.tmHeight);
  DWORD tabbed = GetTabbedTextExtentA(s.dc, "a\tb", 3, 0, nullptr);
  // Without given stops they lie every eight average character widths; the "a" ends before the
  // first, so "b" starts there.
  EXPECT_EQ(LOWORD(tabbed), 8 * tm.tmAveCharWidth + one.cx);
  INT every = 50;
  // A single stop is a spacing that repeats: "b" starts at 50.
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(s.dc, "a\tb", 3, 1, &every)), 50 + one.cx);
  INT stops[2] = {30, 90};
  // With several stops each tab goes to the next one: "b" starts at 30 and "c" at 90.
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(s.dc, "a\tb\tc", 5, 2, stops)), 90 + one.cx);
  // With TA_BASELINE the glyphs sit on y.
  SetTextAlign(s.dc, TA_LEFT | TA_BASELINE);
  SetBkMode(s.dc, TRANSPARENT);
  TextOutA(s.dc, 10, 40, "H", 1);
  RECT ink = InkBox(s);
  // The ink bounds are inclusive, so a glyph standing on baseline 40 has its lowest row at 39.
  EXPECT_NEAR(ink.bottom, 39, 1);
  // A capital letter is lower than the font's ascent, so its top may lie up to 8 pixels below the
  // ascent line.
  EXPECT_NEAR(ink.top, 40 - tm.tmAscent + 4, 4);
  SelectObject(s.dc, old);
  DeleteObject(font);
}

TEST(Text, EscapementRotatesTheLine) {
  DibSurface s(80, 200);
  // 900 tenths of a degree turn the line by 90 degrees counterclockwise.
  HFONT up = Font("Liberation Sans", -20, 900);
  HGDIOBJ old = SelectObject(s.dc, up);
  SetBkMode(s.dc, TRANSPARENT);
  SetTextAlign(s.dc, TA_LEFT | TA_TOP);
  TextOutA(s.dc, 20, 180, "Rotated", 7);
  RECT ink = InkBox(s);
  // Upward from (20, 180), the letters' tops toward the left.
  EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 180);
  EXPECT_GE(ink.left, 19);
  EXPECT_LE(ink.right, 42);
  LOGFONTA back{};
  // 60 is the size of LOGFONTA: five 4-byte fields, eight single bytes and 32 bytes of face name.
  EXPECT_EQ(GetObjectA(up, 60, &back), 60);
  EXPECT_EQ(back.lfEscapement, 900);
  SelectObject(s.dc, old);
  DeleteObject(up);
}

}  // namespace
