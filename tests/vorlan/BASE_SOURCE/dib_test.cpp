// The bitmap file form on a memory file, and damaged bitmap files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Packed bitmaps are built in global memory, written to a TMemFile in file form and read back for
// a byte comparison; after that the reader must refuse four damaged headers. The file form is a
// 14-byte header followed by the unchanged block, so expected lengths and offsets are plain sums.
// Le32 spells out the expected header fields byte by byte, lowest byte first.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// A packed 8-bit bitmap of 2x1 pixels: header, 256 palette entries, pixels.
HGLOBAL MakeBitmap(uint16_t bitCount, size_t size) {
  // GMEM_ZEROINIT matters: only the header size and the bit count are set, and the other header
  // fields stay zero. The caller owns the block and must free it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  PutLE32(p, 40);
  PutLE16(p + 14, bitCount);
  for (size_t i = 40; i < size; ++i) p[i] = static_cast<uint8_t>(i);
  GlobalUnlock(block);
  return block;
}

TEST(Bitmaps, FileFormRoundTripAndDamage) {
  HGLOBAL bitmap = MakeBitmap(8, 40 + 1024 + 4);
  TMemFile file(64);
  ASSERT_TRUE(BaseFileWriteDib(file, bitmap));
  EXPECT_FALSE(BaseFileWriteDib(file, nullptr));
  ASSERT_EQ(file.Length(), 14 + 1068);
  const std::string header(file.GetData(), 14);
  // The last field is where the pixels start: 14 + 40 + 256 * 4 = 1078. The four bytes before it
  // are reserved and stay zero.
  EXPECT_EQ(header, std::string("BM") + Le32(14 + 1068) + std::string(4, '\0') + Le32(54 + 1024));
  file.SeekToBegin();
  HGLOBAL back = BaseFileReadDib(file);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(GlobalSize(back), 1068u);
  const void* a = GlobalLock(bitmap);
  const void* b = GlobalLock(back);
  EXPECT_EQ(std::memcmp(a, b, 1068), 0);
  GlobalUnlock(bitmap);
  GlobalUnlock(back);
  GlobalFree(back);

  // Each header is complete at 2 + 4 + 8 = 14 bytes and is followed by a full 1068-byte body, so a
  // refusal comes from the damaged field and not from a short stream.
  const struct { const char* what; std::string header; } damaged[] = {
      {"not a bitmap", std::string("XM") + Le32(14 + 1068) + std::string(8, '\0')},
      {"size below a bitmap header", std::string("BM") + Le32(20) + std::string(8, '\0')},
      {"size below the file header", std::string("BM") + Le32(3) + std::string(8, '\0')},
      {"size beyond the stream", std::string("BM") + Le32(0x7FFFFFF0) + std::string(8, '\0')},
  };
  for (const auto& d : damaged) {
    TMemFile bad(64);
    bad.Write(d.header.data(), 14);
    bad.Write(std::string(1068, 'p').data(), 1068);
    bad.SeekToBegin();
    EXPECT_EQ(BaseFileReadDib(bad), nullptr) << d.what;
  }

  // 24-bit bitmaps have no palette.
  HGLOBAL direct = MakeBitmap(24, 46);
  TMemFile second(64);
  ASSERT_TRUE(BaseFileWriteDib(second, direct));
  EXPECT_EQ(std::string(second.GetData() + 10, 4), Le32(54));
  GlobalFree(direct);
  GlobalFree(bitmap);
}

}  // namespace
