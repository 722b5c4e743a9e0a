// The FIPS 180-2 digests: initial values, constants, compression functions,
// padding and length encoding.
#include "vorlan/srcpool/crypto/sha.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint32_t kInit1[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                     0xC3D2E1F0};
constexpr std::uint32_t kInit256[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                       0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::uint64_t kInit384[8] = {
    0xCBBB9D5DC1059ED8ULL, 0x629A292A367CD507ULL, 0x9159015A3070DD17ULL,
    0x152FECD8F70E5939ULL, 0x67332667FFC00B31ULL, 0x8EB44A8768581511ULL,
    0xDB0C2E0D64F98FA7ULL, 0x47B5481DBEFA4FA4ULL};
constexpr std::uint64_t kInit512[8] = {
    0x6A09E667F3BCC908ULL, 0xBB67AE8584CAA73BULL, 0x3C6EF372FE94F82BULL,
    0xA54FF53A5F1D36F1ULL, 0x510E527FADE682D1ULL, 0x9B05688C2B3E6C1FULL,
    0x1F83D9ABFB41BD6BULL, 0x5BE0CD19137E2179ULL};

constexpr std::uint32_t kK256[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4,
    0xAB1C5ED5, 0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE,
    0x9BDC06A7, 0xC19BF174, 0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F,
    0x4A7484AA, 0x5CB0A9DC, 0x76F988DA, 0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7,
    0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967, 0x27B70A85, 0x2E1B2138, 0x4D2C6DFC,
    0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85, 0xA2BFE8A1, 0xA81A664B,
    0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070, 0x19A4C116,
    0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7,
    0xC67178F2};

constexpr std::uint64_t kK512[80] = {
    0x428A2F98D728AE22ULL, 0x7137449123EF65CDULL, 0xB5C0FBCFEC4D3B2FULL, 0xE9B5DBA58189DBBCULL,
    0x3956C25BF348B538ULL, 0x59F111F1B605D019ULL, 0x923F82A4AF194F9BULL, 0xAB1C5ED5DA6D8118ULL,
    0xD807AA98A3030242ULL, 0x12835B0145706FBEULL, 0x243185BE4EE4B28CULL, 0x550C7DC3D5FFB4E2ULL,
    0x72BE5D74F27B896FULL, 0x80DEB1FE3B1696B1ULL, 0x9BDC06A725C71235ULL, 0xC19BF174CF692694ULL,
    0xE49B69C19EF14AD2ULL, 0xEFBE4786384F25E3ULL, 0x0FC19DC68B8CD5B5ULL, 0x240CA1CC77AC9C65ULL,
    0x2DE92C6F592B0275ULL, 0x4A7484AA6EA6E483ULL, 0x5CB0A9DCBD41FBD4ULL, 0x76F988DA831153B5ULL,
    0x983E5152EE66DFABULL, 0xA831C66D2DB43210ULL, 0xB00327C898FB213FULL, 0xBF597FC7BEEF0EE4ULL,
    0xC6E00BF33DA88FC2ULL, 0xD5A79147930AA725ULL, 0x06CA6351E003826FULL, 0x142929670A0E6E70ULL,
    0x27B70A8546D22FFCULL, 0x2E1B21385C26C926ULL, 0x4D2C6DFC5AC42AEDULL, 0x53380D139D95B3DFULL,
    0x650A73548BAF63DEULL, 0x766A0ABB3C77B2A8ULL, 0x81C2C92E47EDAEE6ULL, 0x92722C851482353BULL,
    0xA2BFE8A14CF10364ULL, 0xA81A664BBC423001ULL, 0xC24B8B70D0F89791ULL, 0xC76C51A30654BE30ULL,
    0xD192E819D6EF5218ULL, 0xD69906245565A910ULL, 0xF40E35855771202AULL, 0x106AA07032BBD1B8ULL,
    0x19A4C116B8D2D0C8ULL, 0x1E376C085141AB53ULL, 0x2748774CDF8EEB99ULL, 0x34B0BCB5E19B48A8ULL,
    0x391C0CB3C5C95A63ULL, 0x4ED8AA4AE3418ACBULL, 0x5B9CCA4F7763E373ULL, 0x682E6FF3D6B2B8A3ULL,
    0x748F82EE5DEFB2FCULL, 0x78A5636F43172F60ULL, 0x84C87814A1F0AB72ULL, 0x8CC702081A6439ECULL,
    0x90BEFFFA23631E28ULL, 0xA4506CEBDE82BDE9ULL, 0xBEF9A3F7B2C67915ULL, 0xC67178F2E372532BULL,
    0xCA273ECEEA26619CULL, 0xD186B8C721C0C207ULL, 0xEADA7DD6CDE0EB1EULL, 0xF57D4F7FEE6ED178ULL,
    0x06F067AA72176FBAULL, 0x0A637DC5A2C898A6ULL, 0x113F9804BEF90DAEULL, 0x1B710B35131C471BULL,
    0x28DB77F523047D84ULL, 0x32CAAB7B40C72493ULL, 0x3C9EBE0A15C9BEBCULL, 0x431D67C49C100D4CULL,
    0x4CC5D4BECB3E42B6ULL, 0x597F299CFC657E2AULL, 0x5FCB6FAB3AD6FAECULL, 0x6C44198C4A475817ULL};

inline std::uint32_t Rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline std::uint32_t Rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint64_t Rotr64(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

inline std::uint32_t Load32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
inline std::uint64_t Load64(const std::uint8_t* p) {
  return (std::uint64_t{Load32(p)} << 32) | Load32(p + 4);
}
inline void Store32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
inline void Store64(std::uint64_t v, std::uint8_t* p) {
  Store32(static_cast<std::uint32_t>(v >> 32), p);
  Store32(static_cast<std::uint32_t>(v), p + 4);
}

// SHA-1 in four groups of 20 rounds; the schedule runs in a ring of 16.
#define SHA1_ROUND(a, b, c, d, e, f, k, wt)                 \
  do {                                                      \
    e += Rotl32(a, 5) + (f) + (k) + (wt);                   \
    b = Rotl32(b, 30);                                      \
  } while (0)

void CompressSha1(std::uint32_t* h, const std::uint8_t* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = Load32(block + 4 * t);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  auto next = [&w](int t) {
    const std::uint32_t v =
        Rotl32(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    w[t & 15] = v;
    return v;
  };
  auto word = [&w, &next](int t) { return t < 16 ? w[t] : next(t); };
#pragma GCC unroll 20
  for (int t = 0; t < 20; t += 5) {
    SHA1_ROUND(a, b, c, d, e, (d ^ (b & (c ^ d))), 0x5A827999, word(t));
    SHA1_ROUND(e, a, b, c, d, (c ^ (a & (b ^ c))), 0x5A827999, word(t + 1));
    SHA1_ROUND(d, e, a, b, c, (b ^ (e & (a ^ b))), 0x5A827999, word(t + 2));
    SHA1_ROUND(c, d, e, a, b, (a ^ (d & (e ^ a))), 0x5A827999, word(t + 3));
    SHA1_ROUND(b, c, d, e, a, (e ^ (c & (d ^ e))), 0x5A827999, word(t + 4));
  }
#pragma GCC unroll 20
  for (int t = 20; t < 40; t += 5) {
    SHA1_ROUND(a, b, c, d, e, (b ^ c ^ d), 0x6ED9EBA1, next(t));
    SHA1_ROUND(e, a, b, c, d, (a ^ b ^ c), 0x6ED9EBA1, next(t + 1));
    SHA1_ROUND(d, e, a, b, c, (e ^ a ^ b), 0x6ED9EBA1, next(t + 2));
    SHA1_ROUND(c, d, e, a, b, (d ^ e ^ a), 0x6ED9EBA1, next(t + 3));
    SHA1_ROUND(b, c, d, e, a, (c ^ d ^ e), 0x6ED9EBA1, next(t + 4));
  }
#pragma GCC unroll 20
  for (int t = 40; t < 60; t += 5) {
    SHA1_ROUND(a, b, c, d, e, ((b & c) | (d & (b | c))), 0x8F1BBCDC, next(t));
    SHA1_ROUND(e, a, b, c, d, ((a & b) | (c & (a | b))), 0x8F1BBCDC, next(t + 1));
    SHA1_ROUND(d, e, a, b, c, ((e & a) | (b & (e | a))), 0x8F1BBCDC, next(t + 2));
    SHA1_ROUND(c, d, e, a, b, ((d & e) | (a & (d | e))), 0x8F1BBCDC, next(t + 3));
    SHA1_ROUND(b, c, d, e, a, ((c & d) | (e & (c | d))), 0x8F1BBCDC, next(t + 4));
  }
#pragma GCC unroll 20
  for (int t = 60; t < 80; t += 5) {
    SHA1_ROUND(a, b, c, d, e, (b ^ c ^ d), 0xCA62C1D6, next(t));
    SHA1_ROUND(e, a, b, c, d, (a ^ b ^ c), 0xCA62C1D6, next(t + 1));
    SHA1_ROUND(d, e, a, b, c, (e ^ a ^ b), 0xCA62C1D6, next(t + 2));
    SHA1_ROUND(c, d, e, a, b, (d ^ e ^ a), 0xCA62C1D6, next(t + 3));
    SHA1_ROUND(b, c, d, e, a, (c ^ d ^ e), 0xCA62C1D6, next(t + 4));
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}
#undef SHA1_ROUND

// One SHA-256 round with the working variables renamed instead of moved.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, k, w)                                  \
  do {                                                                              \
    const std::uint32_t t1 = h + Rotr32(e ^ Rotr32(e ^ Rotr32(e, 14), 5), 6) +   \
                             (g ^ (e & (f ^ g))) + (k) + (w);                       \
    const std::uint32_t t2 =                                                        \
        Rotr32(a ^ Rotr32(a ^ Rotr32(a, 9), 11), 2) + (b ^ ((a ^ b) & (b ^ c))); \
    d += t1;                                                                        \
    h = t1 + t2;                                                                    \
  } while (0)

void CompressSha256(std::uint32_t* state, const std::uint8_t* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = Load32(block + 4 * t);
  auto next = [&w](int t) {
    const std::uint32_t x = w[(t - 15) & 15], y = w[(t - 2) & 15];
    const std::uint32_t s0 = Rotr32(x ^ Rotr32(x, 11), 7) ^ (x >> 3);
    const std::uint32_t s1 = Rotr32(y ^ Rotr32(y, 2), 17) ^ (y >> 10);
    return w[t & 15] += s0 + w[(t - 7) & 15] + s1;
  };
  auto word = [&w, &next](int t) { return t < 16 ? w[t] : next(t); };
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
  for (int t = 0; t < 64; t += 8) {
    SHA256_ROUND(a, b, c, d, e, f, g, h, kK256[t + 0], word(t + 0));
    SHA256_ROUND(h, a, b, c, d, e, f, g, kK256[t + 1], word(t + 1));
    SHA256_ROUND(g, h, a, b, c, d, e, f, kK256[t + 2], word(t + 2));
    SHA256_ROUND(f, g, h, a, b, c, d, e, kK256[t + 3], word(t + 3));
    SHA256_ROUND(e, f, g, h, a, b, c, d, kK256[t + 4], word(t + 4));
    SHA256_ROUND(d, e, f, g, h, a, b, c, kK256[t + 5], word(t + 5));
    SHA256_ROUND(c, d, e, f, g, h, a, b, kK256[t + 6], word(t + 6));
    SHA256_ROUND(b, c, d, e, f, g, h, a, kK256[t + 7], word(t + 7));
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}
#undef SHA256_ROUND

#define SHA512_ROUND(a, b, c, d, e, f, g, h, k, w)                                  \
  do {                                                                              \
    const std::uint64_t t1 = h + Rotr64(e ^ Rotr64(e ^ Rotr64(e, 23), 4), 14) +  \
                             (g ^ (e & (f ^ g))) + (k) + (w);                       \
    const std::uint64_t t2 =                                                        \
        Rotr64(a ^ Rotr64(a ^ Rotr64(a, 5), 6), 28) + (b ^ ((a ^ b) & (b ^ c))); \
    d += t1;                                                                        \
    h = t1 + t2;                                                                    \
  } while (0)

void CompressSha512(std::uint64_t* state, const std::uint8_t* block) {
  std::uint64_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = Load64(block + 8 * t);
  auto next = [&w](int t) {
    const std::uint64_t x = w[(t - 15) & 15], y = w[(t - 2) & 15];
    const std::uint64_t s0 = Rotr64(x, 1) ^ Rotr64(x, 8) ^ (x >> 7);
    const std::uint64_t s1 = Rotr64(y, 19) ^ Rotr64(y, 61) ^ (y >> 6);
    return w[t & 15] += s0 + w[(t - 7) & 15] + s1;
  };
  auto word = [&w, &next](int t) { return t < 16 ? w[t] : next(t); };
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 80
  for (int t = 0; t < 80; t += 8) {
    SHA512_ROUND(a, b, c, d, e, f, g, h, kK512[t + 0], word(t + 0));
    SHA512_ROUND(h, a, b, c, d, e, f, g, kK512[t + 1], word(t + 1));
    SHA512_ROUND(g, h, a, b, c, d, e, f, kK512[t + 2], word(t + 2));
    SHA512_ROUND(f, g, h, a, b, c, d, e, kK512[t + 3], word(t + 3));
    SHA512_ROUND(e, f, g, h, a, b, c, d, kK512[t + 4], word(t + 4));
    SHA512_ROUND(d, e, f, g, h, a, b, c, kK512[t + 5], word(t + 5));
    SHA512_ROUND(c, d, e, f, g, h, a, b, kK512[t + 6], word(t + 6));
    SHA512_ROUND(b, c, d, e, f, g, h, a, kK512[t + 7], word(t + 7));
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}
#undef SHA512_ROUND

}  // namespace

CSHA::CSHA(unsigned int method) : method_(method) {
  if (method > kSha512) {
    throw std::runtime_error("FileDigest ERROR: in CSHA() Constructor, Illegal Method " +
                             std::to_string(method) + "!");
  }
  std::memset(buffer_, 0, sizeof buffer_);
  Reset();
}

int CSHA::DigestLength(unsigned int method) {
  switch (method) {
    case kSha1: return 20;
    case kSha256: return 32;
    case kSha384: return 48;
    case kSha512: return 64;
    default: return 0;
  }
}

void CSHA::LoadInitialState() {
  std::memset(state32_, 0, sizeof state32_);
  std::memset(state64_, 0, sizeof state64_);
  switch (method_) {
    case kSha1: std::memcpy(state32_, kInit1, sizeof kInit1); break;
    case kSha256: std::memcpy(state32_, kInit256, sizeof kInit256); break;
    case kSha384: std::memcpy(state64_, kInit384, sizeof kInit384); break;
    default: std::memcpy(state64_, kInit512, sizeof kInit512); break;
  }
}

void CSHA::Reset() {
  LoadInitialState();
  bitCount64_ = 0;
  bitCount128_[0] = 0;
  bitCount128_[1] = 0;
  dataAdded_ = false;
}

void CSHA::CompressBlocks(const std::uint8_t* blocks, std::size_t count) {
  const std::size_t size = BlockSize();
  for (std::size_t i = 0; i < count; ++i, blocks += size) {
    switch (method_) {
      case kSha1: CompressSha1(state32_, blocks); break;
      case kSha256: CompressSha256(state32_, blocks); break;
      default: CompressSha512(state64_, blocks); break;
    }
  }
}

void CSHA::Transform() { CompressBlocks(buffer_, 1); }

void CSHA::AddData(const std::uint8_t* data, int length) {
  if (length < 0) {
    throw std::runtime_error("FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  }
  if (length == 0) {
    dataAdded_ = true;
    return;
  }
  const std::size_t size = BlockSize();
  std::size_t fill;
  const std::uint64_t bits = 8 * static_cast<std::uint64_t>(length);
  if (method_ < kSha384) {
    fill = (bitCount64_ / 8) % size;
    bitCount64_ += bits;
  } else {
    fill = (bitCount128_[0] / 8) % size;
    bitCount128_[0] += bits;
    if (bitCount128_[0] < bits) ++bitCount128_[1];
  }
  std::size_t rest = static_cast<std::size_t>(length);
  if (fill > 0) {
    const std::size_t room = size - fill;
    if (rest < room) {
      std::memcpy(buffer_ + fill, data, rest);
      dataAdded_ = true;
      return;
    }
    std::memcpy(buffer_ + fill, data, room);
    Transform();
    data += room;
    rest -= room;
  }
  // Whole blocks straight from the caller's data.
  CompressBlocks(data, rest / size);
  data += rest / size * size;
  rest %= size;
  if (rest > 0) std::memcpy(buffer_, data, rest);
  dataAdded_ = true;
}

void CSHA::FinalDigest(std::uint8_t* out) {
  if (!dataAdded_) {
    throw std::runtime_error(
        "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");
  }
  const std::size_t size = BlockSize();
  const std::size_t lengthField = method_ < kSha384 ? 8 : 16;
  const std::size_t mark = size - lengthField;
  std::size_t used =
      static_cast<std::size_t>((method_ < kSha384 ? bitCount64_ : bitCount128_[0]) / 8 % size);
  buffer_[used++] = 0x80;
  if (used <= mark) {
    std::memset(buffer_ + used, 0, mark - used);
  } else {
    std::memset(buffer_ + used, 0, size - used);
    Transform();
    std::memset(buffer_, 0, mark);
  }
  if (method_ < kSha384) {
    Store64(bitCount64_, buffer_ + mark);
  } else {
    Store64(bitCount128_[1], buffer_ + mark);
    Store64(bitCount128_[0], buffer_ + mark + 8);
  }
  Transform();
  switch (method_) {
    case kSha1:
      for (int i = 0; i < 5; ++i) Store32(state32_[i], out + 4 * i);
      break;
    case kSha256:
      for (int i = 0; i < 8; ++i) Store32(state32_[i], out + 4 * i);
      break;
    case kSha384:
      for (int i = 0; i < 6; ++i) Store64(state64_[i], out + 8 * i);
      break;
    default:
      for (int i = 0; i < 8; ++i) Store64(state64_[i], out + 8 * i);
      break;
  }
  Reset();
}
