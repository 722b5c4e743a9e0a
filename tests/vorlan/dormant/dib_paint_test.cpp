// DIB painting on memory DCs whose pixels are read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vorlan/dormant/bitmaps/dib_paint.h"

namespace {

// A memory DC on a 24-bit, bottom-up DIB section filled with one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int w, h, row;
  // Rows are padded to a multiple of 4 bytes: for width 2, (48 + 31) / 32 * 4 = 8 bytes for 6
  // bytes of pixels.
  Canvas(int width, int height, COLORREF fill) : w(width), h(height), row(((width * 24 + 31) / 32) * 4) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader = {40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* b = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &b, nullptr, 0);
    bits = static_cast<uint8_t*>(b);
    old = SelectObject(dc, section);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
  // Bottom-up storage puts the top line last in memory, hence h - 1 - y.
  uint8_t* At(int x, int y) { return bits + (h - 1 - y) * row + 3 * x; }
  void Set(int x, int y, COLORREF c) {
    uint8_t* p = At(x, y);
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
  COLORREF Get(int x, int y) {
    // GDI may hold back drawing calls in a batch, so they are flushed before the bits are read
    // directly.
    GdiFlush();
    uint8_t* p = At(x, y);
    return RGB(p[2], p[1], p[0]);
  }
};

// A 24- or 32-bit DIB with the colours of a top-down list of lines.
std::unique_ptr<TDib> Dib(int bits, const std::vector<std::vector<COLORREF>>& lines) {
  // The first line sets the width; the other lines must be at least as long.
  int h = int(lines.size()), w = int(lines[0].size());
  auto d = std::make_unique<TDib>(w, h, 0);
  if (bits == 32) {
    // The 32-bit variant is built by hand as a packed DIB: the 40-byte header with the pixels
    // right behind it. Four bytes a pixel need no row padding.
    HGLOBAL block = GlobalAlloc(GHND, 40 + size_t(w) * 4 * h);
    auto* p = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *p = {40, w, h, 1, 32, BI_RGB, DWORD(w * 4 * h), 0, 0, 0, 0};
    GlobalUnlock(block);
    d = std::make_unique<TDib>(block);
  }
  int p = bits / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = d->GetBits() + (h - 1 - y) * d->RowBytes() + p * x;
      COLORREF c = lines[y][x];
      px[0] = GetBValue(c), px[1] = GetGValue(c), px[2] = GetRValue(c);
      // A non-zero fourth byte shows whether the painting code copies, clears or fills it.
      if (p == 4) px[3] = 0x5A;
    }
  return d;
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0), kKey = RGB(0, 255, 0);

TEST(DibPaint, BuildMasksAt24And32Bits) {
  for (int bits : {24, 32}) {
    for (COLORREF key : {kWhite, kBlack}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, key " << key);
      // Either key matches two of the four pixels: the top line for white, the left column for
      // black.
      auto src = Dib(bits, {{key, kWhite}, {kBlack, kRed}});
      TMaskedDib m;
      m.source = src.get();
      m.key = key;
      m.BuildMasks();
      ASSERT_TRUE(m.mask && m.image);
      int p = bits / 8;
      auto pixel = [&](TDib& d, int x, int y) {
        const uint8_t* px = d.GetBits() + (1 - y) * d.RowBytes() + p * x;
        return std::vector<uint8_t>(px, px + p);
      };
      std::vector<uint8_t> ff(p, 0xFF), zero(p, 0);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const uint8_t* s = src->GetBits() + (1 - y) * src->RowBytes() + p * x;
          // The key is compared on the three colour bytes; the fourth is ignored, yet mask and
          // image are checked with it included.
          bool isKey = RGB(s[2], s[1], s[0]) == key;
          EXPECT_EQ(pixel(*m.mask, x, y), isKey ? ff : zero) << x << "," << y;
          EXPECT_EQ(pixel(*m.image, x, y), isKey ? zero : std::vector<uint8_t>(s, s + p)) << x << "," << y;
        }
    }
  }
}

