// The quantiser against the golden outputs of the independent reference in
// neuquant_reference.py, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorlan/dormant/bitmaps/dib_bytes.h"
#include "vorlan/dormant/bitmaps/neuquant.h"

namespace {

// Feeds 24-bit DIBs in global memory blocks to QuantizeDib24To8 and checks the 8-bit DIB that
// comes back: a 40-byte header, 1024 bytes of palette, then one index per pixel. Picture makes
// repeatable pixels from a seed, Packed24 puts a header before them, and Bytes copies a block out
// for comparison. The global QuantizerKeyColor is both input and output: it is set before the call
// and holds the mapped palette colour afterwards. The tests free source and result themselves.
std::vector<uint8_t> Picture(int width, int height, uint32_t seed) {
  uint32_t state = seed;
  auto rnd = [&] {
    // The golden results depend on this exact sequence: the product wraps at 32 bits, 31 bits are
    // kept, and the upper 15 of them are returned.
    state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return state >> 16;
  };
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16. The
  // padding stays zero.
  int row = ((width * 24 + 31) / 32) * 4;
  std::vector<uint8_t> data(size_t(row) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = data.data() + y * row + 3 * x;
      // The three calls per pixel must keep their order, blue, green, red. Sums wrap: x = 31 with
      // noise 15 gives 263, stored as 7.
      p[0] = uint8_t((x * 8 + rnd() % 16) % 256);
      p[1] = uint8_t((y * 8 + rnd() % 16) % 256);
      p[2] = uint8_t(((x + y) * 4 + rnd() % 16) % 256);
    }
  return data;
}

// bits and compression go into the header only, and the block is sized by pixels, so a header can
// be made to contradict its data.
HGLOBAL Packed24(int width, int height, const std::vector<uint8_t>& pixels, int bits = 24,
                 uint32_t compression = 0) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + pixels.size());
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  dib_bytes::WriteInfoHeader(p, {40, width, height, 1, uint16_t(bits), compression,
                                 uint32_t(pixels.size()), 0, 0, 0, 0});
  std::memcpy(p + 40, pixels.data(), pixels.size());
  GlobalUnlock(block);
  return block;
}

std::vector<uint8_t> Bytes(HGLOBAL block) {
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> v(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return v;
}

std::string Hex(const std::vector<uint8_t>& v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) s += digits[b >> 4], s += digits[b & 15];
  return s;
}

TEST(NeuQuant, MatchesTheReferenceImplementation) {
  std::ifstream in(std::string(std::getenv("VORLAN_TEST_DATA")) + "/dormant/neuquant/golden.txt");
  ASSERT_TRUE(in);
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream c(line);
    std::string word, name, key;
    int w, h, netsize, samplefac;
    uint32_t seed;
    c >> word >> name >> w >> h >> netsize >> samplefac >> seed >> key;
    ASSERT_EQ(word, "case");
    std::string result, mapped;
    // Each case takes three lines: the parameters, "result" with the whole output block in hex,
    // and the mapped key colour after a ten-character label.
    std::getline(in, result);
    std::getline(in, mapped);
    SCOPED_TRACE(name);
    uint32_t k = std::stoul(key, nullptr, 16);
    // The key is written as rrggbb, while RGB puts red in the lowest byte: 0A0B0C becomes
    // 0x000C0B0A.
    QuantizerKeyColor = RGB(k >> 16, (k >> 8) & 255, k & 255);
    HGLOBAL source = Packed24(w, h, Picture(w, h, seed));
    HGLOBAL out = QuantizeDib24To8(source, netsize, 8, samplefac);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ("result " + Hex(Bytes(out)), result);
    uint32_t m = std::stoul(mapped.substr(10), nullptr, 16);
    EXPECT_TRUE(QuantizerKeyColorMapped);
    EXPECT_EQ(QuantizerKeyColor, RGB(m >> 16, (m >> 8) & 255, m & 255));
    GlobalFree(out);
    GlobalFree(source);
    ++cases;
  }
  // An empty or shortened file would otherwise pass without comparing everything.
  EXPECT_EQ(cases, 5);
}

