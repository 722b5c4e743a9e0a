// GlobalAlloc family.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/kernel.h"

namespace {

// Runs global heap blocks through allocate, lock, resize and free, and reads the last error where
// the return value alone cannot tell what happened. Every test allocates the blocks it uses, so
// the only state in the background is the thread's last error, which has to be read before another
// call can change it. The last test covers MulDiv, which is plain arithmetic and touches no block.
TEST(GlobalMemory, MoveableBlockLockCountAndZeroInit) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* data = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), block);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(std::max_align_t), 0u);
  std::memset(data, 7, 16);
  EXPECT_EQ(GlobalLock(block), data);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(block));
  // The unlock that brings the count to zero also returns FALSE. Only the last error tells it from
  // an unlock of an unlocked block: NO_ERROR here, ERROR_NOT_LOCKED on the third call.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  EXPECT_EQ(GlobalReAlloc(block, 26, GMEM_ZEROINIT), block);
  EXPECT_EQ(GlobalSize(block), 26u);
  // The pointer is fetched again because growing may move the data even though the handle stays.
  // Bytes 0 to 15 keep their 7, and only the new bytes 16 to 25 are zeroed.
  data = static_cast<unsigned char*>(GlobalLock(block));
  EXPECT_EQ(data[15], 7);
  for (int i = 16; i < 26; ++i) EXPECT_EQ(data[i], 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlockHandleIsItsPointer) {
  HGLOBAL block = GlobalAlloc(GPTR, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalHandle(block), block);
  // GMEM_MOVEABLE allows a fixed block to move, so the old handle must not be used after this.
  HGLOBAL bigger = GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(GlobalSize(bigger), 1u << 20);
  EXPECT_EQ(GlobalFree(bigger), nullptr);
}

TEST(GlobalMemory, FreedAndForeignHandlesAreRefused) {
  HGLOBAL block = GlobalAlloc(GHND, 4);
  ASSERT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // GlobalFree returns the handle on failure and null on success.
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GlobalSize(block), 0u);
  int local = 0;
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalFlags(block), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

TEST(GlobalMemory, EmptyBlockAndLocalNames) {
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  GlobalFree(empty);
  HLOCAL local = LocalAlloc(LPTR, 10);
  EXPECT_EQ(LocalSize(local), 10u);
  EXPECT_EQ(LocalFree(local), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX / 2), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct {
    int number, numerator, denominator, expected;
  } cases[] = {
      {5, 1, 2, 3},   {-5, 1, 2, -3},  {5, -1, 2, -3}, {4, 1, 3, 1},
      {2, 1, 3, 1},   {1, 1, 3, 0},    {7, 3, 0, -1},  {0x7FFFFFFF, 2, 1, -1},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  {-7, -1, 2, 4},
  };
  // 5*1/2 is 2.5 and gives 3, -2.5 gives -3, and 4/3 gives 1. A zero denominator and a result
  // beyond int both give -1.
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
  }
}

}  // namespace
