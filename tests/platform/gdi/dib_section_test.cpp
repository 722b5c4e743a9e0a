// DIB sections of 1, 4 and 8 bits per pixel as memory DC surfaces: stored
// indices, their colour tables, drawing into them and copying out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_dib_ext.h"
#include "tests/platform/gdi/gdi_test_support.h"

using gdi_test::DibSurface;

namespace {

// BITMAPINFO declares room for a single colour, so this lays a full table of 256 directly behind
// the header and is cast to BITMAPINFO for the calls.
struct Info {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

// Distinct colours: a 6 x 6 x 6 cube, then greys that are not on it.
std::vector<COLORREF> Table(int n) {
  // Supports 2, 16 and otherwise 256 entries. In the cube, entry r * 36 + g * 6 + b has channels
  // in steps of 51. The 40 greys from index 216 on are 8, 14, 20 up to 242; none is a multiple of
  // 51, so no grey repeats a cube entry.
  std::vector<COLORREF> t;
  if (n == 2) return {RGB(200, 30, 40), RGB(20, 60, 220)};
  if (n == 16) {
    for (int i = 0; i < 16; ++i) t.push_back(RGB(i * 16, 255 - i * 16, (i * 80) % 256));
    return t;
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.push_back(RGB(r * 51, g * 51, b * 51));
  for (int i = 0; t.size() < 256; ++i) t.push_back(RGB(8 + i * 6, 8 + i * 6, 8 + i * 6));
  return t;
}

// Rows are rounded up to whole 32-bit units: 13 pixels take 4 bytes at 1 bit, 8 at 4 bits and 16
// at 8 bits.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The leftmost pixel sits in the highest bits of a byte. At 1 bit, x 9 is bit 6 of byte 1; at 4
// bits, x 3 is the low half of byte 1.
uint32_t IndexAt(const uint8_t* row, int bits, int x) {
  if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (bits == 4) return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
  return row[x];
}

// Clears only the pixel's own bits and keeps its neighbours in the same byte. `v` has to fit the
// depth, as larger values would spill into the next pixel.
void SetIndex(uint8_t* row, int bits, int x, uint32_t v) {
  if (bits == 1) row[x / 8] = uint8_t((row[x / 8] & ~(0x80 >> (x % 8))) | (v << (7 - x % 8)));
  else if (bits == 4) row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4));
  else row[x] = uint8_t(v);
}

// A section of the depth with the table, selected into a memory DC.
struct Section {
  // The table may hold at most 256 colours. `used` is the declared number of entries; 0 means as
  // many as the depth allows. When creation fails, bitmap stays null and nothing is selected, so
  // tests can check it.
  Section(int bits, int w, int h, const std::vector<COLORREF>& table, bool bottomUp = true, DWORD used = 0)
      : bits(bits), width(w), height(h), bottomUp(bottomUp) {
    gdi_test::StartQt();
    Info info{};
    info.header.biSize = 40;
    info.header.biWidth = w;
    info.header.biHeight = bottomUp ? h : -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bits);
    info.header.biClrUsed = used;
    for (size_t i = 0; i < table.size(); ++i)
      info.colors[i] = {GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
    dc = CreateCompatibleDC(nullptr);
    void* data = nullptr;
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &data, nullptr, 0);
    pixels = static_cast<uint8_t*>(data);
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  // A bitmap cannot be deleted while a DC holds it, so the original one goes back first.
  ~Section() {
    if (bitmap) SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The stored row of the line y counted from the top.
  uint8_t* Line(int y) { return pixels + size_t(bottomUp ? height - 1 - y : y) * Stride(width, bits); }
  // Reads memory directly, without going through GDI, so pending drawing has to be finished by
  // GdiFlush or by taking the bitmap out of the DC.
  uint32_t At(int x, int y) { return IndexAt(Line(y), bits, x); }
  int bits, width, height;
  bool bottomUp;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* pixels = nullptr;
};

TEST(IndexedSection, StoredIndicesShowTheirTableColoursAtEveryDepth) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    // A width of 13 leaves the last byte partly used at 1 and 4 bits, and leaves padding after
    // each row at every depth.
    const int n = 1 << bits, w = 13, h = 5;
    std::vector<COLORREF> table = Table(n);
    Section s(bits, w, h, table, bits != 8);  // 8 bits top-down
    ASSERT_NE(s.bitmap, nullptr);
    // A new section holds index 0 everywhere.
    EXPECT_EQ(GetPixel(s.dc, 12, 4), table[0]);
    // The indices are written straight into memory, behind GDI's back. At 4 bits, pixel (2, 1)
    // gets (14 + 3) % 16 = 1. BitBlt and GetPixel both have to pick up these writes.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetIndex(s.Line(y), bits, x, uint32_t(x * 7 + y * 3) % n);
    DibSurface out(w, h);
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, w, h, s.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF expected = table[(x * 7 + y * 3) % n];
        ASSERT_EQ(out.Pixel(x, y), expected) << x << "," << y;
        ASSERT_EQ(GetPixel(s.dc, x, y), expected) << x << "," << y;
      }
  }
}

