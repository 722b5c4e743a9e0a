// The stored forms byte for byte, and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// A TBaseFile over a std::string that throws TReadWriteException on a short
// read, as TFileEx does.
class StringFile : public TBaseFile {
 public:
  // Pos starts at 0 whatever bytes are given, so a file built from stored bytes is read from its
  // beginning, while one that was just written needs SeekToBegin first.
  explicit StringFile(std::string bytes = {}) : Bytes(std::move(bytes)) {}
  int32_t Position() override { return Pos; }
  int32_t SeekToBegin() override { return Pos = 0; }
  int32_t SeekToEnd() override { return Pos = static_cast<int32_t>(Bytes.size()); }
  bool Close() override { return true; }
  int32_t Seek(int32_t pos) override { return Pos = pos; }
  // The bounds are tested before the copy, so a failed read leaves both the buffer and Pos as they
  // were. With 7 bytes stored and Pos at 4, asking for 10 gives 14 > 7 and throws. A negative n is
  // caught first, before it takes part in the unsigned sum.
  int32_t Read(void* buffer, int32_t n) override {
    if (n < 0 || static_cast<size_t>(Pos) + n > Bytes.size()) throw TReadWriteException();
    std::memcpy(buffer, Bytes.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
  }
  int32_t Write(const void* buffer, int32_t n) override {
    // replace cuts the count to what is left after Pos, so one call both overwrites and extends:
    // writing 3 bytes at Pos 4 of a 4-byte string makes it 7 long. A Pos beyond the end makes
    // std::string throw std::out_of_range.
    Bytes.replace(static_cast<size_t>(Pos), static_cast<size_t>(n),
                  static_cast<const char*>(buffer), static_cast<size_t>(n));
    Pos += n;
    return n;
  }
  bool IsOpen() override { return true; }
  int32_t SetLength(int32_t n) override {
    Bytes.resize(static_cast<size_t>(n));
    return 0;
  }
  int32_t Length() override { return static_cast<int32_t>(Bytes.size()); }
  int32_t Lock(int32_t, int32_t) override { return 0; }
  int32_t Unlock(int32_t, int32_t) override { return 0; }

  std::string Bytes;
  int32_t Pos = 0;
};

// Builds the expected bytes by shifts, lowest byte first, so they don't depend on the byte order
// of the machine: 0x030201 becomes 01 02 03 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

TEST(SerialisedString, BytesOnFile) {
  const struct {
    std::string text;
    std::string stored;
  } cases[] = {
      {"", std::string(4, '\0')},
      {"abc", Le32(3) + "abc"},
      {std::string("ab\0cd", 5), Le32(2) + "ab"},  // stored up to the NUL
      {"Jährlich", Le32(8) + "J\xE4hrlich"},
  };
  for (const auto& c : cases) {
    StringFile file;
    BaseFileWriteString(c.text, file);
    EXPECT_EQ(file.Bytes, c.stored);
    file.SeekToBegin();
    // The old content shows that reading an empty string replaces the target and does not just
    // append nothing to it.
    std::string back = "old";
    BaseFileReadString(back, file);
    // strlen stops at the first NUL, so for the five characters of ab, NUL, cd the expected text
    // is "ab".
    EXPECT_EQ(back, c.text.substr(0, std::strlen(c.text.c_str())));
    // The read must consume the whole record, or the next field of a longer file would start at
    // the wrong byte.
    EXPECT_EQ(file.Position(), file.Length());
  }
  // A NUL inside the stored text, which the writer above doesn't produce: the length says 5, but
  // the text still ends at the NUL.
  StringFile nul(Le32(5) + std::string("ab\0cd", 5));
  std::string text;
  BaseFileReadString(text, nul);
  EXPECT_EQ(text, "ab");
}

// The damaged length is a signed 32-bit number on the way in: 0xFFFFFFFF is -1 and 0x80000000 the
// smallest negative value. Each case has to end in TReadWriteException, with the target string
// untouched, so a caller that catches it still has its old text.
TEST(SerialisedString, DamagedStreamsFailWithoutAllocating) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated length", std::string(2, '\0')},
      {"truncated text", Le32(10) + "abc"},
      {"length beyond the stream", Le32(0x7FFFFFFF) + "abc"},
      {"negative length", Le32(0xFFFFFFFF) + "abc"},
      {"count of 2^31", Le32(0x80000000u)},
  };
  for (const auto& c : cases) {
    StringFile file(c.bytes);
    std::string text = "kept";
    EXPECT_THROW(BaseFileReadString(text, file), TReadWriteException) << c.name;
    EXPECT_EQ(text, "kept") << c.name;
  }
}

// The short form has a two-byte length, low byte first, and the text without a NUL. A longer text
// is not refused: its length is taken modulo 65536 and just that many characters are stored, so
// 65539 characters leave 3.
TEST(ShortString, LengthModuloOnBaseFileAndStream) {
  StringFile file;
  BaseFileWriteShortString("", file);
  BaseFileWriteShortString("hi", file);
  // The size is passed explicitly because the literal contains NUL bytes: two for the empty
  // string, then 02 00 and "hi" make 6.
  EXPECT_EQ(file.Bytes, std::string("\0\0\x02\0hi", 6));
  const std::string big(65536 + 3, 'x');
  StringFile wrapped;
  BaseFileWriteShortString(big, wrapped);
  EXPECT_EQ(wrapped.Bytes, std::string("\x03\0xxx", 5));
  file.SeekToBegin();
  std::string a = "old", b;
  BaseFileReadShortString(a, file);
  BaseFileReadShortString(b, file);
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "hi");
  StringFile truncated(std::string("\x05\0ab", 4));
  EXPECT_THROW(BaseFileReadShortString(b, truncated), TReadWriteException);

  // The FILE* pair reports failure by returning false where the base-file pair throws. As there, a
  // failed read keeps the old text.
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(StreamWriteShortString("abc", stream));
  std::fputc(9, stream);  // a length with no text behind it
  std::rewind(stream);
  std::string s;
  EXPECT_TRUE(StreamReadShortString(s, stream));
  EXPECT_EQ(s, "abc");
  s = "kept";
  EXPECT_FALSE(StreamReadShortString(s, stream));
  EXPECT_EQ(s, "kept");
  std::fclose(stream);
}

