// Packed DIB helpers: header arithmetic, pixel addresses and colours, crops.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vorlan/dormant/bitmaps/dib_bytes.h"
#include "vorlan/dormant/bitmaps/packed_dib.h"

namespace {

int Row(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A packed DIB whose pixel bytes count up from 1 (byte i of the pixel area
// is i * 7 + 1), with a table of `colors` entries.
HGLOBAL MakeDib(int width, int height, int bits, uint32_t colors, uint32_t clrUsed = 0) {
  size_t pixels = size_t(Row(width, bits)) * height;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors + pixels);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  dib_bytes::WriteInfoHeader(p, {40, width, height, 1, uint16_t(bits), 0, uint32_t(pixels), 0, 0, clrUsed, 0});
  for (uint32_t i = 0; i < 4 * colors; ++i) p[40 + i] = uint8_t(i + 100);
  for (size_t i = 0; i < pixels; ++i) p[40 + 4 * colors + i] = uint8_t(i * 7 + 1);
  GlobalUnlock(block);
  return block;
}

std::vector<uint8_t> Bytes(HGLOBAL block) {
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> v(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return v;
}

uint8_t Bit(const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }
uint8_t Nibble(const uint8_t* row, uint32_t x) { return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4; }

TEST(PackedDib, PixelAddressesAtTheCorners) {
  TDib dib(5, 3, 0);
  ASSERT_TRUE(dib.IsOK());
  int row = Row(5, 24);
  EXPECT_EQ(DibPixelAddress(&dib, 0, 0), dib.GetBits() + 2 * row);
  EXPECT_EQ(DibPixelAddress(&dib, 4, 2), dib.GetBits() + 3 * 4);
  EXPECT_EQ(DibPixelAddress(&dib, 5, 0), nullptr);
  EXPECT_EQ(DibPixelAddress(&dib, 0, 3), nullptr);
  EXPECT_EQ(DibPixelAddress(&dib, -1, 0), nullptr);
  TDib mono(17, 2, 2);
  EXPECT_EQ(DibPixelAddress(&mono, 9, 0), mono.GetBits() + Row(17, 1) + 1);
}

TEST(PackedDib, ColourCounts) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 8;
  h.biClrUsed = 20;
  EXPECT_EQ(DibNumColors(&h), 20);
  EXPECT_EQ(DibHeaderColorCount(&h), 20u);
  h.biClrUsed = 0;
  EXPECT_EQ(DibNumColors(&h), 256);
  EXPECT_EQ(DibColorTableSize(&h), 1024);
  for (WORD bits : {16, 24, 32}) {
    h.biBitCount = bits;
    EXPECT_EQ(DibNumColors(&h), 0);
    EXPECT_EQ(DibHeaderColorCount(&h), 0u) << bits;
  }
  h.biBitCount = 4;
  EXPECT_EQ(DibHeaderColorCount(&h), 16u);
  EXPECT_EQ(DibHeaderColorCount(nullptr), 0u);
  BITMAPCOREHEADER core{12, 4, 4, 1, 4};
  EXPECT_EQ(DibColorTableSize(reinterpret_cast<BITMAPINFOHEADER*>(&core)), 48);
  EXPECT_EQ(SumOfSquares(3, 4, 12), 169);
  uint8_t quads[8] = {1, 2, 3, 4, 5, 6, 7, 8}, entries[8];
  RgbQuadsToPaletteEntries(quads, entries, 2);
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + 8), (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 0}));
}

TEST(PackedDib, PixelColours) {
  TDib true24(2, 2, 0);
  uint8_t* p = DibPixelAddress(&true24, 1, 0);
  p[0] = 10, p[1] = 20, p[2] = 30;
  TColor c;
  ASSERT_TRUE(GetDibPixelColor(&true24, 1, 0, &c));
  EXPECT_EQ(c, TColor(30, 20, 10));
  TDib indexed(4, 1, 16);
  indexed.GetColors()[5] = {1, 2, 3, 0};
  *DibPixelAddress(&indexed, 3, 0) = 0x05;
  ASSERT_TRUE(GetDibPixelColor(&indexed, 3, 0, &c));
  EXPECT_EQ(c, TColor(3, 2, 1));
  EXPECT_FALSE(GetDibPixelColor(&indexed, 4, 0, &c));
  HGLOBAL b16 = MakeDib(3, 3, 16, 0);
  TDib sixteen(b16);
  EXPECT_FALSE(GetDibPixelColor(&sixteen, 2, 2, &c));  // no three-byte read past the end
}

