// The stored forms on descriptors, memory files and bitmaps; whole text
// files; damaged input on every kind of file.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Fixes the stored byte layout by comparing whole files with bytes put together by hand, lengths
// with the low byte first. The damaged texts go through two families of readers: those on
// descriptors give an empty text, those on file objects throw and leave the text alone. OpenWith
// puts each input into a new file and remembers its descriptor, which TearDown closes. Contents
// reads a file whole and rewinds it, so a read under test can follow directly; after a write
// without Contents the test must seek back itself.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// A stored text is a four-byte length and then that many bytes; each entry breaks this in one way.
// As signed numbers 0xFFFFFFF0 is -16 and 0x80000000 is the smallest int, and adding one for a NUL
// to 0x7FFFFFFF overflows, so a reader must check the length before it calculates or allocates
// with it.
const struct {
  const char* name;
  std::string bytes;
} kDamagedStrings[] = {
    {"truncated length", std::string(3, '\0')},
    {"truncated text", Le32(10) + "abc"},
    {"length beyond the stream", Le32(0x7FFFFFFF) + "abc"},
    {"negative length", Le32(0xFFFFFFF0u) + "abc"},
    {"count of 2^31", Le32(0x80000000u) + "abcd"},
};

class HandleTest : public testing::Test {
 protected:
  void SetUp() override { Dir = vorlan_test::MakeTempDir("io"); }
  // A descriptor on a new file holding bytes, positioned at its start.
  int OpenWith(const std::string& bytes) {
    // The counter gives each call its own name, as one test may hold several files open.
    const std::string path = Dir + "/f" + std::to_string(++Files);
    EXPECT_TRUE(vorlan_test::WriteFile(path, bytes));
    // Binary mode keeps line ends as they are; a translated byte would no longer fit the stored
    // lengths.
    const int handle = _sopen(path.c_str(), _O_RDWR | _O_BINARY, _SH_DENYNO, 0);
    EXPECT_GE(handle, 0);
    Handles.push_back(handle);
    return handle;
  }
  std::string Contents(int handle) {
    const long long length = _filelength(handle);
    std::string bytes(static_cast<size_t>(length), '\0');
    _lseek(handle, 0, SEEK_SET);
    EXPECT_EQ(_read(handle, bytes.data(), static_cast<unsigned>(length)), length);
    // Rewinds again, since the read above left the position at the end.
    _lseek(handle, 0, SEEK_SET);
    return bytes;
  }
  void TearDown() override {
    for (int h : Handles) _close(h);
  }
  std::string Dir;
  int Files = 0;
  std::vector<int> Handles;
};

TEST_F(HandleTest, DamagedStringsReadAsEmptyOnDescriptors) {
  for (const auto& c : kDamagedStrings) {
    const int handle = OpenWith(c.bytes);
    // The old text shows that a failed read clears the variable and does not merely leave it.
    std::string text = "stale";
    FileReadString(text, handle);
    EXPECT_EQ(text, "") << c.name;
  }
  // The explicit length keeps the NUL inside the literal. All five bytes are stored, but the text
  // read back ends at that NUL.
  const int good = OpenWith(Le32(5) + std::string("ab\0cd", 5));
  std::string text;
  FileReadString(text, good);
  EXPECT_EQ(text, "ab");
}

TEST_F(HandleTest, DamagedStringsThrowTheFilesOwnException) {
  for (const auto& c : kDamagedStrings) {
    TMemFile file(16);
    file.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    // Without this the position would stand behind the written bytes and every read would fail,
    // whatever the input.
    file.SeekToBegin();
    std::string text = "kept";
    EXPECT_THROW(BaseFileReadString(text, file), TMemFileReadWriteException) << c.name;
    EXPECT_EQ(text, "kept") << c.name;

    TFileEx disk;
    const std::string path = Dir + "/damaged";
    ASSERT_TRUE(vorlan_test::WriteFile(path, c.bytes));
    ASSERT_TRUE(disk.Open(path.c_str(), 0));
    EXPECT_THROW(BaseFileReadString(text, disk), TReadWriteException) << c.name;
  }
}

