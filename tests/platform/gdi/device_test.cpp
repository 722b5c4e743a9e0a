// Mapping modes, measured text that fits where it is drawn, rectangle
// regions and clipping, and memory DCs over DIB sections.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_support.h"

using gdi_test::DibSurface;

namespace {

// A negative height asks for the character height without internal leading, a positive one for the
// whole cell. It is in logical units, so the pixel size depends on the mapping of the DC the font
// is used in. The caller deletes the font.
HFONT SansFont(int height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::strcpy(lf.lfFaceName, "Arial");
  return CreateFontIndirectA(&lf);
}

// Logical units of 0.1 mm on a device of dpi pixels per inch.
void TenthMm(HDC dc, int dpi) {
  // 0.1 mm is 0.003937 inch, so f is pixels per logical unit. One extent stays at 32767 and the
  // other is scaled down to make viewport / window equal f, which keeps both within 16 bits and
  // loses little to rounding. At 300 dpi f is 1.1811, giving window 27742 and viewport 32767; at
  // 72 dpi f is 0.2835, giving 32767 and 9288.
  float f = dpi * 0.003937f;
  // The mode has to be set first, because extents set under MM_TEXT have no effect.
  SetMapMode(dc, MM_ANISOTROPIC);
  int window = f > 1 ? static_cast<int>(32767 / f) : 32767;
  int viewport = f > 1 ? 32767 : static_cast<int>(f * 32767);
  SetWindowExtEx(dc, window, window, nullptr);
  SetViewportExtEx(dc, viewport, viewport, nullptr);
}

TEST(Mapping, AnisotropicExtentsAndOriginsMapPointsBothWays) {
  DibSurface s(64, 64);
  EXPECT_EQ(GetMapMode(s.dc), MM_TEXT);
  // MM_TEXT ignores extents.
  EXPECT_TRUE(SetWindowExtEx(s.dc, 10, 10, nullptr));
  // The call above succeeded, yet the extent read back is still 1.
  SIZE e;
  GetWindowExtEx(s.dc, &e);
  EXPECT_EQ(e.cx, 1);
  EXPECT_EQ(SetMapMode(s.dc, MM_ANISOTROPIC), MM_TEXT);
  SetWindowExtEx(s.dc, 100, 200, nullptr);
  SetViewportExtEx(s.dc, 50, -100, nullptr);
  SetWindowOrgEx(s.dc, 10, 0, nullptr);
  SetViewportOrgEx(s.dc, 5, 60, nullptr);
  // A zero extent is refused and leaves 100 x 200 in force, which the conversions below rely on.
  EXPECT_FALSE(SetWindowExtEx(s.dc, 0, 5, nullptr));
  POINT p[2] = {{10, 0}, {110, 40}};
  // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
  // (110, 40), x is (110 - 10) * 50 / 100 + 5 = 55 and y is 40 * -100 / 200 + 60 = 40; the
  // negative extent turns the y axis upwards.
  ASSERT_TRUE(LPtoDP(s.dc, p, 2));
  EXPECT_EQ(p[0].x, 5);
  EXPECT_EQ(p[0].y, 60);
  EXPECT_EQ(p[1].x, 55);
  EXPECT_EQ(p[1].y, 40);
  // The array was converted in place, so this starts from the device points: (55 - 5) * 100 / 50 +
  // 10 = 110.
  ASSERT_TRUE(DPtoLP(s.dc, p, 2));
  EXPECT_EQ(p[1].x, 110);
  EXPECT_EQ(p[1].y, 40);
}

TEST(Mapping, DrawingHonoursTheMappingForShapesAndPens) {
  DibSurface s(100, 100);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExtEx(s.dc, 10, 10, nullptr);
  SetViewportExtEx(s.dc, 20, 20, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{5, 5, 10, 10};  // device 10..20
  FillRect(s.dc, &r, red);
  EXPECT_EQ(s.Pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(s.Pixel(19, 19), RGB(255, 0, 0));
  // Right and bottom edges are exclusive, so 19 is the last red pixel and 20 is still white.
  EXPECT_EQ(s.Pixel(20, 20), RGB(255, 255, 255));
  EXPECT_EQ(s.Pixel(9, 9), RGB(255, 255, 255));
  // A pen of 2 logical units is 4 pixels wide.
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(s.dc, pen);
  MoveToEx(s.dc, 0, 40, nullptr);
  LineTo(s.dc, 40, 40);
  int blue = 0;
  // The line lies at device y 80. Counting blue pixels down one column gives its thickness,
  // whichever side of the centre the extra row falls on.
  for (int y = 70; y < 90; ++y) blue += s.Pixel(40, y) == RGB(0, 0, 255);
  EXPECT_EQ(blue, 4);
  // The pen leaves the DC before it is deleted, as GDI objects should not be deleted while
  // selected.
  SelectObject(s.dc, old);
  DeleteObject(pen);
  DeleteObject(red);
}

TEST(Mapping, MeasuredTextFitsWhereItIsDrawnAtEveryResolution) {
  for (int dpi : {72, 96, 300, 600, 1200}) {
    SCOPED_TRACE(dpi);
    // Large enough for the finest case: at 1200 dpi there are about 4.72 pixels per unit, so text
    // of 427 x 40 units needs about 2017 x 189 pixels.
    DibSurface s(2200, 200);
    TenthMm(s.dc, dpi);
    HFONT font = SansFont(-35);  // 3.5 mm
    HGDIOBJ old = SelectObject(s.dc, font);
    SIZE size;
    const char* text = "Zwischensumme 12.345,50";
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc, text, static_cast<int>(strlen(text)), &size));
    // In 0.1 mm the width hardly depends on the resolution: only the font's
    // pixel size is rounded.
    float f = dpi * 0.003937f;
    // The tolerance is 3 percent plus one device pixel in logical units, since a coarse device
    // cannot measure finer than that: 1 / f is about 3.5 units at 72 dpi but only 0.2 at 1200.
    EXPECT_NEAR(size.cx, 427, 427 * 0.03 + 1 / f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(s.dc, &tm));
    EXPECT_NEAR(tm.tmHeight, 40, 40 * 0.05 + 1 / f);
    SetBkMode(s.dc, TRANSPARENT);
    TextOutA(s.dc, 0, 0, text, static_cast<int>(strlen(text)));
    // The ink ends within the measured box.
    POINT end{size.cx, size.cy};
    LPtoDP(s.dc, &end, 1);
    // Stays -1 when nothing was drawn, which the lower bound of 80 percent of the width then
    // catches. The upper bound allows one pixel for rounding.
    int rightmost = -1;
    for (int x = 0; x < s.width; ++x)
      for (int y = 0; y < s.height; ++y)
        if (s.Pixel(x, y) != RGB(255, 255, 255)) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, end.x * 8 / 10);
    EXPECT_LE(rightmost, end.x + 1);
    SelectObject(s.dc, old);
    DeleteObject(font);
  }
}

