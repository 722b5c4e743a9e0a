// Packed DIB helpers: header arithmetic, pixel addresses and colours, crops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/gdi/gdi_dib_section.h"
#include "platform/owl/owl_dc.h"
#include "platform/shell/extract_icon.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"

#include "vorlan/dormant/bitmaps/dib_bytes.h"
#include "vorlan/dormant/bitmaps/packed_dib.h"

namespace {

// A DIB row is padded up to a multiple of 4 bytes. 5 pixels at 24 bits are 120 bits: (120 + 31) /
// 32 is 4, so the row takes 16 bytes, one of them padding.
int Row(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A packed DIB whose pixel bytes count up from 1 (byte i of the pixel area
// is i * 7 + 1), with a table of `colors` entries.
HGLOBAL MakeDib(int width, int height, int bits, uint32_t colors, uint32_t clrUsed = 0) {
  // The pixel area includes the row padding, which gets counting bytes too, so a copy that
  // confuses padding with pixels shows up.
  size_t pixels = size_t(Row(width, bits)) * height;
  // 40 bytes is the info header; each table entry takes 4 bytes, and the pixels follow the table
  // directly.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors + pixels);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  dib_bytes::WriteInfoHeader(p, {40, width, height, 1, uint16_t(bits), 0, uint32_t(pixels), 0, 0, clrUsed, 0});
  // The fourth, reserved byte of each entry is filled as well, so it is not zero as it would be in
  // a table from GDI.
  for (uint32_t i = 0; i < 4 * colors; ++i) p[40 + i] = uint8_t(i + 100);
  // Because 7 is odd, the byte values repeat only after 256 bytes, so a crop that starts at the
  // wrong column or row will not match by chance.
  for (size_t i = 0; i < pixels; ++i) p[40 + 4 * colors + i] = uint8_t(i * 7 + 1);
  GlobalUnlock(block);
  return block;
}

// Copies the whole block, as long as GlobalSize reports, so the bytes stay usable after the unlock
// and after the block is freed. Size checks on the result rely on GlobalSize giving the exact
// length asked for.
std::vector<uint8_t> Bytes(HGLOBAL block) {
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> v(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return v;
}

// The leftmost pixel is the highest bit: x 9 is in byte 1, shifted right by 6.
uint8_t Bit(const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }
// Even pixels sit in the high half of a byte, odd ones in the low half.
uint8_t Nibble(const uint8_t* row, uint32_t x) { return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4; }

// Addresses count y from the top, while the rows lie bottom row first in memory. Any coordinate
// outside the image must give null.
TEST(PackedDib, PixelAddressesAtTheCorners) {
  TDib dib(5, 3, 0);
  ASSERT_TRUE(dib.IsOK());
  int row = Row(5, 24);
  // The top row is the last of three, so it begins 2 * 16 = 32 bytes into the pixels.
  EXPECT_EQ(DibPixelAddress(&dib, 0, 0), dib.GetBits() + 2 * row);
  // The bottom right pixel is in the first row in memory, 4 pixels of 3 bytes along.
  EXPECT_EQ(DibPixelAddress(&dib, 4, 2), dib.GetBits() + 3 * 4);
  EXPECT_EQ(DibPixelAddress(&dib, 5, 0), nullptr);
  EXPECT_EQ(DibPixelAddress(&dib, 0, 3), nullptr);
  EXPECT_EQ(DibPixelAddress(&dib, -1, 0), nullptr);
  TDib mono(17, 2, 2);
  // 17 one-bit pixels need a 4-byte row. The top of two rows starts at 4, and pixel 9 is in its
  // second byte, so the offset is 5.
  EXPECT_EQ(DibPixelAddress(&mono, 9, 0), mono.GetBits() + Row(17, 1) + 1);
}

TEST(PackedDib, ColourCounts) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 8;
  h.biClrUsed = 20;
  // A nonzero biClrUsed takes precedence over the 256 colours that 8 bits would allow.
  EXPECT_EQ(DibNumColors(&h), 20);
  EXPECT_EQ(DibHeaderColorCount(&h), 20u);
  h.biClrUsed = 0;
  EXPECT_EQ(DibNumColors(&h), 256);
  EXPECT_EQ(DibColorTableSize(&h), 1024);
  // Above 8 bits a pixel holds its colour itself, so with biClrUsed at 0 there is no table to
  // count.
  for (WORD bits : {16, 24, 32}) {
    h.biBitCount = bits;
    EXPECT_EQ(DibNumColors(&h), 0);
    EXPECT_EQ(DibHeaderColorCount(&h), 0u) << bits;
  }
  h.biBitCount = 4;
  EXPECT_EQ(DibHeaderColorCount(&h), 16u);
  EXPECT_EQ(DibHeaderColorCount(nullptr), 0u);
  // The old core header is told apart by its size of 12. Its table entries have 3 bytes instead of
  // 4, so 16 colours take 48 bytes.
  BITMAPCOREHEADER core{12, 4, 4, 1, 4};
  EXPECT_EQ(DibColorTableSize(reinterpret_cast<BITMAPINFOHEADER*>(&core)), 48);
  EXPECT_EQ(SumOfSquares(3, 4, 12), 169);
  uint8_t quads[8] = {1, 2, 3, 4, 5, 6, 7, 8}, entries[8];
  RgbQuadsToPaletteEntries(quads, entries, 2);
  // A quad is stored blue, green, red, a palette entry red, green, blue. The first and third bytes
  // swap places, and the reserved bytes 4 and 8 become zero flags.
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + 8), (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 0}));
}