TEST(DibPaint, MaskedPaintingKeepsTheBackgroundUnderTheKey) {
  for (int bits : {24, 32}) {
    Canvas c(4, 2, RGB(10, 20, 30));
    auto src = Dib(bits, {{kKey, kWhite}, {kBlack, kRed}});
    TDC dc(c.dc);
    // Stretching 2 x 2 to 4 x 2 makes each source pixel two columns wide: the key covers x 0 and 1
    // of the top line, white covers 2 and 3.
    PaintDibMasked(dc, TRect(0, 0, 4, 2), src.get(), kKey);
    EXPECT_EQ(c.Get(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(c.Get(1, 0), RGB(10, 20, 30));
    EXPECT_EQ(c.Get(2, 0), kWhite);
    EXPECT_EQ(c.Get(0, 1), kBlack);
    EXPECT_EQ(c.Get(3, 1), kRed);
  }
}

TEST(DibPaint, MaskedPaintingOfAColourTableDibRestoresTheTable) {
  Canvas c(2, 1, RGB(10, 20, 30));
  TDib dib(2, 1, 16);
  // RGBQUAD lists blue, green, red, so this is pure green.
  dib.GetColors()[0] = {0, 255, 0, 0};  // the key
  dib.GetColors()[1] = {0, 0, 255, 0};  // red
  // Sixteen colours mean 4 bits a pixel, with the left pixel in the high half of the byte.
  dib.GetBits()[0] = 0x01;              // pixel 0: entry 0, pixel 1: entry 1
  std::vector<RGBQUAD> before(dib.GetColors(), dib.GetColors() + 16);
  TDC dc(c.dc);
  PaintDibMasked(dc, TRect(0, 0, 2, 1), &dib, kKey);
  EXPECT_EQ(c.Get(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(c.Get(1, 0), kRed);
  // Painting may alter the colour table on the way but has to leave it as it was found.
  EXPECT_EQ(0, std::memcmp(before.data(), dib.GetColors(), 16 * sizeof(RGBQUAD)));
}

TEST(DibPaint, FitTable) {
  struct Case {
    // Alignment 0 is left or top, 1 centre, 2 right or bottom. For 200 x 100 in a box of 100 x 100
    // the picture becomes 100 x 50, leaving 50 lines: centred it starts at 25, at the bottom at
    // 50. In the 101 x 51 box a square becomes 51 x 51 and starts at (101 - 51) / 2 = 25.
    int dw, dh, h, v;
    TRect box, want;
  } cases[] = {
      {200, 100, 1, 1, {0, 0, 100, 100}, {0, 25, 100, 75}},
      {200, 100, 0, 0, {10, 10, 110, 110}, {10, 10, 110, 60}},
      {200, 100, 2, 2, {0, 0, 100, 100}, {0, 50, 100, 100}},
      {100, 200, 1, 1, {0, 0, 100, 100}, {25, 0, 75, 100}},
      {100, 200, 2, 0, {0, 0, 100, 100}, {50, 0, 100, 100}},
      {30, 30, 1, 1, {0, 0, 101, 51}, {25, 0, 76, 51}},
      {30, 10, 7, 7, {0, 0, 90, 90}, {0, 0, 90, 30}},  // other alignments place left and top
  };
  for (const Case& k : cases) {
    Canvas c(120, 120, 0);
    TDC dc(c.dc);
    TDib dib(k.dw, k.dh, 0);
    TDibPaintOptions o;
    o.stretch = o.keepAspect = true;
    o.hAlign = k.h, o.vAlign = k.v;
    o.source = TRect(0, 0, k.dw, k.dh);
    o.destination = k.box;
    ASSERT_TRUE(PaintDibWithOptions(dc, &dib, o));
    // The destination is both input and output: the call replaces the box with the fitted
    // rectangle.
    EXPECT_EQ((std::vector<LONG>{o.destination.left, o.destination.top, o.destination.right, o.destination.bottom}),
              (std::vector<LONG>{k.want.left, k.want.top, k.want.right, k.want.bottom}))
        << k.dw << "x" << k.dh << " " << k.h << "/" << k.v;
  }
  Canvas c(10, 10, 0);
  TDC dc(c.dc);
  TDib dib(200, 100, 0);
  TDibPaintOptions o;
  // Without stretch the aspect option has no effect and the box comes back unchanged.
  o.keepAspect = true;
  o.destination = TRect(0, 0, 100, 100);
  ASSERT_TRUE(PaintDibWithOptions(dc, &dib, o));
  EXPECT_EQ(o.destination.bottom, 100);
  EXPECT_FALSE(PaintDibWithOptions(dc, nullptr, o));
}

TEST(DibPaint, PaintDibUnstretchedAndStretched) {
  auto dib = Dib(24, {{kRed, kKey}, {kBlack, kWhite}});
  Canvas c(6, 6, RGB(1, 2, 3));
  TDC dc(c.dc);
  ASSERT_TRUE(PaintDib(dc, dib.get(), TRect(0, 0, 2, 2), TRect(1, 1, 3, 3), false, true));
  EXPECT_EQ(c.Get(1, 1), kRed);
  EXPECT_EQ(c.Get(2, 1), kKey);
  EXPECT_EQ(c.Get(1, 2), kBlack);
  EXPECT_EQ(c.Get(0, 0), RGB(1, 2, 3));
  // Each source pixel becomes a 2 x 2 block below y = 2, so red covers (0, 2) to (1, 3) and white
  // covers (2, 4) to (3, 5).
  ASSERT_TRUE(PaintDib(dc, dib.get(), TRect(0, 0, 2, 2), TRect(0, 2, 4, 6), true, true));
  EXPECT_EQ(c.Get(1, 3), kRed);
  EXPECT_EQ(c.Get(3, 5), kWhite);
  EXPECT_FALSE(PaintDib(dc, nullptr, TRect(), TRect(), false, false));
}

TEST(DibPaint, KeyColourUnscaledAndScaled) {
  auto dib = Dib(24, {{kRed, kKey, kWhite}, {kKey, kBlack, kRed}});
  const COLORREF back = RGB(9, 9, 9);
  {
    Canvas c(8, 8, back);
    // A width and height of -1 mean the DIB's own size, here 3 x 2, so x 2 to 4 and y 3 to 4 are
    // touched.
    EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 2, 3, -1, -1, kKey, nullptr), 1);
    EXPECT_EQ(c.Get(2, 3), kRed);
    EXPECT_EQ(c.Get(3, 3), back);
    EXPECT_EQ(c.Get(4, 3), kWhite);
    EXPECT_EQ(c.Get(2, 4), back);
    EXPECT_EQ(c.Get(3, 4), kBlack);
    EXPECT_EQ(c.Get(5, 3), back);
  }
  {
    Canvas c(8, 8, back);
    // Doubling 3 x 2 to 6 x 4 must widen the transparent pixels as well, which leaves two
    // background columns where one key pixel was.
    EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 0, 0, 6, 4, kKey, nullptr), 1);
    std::vector<COLORREF> top, bottom;
    for (int x = 0; x < 6; ++x) top.push_back(c.Get(x, 0)), bottom.push_back(c.Get(x, 3));
    EXPECT_EQ(top, (std::vector<COLORREF>{kRed, kRed, back, back, kWhite, kWhite}));
    EXPECT_EQ(bottom, (std::vector<COLORREF>{back, back, kBlack, kBlack, kRed, kRed}));
    EXPECT_EQ(c.Get(6, 0), back);
    EXPECT_EQ(c.Get(0, 4), back);
  }
}