TEST(IndexedSection, DrawingStoresTheNearestTableEntry) {
  // 1 bit: a colour near the second entry (not black or white).
  {
    Section s(1, 16, 4, Table(2));
    // Squared distance to entry 1, (20, 60, 220), is 4100; to entry 0, (200, 30, 40), it is 42800.
    // So index 1 is stored.
    HBRUSH brush = CreateSolidBrush(RGB(60, 90, 180));
    RECT r{4, 1, 12, 3};
    FillRect(s.dc, &r, brush);
    DeleteObject(brush);
    // The indices are read from memory next, so the drawing has to reach it first.
    GdiFlush();
    EXPECT_EQ(s.At(3, 1), 0u);
    EXPECT_EQ(s.At(4, 1), 1u);
    EXPECT_EQ(s.At(11, 2), 1u);
    EXPECT_EQ(s.At(12, 2), 0u);
    EXPECT_EQ(GetPixel(s.dc, 5, 2), RGB(20, 60, 220));  // the table's colour, not the brush's
  }
  // 8 bits, 256 entries: each drawn colour lands on its nearest entry.
  std::vector<COLORREF> table = Table(256);
  Section s(8, 20, 10, table);
  // Each colour is slightly off its entry. (213, 44, 158) is nearest to the cube entry 153; (57,
  // 56, 58) is at squared distance 5 from grey 56, at index 224, but 110 from the cube's (51, 51,
  // 51).
  struct Case {
    COLORREF drawn;
    uint32_t index;
  } cases[] = {
      {RGB(204 + 9, 51 - 7, 153 + 5), 4 * 36 + 1 * 6 + 3},  // cube entry (204, 51, 153)
      {RGB(255, 255, 250), 215},                           // white
      {RGB(57, 56, 58), 216 + 8},                          // the grey 56
      {RGB(0, 0, 0), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    HBRUSH brush = CreateSolidBrush(cases[i].drawn);
    // Each case fills its own strip of 5 columns, so the four together cover the width of 20.
    RECT r{int(i) * 5, 0, int(i) * 5 + 5, 10};
    FillRect(s.dc, &r, brush);
    DeleteObject(brush);
  }
  // Leaving the DC brings the bits up to date as GdiFlush does.
  SelectObject(s.dc, s.old);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.At(int(i) * 5, 0), cases[i].index);
    EXPECT_EQ(s.At(int(i) * 5 + 4, 9), cases[i].index);
  }
  // The section has to be back in the DC before GetPixel can read it there.
  SelectObject(s.dc, s.bitmap);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), table[cases[0].index]);
}

