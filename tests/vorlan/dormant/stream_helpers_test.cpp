// Stream helpers: the stored forms byte for byte, TFile itself, and the
// damaged-input table of the readers.
#include "vorlan/dormant/animation/stream_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Shifting by 8 * i and keeping the low byte puts the lowest byte first on any host: 0x01020304
// becomes 04 03 02 01. Negative values come in through a cast, so -2 gives FE FF FF FF.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A packed bitmap of `size` bytes whose header names `bits` bits.
HGLOBAL MakeDib(size_t size, uint16_t bits) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  // Because 7 is odd, the pattern repeats only after 256 bytes, so a shifted or shortened copy
  // shows up in a comparison. Header fields not set below keep these pattern bytes.
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 7);
  PutLE32(p, 40);
  PutLE16(p + 14, bits);
  GlobalUnlock(block);
  return block;
}
std::string BlockBytes(HGLOBAL block) {
  const auto* p = static_cast<const char*>(GlobalLock(block));
  // The explicit count keeps zero bytes, and the copy is made before the unlock because the
  // pointer holds only while the block is locked.
  std::string s(p, GlobalSize(block));
  GlobalUnlock(block);
  return s;
}

class StreamHelpers : public ::testing::Test {
 protected:
  std::string path = vorlan_test::MakeTempDir() + "/stream.bin";
  // A fresh file for writing, then the bytes written.
  void Rewrite() {
    // The tests call this repeatedly, so a descriptor left from the previous round is released
    // before the same path is truncated.
    file.Close();
    ASSERT_TRUE(file.Open(path.c_str(), TFile::ReadWrite | TFile::Create | TFile::Truncate));
  }
  void Load(const std::string& bytes) {
    file.Close();
    ASSERT_TRUE(vorlan_test::WriteFile(path, bytes));
    ASSERT_TRUE(file.Open(path.c_str(), TFile::ReadOnly));
  }
  // This reads through the path while `file` is still open, so the comparisons also need each
  // write to reach the file without a Close or Flush.
  std::string Written() { return vorlan_test::ReadFile(path); }
  TFile file;
};

TEST_F(StreamHelpers, TFileMembers) {
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetHandle(), TFile::FileNull);
  // A closed file answers -1, which keeps failure apart from the 0 that an open file returns at
  // its end.
  EXPECT_EQ(file.Read(nullptr, 1), -1);
  Rewrite();
  EXPECT_TRUE(file.Write("hello world", 11));
  EXPECT_EQ(file.Position(), 11);
  EXPECT_EQ(file.Length(), 11);
  // 11 - 5 = 6 leaves the five bytes of "world", so the request for 8 below comes back short with
  // 5. The zeroed buffer supplies the terminator.
  EXPECT_EQ(file.Seek(-5, TFile::end), 6);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 8), 5);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(file.Read(buffer, 8), 0);
  EXPECT_TRUE(file.Flush());
  // With an argument, Length sets the size: the file is cut from 11 bytes to 3.
  EXPECT_TRUE(file.Length(3));
  EXPECT_EQ(file.Length(), 3);
  {
    TFile borrowed(file.GetHandle(), false);
    EXPECT_TRUE(borrowed.IsOpen());
  }  // does not close the descriptor
  // This seek and the read after it would fail if the borrowing object had closed the shared
  // descriptor.
  EXPECT_EQ(file.SeekToBegin(), 0);
  EXPECT_EQ(file.Read(buffer, 8), 3);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  TFile missing((path + ".none").c_str());
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(StreamHelpers, ValueFormsByteForByte) {
  Rewrite();
  FileWritePoint(POINT{1, -2}, file);
  FileWriteSize(SIZE{0x01020304, 5}, file);
  const int32_t value = -7;
  FileWriteInt(&value, file);
  // The count of 5 puts a zero byte inside the string. The stored form ends there, so "ab" goes
  // out with length 2 and "cd" is lost.
  FileWriteShortString(std::string("ab\0cd", 5), file);
  FileWriteShortString("", file);
  EXPECT_EQ(Written(), Le32(1) + Le32(static_cast<uint32_t>(-2)) + Le32(0x01020304) + Le32(5) +
                           Le32(static_cast<uint32_t>(-7)) + Le16(2) + "ab" + Le16(0));
  file.SeekToBegin();
  POINT p{};
  SIZE s{};
  int32_t v = 0;
  // Both strings start non-empty, so an empty `b` afterwards proves that a stored length of 0
  // replaces the old text.
  std::string a = "x", b = "x";
  FileReadPoint(p, file);
  FileReadSize(s, file);
  FileReadInt(&v, file);
  FileReadShortString(a, file);
  FileReadShortString(b, file);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -2);
  EXPECT_EQ(s.cx, 0x01020304);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "");
}

