// TBufferedStream: growth, spills and the fixed forms on it.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/bufstream.h"

namespace {

TEST(BufferedStream, GrowsInMemoryAndHandsTheBlockOn) {
  TBufferedStream stream(8, 8, true);
  ASSERT_TRUE(stream.IsOpen());
  // Ten bytes exceed the 8 the stream was made with, so the block has to grow within this one
  // write.
  EXPECT_EQ(stream.Write("0123456789", 10), 10);
  EXPECT_EQ(stream.Write("", 0), 0);
  // A negative length is an error, while a length of zero is a success that writes nothing.
  // Neither changes the length of 10.
  EXPECT_EQ(stream.Write("x", -1), -1);
  EXPECT_TRUE(stream.IsInMemory());
  EXPECT_EQ(stream.GetLength(), 10);
  // Detaching closes the stream and leaves the block to the caller, who has to free it. The block
  // may be larger than the data and has no terminator, so the length of 10 is needed to read it.
  HGLOBAL block = stream.DetachBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_GE(GlobalSize(block), 10u);
  const char* data = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(std::string(data, 10), "0123456789");
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(BufferedStream, WithoutSpillOnlyOverwrites) {
  TBufferedStream stream(16, 16, false);
  EXPECT_EQ(stream.Write("abc", 3), -1);  // beyond the length (0)
  EXPECT_EQ(stream.GetLength(), 0);
}

TEST(BufferedStream, LimitWithoutDiskFileFails) {
  TBufferedStream stream(16, 16, true, 32);
  const std::string bytes(40, 'q');
  EXPECT_EQ(stream.Write(bytes.data(), 16), 16);
  // 16 + 40 = 56 bytes exceed the limit of 32. The failed spill is lasting: the stream is no
  // longer in memory, and even one more byte is refused.
  EXPECT_EQ(stream.Write(bytes.data(), 40), -1);  // spills, but has nowhere to go
  EXPECT_FALSE(stream.IsInMemory());
  EXPECT_EQ(stream.Write("a", 1), -1);
}

TEST(BufferedStream, ValuesReadBackAndShortReadsKeepTheValue) {
  TBufferedStream stream(64, 64, true);
  RECT rect{1, -2, 3, 4};
  ASSERT_TRUE(BufferedWriteRect(rect, stream));
  ASSERT_TRUE(BufferedWriteShortString("hello", stream));
  ASSERT_TRUE(BufferedWriteInt(-9, stream));
  // The rectangle's left value 1 is stored as four bytes, lowest first. The explicit length keeps
  // the zero bytes in the comparison.
  EXPECT_EQ(std::string(stream.GetData(), 4), std::string("\x01\0\0\0", 4));
  ASSERT_EQ(stream.Seek(0), 0);
  RECT back{};
  std::string text;
  int32_t value = 0;
  ASSERT_TRUE(BufferedReadRect(back, stream));
  ASSERT_TRUE(BufferedReadShortString(text, stream));
  ASSERT_TRUE(BufferedReadInt(value, stream));
  EXPECT_EQ(back.top, -2);
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(value, -9);
  // All the data has been read by now, so the next read fails and must leave the 5 alone.
  value = 5;
  EXPECT_FALSE(BufferedReadInt(value, stream));
  EXPECT_EQ(value, 5);
}

TEST(BufferedStream, MemoryLimitEmptiesTheBlockToTheDiskFile) {
  const std::string path = vorlan_test::MakeTempDir("spill") + "/out";
  const int disk = _sopen(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  ASSERT_GE(disk, 0);
  {
    // The inner scope destroys the stream before its descriptor is closed and the file is read
    // back.
    TBufferedStream stream(16, 16, true, 32, disk);
    for (char c : std::string("abcd")) {
      const std::string piece(10, c);
      // The pieces a, b and c fill 30 of the 32 bytes allowed. Piece d would make 40, so the block
      // is emptied to the file first and then holds d alone.
      ASSERT_EQ(stream.Write(piece.data(), 10), 10);
    }
    EXPECT_TRUE(stream.IsInMemory());
    EXPECT_EQ(stream.GetLength(), 10);  // the first 30 bytes went to the file
    stream.Flush();
    // A single write larger than the block goes on in the file.
    const std::string big(40, 'e');
    EXPECT_EQ(stream.Write(big.data(), 40), 40);
    EXPECT_FALSE(stream.IsInMemory());
    EXPECT_EQ(stream.Write("f", 1), 1);
  }
  _close(disk);
  EXPECT_EQ(vorlan_test::ReadFile(path), std::string(10, 'a') + std::string(10, 'b') +
                                             std::string(10, 'c') + std::string(10, 'd') +
                                             std::string(40, 'e') + "f");
}

}  // namespace
