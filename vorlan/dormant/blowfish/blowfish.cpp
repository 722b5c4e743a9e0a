// The Blowfish cipher (16 rounds, pi tables) and its CBC buffer form.
#include "vorlan/dormant/blowfish/blowfish.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "vorlan/dormant/blowfish/blowfish_internal.h"

namespace blowfish_detail {
namespace {
#include "vorlan/dormant/blowfish/blowfish_tables.inc"

inline uint32_t F(const TBlowfishState& s, uint32_t x) {
  // Each byte of x selects from its own table. The additions wrap modulo 2^32, which the cipher
  // requires.
  return ((s.S[0][x >> 24] + s.S[1][(x >> 16) & 255]) ^ s.S[2][(x >> 8) & 255]) + s.S[3][x & 255];
}

void SystemRandom(void* bytes, size_t n) {
  auto* p = static_cast<uint8_t*>(bytes);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      // getrandom fails only on bad arguments; never hand out weak bytes.
      if (errno == EINTR) continue;
      std::abort();
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
}

TBlowfishRandomSource RandomSource = nullptr;
}  // namespace

// Three stages in a fixed order: load the starting tables, mix the key into P, then replace P and
// S with the cipher's own output. keyLen must be above 0, because a key byte is read before the
// length is compared.
void BlowfishSetKey(TBlowfishState& state, const char* key, int keyLen) {
  std::memcpy(state.S, kInitialS, sizeof(state.S));
  const auto* k = reinterpret_cast<const uint8_t*>(key);
  int at = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b) {
      // The key repeats until 72 bytes are used: the key abc gives P[0] the bytes a b c a and P[1]
      // the bytes b c a b.
      word = (word << 8) | k[at];
      if (++at >= keyLen) at = 0;
    }
    state.P[i] = kInitialP[i] ^ word;
  }
  // The pair is not reset between calls: each output is the next input, enciphered with the
  // entries replaced so far. Nine calls fill P and 512 fill S.
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    BlowfishEncipher(state, left, right);
    state.P[i] = left;
    state.P[i + 1] = right;
  }
  for (int box = 0; box < 4; ++box) {
    for (int i = 0; i < 256; i += 2) {
      BlowfishEncipher(state, left, right);
      state.S[box][i] = left;
      state.S[box][i + 1] = right;
    }
  }
}

void BlowfishEncipher(const TBlowfishState& s, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // One pass does two rounds with the roles of the halves exchanged, so no swap is needed inside
  // the loop; the crossed assignment at the end restores the cipher's order.
  for (int i = 0; i < 16; i += 2) {
    l ^= s.P[i];
    r ^= F(s, l);
    r ^= s.P[i + 1];
    l ^= F(s, r);
  }
  left = r ^ s.P[17];
  right = l ^ s.P[16];
}

void BlowfishDecipher(const TBlowfishState& s, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // The same rounds with P taken from 17 down to 0 undo the encipherment; S is used unchanged.
  for (int i = 17; i > 1; i -= 2) {
    l ^= s.P[i];
    r ^= F(s, l);
    r ^= s.P[i - 1];
    l ^= F(s, r);
  }
  left = r ^ s.P[0];
  right = l ^ s.P[1];
}

void FillRandom(void* bytes, size_t n) {
  if (RandomSource != nullptr) {
    RandomSource(bytes, n);
  } else {
    SystemRandom(bytes, n);
  }
}

// ---- TCbcEncoder / TCbcDecoder ----------------------------------------------

void TCbcEncoder::Begin(uint8_t* out) {
  uint8_t iv[8];
  FillRandom(iv, 8);
  Chain[0] = GetWord(iv);
  Chain[1] = GetWord(iv + 4);
  // The enciphered vector is both the written block and the first chain value, so the decoder
  // starts from the stored bytes without deciphering them.
  BlowfishEncipher(State, Chain[0], Chain[1]);
  PutBlock(out, Chain[0], Chain[1]);
}

void TCbcEncoder::Block(const uint8_t* in, uint8_t* out) {
  Chain[0] ^= GetWord(in);
  Chain[1] ^= GetWord(in + 4);
  BlowfishEncipher(State, Chain[0], Chain[1]);
  PutBlock(out, Chain[0], Chain[1]);
}

