// Blowfish in CBC mode over memory buffers and whole files, under a key of
// any length from the caller (bytes after the 72nd take no part).
//
// Encrypted form of L plaintext bytes, n = L / 8, r = L % 8 (24 + 8n bytes):
//   0       8   initialisation vector (random, enciphered)
//   8       8n  the n full blocks, chained
//   8+8n    8   the r remaining bytes and 8 - r random bytes, chained
//   16+8n   8   closing block: left word random, right word r + random
//               multiple of 16, chained
// A block is two little-endian 32-bit halves, left from bytes 0-3. There is
// no integrity check: a wrong key or a changed ciphertext decrypts to other
// bytes of a plausible length without any error.
//
// Results: 1 success, -1 key length <= 0, -2 input missing or unreadable,
// -3 output cannot be written (nothing is left of it), -4 input shorter
// than 24 bytes (decryption; nothing is read). Every call sets up its own
// cipher state; the functions are thread-safe except for the random-source
// seam.
#pragma once

#include <cstddef>
#include <cstdint>

// *out receives a new[] array of *outLen = srcLen / 8 * 8 + 24 bytes.
int BlowfishEncryptBuffer(const void* src, unsigned int srcLen, uint8_t** out, int* outLen,
                          const char* key, int keyLen);
// *out receives a new[] array of srcLen bytes; its first *outLen bytes are
// the plaintext.
int BlowfishDecryptBuffer(const void* src, unsigned int srcLen, uint8_t** out, int* outLen,
                          const char* key, int keyLen);
// The output is created or replaced by a safe replacing write.
int BlowfishEncryptFile(const char* inName, const char* outName, const char* key, int keyLen);
int BlowfishDecryptFile(const char* inName, const char* outName, const char* key, int keyLen);

// Where the initialisation vector and the fill bytes come from: by default
// the system's random source (getrandom). Per encryption the source is
// asked for 8 bytes (vector), then 8 - r bytes (r == 0: 8), then 8 bytes
// (closing block, left and right word little-endian). Null restores the
// default. For tests; not to be changed while encryptions run.
using TBlowfishRandomSource = void (*)(void* bytes, size_t n);
void SetBlowfishRandomSource(TBlowfishRandomSource source);

namespace blowfish_detail {
// The key schedule and single blocks, for tests and the file functions.
struct TBlowfishState {
  uint32_t P[18];
  uint32_t S[4][256];
};
void BlowfishSetKey(TBlowfishState& state, const char* key, int keyLen);
void BlowfishEncipher(const TBlowfishState& state, uint32_t& left, uint32_t& right);
void BlowfishDecipher(const TBlowfishState& state, uint32_t& left, uint32_t& right);
}  // namespace blowfish_detail