TEST_F(StreamHelpers, LongShortStringsAreCut) {
  // 65535 is the largest length 16 bits can hold. Stored unclamped, 65536 would wrap to 0 and
  // 70000 to 4464, leaving the reader out of step with the text.
  for (size_t n : {65535u, 65536u, 70000u}) {
    Rewrite();
    FileWriteShortString(std::string(n, 'q'), file);
    EXPECT_EQ(Written(), Le16(0xFFFF) + std::string(65535, 'q'));
  }
}

TEST_F(StreamHelpers, FontRecordMatchesTheFoundation) {
  TChooseFontDialog::TData font;
  font.Flags = 0x10103;
  font.Error = 9;
  font.LogFont.lfHeight = -13;
  font.LogFont.lfWeight = 700;
  font.LogFont.lfItalic = 1;
  std::strcpy(font.LogFont.lfFaceName, "Arial");
  font.PointSize = 100;
  font.Color = 0x00FF00;
  font.FontType = 0x6000;
  font.SizeMax = 72;
  Rewrite();
  FileWriteFont(font, file);
  uint8_t expected[kFontRecordSize];
  // The expected bytes come from the encoder, so this test pins agreement between the two
  // functions and not the layout itself.
  EncodeFontRecord(font, expected);
  EXPECT_EQ(Written(), std::string(reinterpret_cast<char*>(expected), kFontRecordSize));
  file.SeekToBegin();
  TChooseFontDialog::TData back;
  // Error was 9 when written and is 5 here, and Style holds a live address. Both must come back as
  // zero, since neither old value may survive a read.
  back.Error = 5;
  back.Style = reinterpret_cast<char*>(&back);
  FileReadFont(back, file);
  EXPECT_EQ(back.Error, 0u);
  EXPECT_EQ(back.Style, nullptr);
  EXPECT_STREQ(back.LogFont.lfFaceName, "Arial");
  EXPECT_EQ(back.SizeMax, 72);
}

TEST_F(StreamHelpers, DibBodyAndBlock) {
  struct Case {
    uint16_t bits;
    uint32_t offset;
  };
  // The offset is 14 + 40 plus four bytes per palette colour: 1 bit gives 54 + 8 = 62, 8 bits 54 +
  // 1024 = 1078, and 24 or 32 bits none. It follows the header and not the block, which has just
  // 60 bytes here. The 3-bit row is pinned separately from that rule.
  for (const Case c : {Case{1, 62}, Case{4, 118}, Case{8, 1078}, Case{24, 54}, Case{32, 54}, Case{3, 50}}) {
    HGLOBAL dib = MakeDib(60, c.bits);
    Rewrite();
    ASSERT_TRUE(FileWriteDibBlock(file, dib));
    const std::string bytes = Written();
    // The leading length counts itself: 4 + 14 + 60 = 78. The size field holds the packed size
    // plus 40, and the reader takes the 40 off again.
    EXPECT_EQ(bytes, Le32(4 + 14 + 60) + "BM" + Le32(60 + 40) + Le32(0) + Le32(c.offset) + BlockBytes(dib));
    file.SeekToBegin();
    int32_t length = 0;
    HGLOBAL back = FileReadDibBlock(file, length, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BlockBytes(back), BlockBytes(dib));
    EXPECT_EQ(length, 78);
    EXPECT_EQ(file.Position(), 78);
    GlobalFree(back);
    file.SeekToBegin();
    // With true as the last argument no handle is returned, yet length and position end up as they
    // do after a successful read.
    EXPECT_EQ(FileReadDibBlock(file, length, true), nullptr);
    EXPECT_EQ(length, 78);
    EXPECT_EQ(file.Position(), 78);
    GlobalFree(dib);
  }
  // An ordinary bitmap file's size (packed + 14) reads 26 bytes short:
  // inside a block the body is dropped and the stream goes on behind it.
  HGLOBAL dib = MakeDib(100, 24);
  const std::string packed = BlockBytes(dib);
  // The size field of 114 means 114 - 40 = 74 body bytes, which ends at 92 of the block's 118. The
  // trailing 7 reads correctly only if the reader moves on to 118.
  Load(Le32(4 + 14 + 100) + "BM" + Le32(100 + 14) + Le32(0) + Le32(54) + packed + Le32(7));
  int32_t length = 0;
  EXPECT_EQ(FileReadDibBlock(file, length, false), nullptr);
  EXPECT_EQ(length, 118);
  EXPECT_EQ(file.Position(), 118);
  int32_t next = 0;
  FileReadInt(&next, file);
  EXPECT_EQ(next, 7);
  GlobalFree(dib);
  HGLOBAL none = nullptr;
  Rewrite();
  // A null handle reports false but still writes a zero length.
  EXPECT_FALSE(FileWriteDibBlock(file, none));
  EXPECT_EQ(Written(), Le32(0));
}