TEST_F(HandleTest, ShortStringsOnDescriptors) {
  // The length field has two bytes, so longer texts are cut to 65535 characters. Letting the
  // length wrap instead would store 70000 as 4464.
  const struct { size_t length; uint16_t stored; } cases[] = {
      {0, 0}, {5, 5}, {65535, 0xFFFF}, {65536, 0xFFFF}, {70000, 0xFFFF}};
  for (const auto& c : cases) {
    const int handle = OpenWith("");
    FileWriteShortString(std::string(c.length, 'q'), handle);
    const std::string stored = Contents(handle);
    ASSERT_EQ(stored.size(), 2u + c.stored) << c.length;
    // The casts matter where char is signed: 0xFF would otherwise enter the sum as -1.
    EXPECT_EQ(static_cast<uint8_t>(stored[0]) | (static_cast<uint8_t>(stored[1]) << 8), c.stored);
    std::string back = "stale";
    FileReadShortString(back, handle);
    EXPECT_EQ(back, std::string(c.stored, 'q'));
  }
  // A length with fewer bytes behind it reads as an empty text.
  const int truncated = OpenWith(std::string("\x09\0abc", 5));
  std::string back = "stale";
  FileReadShortString(back, truncated);
  EXPECT_EQ(back, "");

  const int cstr = OpenWith("");
  FileWriteShortCStr("longer text", cstr);
  _lseek(cstr, 0, SEEK_SET);
  // The array holds 3 bytes and the stored text needs 12 with its NUL, so the call must exchange
  // it; that is why it comes from new[].
  char* buffer = new char[3]{'a', 'b', '\0'};
  FileReadShortCStr(buffer, cstr);
  EXPECT_STREQ(buffer, "longer text");
  delete[] buffer;
}

TEST_F(HandleTest, StringListFileForm) {
  TUSStrings list(true);
  list.Add("eins");
  list.Add("");
  list.Add("dr\xE4i");
  const int handle = OpenWith("");
  EXPECT_EQ(list.WriteToFile(handle), 3);
  // The count takes two bytes, then each text has a two-byte length before it: 2 + 6 + 2 + 6 = 16.
  // The empty text keeps its place as a bare length of zero.
  EXPECT_EQ(Contents(handle), std::string("\x03\0\x04\0eins\0\0\x04\0dr\xE4i", 16));
  TUSStrings back(true);
  // Must be gone after the read, which replaces the entries and does not append to them.
  back.Add("old");
  back.ReadFromFile(handle);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back[2], "dr\xE4i");

  // A count of 65535 over a few bytes reads what is there and stops.
  const int damaged = OpenWith(std::string("\xFF\xFF\x01\0x", 5));
  back.ReadFromFile(damaged);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back[0], "x");
}

TEST_F(HandleTest, RectanglesAndWholeTextFiles) {
  const int handle = OpenWith("");
  FileWriteRect(RECT{1, 2, -3, 4}, handle);
  // The order is left, top, right, bottom with four bytes each; -3 is stored as 0xFFFFFFFD.
  EXPECT_EQ(Contents(handle), Le32(1) + Le32(2) + Le32(static_cast<uint32_t>(-3)) + Le32(4));
  RECT r{};
  FileReadRect(r, handle);
  EXPECT_EQ(r.right, -3);
  RECT kept{9, 9, 9, 9};
  FileReadRect(kept, OpenWith("short"));
  // Five bytes are less than the 16 of a rectangle, so the caller's values stay.
  EXPECT_EQ(kept.left, 9);

  std::string text = "old";
  EXPECT_FALSE(LoadTextFile((Dir + "/none").c_str(), text));
  EXPECT_EQ(text, "old");
  ASSERT_TRUE(vorlan_test::WriteFile(Dir + "/empty", ""));
  // An empty file is a success that clears the text, unlike a missing one, which returns false and
  // keeps it.
  EXPECT_TRUE(LoadTextFile((Dir + "/empty").c_str(), text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(vorlan_test::WriteFile(Dir + "/nul", std::string("a\r\nb\0c", 6)));
  EXPECT_TRUE(LoadTextFile((Dir + "/nul").c_str(), text));
  // The text ends at the first NUL, and the line end is kept as CR LF.
  EXPECT_EQ(text, "a\r\nb");
}

}  // namespace