TEST(Text, ExtTextOutClipsFillsAndPlacesCharactersByTheirAdvances) {
  DibSurface s(200, 40);
  HFONT font = SansFont(-20);
  HGDIOBJ old = SelectObject(s.dc, font);
  SetBkColor(s.dc, RGB(0, 255, 0));
  SetBkMode(s.dc, TRANSPARENT);
  RECT box{10, 5, 60, 30};
  // ETO_OPAQUE fills the box with the background colour even in TRANSPARENT mode, which governs
  // only the background behind characters. Ten wide letters starting at x 10 run past the box's
  // edge at 60, so ETO_CLIPPED has something to cut off.
  ASSERT_TRUE(ExtTextOutA(s.dc, 10, 5, ETO_CLIPPED | ETO_OPAQUE, &box, "WWWWWWWWWW", 10, nullptr));
  EXPECT_EQ(s.Pixel(59, 29), RGB(0, 255, 0));  // opaque fill
  for (int y = 0; y < 40; ++y)
    for (int x = 60; x < 200; ++x) ASSERT_EQ(s.Pixel(x, y), RGB(255, 255, 255)) << x << "," << y;
  // With advances of 30 the second character starts 30 pixels on.
  DibSurface t(200, 40);
  SelectObject(t.dc, font);
  SetBkMode(t.dc, TRANSPARENT);
  // These advances replace the font's own character widths, one entry per character.
  INT dx[2] = {30, 30};
  ExtTextOutA(t.dc, 0, 0, 0, nullptr, "II", 2, dx);
  auto inkIn = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 40; ++y)
        if (t.Pixel(x, y) != RGB(255, 255, 255)) return true;
    return false;
  };
  EXPECT_TRUE(inkIn(0, 10));
  // The gap between the letters has to be empty; it ends at 29 and not 30 to leave a pixel for a
  // softened left edge of the second letter.
  EXPECT_FALSE(inkIn(10, 29));
  EXPECT_TRUE(inkIn(29, 40));
  SelectObject(s.dc, old);
  DeleteObject(font);
}

