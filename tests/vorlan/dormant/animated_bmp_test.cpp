// Animated bitmap packs: header and record versions, ABP and FLX packs made
// by the writer, byte-built damaged packs, the frame budget, the caller's
// file, and painting on memory DCs.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/owl/scroller.h"
#include "platform/user/window_dc.h"
#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/animation/animated_bmp.h"
#include "vorlan/dormant/animation/flic_file.h"
#include "vorlan/dormant/animation/stream_helpers.h"
#include "vorlan/dormant/bitmaps/dib_bytes.h"

namespace {

using Bytes = std::string;

// Small bitmaps with predictable pixels are written as packs, loaded again through
// TAnimatedBmpList or LoadPackFirstFrame, and compared pixel by pixel and record by record.
// Damaged input is made by editing or cutting the bytes of a good pack, and write faults are
// injected call by call. The Packs fixture holds the folder and the pack builders; Painting
// extends it and reads the results back from a memory DC. The pixel helpers count y from the top,
// while the rows are stored bottom-up, so they flip it. The cache budget is shared by the lists
// and has to be reset after a test.
void SetPixel24(TDib& d, int x, int y, COLORREF c) {
  uint8_t* p = d.GetBits() + (d.Height() - 1 - y) * d.RowBytes() + 3 * x;
  p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
}
// The bytes lie in the order blue, green, red, so they are turned round for RGB.
COLORREF Pixel24(const TDib& d, int x, int y) {
  const uint8_t* p = d.GetBits() + (d.Height() - 1 - y) * d.RowBytes() + 3 * x;
  return RGB(p[2], p[1], p[0]);
}

// A colour count of 0 gives the 24-bit bitmap that SetPixel24 expects, 256 in Indexed gives one
// byte per pixel.
std::unique_ptr<TDib> Solid24(int w, int h, COLORREF c) {
  auto d = std::make_unique<TDib>(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel24(*d, x, y, c);
  return d;
}

// A 256-colour picture whose pixel (x, y) is (x + y + seed) % 4, colours
// 0..3 distinct.
std::unique_ptr<TDib> Indexed(int w, int h, int seed) {
  auto d = std::make_unique<TDib>(w, h, 256);
  // RGBQUAD starts with blue: colour 2 is blue 120, green 135, red 40.
  for (int i = 0; i < 4; ++i) d->GetColors()[i] = RGBQUAD{uint8_t(60 * i), uint8_t(255 - 60 * i), uint8_t(i * 20), 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d->GetBits()[(h - 1 - y) * d->RowBytes() + x] = uint8_t((x + y + seed) % 4);
  return d;
}
uint8_t Index(const TDib& d, int x, int y) { return d.GetBits()[(d.Height() - 1 - y) * d.RowBytes() + x]; }

// Makes records that differ with i, so a mixed-up record shows. Info(3) has offset (3, 6) and the
// name "frame 3". Info(0) has no caption, which makes its stored record three bytes shorter than
// the others; the size sums in the tests count on that.
TAnimatedBmpNodeInfo Info(int i) {
  TAnimatedBmpNodeInfo info;
  info.keyColor = RGB(255, 0, 255);
  info.offset = {i, 2 * i};
  info.name = "frame " + std::to_string(i);
  info.caption = i ? "cap" : "";
  info.captionPos = {3, 4};
  info.reserved7[6] = uint8_t(i);
  return info;
}

class Packs : public testing::Test {
 protected:
  std::string dir = vorlan_test::MakeTempDir("packs");
  // The budget set by a test outlives its lists and would otherwise shrink the caches of the tests
  // that follow.
  void TearDown() override { TABPCacheInterface::SetBudgetForTests(0); }
  std::string Path(const std::string& name) { return dir + "/" + name; }
  // Writes raw bytes as a pack. The default name is the one Abp uses too, so a second pack of the
  // same test needs its own name if both are to stay.
  std::string Store(const Bytes& b, const std::string& name = "p.abp") {
    EXPECT_TRUE(vorlan_test::WriteFile(Path(name), b));
    return Path(name);
  }
  TAnimatedBmpHeader Header(int w, int h) {
    TAnimatedBmpHeader header;
    header.width = int16_t(w);
    header.height = int16_t(h);
    return header;
  }
  // An ABP pack of n solid 24-bit frames of colour RGB(10 i, 20, 30).
  std::string Abp(int n, int w = 6, int h = 5, const std::string& name = "p.abp") {
    std::vector<std::unique_ptr<TDib>> dibs;
    // The writer takes plain pointers. The bitmaps stay owned by dibs, which must live until the
    // pack is written; growing that vector moves the owners, not the bitmaps.
    std::vector<TDib*> frames;
    std::vector<TAnimatedBmpNodeInfo> infos;
    for (int i = 0; i < n; ++i) {
      dibs.push_back(Solid24(w, h, RGB(10 * i, 20, 30)));
      frames.push_back(dibs.back().get());
      infos.push_back(Info(i));
    }
    EXPECT_TRUE(WriteAnimatedBmpPack(Path(name).c_str(), Header(w, h), infos, frames, false));
    return Path(name);
  }
  // An FLX pack of n indexed frames. Frame i is seeded with i, so its pixel (0, 0) has the index i
  // % 4 and tells which frame was decoded.
  std::string Flx(int n, int w = 8, int h = 4, const std::string& name = "p.flx") {
    std::vector<std::unique_ptr<TDib>> dibs;
    std::vector<TDib*> frames;
    std::vector<TAnimatedBmpNodeInfo> infos;
    for (int i = 0; i < n; ++i) {
      dibs.push_back(Indexed(w, h, i));
      frames.push_back(dibs.back().get());
      infos.push_back(Info(i));
    }
    EXPECT_TRUE(WriteAnimatedBmpPack(Path(name).c_str(), Header(w, h), infos, frames, true));
    return Path(name);
  }
};

// A header counts as valid when its first three letters, in capitals, fit the kind at byte 24: ABP
// with 0, FLX with 1. The fourth tag byte does not matter and reads back as 0.
TEST_F(Packs, HeaderValidityTable) {
  struct Case {
    const char tag[5];
    uint8_t kind;
    bool valid;
    int loaded;  // a frameless FLX pack has no animation to load
  } cases[] = {{"ABP\x7f", 0, true, 1}, {"ABP", 1, false, 0}, {"abp", 0, false, 0}, {"FLX\x01", 1, true, 0},
               {"FLX", 0, false, 0},    {"flx", 1, false, 0}, {"GIF8", 0, false, 0}};
  for (const Case& c : cases) {
    uint8_t bytes[36] = {};
    // Four bytes without the terminator. The array has five so that "GIF8" fits as a literal.
    std::memcpy(bytes, c.tag, 4);
    bytes[24] = c.kind;
    dib_bytes::Put16(bytes + 12, 0);
    std::string path = Store(Bytes(reinterpret_cast<char*>(bytes), 36));
    TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), false);
    EXPECT_EQ(list.loaded, c.loaded) << c.tag;
    EXPECT_EQ(list.header.tag[3], 0) << c.tag;
    // The cache follows the header's validity, not the loading: the frameless FLX pack has a cache
    // although loaded is 0.
    EXPECT_EQ(list.cache != nullptr, c.valid) << c.tag;
  }
}

TEST_F(Packs, HeaderBytesRoundTrip) {
  TAnimatedBmpHeader h;
  uint8_t bytes[36];
  h.Encode(bytes);
  // A new list's defaults: version 3, -1 at 8, white at 32.
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(dib_bytes::Get32(bytes + 8), 0xFFFFFFFFu);
  EXPECT_EQ(dib_bytes::Get32(bytes + 32), 0xFFFFFFu);
  // Gives 36 different bytes, 1 to 246, none of them zero, so a field that is lost or swapped
  // changes the result. Decode keeps the fourth tag byte as well, here 22; it is cleared on the
  // way through a list.
  for (int i = 0; i < 36; ++i) bytes[i] = uint8_t(i * 7 + 1);
  TAnimatedBmpHeader d;
  d.Decode(bytes);
  uint8_t again[36];
  d.Encode(again);
  EXPECT_EQ(std::memcmp(bytes, again, 36), 0);
  EXPECT_EQ(d.frameCount, int16_t(dib_bytes::Get16(bytes + 12)));
  EXPECT_EQ(d.width, int16_t(dib_bytes::Get16(bytes + 16)));
}

// Records of each version, byte-built; fields a version lacks keep their
// values.
TEST_F(Packs, RecordVersionTable) {
  // The part shared by the versions: 4 bytes of key, 8 of size, 8 of offset, 4, 5 and 4 more, 33
  // in sum.
  auto fixed = [](Bytes& b) {
    auto add32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
    };
    add32(0x00112233);         // key
    add32(7), add32(8);        // size
    add32(uint32_t(-3)), add32(4);  // offset
    add32(99);
    // The length is given because the bytes contain a NUL, at which a plain literal would end. The
    // same goes for the strings below.
    b += std::string("\x09\x00\x05\x06\x07", 5);
    add32(1234);
  };
  for (int version : {0, 1, 2, 3}) {
    Bytes b;
    fixed(b);
    if (version < 2) {
      // Versions 0 and 1 have a name field of fixed length. From version 2 on, a 16-bit length,
      // low byte first, stands before the characters.
      b += std::string(32, 'N');  // no NUL: all 32 characters
    } else {
      b += std::string("\x04\x00name", 6);
    }
    if (version > 2) {
      b += std::string("\x02\x00hi", 4);
      b += std::string("\x05\0\0\0\x06\0\0\0", 8);
      TChooseFontDialog::TData font;
      font.LogFont.lfHeight = -21;
      std::strcpy(font.LogFont.lfFaceName, "Serif");
      font.Color = RGB(1, 2, 3);
      TFile scratch(Path("font").c_str(), TFile::ReadWrite | TFile::Create | TFile::Truncate);
      // The 82 font bytes come from the library's own writer, so the test checks where the font
      // stands in the record, not how it is encoded.
      FileWriteFont(font, scratch);
      scratch.SeekToBegin();
      char record[82];
      ASSERT_EQ(scratch.Read(record, 82), 82);
      b += std::string(record, 82);
      b += "\x0a\x0b";
    }
    // These seven bytes close the record in each version, so a field read with the wrong length
    // before them shows up here.
    b += std::string("\x01\x02\x03\x04\x05\x06\x07", 7);
    std::string path = Store(b, "r" + std::to_string(version));
    TFile file(path.c_str());
    TAnimatedBmpNodeInfo info;
    EXPECT_TRUE(info.Read(file, version)) << version;
    // Read has to leave the file right behind the record, however much it took in at once, since
    // the next data starts there.
    EXPECT_EQ(file.Position(), long(b.size())) << version;
    EXPECT_EQ(info.keyColor, 0x00112233u);
    EXPECT_EQ(info.size.cx, 7);
    EXPECT_EQ(info.offset.x, -3);
    EXPECT_EQ(info.value1, 99u);
    EXPECT_EQ(info.useBackground, 0);
    EXPECT_EQ(info.flag4, 7);
    EXPECT_EQ(info.value2, 1234u);
    EXPECT_EQ(info.reserved7[6], 7);
    EXPECT_EQ(info.name, version < 2 ? std::string(32, 'N') : "name") << version;
    if (version > 2) {
      EXPECT_EQ(info.caption, "hi");
      EXPECT_EQ(info.captionPos.y, 6);
      EXPECT_EQ(info.font.LogFont.lfHeight, -21);
      EXPECT_EQ(info.font.Color, RGB(1, 2, 3));
      EXPECT_EQ(info.extra2[1], 0x0b);
    } else {
      // A fresh record supplies the default font height, so the test does not fix its value.
      TAnimatedBmpNodeInfo fresh;
      EXPECT_EQ(info.caption, "");
      EXPECT_EQ(info.captionPos.x, 0);
      EXPECT_STREQ(info.font.LogFont.lfFaceName, "Arial");
      EXPECT_EQ(info.font.LogFont.lfHeight, fresh.font.LogFont.lfHeight);
      EXPECT_EQ(info.extra2[0], 0);
    }
    // The record ends inside the fixed part: false, nothing beyond read.
    std::string cut = Store(b.substr(0, 20), "c" + std::to_string(version));
    TFile short_(cut.c_str());
    EXPECT_FALSE(TAnimatedBmpNodeInfo().Read(short_, version));
  }
}