void TCbcEncoder::Blocks(const uint8_t* in, uint8_t* out, size_t count) {
  uint32_t l = Chain[0], r = Chain[1];
  for (size_t i = 0; i < count; ++i, in += 8, out += 8) {
    l ^= GetWord(in);
    r ^= GetWord(in + 4);
    BlowfishEncipher(State, l, r);
    PutBlock(out, l, r);
  }
  Chain[0] = l;
  Chain[1] = r;
}

void TCbcEncoder::End(const uint8_t* rest, size_t r, uint8_t* out) {
  uint8_t last[8];
  if (r > 0) std::memcpy(last, rest, r);
  // With r = 3 the block is 3 data bytes and 5 random ones; with r = 0 it is wholly random.
  FillRandom(last + r, 8 - r);
  Block(last, out);
  uint8_t closing[8];
  FillRandom(closing, 8);
  // The low four bits are cleared to hold r: a low byte of F2 hex and r = 5 give F5, from which
  // the decoder's & 7 recovers 5.
  const uint32_t right = static_cast<uint32_t>(r) + (GetWord(closing + 4) & ~0xFu);
  PutBlock(closing, GetWord(closing), right);
  Block(closing, out + 8);
}

void TCbcDecoder::Blocks(const uint8_t* in, uint8_t* out, size_t count) {
  uint32_t cl = Chain[0], cr = Chain[1];
  for (size_t i = 0; i < count; ++i, in += 8, out += 8) {
    // The ciphertext words are saved before the output is written, since they chain the next block
    // and out may equal in.
    const uint32_t l0 = GetWord(in), r0 = GetWord(in + 4);
    uint32_t l = l0, r = r0;
    BlowfishDecipher(State, l, r);
    PutBlock(out, l ^ cl, r ^ cr);
    cl = l0;
    cr = r0;
  }
  Chain[0] = cl;
  Chain[1] = cr;
}

size_t TCbcDecoder::End(const uint8_t* tail, uint8_t* out) {
  uint8_t held[8];
  Blocks(tail, held, 1);
  uint8_t closing[8];
  Blocks(tail + 8, closing, 1);
  // The mask limits r to 7 even under a wrong key, so the copy stays inside held.
  const size_t r = GetWord(closing + 4) & 7;
  std::memcpy(out, held, r);
  return r;
}

}  // namespace blowfish_detail

using namespace blowfish_detail;

void SetBlowfishRandomSource(TBlowfishRandomSource source) { RandomSource = source; }

int BlowfishEncryptBuffer(const void* src, unsigned int srcLen, uint8_t** out, int* outLen,
                          const char* key, int keyLen) {
  if (keyLen <= 0) return -1;
  const size_t n = srcLen / 8;
  // For srcLen 13, n is 1 and total 32: the vector at 0, the full block at 8 and the last two
  // blocks at 16.
  const size_t total = n * 8 + 24;
  std::unique_ptr<uint8_t[]> owned(new uint8_t[total]);
  uint8_t* bytes = owned.get();
  TCbcEncoder encoder(key, keyLen);
  const auto* in = static_cast<const uint8_t*>(src);
  encoder.Begin(bytes);
  encoder.Blocks(in, bytes + 8, n);
  encoder.End(in + n * 8, srcLen % 8, bytes + 8 + n * 8);
  *out = owned.release();
  *outLen = static_cast<int>(total);
  return 1;
}

int BlowfishDecryptBuffer(const void* src, unsigned int srcLen, uint8_t** out, int* outLen,
                          const char* key, int keyLen) {
  if (keyLen <= 0) return -1;
  if (srcLen < 24) return -4;
  const auto* in = static_cast<const uint8_t*>(src);
  const size_t m = srcLen / 8;
  auto* bytes = new uint8_t[srcLen];
  TCbcDecoder decoder(key, keyLen, in);
  // The vector and the last two blocks are left out of the count: 32 bytes give m = 4, so one
  // block here and the tail at byte 16. Bytes after the last whole block are ignored.
  decoder.Blocks(in + 8, bytes, m - 3);
  const size_t r = decoder.End(in + 8 * (m - 2), bytes + 8 * (m - 3));
  *out = bytes;
  *outLen = static_cast<int>(8 * (m - 3) + r);
  return 1;
}
