// The animation reader on hand-made fixtures (one per chunk type, damaged
// frames), the writer's byte layout, and writer -> reader round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/animation/flic_file.h"
#include "vorlan/dormant/bitmaps/dib_bytes.h"

using dib_bytes::Get16;
using dib_bytes::Get32;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first, whatever the byte order of the machine; higher bits of v are
// dropped.
void Add16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Add32(Bytes& b, uint32_t v) { Add16(b, v & 0xFFFF), Add16(b, v >> 16); }

// Wraps data in an 8-byte header: size, type and a zero word. The size counts the header too, so 9
// bytes of data are stored as 17.
Bytes Chunk(uint16_t type, const Bytes& data) {
  Bytes c;
  Add32(c, uint32_t(data.size() + 8));
  Add16(c, type);
  Add16(c, 0);
  c.insert(c.end(), data.begin(), data.end());
  return c;
}

// Joins the chunks first because the header needs their total size. The frame size includes its 16
// header bytes, and an empty list gives a valid frame of 16 bytes that changes nothing.
Bytes Frame(const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes f;
  Add32(f, uint32_t(body.size() + 16));
  Add16(f, 0xF1FA);
  Add16(f, uint16_t(chunks.size()));
  // Fills bytes 8 to 15 of the header with zeros.
  f.resize(16);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// An FLC in this library's layout (132-byte header) or an FLI (128).
Bytes Animation(uint16_t w, uint16_t h, uint16_t frames, const std::vector<Bytes>& frameBytes,
                bool fli = false, uint32_t delay = 100) {
  // The announced frame count is independent of frameBytes, so a test can add a ring frame that is
  // not counted or announce more frames than it stores.
  Bytes b(fli ? 128 : 132, 0);
  dib_bytes::Put16(&b[4], fli ? 0xAF11 : 0xAF12);
  dib_bytes::Put16(&b[6], frames);
  dib_bytes::Put16(&b[8], w);
  dib_bytes::Put16(&b[10], h);
  if (fli)
    dib_bytes::Put16(&b[16], uint16_t(delay));
  else
    dib_bytes::Put32(&b[16], delay);
  // Written for an FLI as well, whose first frame nevertheless has to be found at 128.
  dib_bytes::Put32(&b[84], 132);
  for (const Bytes& f : frameBytes) b.insert(b.end(), f.begin(), f.end());
  // The total size is known once all frames are appended, so it is filled in last.
  dib_bytes::Put32(&b[0], uint32_t(b.size()));
  return b;
}

class Flic : public testing::Test {
 protected:
  std::string dir = vorlan_test::MakeTempDir("flic");
  // Returns the path for the reader. The default name is the same for each call, so a second Store
  // in one test overwrites the first file; tests that still need the earlier one pass another
  // name.
  std::string Store(const Bytes& b, const std::string& name = "a.flc") {
    std::string path = dir + "/" + name;
    EXPECT_TRUE(vorlan_test::WriteFile(path, std::string(b.begin(), b.end())));
    return path;
  }
  static Bytes Load(const std::string& path) {
    std::string s = vorlan_test::ReadFile(path);
    return Bytes(s.begin(), s.end());
  }
};

uint8_t Pixel(const TFlicFile& f, int x, int y) {
  return f.image->GetBits()[(f.height - 1 - y) * f.stride + x];
}

// A first frame: byte-run lines of one value each, and colours 0..3.
Bytes FirstFrame(int w, int h, uint8_t value = 1, uint8_t colourBase = 0) {
  Bytes run;
  // Each line is a packet count of 1, a run length and the value. The widths used here stay below
  // 128, the range of a positive signed count.
  for (int y = 0; y < h; ++y) run.push_back(1), run.push_back(uint8_t(w)), run.push_back(value);
  Bytes colours;
  Add16(colours, 1);
  colours.push_back(0), colours.push_back(4);
  for (int i = 0; i < 12; ++i) colours.push_back(uint8_t(10 * i + colourBase));
  return Frame({Chunk(4, colours), Chunk(15, run)});
}

TEST_F(Flic, ColourChunks) {
  // Two packets. The first skips 2 entries and sets entry 2; the second skips 3 more from entry 3
  // and sets entry 6.
  Bytes c4;
  Add16(c4, 2);
  c4.insert(c4.end(), {2, 1, 1, 2, 3, 3, 1, 4, 5, 6});
  Bytes all;
  Add16(all, 1);
  // A count byte of 0 stands for 256 entries, the one number a byte cannot hold. The loop below
  // gives entry k the grey value k.
  all.push_back(0), all.push_back(0);
  for (int i = 0; i < 768; ++i) all.push_back(uint8_t(i / 3));
  Bytes c11;
  Add16(c11, 1);
  // Chunk type 11 stores 6-bit levels, which the reader multiplies by 4: 63, 1 and 32 become 252,
  // 4 and 128.
  c11.insert(c11.end(), {0, 1, 63, 1, 32});
  // Three frames are announced and four stored. The constructor decodes the first, and the third
  // NextFrame reaches the ring frame with the 6-bit colours.
  TFlicFile f(Store(Animation(4, 2, 3, {FirstFrame(4, 2), Frame({Chunk(4, all)}), Frame({Chunk(4, c4)}),
                                        Frame({Chunk(11, c11)})})).c_str(), false);
  ASSERT_EQ(f.valid, 1);
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ(f.image->GetColors()[255].rgbRed, 255);
  ASSERT_TRUE(f.NextFrame());
  const RGBQUAD* c = f.image->GetColors();
  EXPECT_EQ((std::vector<int>{c[2].rgbRed, c[2].rgbGreen, c[2].rgbBlue}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ((std::vector<int>{c[6].rgbRed, c[6].rgbGreen, c[6].rgbBlue}), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(c[3].rgbRed, 3);  // untouched between the packets
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ((std::vector<int>{c[0].rgbRed, c[0].rgbGreen, c[0].rgbBlue}), (std::vector<int>{252, 4, 128}));
}

TEST_F(Flic, PixelChunks) {
  const int W = 13, H = 4;
  Bytes byteDelta;  // line 1: skip 2, literal 2; run of 3 x 9
  Add16(byteDelta, 1), Add16(byteDelta, 1);
  // In this chunk a positive count is a literal and a negative one a run, the reverse of the
  // byte-run chunk. Columns 2 and 3 become 7 and 8, then columns 4 to 6 become 9.
  byteDelta.insert(byteDelta.end(), {2, 2, 2, 7, 8, 0, uint8_t(-3), 9});
  Bytes wordDelta;
  Add16(wordDelta, 3);
  // The high bit marks a word whose low byte goes to the last pixel of an odd-width line. The
  // packet count of the same line follows, here 0.
  Add16(wordDelta, 0x8000 + 77), Add16(wordDelta, 0);  // line 0: last pixel only
  Add16(wordDelta, 0xFFFF);                            // skip 1 line: line 2
  Add16(wordDelta, 2);
  // Counts are in words but skips in pixels: one literal word fills columns 0 and 1, the skip
  // passes 2 and 3, and the run repeats the pair 0x0A, 0x0B over columns 4 to 7.
  wordDelta.insert(wordDelta.end(), {0, 1, 5, 6, 2, uint8_t(-2)}), Add16(wordDelta, 0x0B0A);
  Add16(wordDelta, 2);  // line 3 (bottom): drawn, and a packet past the edge dropped
  wordDelta.insert(wordDelta.end(), {0, uint8_t(-1)}), Add16(wordDelta, 0x3333);
  // After the first packet and the skip of 8 this one starts at column 10, and its three words
  // would reach column 15 of a 13-pixel line.
  wordDelta.insert(wordDelta.end(), {8, 3, 1, 1, 1, 1, 1, 1});
  Bytes copy;
  for (int i = 0; i < W * H; ++i) copy.push_back(uint8_t(100 + i));
  Bytes stamp = {1, 2, 3};
  // Each frame tests one chunk type on top of the picture left by the frame before, so their order
  // matters. In the last one the reader must step over types 18 and 99 by their sizes to find the
  // copy chunk.
  Bytes frames[] = {Frame({Chunk(12, byteDelta)}), Frame({Chunk(7, wordDelta)}), Frame({Chunk(13, {})}),
                    Frame({Chunk(18, stamp), Chunk(99, stamp), Chunk(16, copy)})};
  TFlicFile f(Store(Animation(W, H, 5, {FirstFrame(W, H), frames[0], frames[1], frames[2], frames[3]})).c_str(),
              true);
  ASSERT_EQ(f.valid, 1);
  // Rows are padded to a multiple of 4 bytes, so 13 pixels take 16.
  EXPECT_EQ(f.stride, 16);
  for (int x = 0; x < W; ++x) ASSERT_EQ(Pixel(f, x, 3), 1);
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ((Bytes{Pixel(f, 1, 1), Pixel(f, 2, 1), Pixel(f, 3, 1), Pixel(f, 4, 1), Pixel(f, 5, 1), Pixel(f, 6, 1),
                   Pixel(f, 7, 1), Pixel(f, 8, 1)}),
            (Bytes{1, 7, 8, 9, 9, 9, 1, 1}));
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ(Pixel(f, 12, 0), 77);
  EXPECT_EQ(Pixel(f, 11, 0), 1);
  EXPECT_EQ((Bytes{Pixel(f, 0, 2), Pixel(f, 1, 2), Pixel(f, 2, 2), Pixel(f, 3, 2), Pixel(f, 4, 2), Pixel(f, 5, 2),
                   Pixel(f, 6, 2), Pixel(f, 7, 2), Pixel(f, 8, 2)}),
            (Bytes{5, 6, 1, 1, 0x0A, 0x0B, 0x0A, 0x0B, 1}));
  EXPECT_EQ(Pixel(f, 0, 3), 0x33);
  EXPECT_EQ(Pixel(f, 1, 3), 0x33);
  EXPECT_EQ(Pixel(f, 10, 3), 1);  // the packet from column 10 would pass the edge
  ASSERT_TRUE(f.NextFrame());
  // Runs over the whole stride, so the black chunk has to clear the padding bytes too.
  for (int i = 0; i < f.stride * H; ++i) ASSERT_EQ(f.image->GetBits()[i], 0) << i;
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ(Pixel(f, 0, 0), 100);
  // The copy chunk holds unpadded lines from the top down, so its last byte, 100 + 51 = 151,
  // belongs to the bottom right pixel.
  EXPECT_EQ(Pixel(f, 12, 3), 100 + W * H - 1);
  EXPECT_EQ(f.current, 4);
}

TEST_F(Flic, WordDeltaSkipWordMovesDownByItsNegation) {
  Bytes wordDelta;
  Add16(wordDelta, 1);
  Add16(wordDelta, 0xFFFB), Add16(wordDelta, 1);
  wordDelta.insert(wordDelta.end(), {0, uint8_t(-1)}), Add16(wordDelta, 0x0505);
  TFlicFile f(Store(Animation(2, 7, 1, {FirstFrame(2, 7), Frame({Chunk(7, wordDelta)})})).c_str(), false);
  ASSERT_TRUE(f.NextFrame());
  EXPECT_EQ(Pixel(f, 0, 5), 5);
  EXPECT_EQ(Pixel(f, 0, 4), 1);
}

TEST_F(Flic, FliDelaysAndHeaderChecks) {
  // A stored delay of 5 and a missing one must both end at speed 71, the value an FLC with delay 0
  // gets as well.
  for (uint32_t delay : {5u, 0u}) {
    TFlicFile fli(Store(Animation(2, 2, 1, {FirstFrame(2, 2)}, true, delay), "a.fli").c_str(), false);
    EXPECT_EQ(fli.valid, 1);
    EXPECT_EQ(fli.speed, 71);
    EXPECT_EQ(fli.firstFrameOffset, 128);
  }
  TFlicFile flc0(Store(Animation(2, 2, 1, {FirstFrame(2, 2)}, false, 0)).c_str(), false);
  EXPECT_EQ(flc0.speed, 71);
  Bytes badMagic = Animation(2, 2, 1, {FirstFrame(2, 2)});
  // Clears the low byte of the type word, which then matches neither format.
  badMagic[4] = 0;
  EXPECT_EQ(TFlicFile(Store(badMagic).c_str(), false).valid, 0);
  // Offsets of width and height. Both are 2, so clearing the low byte makes the field 0, and the
  // reader must refuse it before it creates an image.
  for (int field : {8, 10}) {
    Bytes zero = Animation(2, 2, 1, {FirstFrame(2, 2)});
    zero[field] = 0;
    TFlicFile f(Store(zero).c_str(), true);
    EXPECT_EQ(f.valid, 0);
    EXPECT_EQ(f.image, nullptr);
  }
  Bytes prefix = Animation(2, 2, 1, {FirstFrame(2, 2)});
  // Changes the type of the first frame; the reader accepts no other frame type at that place.
  dib_bytes::Put16(&prefix[132 + 4], 0xF100);
  EXPECT_EQ(TFlicFile(Store(prefix).c_str(), false).valid, 0);
  EXPECT_EQ(TFlicFile(nullptr, false).valid, 0);
  EXPECT_EQ(TFlicFile((dir + "/missing.flc").c_str(), false).valid, 0);
}

TEST_F(Flic, DamagedFramesFailCleanly) {
  // Damaged frames whose sound chunks would change pixels and colours: a
  // frame that fails is taken back whole.
  Bytes good = FirstFrame(4, 2, 9, 5);
  Bytes runPastData;
  Add16(runPastData, 0);
  runPastData.insert(runPastData.end(), {1, 1, 1, 1, 2, 9});  // line 0 of 1 and 4 lines announced
  Bytes byteDelta;
  Add16(byteDelta, 0), Add16(byteDelta, 1);
  byteDelta.insert(byteDelta.end(), {1, 0, 100, 1});  // literal of 100 bytes, 1 there
  // The count byte 0 asks for 256 entries, 768 bytes, while three bytes follow.
  Bytes colours;
  Add16(colours, 1);
  colours.insert(colours.end(), {0, 0, 1, 2, 3});
  Bytes everyLine;  // writes both lines whole: twice is more than the image holds
  Add16(everyLine, 0), Add16(everyLine, 2);
  everyLine.insert(everyLine.end(), {1, 0, 4, 1, 2, 3, 4, 1, 0, 4, 5, 6, 7, 8});
  struct Case {
    const char* name;
    Bytes frame;
  } cases[] = {
      {"truncated", Bytes(good.begin(), good.begin() + 20)},
      {"size beyond the data", [&] { Bytes f = good; dib_bytes::Put32(&f[0], uint32_t(good.size() + 5000)); return f; }()},
      {"size 2^31", [&] { Bytes f = good; dib_bytes::Put32(&f[0], 0x80000000u); return f; }()},
      {"negative size", [&] { Bytes f = good; dib_bytes::Put32(&f[0], uint32_t(-40)); return f; }()},
      {"size below 16", [&] { Bytes f = good; dib_bytes::Put32(&f[0], 8); return f; }()},
      {"chunk size below 8", [&] { Bytes f = good; dib_bytes::Put32(&f[16], 4); return f; }()},
      {"chunk size beyond the frame", [&] { Bytes f = good; dib_bytes::Put32(&f[16], 5000); return f; }()},
      {"chunk size 2^31", [&] { Bytes f = good; dib_bytes::Put32(&f[16], 0x80000000u); return f; }()},
      {"more chunks than data", [&] { Bytes f = good; dib_bytes::Put16(&f[6], 3); return f; }()},
      {"byte-run lines past the chunk", Frame({Chunk(15, {1, 4, 7})})},
      {"byte delta past the chunk", Frame({Chunk(12, byteDelta)})},
      {"colour packet past the chunk", Frame({Chunk(4, colours)})},
      {"copy chunk too short", Frame({Chunk(16, Bytes(7, 1))})},
      {"word delta past the chunk", Frame({Chunk(7, {5, 0, 1, 0})})},
      {"black, then a damaged chunk", Frame({Chunk(13, {}), Chunk(7, {5, 0, 1, 0})})},
      {"more changes than the image holds, then a damaged chunk",
       Frame({Chunk(12, everyLine), Chunk(12, everyLine), Chunk(12, byteDelta)})},
      {"a word delta, then a damaged one",
       Frame({Chunk(7, {1, 0, 1, 0, 0, 1, 8, 8}), Chunk(12, byteDelta)})},
  };
  (void)runPastData;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of reading, from the file and from memory, must take a failed frame back alike.
    for (bool memory : {false, true}) {
      Bytes next = FirstFrame(4, 2, 5);
      // A sound first frame, an empty one, the damaged one, then another sound one. The last would
      // show value 5 if the reader jumped over the damage.
      TFlicFile f(Store(Animation(4, 2, 3, {FirstFrame(4, 2, 3), Frame({}), c.frame, next})).c_str(), memory);
      ASSERT_EQ(f.valid, 1);
      ASSERT_TRUE(f.NextFrame());
      // The failure must leave the index on the last good frame together with its picture and
      // colours.
      EXPECT_FALSE(f.NextFrame());
      EXPECT_EQ(f.current, 1);
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(f, x, 0), 3);
      EXPECT_EQ(f.image->GetColors()[1].rgbGreen, 40);
      EXPECT_FALSE(f.NextFrame());  // stays put
    }
  }
}

TEST_F(Flic, RingSequenceAndInfo) {
  // Frames 0 (value 1), 1 (2), 2 (3), then the ring frame (back to 1).
  auto full = [](uint8_t v) { return FirstFrame(3, 2, v); };
  // Three frames are announced and the fourth is the ring frame, which leads from the last picture
  // back to the first.
  std::string path = Store(Animation(3, 2, 3, {full(1), full(2), full(3), full(1)}));
  TFlicFile f(path.c_str(), false);
  ASSERT_EQ(f.valid, 1);
  std::vector<int> seen = {Pixel(f, 0, 0)}, index = {f.current};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(f.NextFrame());
    seen.push_back(Pixel(f, 0, 0));
    index.push_back(f.current);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  // The ring frame has index 3 and already shows the first picture, so the next step goes to frame
  // 1. Going to frame 0 would show that picture twice.
  EXPECT_EQ(index, (std::vector<int>{0, 1, 2, 3, 1, 2}));
  ASSERT_TRUE(f.Rewind());
  EXPECT_EQ(f.current, 0);

  std::array<std::string, 6> info;
  ASSERT_TRUE(GetFlicInfo(info, path.c_str()));
  EXPECT_EQ(info[0], path);
  EXPECT_EQ(info[1], std::to_string(Load(path).size()));
  // Total time: 3 frames of 100 ms. The last entry is the rate in whole frames per second, 1000 /
  // 100 = 10.
  EXPECT_EQ(info[2], "300");
  EXPECT_EQ(info[3], "3 x 2");
  EXPECT_EQ(info[4], "3");
  EXPECT_EQ(info[5], "10");
  // A header without frames is enough, since the information comes from the header and the file
  // size.
  Bytes ten = Animation(320, 200, 10, {}, false, 100);
  ASSERT_TRUE(GetFlicInfo(info, Store(ten, "ten.flc").c_str()));
  EXPECT_EQ(info[2], "1000");
  EXPECT_EQ(info[5], "10");
  Bytes slow = Animation(320, 200, 10, {}, false, 2000);
  ASSERT_TRUE(GetFlicInfo(info, Store(slow, "slow.flc").c_str()));
  // 1000 / 2000 in whole numbers is 0.
  EXPECT_EQ(info[5], "0");
  EXPECT_FALSE(GetFlicInfo(info, nullptr));
  EXPECT_FALSE(GetFlicInfo(info, (dir + "/none").c_str()));
}

TEST_F(Flic, ReadsAtTheCallersPosition) {
  // The filler in front would fail the header check if the reader began at byte 0 instead of the
  // caller's position. Offsets stored in the animation count from its own start.
  Bytes file(1000, 0xEE);
  Bytes anim = Animation(3, 2, 1, {FirstFrame(3, 2, 4), FirstFrame(3, 2, 4)});
  file.insert(file.end(), anim.begin(), anim.end());
  TFile caller(Store(file).c_str(), TFile::ReadOnly);
  caller.Seek(1000);
  TFlicFile f(caller, true, false, false);
  EXPECT_EQ(f.start, 1000);
  ASSERT_EQ(f.valid, 1);
  EXPECT_EQ(Pixel(f, 2, 1), 4);
}

// ---------------------------------------------------------------- writer

std::unique_ptr<TDib> Image(int w, int h, uint8_t fill = 0) {
  auto d = std::make_unique<TDib>(w, h, 256);
  // Sets the w visible bytes of each row and leaves the padding alone.
  for (int y = 0; y < h; ++y) std::memset(d->GetBits() + y * d->RowBytes(), fill, w);
  // Each entry gets a different colour, with the members in the order blue, green, red and
  // reserved, so an entry stored at the wrong index shows in a comparison.
  for (int i = 0; i < 256; ++i) d->GetColors()[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  return d;
}
// The counterpart of Pixel for images the tests build: y counts from the top, and the returned
// reference lets a test change the pixel in place.
uint8_t& At(TDib& d, int x, int y) { return d.GetBits()[(d.Height() - 1 - y) * d.RowBytes() + x]; }

// Writes first + frames through Start on a file and returns its bytes.
Bytes Write(const std::string& path, const std::vector<TDib*>& frames, int speed = 50, int prefix = 0) {
  // Drives the writer in its required order: Start with the first image, AddFrame for each further
  // one, Finish with the first image again for the ring frame. A prefix moves the file position,
  // so the animation begins behind it.
  TFile out(path.c_str(), TFile::ReadWrite | TFile::Create | TFile::Truncate);
  if (prefix) {
    Bytes p(prefix, 0xAB);
    out.Write(p.data(), prefix);
  }
  TFlicFile w;
  EXPECT_TRUE(w.Start(out, speed, frames[0]));
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_TRUE(w.AddFrame(frames[i]));
  EXPECT_TRUE(w.Finish(frames[0]));
  out.Close();
  std::string s = vorlan_test::ReadFile(path);
  return Bytes(s.begin(), s.end());
}

// The frames of a written file: offsets of each frame header.
std::vector<size_t> FrameOffsets(const Bytes& b, size_t base = 0) {
  std::vector<size_t> o;
  // Steps by the size stored in each frame, which must not be 0. The ring frame is included, so a
  // file of n frames yields n + 1 offsets.
  for (size_t at = base + 132; at + 16 <= b.size(); at += Get32(&b[at])) o.push_back(at);
  return o;
}

TEST_F(Flic, WriterLayout) {
  auto a = Image(6, 3, 9);
  auto b = Image(6, 3, 9);
  Bytes f = Write(dir + "/w.flc", {a.get(), b.get()}, 0);
  EXPECT_EQ(Get32(&f[0]), f.size());
  EXPECT_EQ(Get16(&f[4]), 0xAF12);
  EXPECT_EQ(Get16(&f[6]), 2);  // two frames, the ring frame not counted
  EXPECT_EQ(Get16(&f[8]), 6);
  EXPECT_EQ(Get16(&f[12]), 8);
  EXPECT_EQ(Get16(&f[14]), 3);
  // The speed 0 passed above is stored as 71, the value the reader uses for a missing delay.
  EXPECT_EQ(Get32(&f[16]), 71u);
  EXPECT_EQ(Get32(&f[36]), TFlicFile::kUpdaterTag);
  EXPECT_EQ(Get16(&f[40]), 1);
  EXPECT_EQ(Get16(&f[42]), 1);
  EXPECT_EQ(Get32(&f[84]), 132u);
  auto frames = FrameOffsets(f);
  ASSERT_EQ(frames.size(), 3u);
  // The header also stores where the second frame begins.
  EXPECT_EQ(Get32(&f[88]), frames[1]);
  // Frame 1: full colours (8 + 2 + 2 + 768) and one run of 6 per line.
  EXPECT_EQ(Get16(&f[132 + 6]), 2);
  EXPECT_EQ(Get32(&f[148]), 780u);
  EXPECT_EQ(Get16(&f[148 + 4]), 4);
  // 928 is 132 + 16 + 780, the end of the colour chunk; the 32 bytes left off at the end are the
  // two empty frames. The chunk size 17 is 8 + 3 * 3.
  EXPECT_EQ(Bytes(f.begin() + 928, f.end() - 32), (Bytes{17, 0, 0, 0, 15, 0, 0, 0, 1, 6, 9, 1, 6, 9, 1, 6, 9}));
  // Equal images: frames of 16 bytes without chunks.
  EXPECT_EQ(Get32(&f[frames[1]]), 16u);
  EXPECT_EQ(Get16(&f[frames[1] + 6]), 0);
  EXPECT_EQ(Get32(&f[frames[2]]), 16u);
}

TEST_F(Flic, WriterDeltaCases) {
  auto base = Image(610, 3, 1);
  // Colours 10..12 changed.
  auto colours = std::make_unique<TDib>(*base);
  // Inverting the bits guarantees a change in each of the three entries, which must come out as
  // one packet: skip 10, count 3, 9 bytes.
  for (int i = 10; i <= 12; ++i) colours->GetColors()[i].rgbRed ^= 0xFF;
  Bytes f = Write(dir + "/c.flc", {base.get(), colours.get()});
  size_t d = FrameOffsets(f)[1];
  EXPECT_EQ(Get16(&f[d + 6]), 1);
  EXPECT_EQ(Get32(&f[d + 16]), 8u + 2 + 2 + 9);
  EXPECT_EQ(Get16(&f[d + 20]), 4);
  EXPECT_EQ(Get16(&f[d + 24]), 1);
  EXPECT_EQ(f[d + 26], 10);
  EXPECT_EQ(f[d + 27], 3);
  EXPECT_EQ(f[d + 28], colours->GetColors()[10].rgbRed);
  // Every colour changed: skip 0, count 0, 768 bytes.
  auto all = std::make_unique<TDib>(*base);
  for (int i = 0; i < 256; ++i) all->GetColors()[i].rgbGreen ^= 0x0F;
  f = Write(dir + "/all.flc", {base.get(), all.get()});
  d = FrameOffsets(f)[1];
  // Setting 256 entries takes one packet, with 0 in its count byte.
  EXPECT_EQ(Get32(&f[d + 16]), 8u + 2 + 2 + 768);
  EXPECT_EQ(f[d + 26], 0);
  EXPECT_EQ(f[d + 27], 0);
  // Only the bottom line, whose word 300 changed: skip word -(height - 1),
  // then (254, 0), (254, 0) and a skip byte of 92.
  auto bottom = std::make_unique<TDib>(*base);
  // Column 600 is the first half of word 300, so the packet also carries its unchanged neighbour:
  // the data are 7 and 1.
  At(*bottom, 600, 2) = 7;
  f = Write(dir + "/b.flc", {base.get(), bottom.get()});
  d = FrameOffsets(f)[1];
  EXPECT_EQ(Get16(&f[d + 6]), 1);
  EXPECT_EQ(Get16(&f[d + 20]), 7);
  EXPECT_EQ(Get16(&f[d + 24]), 1);  // one line entry
  EXPECT_EQ(Get16(&f[d + 26]), uint16_t(-2));
  EXPECT_EQ(Get16(&f[d + 28]), 3);  // packets
  // A skip byte counts pixels and must stay even to reach a word, so 254 is its largest value: 254
  // + 254 + 92 = 600. The packets with count 0 just move on.
  EXPECT_EQ(Bytes(f.begin() + d + 30, f.begin() + d + 38), (Bytes{254, 0, 254, 0, 92, 1, 7, 1}));
}

TEST_F(Flic, WriterOddWidthLastPixelAndLongRuns) {
  // With 201 pixels the last column has no partner to form a word, so a change there needs the
  // separate last-pixel word.
  auto a = Image(201, 2, 4);
  At(*a, 200, 0) = 5;
  auto b = std::make_unique<TDib>(*a);
  At(*b, 200, 1) = 6;
  Bytes f = Write(dir + "/o.flc", {a.get(), b.get()});
  // First frame line 0: runs of 127 and 73 of 4, then the last pixel.
  size_t run = 132 + 16 + 780;
  // A run is at most 127 long because its count is a signed byte, so the 200 equal pixels split
  // into 127 + 73.
  EXPECT_EQ(Bytes(f.begin() + run + 8, f.begin() + run + 15), (Bytes{3, 127, 4, 73, 4, 1, 5}));
  size_t d = FrameOffsets(f)[1];
  EXPECT_EQ(Get16(&f[d + 24]), 1);
  EXPECT_EQ(Get16(&f[d + 26]), uint16_t(-1));
  EXPECT_EQ(Get16(&f[d + 28]), 0x8000 + 6);
  EXPECT_EQ(Get16(&f[d + 30]), 0);
  // 8 bytes of header, 2 for the line count, and three words for the line: skip, last pixel and
  // packet count.
  EXPECT_EQ(Get32(&f[d + 16]), 8u + 2 + 6);
}

TEST_F(Flic, WriterAtAnOffsetAndFrameCounts) {
  auto a = Image(4, 4, 1), b = Image(4, 4, 2), c = Image(4, 4, 3);
  Bytes f = Write(dir + "/p.flc", {a.get(), b.get(), c.get()}, 50, 1000);
  EXPECT_EQ(Get16(&f[1006]), 3);
  // Size and offsets in the header count from the animation's start, so the 1000 bytes in front
  // change none of them, and those bytes must stay as they were.
  EXPECT_EQ(Get32(&f[1000]), f.size() - 1000);
  EXPECT_EQ(Get32(&f[1084]), 132u);
  EXPECT_EQ(Get16(&f[1132 + 4]), 0xF1FA);
  EXPECT_EQ(f[999], 0xAB);
}

TEST_F(Flic, WideFirstFrameFallsBackToAnUncompressedChunk) {
  auto a = Image(520, 2, 0);
  // The packet count of a byte-run line is one byte and cannot hold 260, so the writer has to
  // store the picture uncompressed, as chunk type 16.
  for (int x = 0; x < 520; ++x) At(*a, x, 0) = uint8_t((x / 2) % 2);  // pairs: 260 packets
  auto b = Image(520, 2, 0);
  Bytes f = Write(dir + "/wide.flc", {a.get(), b.get()});
  EXPECT_EQ(Get16(&f[148 + 780 + 4]), 16);
  TFlicFile r((dir + "/wide.flc").c_str(), false);
  ASSERT_EQ(r.valid, 1);
  for (int x = 0; x < 520; ++x) ASSERT_EQ(Pixel(r, x, 0), At(*a, x, 0)) << x;
}

TEST_F(Flic, RoundTripsOfRandomSequences) {
  // A fixed seed gives the same sequence in each run, so a failing case can be repeated.
  std::mt19937 random(42);
  // Width 1 has no whole word, 17 and 301 end in a single pixel, and 301 is also wider than the
  // longest run and the longest skip.
  for (int w : {1, 2, 17, 64, 301}) {
    for (bool memory : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (memory ? " in memory" : ""));
      const int h = 9;
      std::vector<std::unique_ptr<TDib>> frames;
      frames.push_back(Image(w, h, 0));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) At(*frames[0], x, y) = uint8_t(random() % 4);
      for (int i = 1; i < 12; ++i) {
        auto next = std::make_unique<TDib>(*frames.back());
        int changes = int(random() % 40);
        for (int k = 0; k < changes; ++k) {
          int x = int(random() % w), y = int(random() % h), n = 1 + int(random() % 200);
          uint8_t v = uint8_t(random() % 3 ? random() : At(*next, x, y));
          // Mostly one value with random bytes between, so both runs and literals occur; the
          // stretch ends at the right edge.
          for (int j = x; j < std::min(w, x + n); ++j) At(*next, j, y) = random() % 5 ? v : uint8_t(random());
        }
        // The operand lies between 1 and 255, so the chosen entry really changes.
        if (random() % 3 == 0) next->GetColors()[random() % 256].rgbBlue ^= uint8_t(1 + random() % 255);
        frames.push_back(std::move(next));
      }
      std::string path = dir + "/r.flc";
      TFlicFile writer;
      ASSERT_TRUE(writer.Create(path.c_str(), 40, frames[0].get()));
      for (size_t i = 1; i < frames.size(); ++i) ASSERT_TRUE(writer.AddFrame(frames[i].get()));
      ASSERT_TRUE(writer.Finish(frames[0].get()));
      TFlicFile reader(path.c_str(), memory);
      ASSERT_EQ(reader.valid, 1);
      // The writer stores a ring frame as well but does not count it.
      EXPECT_EQ(reader.frameCount, frames.size());
      EXPECT_EQ(reader.speed, 40);
      // Every frame, the ring frame (the first image) and frame 1 again.
      for (size_t i = 0; i <= frames.size() + 1; ++i) {
        const TDib& want = *frames[i <= frames.size() - 1 ? i : i == frames.size() ? 0 : 1];
        // The constructor has already decoded frame 0.
        if (i > 0) {
          ASSERT_TRUE(reader.NextFrame()) << i;
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) ASSERT_EQ(Pixel(reader, x, y), At(const_cast<TDib&>(want), x, y)) << i;
        // 256 entries of 4 bytes, so the reserved byte has to be equal too; Image sets it to 0.
        ASSERT_EQ(0, std::memcmp(reader.image->GetColors(), want.GetColors(), 1024)) << i;
      }
    }
  }
}

TEST_F(Flic, WriterRefusals) {
  TFlicFile w;
  auto a = Image(4, 4);
  // A 16-colour image, which the writer refuses because it stores 256-colour pictures.
  TDib grey(4, 4, 16);
  EXPECT_FALSE(w.Create(nullptr, 10, a.get()));
  EXPECT_FALSE(w.Create((dir + "/x.flc").c_str(), 10, nullptr));
  EXPECT_FALSE(w.Create((dir + "/x.flc").c_str(), 10, &grey));
  // A file object that was not opened.
  TFile closed;
  EXPECT_FALSE(w.Start(closed, 10, a.get()));
  TFlicFile started;
  ASSERT_TRUE(started.Create((dir + "/y.flc").c_str(), 10, a.get()));
  EXPECT_FALSE(started.AddFrame(nullptr));
}

TEST_F(Flic, AShortWriteFailsTheStep) {
  // A file on a read-only descriptor cannot be written.
  std::string path = Store(Bytes(10, 0));
  TFile readOnly(path.c_str(), TFile::ReadOnly);
  TFlicFile w;
  auto a = Image(4, 4);
  EXPECT_FALSE(w.Start(readOnly, 10, a.get()));
  // After a failed Start the later steps must report failure too, so a caller can rely on any of
  // the results.
  EXPECT_FALSE(w.AddFrame(a.get()));
  EXPECT_FALSE(w.Finish(a.get()));
}

TEST_F(Flic, CreateReplacesTheFileWholeUnderFaults) {
  auto a = Image(8, 4, 1), b = Image(8, 4, 2);
  std::string path = dir + "/f.flc";
  // The chain stops at the first step that fails, and the writer is destroyed before the caller
  // looks at the file.
  auto run = [&] {
    TFlicFile w;
    return w.Create(path.c_str(), 10, a.get()) && w.AddFrame(b.get()) && w.Finish(a.get());
  };
  ASSERT_TRUE(run());
  const std::string fresh = vorlan_test::ReadFile(path);
  int calls;
  {
    vorlan_test::TFaultyFileSystem faulty;
    ASSERT_TRUE(vorlan_test::WriteFile(path, "old"));
    // Clears the record once the old file is in place, so the count covers the writer's calls
    // alone.
    faulty.ClearRecord();
    ASSERT_TRUE(run());
    calls = faulty.Count();
  }
  // Guards the loop below: with hardly any calls recorded it would pass without testing anything.
  ASSERT_GT(calls, 3);
  // Repeats the same run once for each file system call and makes that call the one that fails, or
  // the one from which all fail as in a crash.
  for (int k = 1; k <= calls; ++k) {
    for (bool crash : {false, true}) {
      ASSERT_TRUE(vorlan_test::WriteFile(path, "old"));
      bool ok;
      {
        // Lives in an inner block so that the faults are gone when the result is read back.
        vorlan_test::TFaultyFileSystem faulty;
        if (crash)
          faulty.CrashFromCall(k);
        else
          faulty.FailCall(k);
        ok = run();
      }
      std::string now = vorlan_test::ReadFile(path);
      if (ok) {
        // Reported success must mean that the complete new file is there.
        EXPECT_EQ(now, fresh) << k;
      }
      // After a failure either content is allowed, depending on whether the replacement had
      // happened, but not a partial file.
      EXPECT_TRUE(now == "old" || now == fresh) << k;
    }
  }
}

}  // namespace

