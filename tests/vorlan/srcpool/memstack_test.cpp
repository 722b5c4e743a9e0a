// MemMan and MemStack: segments, own blocks, the threshold and alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "vorlan/srcpool/memstack.h"

namespace {

constexpr int32_t kAlign = alignof(std::max_align_t);
constexpr int32_t kHeader = static_cast<int32_t>(sizeof(MemMan::Segment));

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % kAlign == 0; }

TEST(MemMan, BlocksAreZeroedCountedAndFreedTogether) {
  MemMan man;
  auto* p = static_cast<unsigned char*>(man.Alloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Aligned(p));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_NE(man.Alloc(0), nullptr);
  EXPECT_EQ(man.GetUsedMem(), 2 * kHeader + 100);
  EXPECT_EQ(man.Alloc(-1), nullptr);
  EXPECT_EQ(man.Alloc(INT32_MAX), nullptr);
  testing::internal::CaptureStdout();
  man.Dump();
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump.rfind("segmentlist:\n", 0), 0u);
  EXPECT_NE(dump.find("], size   116\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("- 132 bytes in 2 blocks\n"), std::string::npos) << dump;
  man.FreeAll();
  EXPECT_EQ(man.GetUsedMem(), 0);
}

TEST(MemStack, SegmentsOwnBlocksAndThreshold) {
  MemStack stack(1024, 0);
  const int32_t payload = 1024 - kHeader;
  EXPECT_EQ(stack.GetSegmentPayload(), payload);

  // Fill the first segment to 16 bytes short; a 20-byte request (rounded to
  // the alignment) then starts a new segment and the rest is never used.
  char* first = static_cast<char*>(stack.Alloc(payload - kAlign));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(stack.GetLeft(), kAlign);
  char* next = static_cast<char*>(stack.Alloc(20));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(Aligned(next));
  EXPECT_TRUE(next < first || next >= first + payload);
  EXPECT_EQ(stack.GetLeft(), payload - 32);
  EXPECT_EQ(stack.GetUsedMem(), 2 * 1024);

  // Larger than a segment: a block of its own; the segment goes on serving.
  char* big = static_cast<char*>(stack.Alloc(5000));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(stack.GetLeft(), payload - 32);
  char* small = static_cast<char*>(stack.Alloc(8));
  EXPECT_EQ(small, next + 32);
  std::memset(big, 1, 5000);

  // Every piece is aligned, whatever size was asked for.
  for (int n : {1, 3, 5, 7, 13, 24}) EXPECT_TRUE(Aligned(stack.Alloc(n))) << n;
  EXPECT_EQ(stack.Alloc(-4), nullptr);

  stack.FreeAll();
  EXPECT_EQ(stack.GetUsedMem(), 0);
  EXPECT_EQ(stack.GetLeft(), 0);
  EXPECT_NE(stack.Alloc(16), nullptr);
}

TEST(MemStack, ThresholdKeepsAWellFilledSegment) {
  // Threshold 0: a misfit always starts a new segment, however much is left.
  MemStack plain(1024, 0);
  plain.Alloc(16);
  ASSERT_EQ(plain.GetLeft(), 1024 - kHeader - 16);
  plain.Alloc(1000);
  EXPECT_EQ(plain.GetLeft(), 1024 - kHeader - static_cast<int32_t>(MEM_ALLIGN(1000)));
  EXPECT_EQ(plain.GetUsedMem(), 2 * 1024);

  // With a threshold, a misfit while more than it is left gets a block of
  // its own and the current segment is kept.
  MemStack kept(1024, 100);
  kept.Alloc(16);
  const int32_t left = kept.GetLeft();
  kept.Alloc(1000);
  EXPECT_EQ(kept.GetLeft(), left);
  EXPECT_EQ(kept.GetUsedMem(), 1024 + kHeader + static_cast<int32_t>(MEM_ALLIGN(1000)));
}

}  // namespace
