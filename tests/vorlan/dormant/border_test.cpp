// Borders around a rectangle, painted on a memory DC and read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/owl/ui_border.h"
#include "vorlan/dormant/bitmaps/border.h"

namespace {

// Paints borders around a rectangle on a small memory bitmap, then compares the outer rectangle
// reported back and the pixels that changed. The bitmap starts out filled with one unusual colour,
// so a pixel counts as painted when it differs from that colour. Some tests look at exact
// positions; others count changed pixels and compare the count with the area between the inner and
// outer rectangles, which shows a gap as well as a spill.
constexpr COLORREF kPaper = RGB(1, 2, 3);

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    BITMAPINFO info{};
    // The positive height makes the section bottom-up, which does not matter here because pixels
    // are read through the DC and not from the bits.
    info.bmiHeader = {40, 40, 40, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, section);
    HBRUSH brush = CreateSolidBrush(kPaper);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // The first bitmap goes back into the DC before the section is deleted, since GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  // Pixels of a different colour than the paper.
  int Painted() {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += At(x, y) != kPaper;
    return n;
  }
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Border, PlainFrameIsThicknessRings) {
  Canvas c;
  TDC dc(c.dc);
  TRect outer;
  // Three rings outside 10..20 give 10 - 3 = 7 and 20 + 3 = 23.
  PaintBorderAround(dc, TRect(10, 10, 20, 20), 1, TColor(RGB(200, 0, 0)), 3, &outer, false);
  EXPECT_TRUE(Same(outer, TRect(7, 7, 23, 23)));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(c.At(10 - i, 10 - i), RGB(200, 0, 0)) << i;
    // Right and bottom are exclusive, so the last inner pixel is 19 and ring i lies at 19 + i.
    EXPECT_EQ(c.At(19 + i, 19 + i), RGB(200, 0, 0)) << i;
    EXPECT_EQ(c.At(15, 10 - i), RGB(200, 0, 0)) << i;
  }
  EXPECT_EQ(c.Painted(), 16 * 16 - 10 * 10);
  EXPECT_EQ(c.At(10, 10), kPaper);
  EXPECT_EQ(c.At(6, 6), kPaper);
}

TEST(Border, NoBorderAndZeroThicknessPaintNothing) {
  Canvas c;
  TDC dc(c.dc);
  // Starts at a value none of the calls should produce, so a match proves that the rectangle was
  // written.
  TRect outer(1, 1, 1, 1);
  PaintBorderAround(dc, TRect(10, 10, 20, 20), 0, TColor(0), 5, &outer, false);
  EXPECT_TRUE(Same(outer, TRect(10, 10, 20, 20)));
  PaintBorderAround(dc, TRect(10, 10, 20, 20), 0, TColor(0), 5, nullptr, false);
  PaintBorderAround(dc, TRect(10, 10, 20, 20), 1, TColor(0), 0, &outer, false);
  EXPECT_TRUE(Same(outer, TRect(10, 10, 20, 20)));
  PaintBorderAround(dc, TRect(10, 10, 20, 20), 1, TColor(0), -4, &outer, false);
  EXPECT_TRUE(Same(outer, TRect(10, 10, 20, 20)));
  EXPECT_EQ(c.Painted(), 0);
}

// Styles 2 to 10: the outer rectangle follows the measured width, the
// border fills exactly the space between it and the rectangle.
TEST(Border, ThreeDStylesAreMeasured) {
  // Indexed by style; the entries for 0 and 1 are fillers that the loop does not read.
  const int widths[] = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 1};
  std::vector<std::vector<COLORREF>> rings(11);
  for (int style = 2; style <= 10; ++style) {
    Canvas c;
    TDC dc(c.dc);
    TRect outer, measured, only;
    PaintBorderAround(dc, TRect(10, 12, 20, 30), style, TColor(0), 0, &outer, false);
    const int w = widths[style];
    EXPECT_TRUE(Same(outer, TRect(10 - w, 12 - w, 20 + w, 30 + w))) << style;
    BorderOuterRect(TRect(10, 12, 20, 30), style, 0, measured);
    EXPECT_TRUE(Same(outer, measured)) << style;
    // For width 2 this is 14 * 22 - 180 = 128 pixels, for width 1 it is 12 * 20 - 180 = 60.
    EXPECT_EQ(c.Painted(), (10 + 2 * w) * (18 + 2 * w) - 10 * 18) << style;
    EXPECT_EQ(c.At(10, 12), kPaper) << style;
    // Samples row 20 at the outermost left, outermost right, innermost left and innermost right
    // pixel. With width 1 the outer and inner samples fall on the same pixels.
    rings[size_t(style)] = {c.At(10 - w, 20), c.At(19 + w, 20), c.At(10 - 1, 20), c.At(20, 20)};
    // measureOnly paints nothing and gives the same rectangle.
    Canvas d;
    TDC other(d.dc);
    PaintBorderAround(other, TRect(10, 12, 20, 30), style, TColor(0), 0, &only, true);
    EXPECT_TRUE(Same(only, outer)) << style;
    EXPECT_EQ(d.Painted(), 0) << style;
  }
  // Soft buttons differ from the window borders; the mono border is black.
  EXPECT_NE(rings[6], rings[8]);
  EXPECT_NE(rings[7], rings[9]);
  EXPECT_EQ(rings[10][0], RGB(0, 0, 0));
  EXPECT_EQ(rings[10][1], RGB(0, 0, 0));
  EXPECT_NE(rings[2], rings[3]);  // raised and recessed
}

TEST(Border, OutOfRangeStylesAreStyleNine) {
  Canvas nine;
  TDC dc9(nine.dc);
  TRect o9;
  PaintBorderAround(dc9, TRect(10, 10, 20, 20), 9, TColor(0), 0, &o9, false);
  for (int style : {11, -1, 1000}) {
    Canvas c;
    TDC dc(c.dc);
    TRect outer;
    PaintBorderAround(dc, TRect(10, 10, 20, 20), style, TColor(0), 0, &outer, false);
    EXPECT_TRUE(Same(outer, o9)) << style;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(c.At(x, y), nine.At(x, y)) << style << " " << x << "," << y;
  }
}

TEST(Border, EdgeAdjustAndSides) {
  Canvas c;
  RECT r{5, 5, 15, 15};
  // BF_ADJUST moves in just the sides that are drawn: left and top go from 5 to 7, right and
  // bottom stay at 15.
  EXPECT_TRUE(DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_LEFT | BF_TOP | BF_ADJUST));
  EXPECT_TRUE(Same(r, TRect(7, 7, 15, 15)));
  EXPECT_EQ(c.At(14, 14), kPaper);  // no bottom or right side
  EXPECT_NE(c.At(5, 14), kPaper);
  TUIBorder border(TRect(0, 0, 10, 10), TUIBorder::WndRecessed);
  EXPECT_TRUE(Same(border.GetClientRect(), TRect(2, 2, 8, 8)));
}

}  // namespace