TEST(Text, PolylineJoinsAllPoints) {
  DibSurface s(50, 50);
  POINT points[3] = {{5, 5}, {40, 5}, {40, 40}};
  ASSERT_TRUE(Polyline(s.dc, points, 3));
  EXPECT_EQ(s.Pixel(20, 5), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(40, 20), RGB(0, 0, 0));
  // One point makes no line, so the call fails.
  EXPECT_FALSE(Polyline(s.dc, points, 1));
}

TEST(Regions, CombineGivesTheRegionTypes) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 20, 20);
  // CombineRgn replaces the contents of an existing region and creates none, so the target starts
  // out as an empty one.
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  // AND leaves the single square 5..10. OR, XOR and DIFF leave shapes that no one rectangle
  // describes, hence COMPLEXREGION. DIFF is a minus b, so its box is still that of a; COPY ignores
  // b.
  struct Case {
    int mode;
    int type;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 20, 20}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 20, 20}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type);
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box));
  }
  HRGN far = CreateRectRgn(50, 50, 60, 60);
  // An empty intersection is a valid result with its own type, not an error.
  EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
  // AND needs both sources, so a null one is an error.
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(GetObjectType(a), static_cast<DWORD>(OBJ_REGION));
  for (HRGN r : {a, b, d, far}) EXPECT_TRUE(DeleteObject(r));
  // Handles of deleted regions are refused.
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), ERROR);
}

TEST(Regions, ClipRectanglesAreLogicalAndLimitDrawing) {
  DibSurface s(100, 100);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExtEx(s.dc, 1, 1, nullptr);
  SetViewportExtEx(s.dc, 2, 2, nullptr);
  // At two pixels per unit this is device 20..60, and the exclusion below removes device 20..40,
  // leaving an L shape whose bounding box is still the full square.
  EXPECT_EQ(IntersectClipRect(s.dc, 10, 10, 30, 30), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(s.dc, 10, 10, 20, 20), COMPLEXREGION);
  RECT box;
  // The box comes back in logical units, matching the rectangle given to IntersectClipRect.
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
  RECT want{10, 10, 30, 30};
  EXPECT_TRUE(EqualRect(&box, &want));
  HBRUSH black = CreateSolidBrush(0);
  RECT all{0, 0, 50, 50};
  FillRect(s.dc, &all, black);
  EXPECT_EQ(s.Pixel(25, 25), RGB(255, 255, 255));  // excluded
  EXPECT_EQ(s.Pixel(45, 45), RGB(0, 0, 0));
  EXPECT_EQ(s.Pixel(61, 61), RGB(255, 255, 255));  // outside
  // A region is in device units; null removes the clip.
  HRGN region = CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(SelectClipRgn(s.dc, region), SIMPLEREGION);
  // The region's 4 device pixels are 2 logical units.
  GetClipBox(s.dc, &box);
  RECT small{0, 0, 2, 2};
  EXPECT_TRUE(EqualRect(&box, &small));
  SelectClipRgn(s.dc, nullptr);
  FillRect(s.dc, &all, black);
  // 50 logical units reach pixel 99, so the fill covers the whole surface once the clip is gone.
  EXPECT_EQ(s.Pixel(99, 99), RGB(0, 0, 0));
  DeleteObject(region);
  DeleteObject(black);
}

TEST(MemoryDC, DibSectionsHoldWhatWasDrawnInBothRowOrders) {
  for (int bits : {24, 32})
    for (bool bottomUp : {false, true}) {
      // Packs both loop values into one number: 241 is 24 bits bottom-up, 320 is 32 bits top-down.
      SCOPED_TRACE(bits * 10 + bottomUp);
      gdi_test::StartQt();
      BITMAPINFO info{};
      // A positive height stores the bottom line first, a negative one the top line first.
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, bottomUp ? 3 : -3, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
      void* data = nullptr;
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
      ASSERT_TRUE(bitmap && data);
      HGDIOBJ old = SelectObject(dc, bitmap);
      HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
      RECT r{1, 0, 2, 1};  // the pixel (1, 0), top row
      FillRect(dc, &r, brush);
      // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
      // as 16, while 32 bits need 20 and no padding.
      int stride = ((5 * bits / 8) + 3) & ~3;
      // With three lines stored bottom-up, the top line is the third row, 2 * stride bytes in.
      const unsigned char* row = static_cast<unsigned char*>(data) + (bottomUp ? 2 * stride : 0);
      const unsigned char* pixel = row + bits / 8;
      EXPECT_EQ(pixel[0], 30);  // blue, green, red
      EXPECT_EQ(pixel[1], 20);
      EXPECT_EQ(pixel[2], 10);
      // GetDIBits gives the rows in the order asked for.
      for (bool askBottomUp : {false, true}) {
        BITMAPINFO out{};
        out.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, askBottomUp ? 3 : -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        uint32_t copy[15] = {};
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, copy, &out, DIB_RGB_COLORS), 3);
        // Element 11 is pixel 1 of the third stored row, the top line when bottom-up was asked
        // for. 0x0A141E is red 10, green 20, blue 30; the mask drops the unused top byte.
        EXPECT_EQ(copy[(askBottomUp ? 10 : 0) + 1] & 0xFFFFFF, 0x0A141Eu);
      }
      SelectObject(dc, old);
      EXPECT_TRUE(DeleteObject(bitmap));
      DeleteObject(brush);
      DeleteDC(dc);
    }
}