TEST(PackedDib, PixelColours) {
  TDib true24(2, 2, 0);
  uint8_t* p = DibPixelAddress(&true24, 1, 0);
  // Pixel bytes run blue, green, red, so the colour read back is red 30, green 20, blue 10.
  p[0] = 10, p[1] = 20, p[2] = 30;
  TColor c;
  ASSERT_TRUE(GetDibPixelColor(&true24, 1, 0, &c));
  EXPECT_EQ(c, TColor(30, 20, 10));
  TDib indexed(4, 1, 16);
  // The entry is blue 1, green 2, red 3. Pixel 3 is an odd one, so its index is the low half of
  // the byte, the 5 in 0x05.
  indexed.GetColors()[5] = {1, 2, 3, 0};
  *DibPixelAddress(&indexed, 3, 0) = 0x05;
  ASSERT_TRUE(GetDibPixelColor(&indexed, 3, 0, &c));
  EXPECT_EQ(c, TColor(3, 2, 1));
  EXPECT_FALSE(GetDibPixelColor(&indexed, 4, 0, &c));
  // The 16-bit depth is refused even for a pixel inside the image.
  HGLOBAL b16 = MakeDib(3, 3, 16, 0);
  TDib sixteen(b16);
  EXPECT_FALSE(GetDibPixelColor(&sixteen, 2, 2, &c));  // no three-byte read past the end
}

struct CropCase {
  int bits;
  uint32_t colors;
};