namespace {

// A decoder outside the project: Pillow reads the writer's frames once the
// container is rewritten to the public layout.
TEST_F(Flic, PillowDecodesTheWrittenFrames) {
  std::string python;
  // Takes the first interpreter that can import PIL; an interpreter without the package is passed
  // over.
  for (const char* candidate : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(candidate) + " -c 'import PIL' 2>/dev/null").c_str()) == 0) {
      python = candidate;
      break;
    }
  // scripts/setup installs Pillow, so a missing one fails rather than skips:
  // the outside decoder's check must not vanish from a run unnoticed.
  ASSERT_FALSE(python.empty()) << "Pillow (python3-pil) is not installed; run scripts/setup";
  std::mt19937 random(7);
  for (int w : {37, 64}) {
    const int h = 21;
    std::vector<std::unique_ptr<TDib>> frames;
    frames.push_back(Image(w, h, 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(*frames[0], x, y) = uint8_t(random() % 3 ? (x / 5) : random());
    // Each frame builds on the one before and changes pixels alone, so the palette stays that of
    // the first image.
    for (int i = 1; i < 8; ++i) {
      auto next = std::make_unique<TDib>(*frames.back());
      for (int k = 0; k < 12; ++k) {
        int x = int(random() % w), y = int(random() % h), n = 1 + int(random() % 30);
        uint8_t v = uint8_t(random());
        for (int j = x; j < std::min(w, x + n); ++j) At(*next, j, y) = random() % 4 ? v : uint8_t(random());
      }
      frames.push_back(std::move(next));
    }
    std::string path = dir + "/p" + std::to_string(w) + ".flc";
    TFlicFile writer;
    ASSERT_TRUE(writer.Create(path.c_str(), 40, frames[0].get()));
    for (size_t i = 1; i < frames.size(); ++i) ASSERT_TRUE(writer.AddFrame(frames[i].get()));
    ASSERT_TRUE(writer.Finish(frames[0].get()));
    std::string expected;
    // The reference is raw palette indices, frame after frame, with lines from the top down and no
    // row padding.
    for (auto& f : frames)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) expected += char(At(*f, x, y));
    ASSERT_TRUE(vorlan_test::WriteFile(path + ".frames", expected));
    // The script is found relative to the test data directory, so VORLAN_TEST_DATA must be set. It
    // compares the decoded frames with the reference and reports the result through its exit
    // status.
    std::string script = std::string(std::getenv("VORLAN_TEST_DATA")) + "/../vorlan/dormant/flic_public_layout.py";
    int rc = std::system((python + " " + script + " " + path + " " + path + ".frames").c_str());
    EXPECT_EQ(rc, 0) << "width " << w;
  }
}

}  // namespace