TEST_F(Packs, WriteGivesTheVersionThreeRecord) {
  TAnimatedBmpNodeInfo info = Info(3);
  TFile file(Path("w").c_str(), TFile::ReadWrite | TFile::Create | TFile::Truncate);
  ASSERT_TRUE(info.Write(file));
  // The 136 bytes are 33 of the fixed part, two lengths of 2, 8 of caption position, 82 of font, 2
  // and 7. The name "frame 3" adds 7 and "cap" adds 3.
  EXPECT_EQ(file.Length(), 136 + 7 + 3);
  file.SeekToBegin();
  TAnimatedBmpNodeInfo back;
  // A value already in the record has to be replaced by the one read.
  back.name = "x";
  ASSERT_TRUE(back.Read(file, 3));
  EXPECT_EQ(back.name, "frame 3");
  EXPECT_EQ(back.caption, "cap");
  EXPECT_EQ(back.offset.y, 6);
  EXPECT_EQ(back.reserved7[6], 3);
  EXPECT_STREQ(back.font.LogFont.lfFaceName, "Arial");
  // A record longer than one read is read field by field, the same.
  info.name = std::string(1000, 'n');
  info.caption = std::string(700, 'c');
  TFile longer(Path("l").c_str(), TFile::ReadWrite | TFile::Create | TFile::Truncate);
  ASSERT_TRUE(info.Write(longer));
  // With two records in a row, the second reads correctly only if the first read stopped exactly
  // at its end.
  ASSERT_TRUE(info.Write(longer));
  longer.SeekToBegin();
  for (int i = 0; i < 2; ++i) {
    TAnimatedBmpNodeInfo again;
    ASSERT_TRUE(again.Read(longer, 3));
    EXPECT_EQ(again.name, info.name);
    EXPECT_EQ(again.caption, info.caption);
    EXPECT_EQ(again.reserved7[6], 3);
  }
  EXPECT_EQ(longer.Position(), longer.Length());
  // A read-only file takes no record.
  TFile readOnly(Path("w").c_str());
  EXPECT_FALSE(info.Write(readOnly));
}