TEST(PackedDib, CropsCopyThePieceAtEveryDepth) {
  // 29 pixels end in the middle of a byte at both 1 bit (3 bytes and 5 bits) and 4 bits (14 and a
  // half bytes).
  const int W = 29, H = 5;
  for (CropCase c : {CropCase{1, 2}, CropCase{4, 16}, CropCase{8, 256}, CropCase{16, 0}, CropCase{24, 0},
                     CropCase{32, 0}}) {
    // Offsets 3 and 5 start inside a byte at 1 and 4 bits, so the crop has to shift pixels across
    // byte borders; offset 0 is the plain copy.
    for (uint32_t x : {0u, 3u, 5u}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, x " << x);
      uint32_t w = W - x, y = 1, h = 3;  // reaches the right edge: the last byte of a row
      HGLOBAL src = MakeDib(W, H, c.bits, c.colors);
      HGLOBAL out = CropPackedDib(src, x, y, w, h);
      ASSERT_NE(out, nullptr);
      auto s = Bytes(src), o = Bytes(out);
      dib_bytes::InfoHeader oh = dib_bytes::ReadInfoHeader(o.data());
      // A table exists only up to 8 bits, with 4 bytes for each possible index: 8, 64 or 1024
      // bytes.
      uint32_t table = c.bits <= 8 ? (1u << c.bits) * 4 : 0;
      EXPECT_EQ(o.size(), 40 + table + size_t(Row(w, c.bits)) * h);
      EXPECT_EQ(oh.width, int(w));
      // The source header says 0, meaning a full table; the crop writes the count out.
      EXPECT_EQ(oh.clrUsed, c.colors);
      // The source has 0 here, so this value is set by the crop and not carried over.
      EXPECT_EQ(oh.xPelsPerMeter, 2953);
      EXPECT_EQ(0, std::memcmp(o.data() + 40, s.data() + 40, 4 * c.colors));
      for (uint32_t r = 0; r < h; ++r) {
        // One row is left out above the piece and one below, so it covers rows 1 to 3 in memory
        // whichever end y is counted from.
        const uint8_t* sr = s.data() + 40 + 4 * c.colors + (r + y) * Row(W, c.bits);
        const uint8_t* orow = o.data() + 40 + 4 * c.colors + r * Row(w, c.bits);
        // Only the pixels of the piece are compared; padding at the end of a row may differ.
        for (uint32_t i = 0; i < w; ++i) {
          if (c.bits == 1)
            ASSERT_EQ(Bit(orow, i), Bit(sr, x + i)) << i;
          else if (c.bits == 4)
            ASSERT_EQ(Nibble(orow, i), Nibble(sr, x + i)) << i;
          else
            ASSERT_EQ(0, std::memcmp(orow + i * c.bits / 8, sr + (x + i) * c.bits / 8, c.bits / 8)) << i;
        }
      }
      // The crop is a block of its own and leaves the source with the caller, so both are freed.
      GlobalFree(out);
      GlobalFree(src);
    }
  }
}

TEST(PackedDib, CropsRefuseDamagedBlocksAndPiecesOutside) {
  HGLOBAL src = MakeDib(10, 10, 8, 256);
  EXPECT_EQ(CropPackedDib(nullptr, 0, 0, 1, 1), nullptr);
  // 5 + 6 is 11, one column past the width of 10; the next case does the same with rows.
  EXPECT_EQ(CropPackedDib(src, 5, 0, 6, 1), nullptr);
  EXPECT_EQ(CropPackedDib(src, 0, 9, 1, 2), nullptr);
  // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a bounds check on the plain sum would let this piece
  // through.
  EXPECT_EQ(CropPackedDib(src, 0xFFFFFFFFu, 0, 2, 1), nullptr);
  EXPECT_EQ(CropPackedDib(src, 0, 0, 0, 1), nullptr);
  HGLOBAL whole = CropPackedDib(src, 0, 0, 10, 10);
  EXPECT_NE(whole, nullptr);
  GlobalFree(whole);
  // Rows of 10 bytes are padded to 12, so the byte cut off is only padding, yet the whole block is
  // refused. The new handle replaces src from here on.
  HGLOBAL shortBlock = GlobalReAlloc(src, GlobalSize(src) - 1, 0);
  EXPECT_EQ(CropPackedDib(shortBlock, 0, 0, 1, 1), nullptr);
  // An 8-bit DIB can index 256 colours at most, so a header that claims 300 is damaged.
  HGLOBAL tooManyColours = MakeDib(4, 4, 8, 256, 300);
  EXPECT_EQ(CropPackedDib(tooManyColours, 0, 0, 1, 1), nullptr);
  GlobalFree(tooManyColours);
  GlobalFree(shortBlock);
}

