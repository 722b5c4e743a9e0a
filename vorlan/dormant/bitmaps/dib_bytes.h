// Little-endian fields of stored bitmaps, read and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dib_bytes {

// Joining bytes by shifts needs no alignment and gives the same value on a machine of either byte
// order: 0x34, 0x12 reads as 0x1234.
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fields of a 40-byte bitmap info header.
struct InfoHeader {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
};

// Reads exactly 40 bytes at fixed offsets and checks nothing, so the caller makes sure the bytes
// exist and judges the values.
inline InfoHeader ReadInfoHeader(const uint8_t* p) {
  return {Get32(p),      GetS32(p + 4),  GetS32(p + 8),  Get16(p + 12),
          Get16(p + 14), Get32(p + 16),  Get32(p + 20),  GetS32(p + 24),
          GetS32(p + 28), Get32(p + 32), Get32(p + 36)};
}

// The offsets must stay the mirror image of those in ReadInfoHeader.
inline void WriteInfoHeader(uint8_t* p, const InfoHeader& h) {
  Put32(p, h.size);
  Put32(p + 4, static_cast<uint32_t>(h.width));
  Put32(p + 8, static_cast<uint32_t>(h.height));
  Put16(p + 12, h.planes);
  Put16(p + 14, h.bitCount);
  Put32(p + 16, h.compression);
  Put32(p + 20, h.sizeImage);
  Put32(p + 24, static_cast<uint32_t>(h.xPelsPerMeter));
  Put32(p + 28, static_cast<uint32_t>(h.yPelsPerMeter));
  Put32(p + 32, h.clrUsed);
  Put32(p + 36, h.clrImportant);
}

}  // namespace dib_bytes