TEST_F(Packs, AbpPackLoadsEveryFrame) {
  std::string path = Abp(3);
  TAnimatedBmpList list(nullptr, path.c_str(), TPoint(5, 6), false);
  ASSERT_EQ(list.loaded, 1);
  ASSERT_EQ(list.GetCount(), 3);
  // The rectangle is the header's size from the origin: it ends at 6 and 5 although the list
  // stands at (5, 6).
  EXPECT_EQ(list.rect.right, 6);
  EXPECT_EQ(list.rect.bottom, 5);
  for (int i = 0; i < 3; ++i) {
    TDib* frame = list.GetFrame(i);
    ASSERT_NE(frame, nullptr) << i;
    // The last pixel of the bottom row on the screen, which is the first row in memory.
    EXPECT_EQ(Pixel24(*frame, 5, 4), RGB(10 * i, 20, 30));
    TAnimatedBmpNodeInfo* info = list.GetNodeInfo(i);
    EXPECT_EQ(info->name, "frame " + std::to_string(i));
    EXPECT_GT(info->dataSize, 40u);
    EXPECT_EQ(list.GetNode(i)->position.x, 5);
  }
  // The frame's data starts behind the 36 header bytes and the first record, 136 bytes and 7 of
  // name, so at 179.
  EXPECT_EQ(list.GetNodeInfo(0)->filePos, 36u + 136 + 7);
  // An index outside the pack gives null, not a fault, and the record lookup keeps the same rule.
  EXPECT_EQ(list.GetFrame(3), nullptr);
  EXPECT_EQ(list.GetFrame(-1), nullptr);
  EXPECT_EQ(list.GetNodeInfo(3), nullptr);
  // The pack's own first frame.
  TAnimatedBmpHeader header;
  TAnimatedBmpNodeInfo info;
  // The bitmap returned here belongs to the caller, unlike the ones GetFrame hands out.
  std::unique_ptr<TDib> first(LoadPackFirstFrame(path.c_str(), header, info));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(header.frameCount, 3);
  EXPECT_EQ(info.name, "frame 0");
  EXPECT_EQ(info.filePos, 36u + 136 + 7);
  EXPECT_GT(info.dataSize, 58u);
  EXPECT_EQ(Pixel24(*first, 0, 0), RGB(0, 20, 30));
}