// Sends a 4-bit DIB into a GDI section, then checks it on two ways out: as a packed DIB that crops
// like the original, and through a blit to 24 bits.
TEST(PackedDib, FourBitDibThroughAnIndexedSectionAndOut) {
  const int w = 13, h = 5;
  TDib dib(MakeDib(w, h, 4, 16));
  ASSERT_TRUE(dib.IsOK());
  // The bytes of two crops are compared further down, table included, and GDI returns zero in the
  // reserved bytes.
  for (int i = 0; i < 16; ++i) dib.GetColors()[i].rgbReserved = 0;  // a table as GDI hands it out
  HDC screen = CreateCompatibleDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP section = CreateDibSectionOfDepth(screen, 4, w, h);
  ASSERT_NE(section, nullptr);
  HGDIOBJ old = SelectObject(memory, section);
  // The section starts with 16 black entries; it takes the DIB's table.
  RGBQUAD table[16];
  ASSERT_EQ(GetDIBColorTable(memory, 0, 16, table), 16u);
  for (const RGBQUAD& q : table) EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue, 0);
  // The table goes in before the pixels, because GDI matches colours when it draws. The 16 entries
  // all differ, so each index comes through unchanged.
  ASSERT_EQ(SetDIBColorTable(memory, 0, 16, dib.GetColors()), 16u);
  ASSERT_EQ(SetDIBitsToDevice(memory, 0, 0, w, h, 0, 0, 0, h, dib.GetBits(), dib.GetInfo(), DIB_RGB_COLORS), h);
  // GDI may hold drawing calls back in a batch; they must be finished before the bits are read
  // directly.
  GdiFlush();
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), int(sizeof ds));
  ASSERT_EQ(ds.dsBm.bmBitsPixel, 4);
  const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(Nibble(bits + r * ds.dsBm.bmWidthBytes, x), Nibble(dib.GetBits() + r * Row(w, 4), x)) << x << "," << r;

  // Out as a packed DIB of the section's header, table and bits: crops of
  // it match crops of the original.
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 64 + ds.dsBmih.biSizeImage);
  // The layout is a 40-byte header, 16 entries of 4 bytes and then the pixels, which therefore
  // start at 104.
  auto* p = static_cast<uint8_t*>(GlobalLock(out));
  dib_bytes::WriteInfoHeader(p, {40, ds.dsBmih.biWidth, ds.dsBmih.biHeight, 1, 4, 0, ds.dsBmih.biSizeImage, 0, 0, 0, 0});
  ASSERT_EQ(GetDIBColorTable(memory, 0, 16, reinterpret_cast<RGBQUAD*>(p + 40)), 16u);
  std::memcpy(p + 104, bits, ds.dsBmih.biSizeImage);
  GlobalUnlock(out);
  // Column 3 is odd, so both crops shift by half a byte.
  HGLOBAL a = CropPackedDib(dib.GetHandle(), 3, 1, 7, 3), b = CropPackedDib(out, 3, 1, 7, 3);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Bytes(a), Bytes(b));
  GlobalFree(a);
  GlobalFree(b);
  GlobalFree(out);

  // Out through BitBlt into a 24-bit section: the table's colours.
  HDC colour = CreateCompatibleDC(screen);
  HBITMAP wide = CreateDibSection24(screen, w, h);
  HGDIOBJ oldWide = SelectObject(colour, wide);
  ASSERT_TRUE(BitBlt(colour, 0, 0, w, h, memory, 0, 0, SRCCOPY));
  // A bitmap should not be selected in a DC while its bits are read out, so it is taken out before
  // the copy is built.
  SelectObject(colour, oldWide);
  // NoAutoDelete leaves the bitmap with the test, which deletes it below.
  TDib copy{TBitmap(wide, NoAutoDelete)};
  ASSERT_TRUE(copy.IsOK());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor expected, got;
      ASSERT_TRUE(GetDibPixelColor(&dib, x, y, &expected));
      ASSERT_TRUE(GetDibPixelColor(&copy, x, y, &got));
      ASSERT_EQ(COLORREF(got), COLORREF(expected)) << x << "," << y;
    }
  DeleteObject(wide);
  DeleteDC(colour);
  // The old bitmap goes back first, since a bitmap cannot be deleted properly while a DC still has
  // it selected.
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  DeleteDC(screen);
  // Other depths: 1 and 8 bits give sections with black tables; 2 bits none.
  for (uint16_t depth : {1, 8}) {
    HBITMAP s = CreateDibSectionOfDepth(nullptr, depth, 3, 3);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(s, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, depth);
    DeleteObject(s);
  }
  EXPECT_EQ(CreateDibSectionOfDepth(nullptr, 2, 3, 3), nullptr);
}

TEST(PackedDib, DuplicateCopiesEveryByte) {
  HGLOBAL src = MakeDib(3, 3, 24, 0);
  HGLOBAL copy = DuplicateGlobalBlock(src);
  ASSERT_NE(copy, nullptr);
  // Comparing the vectors also compares the block sizes.
  EXPECT_EQ(Bytes(copy), Bytes(src));
  EXPECT_EQ(DuplicateGlobalBlock(nullptr), nullptr);
  GlobalFree(copy);
  GlobalFree(src);
}

}  // namespace