TEST(NeuQuant, OneColourPictureMapsEveryPixelToTheNearestNeuron) {
  // A row of 20 pixels takes 60 bytes, already a multiple of four, so the colour triples run on
  // without padding.
  std::vector<uint8_t> pixels(20 * 20 * 3);
  // The bytes are blue, green, red, so this is the same colour as RGB(90, 200, 10) below.
  for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 10, pixels[i + 1] = 200, pixels[i + 2] = 90;
  HGLOBAL source = Packed24(20, 20, pixels);
  QuantizerKeyColor = RGB(90, 200, 10);
  HGLOBAL out = QuantizeDib24To8(source, 16, 8, 1);
  ASSERT_NE(out, nullptr);
  auto v = Bytes(out);
  ASSERT_EQ(v.size(), 40u + 1024 + 20 * 20);
  dib_bytes::InfoHeader h = dib_bytes::ReadInfoHeader(v.data());
  EXPECT_EQ(h.bitCount, 8);
  // The palette keeps its full 256 entries although the network has only 16.
  EXPECT_EQ(h.clrUsed, 256u);
  EXPECT_EQ(h.sizeImage, 400u);
  uint8_t index = v[1064];
  for (size_t i = 1064; i < v.size(); ++i) ASSERT_EQ(v[i], index);
  const uint8_t* e = v.data() + 40 + 4 * index;
  // Training only approaches the colour, so the three channel differences may add up to 6.
  EXPECT_LE(std::abs(e[0] - 10) + std::abs(e[1] - 200) + std::abs(e[2] - 90), 6);
  EXPECT_EQ(QuantizerKeyColor, RGB(e[2], e[1], e[0]));
  // Entries past the network stay zero.
  for (int i = 16 * 4; i < 1024; ++i) ASSERT_EQ(v[40 + i], 0) << i;
  GlobalFree(out);
  GlobalFree(source);
}

TEST(NeuQuant, RefusesDamagedOrUnsupportedInput) {
  auto pixels = Picture(8, 8, 1);
  HGLOBAL good = Packed24(8, 8, pixels);
  // Each call spoils one argument: the block, the bit depth, the network size on both sides of 1
  // to 256, and the sampling factor.
  EXPECT_EQ(QuantizeDib24To8(nullptr, 256, 8, 1), nullptr);
  EXPECT_EQ(QuantizeDib24To8(good, 256, 9, 1), nullptr);
  EXPECT_EQ(QuantizeDib24To8(good, 0, 8, 1), nullptr);
  EXPECT_EQ(QuantizeDib24To8(good, 257, 8, 1), nullptr);
  EXPECT_EQ(QuantizeDib24To8(good, 256, 8, 0), nullptr);
  // Each row spoils one thing. An 8 by 8 picture needs 8 rows of 24 bytes, 192 in all, so one byte
  // less must be refused. 100000 by 100000 needs 30,000,000,000 bytes, more than 32 bits can hold.
  struct Case {
    int w, h, bits;
    uint32_t compression;
    size_t bytes;
  } cases[] = {{8, 8, 8, 0, pixels.size()},   {8, 8, 24, 1, pixels.size()}, {0, 8, 24, 0, pixels.size()},
               {8, -8, 24, 0, pixels.size()}, {8, 0, 24, 0, pixels.size()}, {8, 8, 24, 0, pixels.size() - 1},
               {100000, 100000, 24, 0, pixels.size()}};
  for (const Case& c : cases) {
    std::vector<uint8_t> p(pixels.begin(), pixels.begin() + c.bytes);
    HGLOBAL bad = Packed24(c.w, c.h, p, c.bits, c.compression);
    EXPECT_EQ(QuantizeDib24To8(bad, 256, 8, 1), nullptr) << c.w << " " << c.h << " " << c.bits;
    // A refusal must still release its lock on the block, which stays the caller's to free.
    EXPECT_EQ(GlobalFlags(bad) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(bad);
  }
  EXPECT_EQ(GlobalFlags(good) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(good);
}

}  // namespace