TEST_F(Packs, ALowBudgetDropsFramesAndReloadsThemFromTheirPosition) {
  // Each frame holds 40 + 20 x 20 x 3 = 1,240 bytes: a budget of 3,000
  // keeps two.
  TABPCacheInterface::SetBudgetForTests(3000);
  std::string path = Abp(6, 20, 20);
  TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), false);
  ASSERT_EQ(list.GetCount(), 6);
  // Frames 0 to 2 were read (the third pushed the size over, and one of
  // the two before it, the less recently used, was dropped again); 3 to 5
  // were skipped.
  std::vector<bool> resident;
  // The nodes are looked at directly, because GetFrame would load a missing bitmap and hide what
  // the loading had dropped.
  for (int i = 0; i < 6; ++i) resident.push_back(list.GetNode(i)->bitmap != nullptr);
  EXPECT_NE(resident[0], resident[1]);
  EXPECT_EQ(std::vector<bool>(resident.begin() + 2, resident.end()), (std::vector<bool>{true, false, false, false}));
  EXPECT_LE(list.cache->GetCurrentSize(), 3000u);
  // Frames 5 and 3 were skipped when the pack was loaded, so they must come from the file now.
  // After each step the cache has to be within the budget again, so room is made by dropping
  // another frame.
  for (int i : {5, 0, 3}) {
    TDib* frame = list.GetFrame(i);
    ASSERT_NE(frame, nullptr) << i;
    EXPECT_EQ(Pixel24(*frame, 19, 19), RGB(10 * i, 20, 30)) << i;
    EXPECT_LE(list.cache->GetCurrentSize(), 3000u);
  }
}

TEST_F(Packs, FlxPackIsDecodedInFull) {
  std::string path = Flx(3);
  TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), true);
  ASSERT_EQ(list.loaded, 1);
  ASSERT_EQ(list.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TDib* frame = list.GetFrame(i);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(list.GetNode(i)->frame, 1);
    // Row 1 of frame i holds (x + 1 + i) % 4, so a frame decoded out of turn differs in each
    // pixel.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Index(*frame, x, 1), (x + 1 + i) % 4) << i;
  }
  // Below the reader's frame: rewinds; at it: copies without stepping.
  std::unique_ptr<TDib> again(list.GetFlicFrame(0));
  EXPECT_EQ(list.flic->current, 0);
  std::unique_ptr<TDib> same(list.GetFlicFrame(0));
  EXPECT_EQ(Index(*same, 0, 0), 0);
  std::unique_ptr<TDib> two(list.GetFlicFrame(2));
  EXPECT_EQ(list.flic->current, 2);
  EXPECT_EQ(Index(*two, 0, 0), 2);
  EXPECT_EQ(list.GetFlicFrame(3), nullptr);

  // The first frame comes with its own record, not the last frame's.
  TAnimatedBmpHeader header;
  TAnimatedBmpNodeInfo info;
  std::unique_ptr<TDib> first(LoadPackFirstFrame(path.c_str(), header, info));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(info.name, "frame 0");
  // Pixel (1, 0) is 1 in frame 0 and would be 3 in frame 2, the last one.
  EXPECT_EQ(Index(*first, 1, 0), 1);
}

