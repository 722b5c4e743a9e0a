// The CBC encoder and decoder shared by the buffer and file forms.
// Internal to the Blowfish functions.
#pragma once

#include "vorlan/dormant/blowfish/blowfish.h"

namespace blowfish_detail {

inline uint32_t GetWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutBlock(uint8_t* p, uint32_t left, uint32_t right) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(left >> (8 * i));
    p[4 + i] = static_cast<uint8_t>(right >> (8 * i));
  }
}

// Bytes from the random source (may throw when the system has none).
void FillRandom(void* bytes, size_t n);

class TCbcEncoder {
 public:
  TCbcEncoder(const char* key, int keyLen) { BlowfishSetKey(State, key, keyLen); }
  // Writes the 8-byte initialisation vector.
  void Begin(uint8_t* out);
  void Block(const uint8_t* in, uint8_t* out);
  void Blocks(const uint8_t* in, uint8_t* out, size_t count);
  // The r < 8 remaining bytes: writes the last two blocks (16 bytes).
  void End(const uint8_t* rest, size_t r, uint8_t* out);

 private:
  TBlowfishState State;
  uint32_t Chain[2] = {0, 0};
};

class TCbcDecoder {
 public:
  // iv: the first 8 bytes of the encrypted form.
  TCbcDecoder(const char* key, int keyLen, const uint8_t* iv) {
    BlowfishSetKey(State, key, keyLen);
    Chain[0] = GetWord(iv);
    Chain[1] = GetWord(iv + 4);
  }
  void Blocks(const uint8_t* in, uint8_t* out, size_t count);
  // The last two blocks (16 bytes): writes the r remaining bytes, returns r.
  size_t End(const uint8_t* tail, uint8_t* out);

 private:
  TBlowfishState State;
  uint32_t Chain[2] = {0, 0};
};

}  // namespace blowfish_detail