// The font functions accept this local type as well as the dialog's TData, so they are templates
// that reach the fields by name. A field they use can't be renamed here alone.
struct TestLogFont {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  CHAR lfFaceName[32];
};
// Error, DC and Style are not stored. The rest adds up to the record: 4 for Flags, 60 for LogFont
// (5 * 4 + 8 + 32), 4 each for PointSize and Color, 2 for FontType and 4 each for SizeMin and
// SizeMax, 82 in all.
struct TestFontData {
  DWORD Flags;
  DWORD Error;
  HDC DC;
  TestLogFont LogFont;
  int PointSize;
  COLORREF Color;
  char* Style;
  WORD FontType;
  int SizeMin, SizeMax;
};

TEST(FontRecord, EightyTwoBytesFieldByField) {
  TestFontData font{};
  font.Flags = 0x10103;
  font.Error = 7;
  font.DC = reinterpret_cast<HDC>(0x1234);
  font.LogFont = {-13, 2, 3, 4, 700, 1, 0, 1, 0, 11, 2, 6, 34, "Arial"};
  font.PointSize = 100;
  font.Color = RGB(1, 2, 3);
  font.Style = font.LogFont.lfFaceName;
  font.FontType = 0x6000;
  font.SizeMin = -5;
  font.SizeMax = 72;
  StringFile file;
  BaseFileWriteFont(font, file);
  ASSERT_EQ(file.Bytes.size(), 82u);
  // Written out by hand in file order, without padding. The face name fills its 32 bytes (5
  // letters and 27 NULs), and the two bytes of 0x6000 are 00 60.
  std::string want = Le32(0x10103) + Le32(static_cast<uint32_t>(-13)) + Le32(2) + Le32(3) +
                     Le32(4) + Le32(700) + std::string("\x01\0\x01\0\x0B\x02\x06\x22", 8) +
                     "Arial" + std::string(27, '\0') + Le32(100) + Le32(0x030201) +
                     std::string("\0\x60", 2) + Le32(static_cast<uint32_t>(-5)) + Le32(72);
  EXPECT_EQ(file.Bytes, want);

  file.SeekToBegin();
  TestFontData back{};
  // Error and Style get values first, so the checks below show that reading clears them and
  // doesn't merely leave them alone.
  back.Error = 9;
  back.Style = back.LogFont.lfFaceName;
  BaseFileReadFont(back, file);
  EXPECT_EQ(back.Error, 0u);
  EXPECT_EQ(back.DC, nullptr);
  EXPECT_EQ(back.Style, nullptr);
  EXPECT_EQ(back.Flags, font.Flags);
  EXPECT_EQ(back.LogFont.lfHeight, -13);
  EXPECT_EQ(back.LogFont.lfPitchAndFamily, 34);
  EXPECT_STREQ(back.LogFont.lfFaceName, "Arial");
  EXPECT_EQ(back.FontType, 0x6000);
  EXPECT_EQ(back.SizeMin, -5);
  EXPECT_EQ(back.SizeMax, 72);
  EXPECT_EQ(back.Color, font.Color);

  // One byte short: the record breaks off inside SizeMax, its last field.
  StringFile shortFile(want.substr(0, 81));
  EXPECT_THROW(BaseFileReadFont(back, shortFile), TReadWriteException);
}

// The font dialog's own record goes through the same 82 bytes.
TEST(FontRecord, TheFontDialogsRecord) {
  TChooseFontDialog::TData font;
  font.Flags = 0x10103;
  font.Error = 4;
  font.LogFont.lfHeight = -16;
  font.LogFont.lfWeight = 700;
  font.LogFont.lfOutPrecision = 11;
  std::strcpy(font.LogFont.lfFaceName, "Times New Roman");
  font.PointSize = 120;
  font.Color = RGB(200, 0, 7);
  font.Style = font.LogFont.lfFaceName;
  font.FontType = 0x6000;
  font.SizeMax = 96;
  StringFile file;
  BaseFileWriteFont(font, file);
  ASSERT_EQ(file.Length(), kFontRecordSize);
  // The face name starts at offset 32, after Flags (4), the five LONGs (20) and the eight single
  // bytes (8). Fifteen letters and the closing NUL are compared.
  EXPECT_EQ(file.Bytes.substr(32, 16), "Times New Roman" + std::string(1, '\0'));
  file.SeekToBegin();
  TChooseFontDialog::TData back;
  back.Error = 9;
  back.Style = back.LogFont.lfFaceName;
  BaseFileReadFont(back, file);
  EXPECT_EQ(back.Error, 0u);
  EXPECT_EQ(back.Style, nullptr);
  EXPECT_EQ(back.LogFont.lfHeight, -16);
  EXPECT_EQ(back.LogFont.lfWeight, 700);
  EXPECT_EQ(back.LogFont.lfOutPrecision, 11);
  EXPECT_STREQ(back.LogFont.lfFaceName, "Times New Roman");
  EXPECT_EQ(back.PointSize, 120);
  EXPECT_EQ(back.Color, RGB(200, 0, 7));
  EXPECT_EQ(back.FontType, 0x6000);
  EXPECT_EQ(back.SizeMax, 96);
}

}  // namespace
