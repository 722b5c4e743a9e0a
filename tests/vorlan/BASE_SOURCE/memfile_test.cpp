// TMemFile: positions, growth and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/memfile.h"

namespace {

// Exercises TMemFile as a file held in one memory block, with a position, a length and a capacity
// that are checked separately. Reads and writes that cannot be carried out throw, while seeks and
// length changes report -1. The later tests cover growth by writing, a block that could not be
// allocated, and CopyBaseFile, which starts at the source's current position and so depends on a
// rewind after the source was filled.
TEST(MemFile, ReadSeekAndWriteRules) {
  TMemFile file(16);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetCapacity(), 16);
  EXPECT_EQ(file.Write("abcdef", 6), 6);
  EXPECT_EQ(file.Length(), 6);
  EXPECT_EQ(file.Position(), 6);

  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 0), 0);  // 0 bytes at the end
  EXPECT_THROW(file.Read(&byte, 1), TMemFileReadWriteException);
  EXPECT_THROW(file.Read(&byte, -1), TMemFileReadWriteException);
  EXPECT_THROW(file.Write("x", -1), TMemFileReadWriteException);

  EXPECT_EQ(file.Seek(6), 6);
  // The end of the data is the limit, not the capacity: 6 is allowed, 7 is refused although the
  // block has 16 bytes.
  EXPECT_EQ(file.Seek(7), -1);
  EXPECT_EQ(file.Seek(-1), -1);
  EXPECT_EQ(file.Position(), 6);

  // Overwriting inside the data keeps the length.
  EXPECT_EQ(file.Seek(1), 1);
  EXPECT_EQ(file.Write("XY", 2), 2);
  EXPECT_EQ(file.Length(), 6);
  EXPECT_EQ(std::string(file.GetData(), 6), "aXYdef");

  EXPECT_EQ(file.SetLength(3), 0);
  EXPECT_EQ(file.Position(), 3);
  // SetLength does not enlarge the block, so 17 fails against a capacity of 16.
  EXPECT_EQ(file.SetLength(17), -1);
  EXPECT_EQ(file.SeekToEnd(), 3);
  EXPECT_EQ(file.SeekToBegin(), 0);
  char back[3];
  EXPECT_EQ(file.Read(back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "aXY");
  EXPECT_EQ(file.Lock(0, 10), 0);
  EXPECT_EQ(file.Unlock(0, 10), 0);

  // Closing works once. Afterwards the position reads as -1, seeks fail and transfers throw.
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.Position(), -1);
  EXPECT_EQ(file.Seek(0), -1);
  EXPECT_THROW(file.Read(back, 1), TMemFileReadWriteException);
  EXPECT_THROW(file.Write("a", 1), TMemFileReadWriteException);
}

TEST(MemFile, GrowsByWholeStepsZeroFilled) {
  TMemFile file(10);
  const std::string first(10, 'a');
  file.Write(first.data(), 10);
  EXPECT_EQ(file.GetCapacity(), 10);
  file.Write("bcd", 3);  // needs 13: the larger of 13 and 10 + 10
  EXPECT_EQ(file.GetCapacity(), 20);
  // Raises the length from 13 to 20 within the capacity, which exposes seven bytes that were never
  // written and must be zero.
  EXPECT_EQ(file.SetLength(20), 0);
  EXPECT_EQ(std::string(file.GetData() + 10, 10), std::string("bcd") + std::string(7, '\0'));
  const std::string big(100, 'z');
  EXPECT_EQ(file.SeekToEnd(), 20);
  file.Write(big.data(), 100);  // larger than a step: exactly what is needed
  EXPECT_EQ(file.GetCapacity(), 120);
  EXPECT_EQ(file.Length(), 120);
}

TEST(MemFile, FailedFirstAllocationLeavesItInvalid) {
  // A negative size makes the first allocation fail without an exception from the constructor, so
  // callers have to ask IsValid or IsOpen.
  TMemFile file(-1);
  EXPECT_FALSE(file.IsValid());
  EXPECT_FALSE(file.IsOpen());
  char byte;
  EXPECT_THROW(file.Read(&byte, 1), TMemFileReadWriteException);
  EXPECT_THROW(file.Write(&byte, 1), TMemFileReadWriteException);
  EXPECT_EQ(file.Seek(0), -1);
  EXPECT_EQ(file.Position(), -1);

  TMemFile empty(0);  // a block of 0 bytes is valid and grows on write
  ASSERT_TRUE(empty.IsOpen());
  EXPECT_EQ(empty.Write("abc", 3), 3);
  EXPECT_EQ(empty.Length(), 3);
}

TEST(MemFile, CopyBaseFileCopiesFromThePosition) {
  TMemFile empty(8), target(8);
  EXPECT_EQ(CopyBaseFile(empty, target), 0);
  EXPECT_EQ(target.Length(), 0);

  TMemFile source(8);
  std::string data(250000, '\0');
  // Since 7 is odd, the byte pattern repeats only after 256 bytes, so most misplaced pieces would
  // show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  source.Write(data.data(), static_cast<int32_t>(data.size()));
  // Writing left the position at 250000, and without the rewind there would be nothing to copy.
  source.SeekToBegin();
  EXPECT_EQ(CopyBaseFile(source, target), 250000);
  ASSERT_EQ(target.Length(), 250000);
  EXPECT_EQ(std::memcmp(target.GetData(), data.data(), data.size()), 0);
  // The source is not rewound: from its end the copy runs short and throws.
  EXPECT_THROW(CopyBaseFile(source, target), TMemFileReadWriteException);
}

}  // namespace