TEST(MemoryDC, BlitsCopyAndStretchBetweenSurfaces) {
  DibSurface a(10, 10), b(20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 5, 5};
  FillRect(a.dc, &r, red);
  // The source's corner of 5 x 5 red lands at (10, 10), and its white remainder from (15, 15) on.
  ASSERT_TRUE(BitBlt(b.dc, 10, 10, 10, 10, a.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(b.Pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(b.Pixel(15, 15), RGB(255, 255, 255));
  // Only the red corner is the source, so the stretched copy is red right to the last pixel.
  ASSERT_TRUE(StretchBlt(b.dc, 0, 0, 20, 20, a.dc, 0, 0, 5, 5, SRCCOPY));
  EXPECT_EQ(b.Pixel(19, 19), RGB(255, 0, 0));
  EXPECT_FALSE(BitBlt(b.dc, 0, 0, 1, 1, a.dc, 0, 0, 0x00660046));  // SRCINVERT: not drawn
  // StretchDIBits counts a bottom-up source from its lower edge.
  uint32_t pixels[4] = {0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00};  // bottom row blue, top green
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(b.dc, 0, 0, 2, 1, 0, 1, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(b.Pixel(0, 0), RGB(0, 255, 0));
  EXPECT_TRUE(GdiFlush());
  DeleteObject(red);
}

TEST(MemoryDC, ABitmapIsInOneDCAtATimeAndNotDeletedWhileSelected) {
  // No DibSurface is created in this test, so Qt has to be started by hand.
  gdi_test::StartQt();
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  HDC one = CreateCompatibleDC(screen), two = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(one, bitmap);
  EXPECT_NE(old, nullptr);
  // The second DC refuses the bitmap and the first keeps it, so the deletion below is refused too.
  // Once the old bitmap is back in the first DC the same deletion succeeds.
  EXPECT_EQ(SelectObject(two, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  // A memory DC reports the width of its selected bitmap as its horizontal resolution.
  EXPECT_EQ(GetDeviceCaps(one, HORZRES), 4);
  SelectObject(one, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  for (HDC dc : {screen, one, two}) DeleteDC(dc);
}

}  // namespace

namespace {

TEST(Text, DrawTextOnAMappedDCMeasuresAndPlacesInLogicalUnits) {
  DibSurface s(400, 200);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExtEx(s.dc, 1, 1, nullptr);
  SetViewportExtEx(s.dc, 2, 2, nullptr);
  HFONT font = SansFont(-10);
  HGDIOBJ old = SelectObject(s.dc, font);
  SIZE extent;
  GetTextExtentPoint32A(s.dc, "Summe", 5, &extent);
  RECT calc{0, 0, 0, 0};
  // DT_CALCRECT draws nothing: it writes the text's size into the rectangle and returns its
  // height, both in logical units here.
  int height = DrawTextA(s.dc, "Summe", 5, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, extent.cx);
  EXPECT_EQ(height, extent.cy);
  // Word breaks at a width of one word give one line per word.
  RECT narrow{0, 0, extent.cx + 2, 0};
  EXPECT_EQ(DrawTextA(s.dc, "Summe Summe Summe", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 3 * extent.cy);
  // Right-aligned text ends at the box's right edge (logical 150 = pixel 300).
  SetBkMode(s.dc, TRANSPARENT);
  RECT box{0, 0, 150, 50};
  DrawTextA(s.dc, "Summe", 5, &box, DT_RIGHT | DT_SINGLELINE);
  // These starting values make a blank surface fail, since right would stay at -1.
  int left = s.width, right = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Pixel(x, y) != RGB(255, 255, 255)) left = std::min(left, x), right = std::max(right, x);
  EXPECT_LE(right, 300);
  EXPECT_GE(right, 290);
  // At two pixels per unit the text starts about 2 * extent.cx before pixel 300; 4 pixels are
  // allowed for the blank margins of the outer letters.
  EXPECT_NEAR(left, 300 - 2 * extent.cx, 4);
  SelectObject(s.dc, old);
  DeleteObject(font);
}

}  // namespace