namespace {

// Writes the low byte first and grows the buffer when needed, so fields can be set in any order.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { Put16(b, at, v & 0xFFFF), Put16(b, at + 2, v >> 16); }

// A 32 x 32, 24-bit icon image: the left half transparent, the right red.
std::vector<uint8_t> IconImage() {
  // 32 colour rows of 96 bytes and 32 mask rows of 4 follow the header, 3240 bytes in all.
  std::vector<uint8_t> b(40 + 32 * 96 + 32 * 4, 0);
  // The height is 64 because an icon's header counts the colour rows and the mask rows together.
  Put32(b, 0, 40), Put32(b, 4, 32), Put32(b, 8, 64), Put16(b, 12, 1), Put16(b, 14, 24);
  for (int row = 0; row < 32; ++row) {
    for (int x = 16; x < 32; ++x) b[40 + row * 96 + 3 * x + 2] = 0xFF;
    b[40 + 32 * 96 + row * 4] = 0xFF, b[40 + 32 * 96 + row * 4 + 1] = 0xFF;  // mask bits 0..15
  }
  return b;
}

std::vector<uint8_t> IcoFile() {
  // A 6-byte file header and one 16-byte directory entry make 22 bytes, which is also the image
  // offset stored at 18.
  std::vector<uint8_t> image = IconImage(), b(22, 0);
  Put16(b, 2, 1), Put16(b, 4, 1);
  b[6] = 32, b[7] = 32;
  Put16(b, 10, 1), Put16(b, 12, 24), Put32(b, 14, uint32_t(image.size())), Put32(b, 18, 22);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

// A minimal PE executable whose resources hold that icon as group 1.
std::vector<uint8_t> PeFile() {
  std::vector<uint8_t> b(0x200, 0);
  b[0] = 'M', b[1] = 'Z';
  // The field at 0x3C gives the offset of the PE signature, written right after it at 0x40.
  Put32(b, 0x3C, 0x40);
  Put32(b, 0x40, 0x00004550);
  Put16(b, 0x44, 0x14C), Put16(b, 0x46, 1), Put16(b, 0x54, 224), Put16(b, 0x56, 0x102);
  const size_t opt = 0x58;
  Put16(b, opt, 0x10B);
  std::vector<uint8_t> image = IconImage();
  // Resource tree: root, two name levels, two language levels, two data entries.
  std::vector<uint8_t> r(16 + 16, 0);
  // Appends a directory with a single entry, 16 + 8 bytes, and returns its offset. This first pass
  // only serves to learn the offsets 32, 56, 80 and 104; the bytes are cleared and written again
  // below.
  auto dir = [&](uint32_t id, uint32_t target) {
    size_t at = r.size();
    r.resize(at + 24, 0);
    Put16(r, at + 14, 1);
    Put32(r, at + 16, id), Put32(r, at + 20, target);
    return uint32_t(at);
  };
  Put16(r, 14, 2);  // the root: 2 id entries, filled below
  uint32_t iconData = 0, groupData = 0;
  // The four directories end at 128, so 200 leaves them room. Two data entries of 16 bytes follow,
  // at 200 and 216.
  size_t dataAt = 200;  // data entries and bytes after the directories
  uint32_t iconLang = dir(1033, uint32_t(dataAt));
  uint32_t iconNames = dir(1, 0x80000000u | iconLang);
  uint32_t groupLang = dir(1033, uint32_t(dataAt + 16));
  uint32_t groupNames = dir(1, 0x80000000u | groupLang);
  r.resize(16 + 16);  // keep the root's two entries where they belong
  (void)iconData, (void)groupData;
  // Rebuild in order now that offsets are known.
  r.assign(dataAt + 32, 0);
  Put16(r, 14, 2);
  // Type 3 is the icon image and 14 the icon group. The high bit marks an offset that leads to
  // another directory instead of a data entry.
  Put32(r, 16, 3), Put32(r, 20, 0x80000000u | iconNames);
  Put32(r, 24, 14), Put32(r, 28, 0x80000000u | groupNames);
  for (auto [at, id, target] : {std::tuple<uint32_t, uint32_t, uint32_t>{iconLang, 1033, uint32_t(dataAt)},
                                {iconNames, 1, 0x80000000u | iconLang},
                                {groupLang, 1033, uint32_t(dataAt + 16)},
                                {groupNames, 1, 0x80000000u | groupLang}}) {
    Put16(r, at + 14, 1);
    Put32(r, at + 16, id), Put32(r, at + 20, target);
  }
  // Like the directory of an icon file, but each entry ends in a 2-byte resource id, here 1, where
  // the file has a 4-byte offset.
  std::vector<uint8_t> group(6 + 14, 0);
  Put16(group, 2, 1), Put16(group, 4, 1);
  group[6] = 32, group[7] = 32;
  Put16(group, 10, 1), Put16(group, 12, 24), Put32(group, 14, uint32_t(image.size())), Put16(group, 18, 1);
  uint32_t imageAt = uint32_t(r.size()), groupAt = imageAt + uint32_t(image.size());
  // Data entries hold addresses in the loaded image, hence the 0x1000, while the directories use
  // offsets from the start of the tree. The image lies at 232, so its address is 0x10E8.
  Put32(r, dataAt, 0x1000 + imageAt), Put32(r, dataAt + 4, uint32_t(image.size()));
  Put32(r, dataAt + 16, 0x1000 + groupAt), Put32(r, dataAt + 20, uint32_t(group.size()));
  r.insert(r.end(), image.begin(), image.end());
  r.insert(r.end(), group.begin(), group.end());
  // Data directories start 96 bytes into the optional header at 8 bytes each; the third one, at
  // 16, is for resources.
  Put32(b, opt + 96 + 16, 0x1000), Put32(b, opt + 96 + 20, uint32_t(r.size()));
  const size_t section = opt + 224;
  std::memcpy(&b[section], ".rsrc", 5);
  Put32(b, section + 8, uint32_t(r.size())), Put32(b, section + 12, 0x1000);
  // Address 0x1000 is thus stored at file offset 0x200, where the tree is appended.
  Put32(b, section + 16, uint32_t(r.size())), Put32(b, section + 20, 0x200);
  b.resize(0x200);
  b.insert(b.end(), r.begin(), r.end());
  return b;
}

TEST(PackedDib, IconsOfIconFilesAndExecutables) {
  std::string dir = vorlan_test::MakeTempDir("icon");
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (auto [name, bytes] : {std::pair<std::string, std::vector<uint8_t>>{"a.ico", IcoFile()}, {"a.exe", PeFile()}}) {
    SCOPED_TRACE(name);
    std::string path = dir + "/" + name;
    ASSERT_TRUE(vorlan_test::WriteFile(path, std::string(bytes.begin(), bytes.end())));
    HGLOBAL block = ExecutableIconToDib(path.c_str());
    ASSERT_NE(block, nullptr);
    TDib dib(block);
    ASSERT_TRUE(dib.IsOK());
    EXPECT_EQ(dib.Width(), 32);
    EXPECT_EQ(dib.Height(), 32);
    EXPECT_EQ(dib.BitsPixel(), 24);
    TColor c;
    ASSERT_TRUE(GetDibPixelColor(&dib, 3, 5, &c));
    // Column 3 is in the transparent half, so the button colour must show through there.
    EXPECT_EQ(COLORREF(c), face);
    ASSERT_TRUE(GetDibPixelColor(&dib, 20, 30, &c));
    EXPECT_EQ(COLORREF(c), RGB(255, 0, 0));
    // Damaged copies: every cut gives null or an icon, never a read past the end.
    for (size_t cut = 0; cut < bytes.size(); cut += 37) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      HICON icon = shell_icons::IconOfBytes(part.data(), part.size(), 0);
      if (icon) DestroyIcon(icon);
    }
  }
  EXPECT_EQ(ExecutableIconToDib("/bin/sh"), nullptr);  // a Linux program has no icon
  EXPECT_EQ(ExecutableIconToDib((dir + "/missing.exe").c_str()), nullptr);
  EXPECT_EQ(ExtractIconA(nullptr, (dir + "/a.exe").c_str(), 1), nullptr);  // no second group
}

}  // namespace