TEST_F(Packs, CallersFileStaysOpenAfterClear) {
  std::string path = Flx(2);
  Bytes bytes = vorlan_test::ReadFile(path);
  // The pack behind 5 bytes of the caller's own.
  std::string shifted = Store("12345" + bytes, "s.flx");
  TFile file(shifted.c_str());
  // The list starts reading where the file stands. Positions within the pack therefore have to be
  // counted from byte 5, not from the start of the file.
  ASSERT_EQ(file.Seek(5), 5);
  {
    TAnimatedBmpList list(nullptr, file, TPoint(), false);
    EXPECT_EQ(list.loaded, 1);
    EXPECT_EQ(list.GetCount(), 2);
    list.Clear();
  }
  // fcntl returns -1 for a closed descriptor, so this shows that neither Clear nor the destructor
  // closed it.
  ASSERT_NE(fcntl(file.GetHandle(), F_GETFD), -1);
  char head[5];
  file.SeekToBegin();
  EXPECT_EQ(file.Read(head, 5), 5);
  EXPECT_EQ(std::string(head, 5), "12345");
  EXPECT_TRUE(file.Close());

  // An ABP pack on the caller's file likewise.
  std::string abp = Abp(2);
  TFile second(abp.c_str());
  { TAnimatedBmpList list(nullptr, second, TPoint(), false); EXPECT_EQ(list.GetCount(), 2); }
  // This list went away without a call to Clear, so the destructor alone has to leave the file
  // open too.
  EXPECT_NE(fcntl(second.GetHandle(), F_GETFD), -1);
}

TEST_F(Packs, GifThatIsNoPackGivesACacheAndNoFrames) {
  std::string path = Store("GIF89a and more bytes than a header holds......", "a.GIF");
  TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), false);
  EXPECT_EQ(list.loaded, 0);
  // Unlike the "GIF8" header stored as p.abp in the validity table, this file gets a cache.
  // Callers can therefore not take a cache as a sign that frames were loaded.
  EXPECT_NE(list.cache, nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  TAnimatedBmpList missing(nullptr, Path("none.abp").c_str(), TPoint(), false);
  EXPECT_EQ(missing.loaded, 0);
  EXPECT_EQ(missing.cache, nullptr);
}

// Damaged packs made from a good one.
TEST_F(Packs, DamagedPacks) {
  const Bytes good = vorlan_test::ReadFile(Abp(2));
  const Bytes goodFlx = vorlan_test::ReadFile(Flx(2));
  // 179 is where the first frame's block begins, with its length in four bytes.
  const size_t block = 36 + 136 + 7;  // first frame's block length
  // The bytes are taken by value, so the good pack stays as it was for the next case. Offset 12 is
  // the header's frame count, 16 bits and signed: 0x8000 becomes -32768, which loads as a pack
  // without frames.
  auto count = [](Bytes b, uint16_t n) {
    dib_bytes::Put16(reinterpret_cast<uint8_t*>(&b[12]), n);
    return b;
  };
  auto length = [&](Bytes b, uint32_t n) {
    dib_bytes::Put32(reinterpret_cast<uint8_t*>(&b[block]), n);
    return b;
  };
  // What a damaged pack must still give: the loaded flag, the number of nodes, and how many of
  // them yield a bitmap. A cut at the end costs just the second bitmap. A bad first block length
  // costs both, since the second frame lies behind that block, but the nodes stay. The FLX cut
  // leaves header and records whole, 36 + 143 + 146 bytes, and 140 bytes of animation, so there
  // are two nodes and no picture.
  struct Case {
    const char* what;
    Bytes bytes;
    int loaded;
    int frames;
    int bitmaps;
  } cases[] = {
      {"header cut", good.substr(0, 20), 0, 0, 0},
      {"count beyond the data", count(good, 500), 0, 0, 0},
      {"count 0x7FFF", count(good, 0x7FFF), 0, 0, 0},
      {"count 0x8000 is negative", count(good, 0x8000), 1, 0, 0},
      {"count 0", count(good, 0), 1, 0, 0},
      {"cut inside the second bitmap", good.substr(0, good.size() - 10), 1, 2, 1},
      {"block length beyond the data", length(good, 100000), 1, 2, 0},
      {"block length 2^31", length(good, 0x80000000u), 1, 2, 0},
      {"block length -1", length(good, 0xFFFFFFFFu), 1, 2, 0},
      {"block length 57", length(good, 57), 1, 2, 0},
      {"flx count beyond the data", count(goodFlx, 400), 0, 0, 0},
      {"flx animation cut", goodFlx.substr(0, 36 + 143 + 146 + 140), 0, 2, 0},
  };
  for (const Case& c : cases) {
    std::string path = Store(c.bytes, "d.pack");
    TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), false);
    EXPECT_EQ(list.loaded, c.loaded) << c.what;
    EXPECT_EQ(list.GetCount(), c.frames) << c.what;
    int bitmaps = 0;
    // Asking for each frame also tries to load those whose bitmap is not in memory, so this counts
    // what can be had at all.
    for (int i = 0; i < list.GetCount(); ++i) bitmaps += list.GetFrame(i) != nullptr;
    EXPECT_EQ(bitmaps, c.bitmaps) << c.what;
    TAnimatedBmpHeader header;
    TAnimatedBmpNodeInfo info;
    std::unique_ptr<TDib> first(LoadPackFirstFrame(path.c_str(), header, info));
    // The loader for the first frame has to agree with the list. In this table a pack with one
    // good bitmap has it in the first frame.
    EXPECT_EQ(first != nullptr, c.bitmaps > 0 && c.frames > 0) << c.what;
  }
}