TEST(DibPaint, KeyColourRefusalsAndClipping) {
  auto dib = Dib(24, {{kRed, kRed}, {kRed, kRed}});
  Canvas c(8, 8, kBlack);
  EXPECT_EQ(PaintDibKeyColor(nullptr, c.dc, 0, 0, 2, 2, kKey, nullptr), 0);
  EXPECT_EQ(PaintDibKeyColor(dib.get(), nullptr, 0, 0, 2, 2, kKey, nullptr), 0);
  EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 0, 0, 0, 2, kKey, nullptr), 0);
  TDib indexed(2, 2, 256);
  // A DIB with a colour table is refused.
  EXPECT_EQ(PaintDibKeyColor(&indexed, c.dc, 0, 0, 2, 2, kKey, nullptr), 0);
  // Wholly outside the clip box: nothing changes, the result is 1.
  RECT clip{0, 0, 3, 3};
  EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 5, 5, 2, 2, kKey, &clip), 1);
  EXPECT_EQ(c.Get(5, 5), kBlack);
  // Partly inside: only the clipped part is painted; the clip box after the
  // call is the one before it.
  RECT before, after;
  GetClipBox(c.dc, &before);
  // The picture spans 2 to 4 and the clip box ends at 3, so (2, 2) is the one pixel left to paint.
  EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 2, 2, 2, 2, kKey, &clip), 1);
  GetClipBox(c.dc, &after);
  EXPECT_EQ(c.Get(2, 2), kRed);
  EXPECT_EQ(c.Get(3, 3), kBlack);
  EXPECT_EQ((std::vector<LONG>{after.left, after.top, after.right, after.bottom}),
            (std::vector<LONG>{before.left, before.top, before.right, before.bottom}));
  // With a clip region already set: the region after is it united with the
  // box saved.
  HRGN r = CreateRectRgn(1, 1, 5, 5);
  SelectClipRgn(c.dc, r);
  // SelectClipRgn works on a copy of the region, so the handle can be deleted straight away.
  DeleteObject(r);
  RECT inner{4, 4, 8, 8};
  // The picture spans 3 to 5 and the inner box starts at 4, leaving just (4, 4).
  EXPECT_EQ(PaintDibKeyColor(dib.get(), c.dc, 3, 3, 2, 2, kKey, &inner), 1);
  EXPECT_EQ(c.Get(4, 4), kRed);
  EXPECT_EQ(c.Get(3, 3), kBlack);
  GetClipBox(c.dc, &after);
  EXPECT_EQ((std::vector<LONG>{after.left, after.top, after.right, after.bottom}), (std::vector<LONG>{1, 1, 5, 5}));
}