namespace {

TEST_F(Flic, ShowsFramesOnADc) {
  auto full = [](uint8_t v) { return FirstFrame(3, 2, v); };
  // Frames of values 1, 2, 3, then a truncated fourth frame.
  Bytes anim = Animation(3, 2, 5, {full(1), full(2), full(3)});
  anim.insert(anim.end(), {40, 0, 0, 0, 0xFA, 0xF1, 1, 0});
  TFlicFile f(Store(anim).c_str(), false);
  ASSERT_EQ(f.valid, 1);
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  // A positive height makes the rows run from the bottom up; 8 pixels of 3 bytes give 24 bytes a
  // row, already a multiple of 4.
  info.bmiHeader = {40, 8, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  {
    TDC dc(memory);
    auto shown = [&](int x, int y) {
      // GDI may batch its drawing, so it has to be flushed before the bits are read directly.
      GdiFlush();
      const uint8_t* p = static_cast<uint8_t*>(bits) + (3 - y) * 24 + 3 * x;
      return RGB(p[2], p[1], p[0]);
    };
    auto colour = [&](int i) {  // FirstFrame's table: entry i = (30i, 30i + 10, 30i + 20)
      return RGB(30 * i, 30 * i + 10, 30 * i + 20);
    };
    EXPECT_TRUE(f.ShowFirst(dc, TPoint(1, 1)));
    EXPECT_EQ(shown(1, 1), colour(1));
    // The picture starts at (1, 1), so this pixel keeps the zero of the new bitmap.
    EXPECT_EQ(shown(0, 0), 0u);
    EXPECT_TRUE(f.ShowNext(dc, TPoint(1, 1)));
    EXPECT_EQ(shown(3, 2), colour(2));
    // The last frame that decodes: the fourth is damaged.
    f.ShowLast(dc, TPoint(4, 0));
    EXPECT_EQ(f.current, 2);
    EXPECT_EQ(shown(4, 0), colour(3));
  }
  // The block above has ended the TDC before the DC is taken apart. The section must be deselected
  // first, since GDI does not delete a bitmap still selected into a DC.
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
}

}  // namespace