TEST(IndexedSection, BlitsInMapThroughTheTableAndStoredWritesSurviveDrawing) {
  std::vector<COLORREF> table = Table(16);
  Section s(4, 9, 3, table);
  // A 24-bit DIB of colours near entries 3, 10 and 15 in its three rows.
  struct {
    BITMAPINFOHEADER header;
    // Nine pixels of 3 bytes are 27, padded to 28.
    uint8_t rows[3][28];
  } dib{};
  dib.header = {40, 9, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int near[3] = {3, 10, 15};  // bottom-up: stored row 0 is the last line
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 9; ++x) {
      COLORREF c = table[near[r]];
      // Flipping low bits moves a channel by at most 3, while entries are 16 apart in red and in
      // green, so the intended entry stays the nearest. Entry 3, (48, 207, 240), becomes (49, 205,
      // 243).
      dib.rows[r][3 * x] = uint8_t(GetBValue(c) ^ 3);
      dib.rows[r][3 * x + 1] = uint8_t(GetGValue(c) ^ 2);
      dib.rows[r][3 * x + 2] = uint8_t(GetRValue(c) ^ 1);
    }
  // The result is the number of scan lines copied.
  ASSERT_EQ(StretchDIBits(s.dc, 0, 0, 9, 3, 0, 0, 9, 3, dib.rows, reinterpret_cast<BITMAPINFO*>(&dib),
                          DIB_RGB_COLORS, SRCCOPY),
            3);
  GdiFlush();
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(s.At(x, 2), 3u);
    EXPECT_EQ(s.At(x, 1), 10u);
    EXPECT_EQ(s.At(x, 0), 15u);
  }
  // A program's own write to the bits, then a drawing elsewhere: both stay.
  SetIndex(s.Line(0), 4, 0, 7);
  HBRUSH brush = CreateSolidBrush(table[12]);
  RECT r{5, 0, 9, 1};
  FillRect(s.dc, &r, brush);
  DeleteObject(brush);
  GdiFlush();
  // Only x 5 to 8 of the top line were filled. Index 7 at x 0 would be lost if drawing wrote back
  // an image taken before the direct write, and x 4 still has 15 from the DIB.
  EXPECT_EQ(s.At(0, 0), 7u);
  EXPECT_EQ(s.At(4, 0), 15u);
  EXPECT_EQ(s.At(5, 0), 12u);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), table[7]);
  // StretchBlt out, doubled, and into another indexed section.
  DibSurface out(18, 6);
  ASSERT_TRUE(StretchBlt(out.dc, 0, 0, 18, 6, s.dc, 0, 0, 9, 3, SRCCOPY));
  EXPECT_EQ(out.Pixel(1, 1), table[7]);
  // Doubled, pixel (17, 5) comes from source pixel (8, 2), on the line that holds entry 3.
  EXPECT_EQ(out.Pixel(17, 5), table[3]);
  Section copy(8, 9, 3, Table(256));
  ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 9, 3, s.dc, 0, 0, SRCCOPY));
  GdiFlush();
  // table[3] of the 16 is (48, 207, 240): nearest cube entry (51, 204, 255).
  EXPECT_EQ(copy.At(0, 2), 1u * 36 + 4 * 6 + 5);
}

TEST(IndexedSection, ColourTableReadAndReplaced) {
  Section s(8, 4, 2, Table(256), true, 20);  // 20 real entries
  RGBQUAD got[256];
  EXPECT_EQ(GetDIBColorTable(s.dc, 0, 256, got), 20u);
  // Entry 19 is 0 * 36 + 3 * 6 + 1, so red 0, green 3 * 51 = 153 and blue 51.
  EXPECT_EQ(got[19].rgbRed, 0);
  EXPECT_EQ(got[19].rgbGreen, 153);
  EXPECT_EQ(got[19].rgbBlue, 51);
  // Requests are cut off at the table's end: from 18 only entries 18 and 19 remain, and from 20
  // none.
  EXPECT_EQ(GetDIBColorTable(s.dc, 18, 5, got), 2u);
  EXPECT_EQ(GetDIBColorTable(s.dc, 20, 1, got), 0u);
  // A drawn colour only matches among the 20 entries.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT r{0, 0, 1, 1};
  FillRect(s.dc, &r, white);
  DeleteObject(white);
  GdiFlush();
  // White itself is entry 215, beyond the 20 in use. Of those, (0, 102, 255) is nearest, with
  // squared distance 88434.
  EXPECT_EQ(s.At(0, 0), 17u);  // (0, 102, 255)
  // New colours for stored indices: the pixels change, the indices stay.
  RGBQUAD violet{200, 10, 150, 0};
  EXPECT_EQ(SetDIBColorTable(s.dc, 17, 1, &violet), 1u);
  EXPECT_EQ(s.At(0, 0), 17u);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(150, 10, 200));
  EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0, 0, 0));
  // Writes are cut off in the same way: of five entries from 19 on, one fits.
  EXPECT_EQ(SetDIBColorTable(s.dc, 19, 5, got), 1u);
  EXPECT_EQ(SetDIBColorTable(s.dc, 20, 1, got), 0u);
  // Not for DCs without an indexed section.
  DibSurface plain(2, 2);
  EXPECT_EQ(GetDIBColorTable(plain.dc, 0, 1, got), 0u);
  EXPECT_EQ(SetDIBColorTable(plain.dc, 0, 1, got), 0u);
}