TEST_F(Packs, WriterReplacesTheFileWholeUnderFaults) {
  // Both formats go through the same steps: write a good pack, count the calls of a second write,
  // then repeat the write with a fault at each of these calls.
  for (bool flx : {false, true}) {
    std::string path = flx ? Flx(2) : Abp(2);
    const Bytes fresh = vorlan_test::ReadFile(path);
    // Builds the pack again over the same file. The comparison merely turns the returned path into
    // a bool.
    auto run = [&] { return (flx ? Flx(2) : Abp(2)) == path; };
    int calls;
    {
      vorlan_test::TFaultyFileSystem faulty;
      faulty.ClearRecord();
      ASSERT_TRUE(run());
      calls = faulty.Count();
    }
    // Guards against a count that misses the writer's calls, with which the loop below would pass
    // without testing much.
    ASSERT_GT(calls, 3);
    for (int k = 1; k <= calls; ++k)
      for (bool crash : {false, true}) {
        ASSERT_TRUE(vorlan_test::WriteFile(path, "old"));
        // The frames are built here because Abp and Flx expect the write to succeed and would
        // report the injected fault as a failure. They have to match those helpers' frames, or the
        // comparison with fresh would fail.
        std::vector<std::unique_ptr<TDib>> dibs;
        std::vector<TDib*> frames;
        std::vector<TAnimatedBmpNodeInfo> infos;
        for (int i = 0; i < 2; ++i) {
          dibs.push_back(flx ? Indexed(8, 4, i) : Solid24(6, 5, RGB(10 * i, 20, 30)));
          frames.push_back(dibs.back().get());
          infos.push_back(Info(i));
        }
        TAnimatedBmpHeader header = Header(flx ? 8 : 6, flx ? 4 : 5);
        bool ok;
        {
          vorlan_test::TFaultyFileSystem faulty;
          if (crash)
            faulty.CrashFromCall(k);
          else
            faulty.FailCall(k);
          ok = WriteAnimatedBmpPack(path.c_str(), header, infos, frames, flx);
        }
        Bytes now = vorlan_test::ReadFile(path);
        if (ok) {
          EXPECT_EQ(now, fresh) << k;
        }
        // A fault after the file was replaced can still make the writer return false, so after a
        // failure either content is accepted. A mixture or a shortened file is not.
        EXPECT_TRUE(now == "old" || now == fresh) << k;
      }
  }
}

// A frame source: items give the count, GetFrameData the records and
// bitmaps, which stay the source's.
class TSource : public TCacheInterface {
 public:
  TSource() : TCacheInterface(nullptr, "src") {
    for (int i = 0; i < 3; ++i) {
      dibs.push_back(Solid24(4, 4, RGB(50 * i, 0, 0)));
      infos.push_back(Info(i));
      Add(0, dibs.back().get(), false, i);
    }
  }
  // Reports success without deleting anything: the bitmaps belong to dibs, and freeing them here
  // would free them twice.
  bool FreeItem(void*, int32_t, bool) override { return true; }
  bool CreateItem(void*, TCacheInfo&, int32_t) override { return false; }
  bool LoadItem(TFile&, void*, TCacheInfo&, bool) override { return false; }
  bool SaveItem(TFile&, void*) override { return false; }
  // Selector 0 asks for the record, other values for the bitmap. Both are pointers into the
  // source, so it has to outlive a list that uses them.
  void* GetFrameData(int32_t i, int32_t selector) override {
    if (i < 0 || i >= 3) return nullptr;
    return selector == 0 ? static_cast<void*>(&infos[size_t(i)]) : dibs[size_t(i)].get();
  }
  std::vector<std::unique_ptr<TDib>> dibs;
  std::vector<TAnimatedBmpNodeInfo> infos;
};

TEST_F(Packs, ListOverAFrameSource) {
  TSource source;
  {
    TAnimatedBmpList list(nullptr, TPoint(1, 2), Header(4, 4), &source);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.cache, nullptr);
    EXPECT_EQ(list.rect.right, 4);
    // The list hands out the source's own record here, not a copy.
    EXPECT_EQ(list.GetNodeInfo(1), &source.infos[1]);
    EXPECT_EQ(list.GetNode(2)->info.name, "frame 2");
    EXPECT_EQ(list.GetNode(2)->bitmap, nullptr);
    EXPECT_EQ(list.GetFrame(2), source.dibs[2].get());
    EXPECT_EQ(list.GetFrame(3), nullptr);
    // Painting takes the source's bitmap into the node.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 10, 10);
    HGDIOBJ old = SelectObject(memory, bitmap);
    TDC dc(memory);
    // The flag is cleared both in the source's record and through the node, so the frame is
    // painted without a saved background whichever of the two Paint reads.
    source.infos[1].useBackground = 0;
    list.GetNode(1)->info.useBackground = 0;
    list.Paint(dc, 1);
    EXPECT_EQ(list.GetNode(1)->bitmap, source.dibs[1].get());
    // The list stands at (1, 2) and is 4 by 4, so (2, 3) lies inside the frame.
    EXPECT_EQ(GetPixel(memory, 2, 3), RGB(50, 0, 0));
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  // The list let the source's bitmaps be.
  EXPECT_TRUE(source.dibs[1]->IsOK());
  EXPECT_EQ(Pixel24(*source.dibs[1], 0, 0), RGB(50, 0, 0));
}