TEST(DibPaint, PalettePathOnAnEightBitScreen) {
  // The screen depth is shared by the whole process, so it is set back to 32 at the end for the
  // tests that follow.
  gdi_palette::SetScreenDepthForTests(8);
  Canvas c(4, 1, 0);
  TDC dc(c.dc);
  EXPECT_FALSE(IsTrueColorDC(dc));
  // Through the halftone palette: a colour off the cube maps to its
  // nearest entry.
  auto dib = Dib(24, {{RGB(50, 100, 160), RGB(255, 0, 0)}});
  ASSERT_TRUE(PaintDib(dc, dib.get(), TRect(0, 0, 2, 1), TRect(0, 0, 2, 1), false, true));
  // Each channel moves to the nearest multiple of 51: 50 to 51, 100 to 102, 160 to 153.
  EXPECT_EQ(c.Get(0, 0), RGB(51, 102, 153));
  EXPECT_EQ(c.Get(1, 0), RGB(255, 0, 0));
  // With the DIB's own table realised, its colours stay exact.
  TDib indexed(2, 1, 256);
  indexed.GetColors()[7] = {160, 100, 50, 0};
  indexed.GetBits()[0] = 7;
  indexed.GetBits()[1] = 7;
  ASSERT_TRUE(PaintDib(dc, &indexed, TRect(0, 0, 2, 1), TRect(2, 0, 4, 1), false, true));
  EXPECT_EQ(c.Get(2, 0), RGB(50, 100, 160));
  // The last argument decides whether the DIB's own table is used; with false the same pixels go
  // through the halftone palette and lose their exact colour.
  ASSERT_TRUE(PaintDib(dc, &indexed, TRect(0, 0, 2, 1), TRect(2, 0, 4, 1), false, false));
  EXPECT_EQ(c.Get(3, 0), RGB(51, 102, 153));
  gdi_palette::SetScreenDepthForTests(32);
}

TEST(DibPaint, HalftonePaletteAndBitmaps) {
  auto palette = MakeHalftonePalette();
  ASSERT_NE(palette->GetHandle(), nullptr);
  EXPECT_EQ(palette->GetNumEntries(), 256u);
  PALETTEENTRY e[256];
  ASSERT_EQ(palette->GetPaletteEntries(0, 256, e), 256u);
  EXPECT_EQ(RGB(e[0].peRed, e[0].peGreen, e[0].peBlue), 0u);
  EXPECT_EQ(RGB(e[255].peRed, e[255].peGreen, e[255].peBlue), kWhite);
  auto dib = Dib(24, {{kRed, kKey}, {kBlack, kWhite}});
  std::unique_ptr<TBitmap> bitmap(DibToBitmap(dib.get(), TSize(4, 4)));
  ASSERT_NE(bitmap, nullptr);
  TDib back(*bitmap);
  ASSERT_TRUE(back.IsOK());
  EXPECT_EQ(back.Width(), 4);
  TColor c;
  // The rows are bottom-up, so row 3 of 4 is the top line. Its fourth pixel starts at byte 9 and,
  // after doubling, comes from the second source column.
  const uint8_t* p = back.GetBits() + 3 * back.RowBytes();  // top line
  EXPECT_EQ(RGB(p[2], p[1], p[0]), kRed);
  EXPECT_EQ(RGB(p[11], p[10], p[9]), kKey);
}

TEST(DibPaint, RasterOperationsAndPixels) {
  Canvas a(2, 1, RGB(0xF0, 0x0F, 0xFF)), b(2, 1, RGB(0x3C, 0x3C, 0x00));
  EXPECT_TRUE(BitBlt(a.dc, 0, 0, 1, 1, b.dc, 0, 0, SRCAND));
  // Channel by channel: F0 & 3C = 30, 0F & 3C = 0C, FF & 00 = 00. The OR below gives FC, 3F and
  // FF.
  EXPECT_EQ(a.Get(0, 0), RGB(0x30, 0x0C, 0x00));
  EXPECT_TRUE(BitBlt(a.dc, 1, 0, 1, 1, b.dc, 0, 0, SRCPAINT));
  EXPECT_EQ(a.Get(1, 0), RGB(0xFC, 0x3F, 0xFF));
  EXPECT_EQ(GetPixel(a.dc, 1, 0), RGB(0xFC, 0x3F, 0xFF));
  EXPECT_EQ(GetPixel(a.dc, 5, 0), CLR_INVALID);
  EXPECT_TRUE(PatBlt(a.dc, 0, 0, 2, 1, WHITENESS));
  EXPECT_EQ(a.Get(0, 0), kWhite);
  // The call returns the previous mode, which for a new DC is BLACKONWHITE.
  EXPECT_EQ(SetStretchBltMode(a.dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(a.dc), COLORONCOLOR);
}

}  // namespace