TEST_F(StreamHelpers, DamagedInputs) {
  // 14 header bytes and 40 data bytes make 54, or 58 with the length in front. The size field of
  // 80 stands for 40 data bytes, the smallest body that can hold a bitmap header.
  const std::string body = "BM" + Le32(40 + 40) + Le32(0) + Le32(54) + std::string(40, 'd');
  struct Case {
    const char* what;
    std::string bytes;
    bool dibReads;  // the body alone, behind the length
    bool blockReads;
    long blockEnd;  // position after FileReadDibBlock
  };
  const long whole = static_cast<long>(4 + body.size());
  // A refused length leaves the stream at the end of the data. The size of 79 fails because 79 -
  // 40 = 39 is one byte less than a header. Rows with a bad length alone still read as a plain
  // body.
  const Case cases[] = {
      {"good", Le32(static_cast<uint32_t>(whole)) + body, true, true, whole},
      {"empty", "", false, false, 0},
      {"truncated length", std::string("\x10\x00", 2), false, false, 2},
      {"not BM", Le32(58) + "XM" + body.substr(2), false, false, 58},
      {"length 2^31", Le32(0x80000000u) + body, true, false, whole},
      {"negative length", Le32(static_cast<uint32_t>(-8)) + body, true, false, whole},
      {"length below 58", Le32(57) + body, true, false, whole},
      {"length beyond the data", Le32(static_cast<uint32_t>(whole + 1)) + body, true, false, whole},
      {"size beyond the data", Le32(static_cast<uint32_t>(whole)) + "BM" + Le32(0xFFFFFFF0u) + body.substr(6), false, false, whole},
      {"size below a header", Le32(static_cast<uint32_t>(whole)) + "BM" + Le32(79) + body.substr(6), false, false, whole},
      {"truncated body", Le32(static_cast<uint32_t>(whole - 1)) + body.substr(0, body.size() - 1), false, false, whole - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.bytes);
    int32_t length = -1;
    HGLOBAL block = FileReadDibBlock(file, length, false);
    EXPECT_EQ(block != nullptr, c.blockReads);
    EXPECT_EQ(file.Position(), c.blockEnd);
    // Refused rows pass null here, so GlobalFree has to accept it.
    GlobalFree(block);
    // Dropping the four length bytes leaves the body for FileReadDib. The two inputs too short to
    // hold a length are passed unchanged.
    Load(c.bytes.size() > 4 ? c.bytes.substr(4) : c.bytes);
    HGLOBAL dib = FileReadDib(file);
    EXPECT_EQ(dib != nullptr, c.dibReads);
    GlobalFree(dib);
  }
  const std::pair<const char*, std::string> strings[] = {
      {"truncated length", "\x05"},
      {"beyond the data", Le16(10) + "abc"},
      {"full length", Le16(0xFFFF) + "x"},
  };
  for (const auto& [what, bytes] : strings) {
    Load(bytes);
    // A failed string read must clear the text, whereas the point, integer and font reads below
    // leave their targets as they were.
    std::string text = "keep";
    FileReadShortString(text, file);
    EXPECT_EQ(text, "") << what;
  }
  // Three bytes are fewer than even the integer needs, so none of the three reads can complete.
  Load("\x01\x02\x03");
  POINT p{4, 5};
  int32_t v = 6;
  TChooseFontDialog::TData font;
  font.PointSize = 9;
  FileReadPoint(p, file);
  FileReadInt(&v, file);
  FileReadFont(font, file);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(v, 6);
  EXPECT_EQ(font.PointSize, 9);
}

}  // namespace