TEST_F(Packs, WriterRefusals) {
  auto a = Solid24(4, 4, 0);
  auto b = Solid24(5, 4, 0);
  std::vector<TAnimatedBmpNodeInfo> two(2);
  // Two records with one frame, then with a missing frame: both are refused before a pack can be
  // used.
  EXPECT_FALSE(WriteAnimatedBmpPack(Path("x").c_str(), Header(4, 4), two, {a.get()}, false));
  EXPECT_FALSE(WriteAnimatedBmpPack(Path("x").c_str(), Header(4, 4), two, {a.get(), nullptr}, false));
  // The animation takes 256-colour frames of one size only.
  EXPECT_FALSE(WriteAnimatedBmpPack(Path("x").c_str(), Header(4, 4), two, {a.get(), b.get()}, true));
  // An animation needs at least one frame, while an ABP pack may be empty and then loads with no
  // nodes.
  EXPECT_FALSE(WriteAnimatedBmpPack(Path("x").c_str(), Header(4, 4), {}, {}, true));
  EXPECT_TRUE(WriteAnimatedBmpPack(Path("x").c_str(), Header(4, 4), {}, {}, false));
  TAnimatedBmpList empty(nullptr, Path("x").c_str(), TPoint(), false);
  EXPECT_EQ(empty.loaded, 1);
  EXPECT_EQ(empty.GetCount(), 0);
}

}  // namespace