TEST(IndexedSection, GetObjectDescribesSectionsAndBitmaps) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    // The 4-bit section is top-down, so both signs of biHeight are covered; bmHeight is positive
    // in either case.
    Section s(bits, 13, 6, Table(1 << bits), bits != 4);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(s.bitmap, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmType, 0);
    EXPECT_EQ(ds.dsBm.bmWidth, 13);
    EXPECT_EQ(ds.dsBm.bmHeight, 6);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, Stride(13, bits));
    EXPECT_EQ(ds.dsBm.bmPlanes, 1);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, bits);
    EXPECT_EQ(ds.dsBm.bmBits, s.pixels);
    EXPECT_EQ(ds.dsBmih.biSize, 40u);
    EXPECT_EQ(ds.dsBmih.biHeight, bits != 4 ? 6 : -6);
    EXPECT_EQ(ds.dsBmih.biBitCount, bits);
    EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(Stride(13, bits) * 6));
    BITMAP bm{};
    // The size passed in selects the answer: room for a BITMAP gets only that part, and one byte
    // less gets nothing and returns 0.
    ASSERT_EQ(GetObjectA(s.bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBits, s.pixels);
    EXPECT_EQ(GetObjectA(s.bitmap, sizeof bm - 1, &bm), 0);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(dc, 5, 3);
  BITMAP bm{};
  // A compatible bitmap has no bits the program can reach, so it is described by a plain BITMAP
  // with null bmBits even when the size of a DIBSECTION is given.
  ASSERT_EQ(GetObjectA(compatible, sizeof(DIBSECTION), &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr);
  DeleteObject(compatible);
  DeleteDC(dc);
  DibSurface wide(5, 2);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(wide.bitmap, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(ds.dsBmih.biHeight, -2);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 20);
}

TEST(IndexedSection, RefusedHeaders) {
  gdi_test::StartQt();
  Info info{};
  info.header = {40, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // `info` is captured by reference, so each call sees the header as it stands then. The pointer
  // starts out non-null, so the check below proves that a refused header also sets it to null.
  auto make = [&](UINT usage = DIB_RGB_COLORS) {
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), usage, &bits, nullptr, 0);
    EXPECT_EQ(b == nullptr, bits == nullptr);
    if (b) DeleteObject(b);
    return b != nullptr;
  };
  EXPECT_TRUE(make());
  EXPECT_FALSE(make(DIB_PAL_COLORS));
  // Each bad field is put back before the next is tried, so every refusal has a single cause.
  info.header.biSize = 4000;
  EXPECT_FALSE(make());
  info.header.biSize = 40;
  info.header.biCompression = 1;
  EXPECT_FALSE(make());
  info.header.biCompression = BI_RGB;
  info.header.biWidth = 0;
  EXPECT_FALSE(make());
  info.header.biWidth = 4;
  info.header.biBitCount = 2;
  EXPECT_FALSE(make());
  // More entries declared than the depth holds: the depth's entries count.
  info.header.biBitCount = 1;
  info.header.biClrUsed = 300;
  // In blue, green, red order this is pure red, which shows that the second entry was taken over.
  info.colors[1] = {0, 0, 255, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  RGBQUAD got[4];
  // One bit allows two colours, so the declared 300 is reduced to 2.
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, got), 2u);
  EXPECT_EQ(got[1].rgbRed, 255);
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

}  // namespace