struct CropCase {
  int bits;
  uint32_t colors;
};

TEST(PackedDib, CropsCopyThePieceAtEveryDepth) {
  const int W = 29, H = 5;
  for (CropCase c : {CropCase{1, 2}, CropCase{4, 16}, CropCase{8, 256}, CropCase{16, 0}, CropCase{24, 0},
                     CropCase{32, 0}}) {
    for (uint32_t x : {0u, 3u, 5u}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, x " << x);
      uint32_t w = W - x, y = 1, h = 3;  // reaches the right edge: the last byte of a row
      HGLOBAL src = MakeDib(W, H, c.bits, c.colors);
      HGLOBAL out = CropPackedDib(src, x, y, w, h);
      ASSERT_NE(out, nullptr);
      auto s = Bytes(src), o = Bytes(out);
      dib_bytes::InfoHeader oh = dib_bytes::ReadInfoHeader(o.data());
      uint32_t table = c.bits <= 8 ? (1u << c.bits) * 4 : 0;
      EXPECT_EQ(o.size(), 40 + table + size_t(Row(w, c.bits)) * h);
      EXPECT_EQ(oh.width, int(w));
      EXPECT_EQ(oh.clrUsed, c.colors);
      EXPECT_EQ(oh.xPelsPerMeter, 2953);
      EXPECT_EQ(0, std::memcmp(o.data() + 40, s.data() + 40, 4 * c.colors));
      for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* sr = s.data() + 40 + 4 * c.colors + (r + y) * Row(W, c.bits);
        const uint8_t* orow = o.data() + 40 + 4 * c.colors + r * Row(w, c.bits);
        for (uint32_t i = 0; i < w; ++i) {
          if (c.bits == 1)
            ASSERT_EQ(Bit(orow, i), Bit(sr, x + i)) << i;
          else if (c.bits == 4)
            ASSERT_EQ(Nibble(orow, i), Nibble(sr, x + i)) << i;
          else
            ASSERT_EQ(0, std::memcmp(orow + i * c.bits / 8, sr + (x + i) * c.bits / 8, c.bits / 8)) << i;
        }
      }
      GlobalFree(out);
      GlobalFree(src);
    }
  }
}

TEST(PackedDib, CropsRefuseDamagedBlocksAndPiecesOutside) {
  HGLOBAL src = MakeDib(10, 10, 8, 256);
  EXPECT_EQ(CropPackedDib(nullptr, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(CropPackedDib(src, 5, 0, 6, 1), nullptr);
  EXPECT_EQ(CropPackedDib(src, 0, 9, 1, 2), nullptr);
  EXPECT_EQ(CropPackedDib(src, 0xFFFFFFFFu, 0, 2, 1), nullptr);
  EXPECT_EQ(CropPackedDib(src, 0, 0, 0, 1), nullptr);
  HGLOBAL whole = CropPackedDib(src, 0, 0, 10, 10);
  EXPECT_NE(whole, nullptr);
  GlobalFree(whole);
  HGLOBAL shortBlock = GlobalReAlloc(src, GlobalSize(src) - 1, 0);
  EXPECT_EQ(CropPackedDib(shortBlock, 0, 0, 1, 1), nullptr);
  HGLOBAL tooManyColours = MakeDib(4, 4, 8, 256, 300);
  EXPECT_EQ(CropPackedDib(tooManyColours, 0, 0, 1, 1), nullptr);
  GlobalFree(tooManyColours);
  GlobalFree(shortBlock);
}

TEST(PackedDib, DuplicateCopiesEveryByte) {
  HGLOBAL src = MakeDib(3, 3, 24, 0);
  HGLOBAL copy = DuplicateGlobalBlock(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Bytes(copy), Bytes(src));
  EXPECT_EQ(DuplicateGlobalBlock(nullptr), nullptr);
  GlobalFree(copy);
  GlobalFree(src);
}

}  // namespace