namespace {

// A memory DC on a 24-bit DIB section.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous bitmap is kept so that the destructor can select it again before deleting the
    // section.
    old = SelectObject(dc, section);
    Fill(0, 0, w, h, fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
  void Fill(int x, int y, int w, int h, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    // FillRect leaves out the right and bottom edge, so x + w and y + h fill exactly w by h
    // pixels.
    RECT r{x, y, x + w, y + h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  COLORREF Get(int x, int y) { return GetPixel(dc, x, y); }
};

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

class Painting : public Packs {
 protected:
  // A one-frame pack of the picture, loaded for the window at position.
  std::unique_ptr<TAnimatedBmpList> List(TDib& frame, const TAnimatedBmpNodeInfo& info, int w, int h,
                                         TPoint position, TWindow* window = nullptr) {
    EXPECT_TRUE(WriteAnimatedBmpPack(Path("paint.abp").c_str(), Header(w, h), {info}, {&frame}, false));
    auto list = std::make_unique<TAnimatedBmpList>(window, Path("paint.abp").c_str(), position, false);
    EXPECT_EQ(list->GetCount(), 1);
    return list;
  }
};

TEST_F(Painting, FrameIsComposedOverTheSavedBackground) {
  Canvas canvas(40, 30, kRed);
  // Red up to x = 19, blue from 20 on. The area covers x 15 to 24 and y 6 to 13, so its background
  // holds both colours.
  canvas.Fill(20, 0, 20, 30, kBlue);
  // 4 x 4 green frame with a transparent top-left pixel, at (2, 3) of a
  // 10 x 8 area that starts at (15, 6).
  auto frame = Solid24(4, 4, kGreen);
  SetPixel24(*frame, 0, 0, kKey);
  TAnimatedBmpNodeInfo info;
  info.keyColor = kKey;
  info.offset = {2, 3};
  info.useBackground = 1;
  auto list = List(*frame, info, 10, 8, TPoint(15, 6));
  TDC dc(canvas.dc);
  list->PaintFirst(dc);  // no background yet: nothing
  EXPECT_EQ(canvas.Get(18, 10), kRed);
  list->SaveBackground(&dc, false);
  // Saving again without refresh keeps the first background.
  canvas.Fill(15, 6, 10, 8, RGB(0, 0, 0));
  list->SaveBackground(&dc, false);
  list->Paint(dc, 0);
  // Offset (2, 3) puts the frame's pixel (1, 1) at (3, 4) of the area; the next line looks at its
  // last pixel, (3, 3).
  EXPECT_EQ(canvas.Get(15 + 3, 6 + 4), kGreen);
  EXPECT_EQ(canvas.Get(15 + 2 + 3, 6 + 3 + 3), kGreen);
  EXPECT_EQ(canvas.Get(15 + 2, 6 + 3), kRed);  // key pixel: the background
  EXPECT_EQ(canvas.Get(15, 6), kRed);          // outside the frame
  // The last pixel of the area, restored from the saved blue half.
  EXPECT_EQ(canvas.Get(24, 13), kBlue);
  EXPECT_EQ(canvas.Get(25, 14), kBlue);  // outside the area: untouched
  // A refresh saves the present content and moves the nodes to the list's
  // position.
  list->position = TPoint(0, 0);
  list->SaveBackground(&dc, true);
  EXPECT_EQ(list->GetNode(0)->position.x, 0);
  // The list now stands at the origin, so the saved background is plain red. PaintAt puts the
  // whole area at (30, 20), in the blue half, where red can come only from that background.
  list->PaintAt(dc, 0, TPoint(30, 20));
  EXPECT_EQ(canvas.Get(30 + 2, 20 + 3), kRed);  // the new background's (2, 3)
  EXPECT_EQ(canvas.Get(30 + 3, 20 + 4), kGreen);
  list->Paint(dc, 1);  // outside the list: nothing
}

TEST_F(Painting, FrameWithoutBackgroundIsStretchedOverTheArea) {
  Canvas canvas(30, 30, kBlue);
  auto frame = Solid24(2, 2, kRed);
  SetPixel24(*frame, 1, 1, kGreen);
  TAnimatedBmpNodeInfo info;
  info.useBackground = 0;
  // An 8 by 6 area for a 2 by 2 frame: each frame pixel becomes 4 by 3. At position (4, 5) the
  // green one covers x 8 to 11 and y 8 to 10, and the checks sit on both sides of these borders.
  auto list = List(*frame, info, 8, 6, TPoint(4, 5));
  TDC dc(canvas.dc);
  list->PaintFirst(dc);
  EXPECT_EQ(canvas.Get(4, 5), kRed);
  EXPECT_EQ(canvas.Get(4 + 3, 5 + 2), kRed);
  EXPECT_EQ(canvas.Get(4 + 4, 5 + 3), kGreen);
  EXPECT_EQ(canvas.Get(4 + 7, 5 + 5), kGreen);
  EXPECT_EQ(canvas.Get(4 + 8, 5 + 5), kBlue);
  EXPECT_EQ(canvas.Get(4 + 7, 5 + 6), kBlue);
}

TEST_F(Painting, CaptionIsWrittenInTheFrameFont) {
  Canvas canvas(60, 40, kBlue);
  auto frame = Solid24(60, 40, kBlue);
  TAnimatedBmpNodeInfo info;
  info.useBackground = 0;
  info.caption = "WWW";
  info.captionPos = {5, 5};
  info.font.Color = kRed;
  info.font.LogFont.lfHeight = -20;
  info.font.LogFont.lfWeight = FW_BOLD;
  auto list = List(*frame, info, 60, 40, TPoint(0, 0));
  TDC dc(canvas.dc);
  // Mode and text colour are set to values the caption does not use, so that a missing restore
  // would show at the end.
  int oldMode = SetBkMode(dc, OPAQUE);
  SetTextColor(dc, kGreen);
  list->PaintFirst(dc);
  const LOGFONTA& font = list->GetNodeInfo(0)->font.LogFont;
  EXPECT_EQ(font.lfOutPrecision, 11);
  EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF c = canvas.Get(x, y);
      // Smoothed edges mix red with the blue ground, so a pixel counts as lettering only when it
      // is nearly pure red.
      red += GetRValue(c) > 200 && GetBValue(c) < 60;
      // Nothing may be drawn above or to the left of the caption position (5, 5).
      if (y < 5 || x < 5) {
        EXPECT_EQ(c, kBlue) << x << "," << y;
      }
    }
  EXPECT_GT(red, 20);
  // The DC's mode and colour come back.
  EXPECT_EQ(SetBkMode(dc, oldMode), OPAQUE);
  EXPECT_EQ(GetTextColor(dc), kGreen);
}

// Kept outside the test because the observer is a plain function and has no other way to hand back
// what it saw.
COLORREF g_seen[3];
void Observe(HWND, HDC dc) {
  // Moves the origin back to the window's corner, so the points below are window positions
  // whatever scroll offset the painting had set.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  g_seen[0] = GetPixel(dc, 10, 10);  // node position minus the scroll offset
  g_seen[1] = GetPixel(dc, 30, 40);  // the node position itself
  g_seen[2] = GetPixel(dc, 17, 17);
}

TEST_F(Painting, ShowFramePaintsIntoTheScrolledContent) {
  HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 120, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  {
    // The inner scope makes the list go first and then the window object, both before the window
    // itself is destroyed.
    TWindow window(hwnd);
    window.Scroller = new TScroller(&window, 10, 15, 100, 100);
    // Units of 10 by 15 pixels, scrolled by 2 each way, move the node from (30, 40) to (10, 10).
    // The 8 by 8 frame then ends at (17, 17), the third point observed.
    window.Scroller->ScrollTo(2, 2);  // 20 x 30 pixels
    auto frame = Solid24(8, 8, kGreen);
    TAnimatedBmpNodeInfo info;
    info.useBackground = 0;
    auto list = List(*frame, info, 8, 8, TPoint(30, 40), &window);
    user_test::SetReleaseDCObserver(Observe);
    list->ShowFrame(0);
    list->ShowFrame(1);  // outside: no DC
    // Taken away before the window goes, so a later release of a DC cannot overwrite the colours
    // checked below.
    user_test::SetReleaseDCObserver(nullptr);
    EXPECT_EQ(g_seen[0], kGreen);
    EXPECT_NE(g_seen[1], kGreen);
    EXPECT_EQ(g_seen[2], kGreen);
  }
  DestroyWindow(hwnd);
}

}  // namespace
