// The bitmap file header shared by the TBaseFile and TBufferedStream forms.
// Internal to the foundation library.
#pragma once

#include <cstdint>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace dib_form {

constexpr int32_t kFileHeader = 14;
constexpr int32_t kInfoHeader = 40;

// Palette entries by the information header's bit count.
inline int32_t PaletteEntries(const uint8_t* packed, SIZE_T size) {
  if (size < 16) return 0;
  switch (GetLE16(packed + 14)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Locks a block for the length of a scope.
class BlockLock {
 public:
  explicit BlockLock(HGLOBAL block) : Block(block), Data(static_cast<uint8_t*>(GlobalLock(block))) {}
  ~BlockLock() {
    if (Data != nullptr) GlobalUnlock(Block);
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  HGLOBAL Block;
  uint8_t* Data;
};

inline void MakeHeader(uint8_t (&header)[kFileHeader], const uint8_t* packed, SIZE_T size) {
  PutLE16(header, 0x4D42);
  PutLE32(header + 2, static_cast<uint32_t>(kFileHeader + size));
  PutLE16(header + 6, 0);
  PutLE16(header + 8, 0);
  PutLE32(header + 10, static_cast<uint32_t>(54 + 4 * PaletteEntries(packed, size)));
}

// The packed size a header announces, or -1 when it is no bitmap file or
// its size is below a bitmap header.
inline int64_t PackedSize(const uint8_t (&header)[kFileHeader]) {
  if (GetLE16(header) != 0x4D42) return -1;
  const int64_t size = static_cast<int64_t>(GetLE32(header + 2)) - kFileHeader;
  return size < kInfoHeader ? -1 : size;
}

}  // namespace dib_form
