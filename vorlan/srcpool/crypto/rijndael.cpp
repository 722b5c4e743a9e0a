// Rijndael key setup, block encryption and decryption (a separate path for
// 16-byte blocks), the modes of chaining, and the key fingerprint.
#include "vorlan/srcpool/crypto/rijndael.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "vorlan/srcpool/crypto/rijndael_tables.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

using rijndael_tables::kTables;

// Fixed start of the text behind the key fingerprint.
constexpr char kFingerprintPrefix[] = "VrlnRjdl";
static_assert(sizeof kFingerprintPrefix == 9);

inline std::uint32_t Load32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline void Store32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t B0(std::uint32_t w) { return w >> 24; }
inline std::uint32_t B1(std::uint32_t w) { return (w >> 16) & 0xFF; }
inline std::uint32_t B2(std::uint32_t w) { return (w >> 8) & 0xFF; }
inline std::uint32_t B3(std::uint32_t w) { return w & 0xFF; }

inline std::uint32_t SubWord(std::uint32_t w) {
  const auto& s = kTables.sbox;
  return (std::uint32_t{s[B0(w)]} << 24) | (std::uint32_t{s[B1(w)]} << 16) |
         (std::uint32_t{s[B2(w)]} << 8) | std::uint32_t{s[B3(w)]};
}

inline std::uint32_t InvMixColumn(std::uint32_t w) {
  const auto& s = kTables.sbox;
  const auto& td = kTables.td;
  return td[0][s[B0(w)]] ^ td[1][s[B1(w)]] ^ td[2][s[B2(w)]] ^ td[3][s[B3(w)]];
}

// Row shifts C1, C2, C3 by number of columns.
struct Shifts {
  int c1, c2, c3;
};
constexpr Shifts ShiftsFor(int columns) {
  return columns == 8 ? Shifts{1, 3, 4} : Shifts{1, 2, 3};
}

}  // namespace

void CRijndael::MakeKey(const char* keyText, int keyTextLength,
                        const std::uint8_t* initialVector, int keyLength, int blockSize,
                        int mode, int padding) {
  if (keyText == nullptr) ThrowError(4);
  if (keyTextLength < 1) ThrowError(5);
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) {
    throw std::runtime_error("Illegal Key Length!");
  }
  if (blockSize != 16 && blockSize != 24 && blockSize != 32) ThrowError(6);
  if (mode < kModeEcb || mode > kModeCfb) ThrowError(2);
  if (padding < kPaddingZero || padding > kPaddingCount) ThrowError(3);

  mode_ = mode;
  padding_ = padding;
  std::memset(key_, 0, sizeof key_);
  for (int j = 0; j < keyLength; ++j) {
    key_[j] = static_cast<std::uint8_t>(keyText[j % keyTextLength]);
  }
  blockSize_ = blockSize;
  std::memset(initialVector_, 0, sizeof initialVector_);
  if (initialVector != nullptr) std::memcpy(initialVector_, initialVector, blockSize);
  std::memcpy(chain_, initialVector_, sizeof chain_);
  keyLength_ = keyLength;

  const int nk = keyLength / 4;
  const int nb = blockSize / 4;
  rounds_ = (nk > nb ? nk : nb) + 6;

  std::uint32_t w[8 * 15];
  const int total = nb * (rounds_ + 1);
  for (int i = 0; i < nk; ++i) w[i] = Load32(key_ + 4 * i);
  for (int i = nk; i < total; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord((t << 8) | (t >> 24)) ^ kTables.roundConstants[i / nk - 1];
    } else if (nk == 8 && i % 8 == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  std::memset(encryptKeys_, 0, sizeof encryptKeys_);
  std::memset(decryptKeys_, 0, sizeof decryptKeys_);
  for (int r = 0; r <= rounds_; ++r) {
    for (int j = 0; j < nb; ++j) encryptKeys_[r][j] = w[r * nb + j];
  }
  for (int r = 0; r <= rounds_; ++r) {
    for (int j = 0; j < nb; ++j) {
      const std::uint32_t k = encryptKeys_[rounds_ - r][j];
      decryptKeys_[r][j] = (r == 0 || r == rounds_) ? k : InvMixColumn(k);
    }
  }
  initialised_ = true;
}

void CRijndael::EncryptBlock16(const std::uint8_t* in, std::uint8_t* out) const {
  const auto& te = kTables.te;
  const std::uint32_t* rk = encryptKeys_[0];
  std::uint32_t s0 = Load32(in) ^ rk[0];
  std::uint32_t s1 = Load32(in + 4) ^ rk[1];
  std::uint32_t s2 = Load32(in + 8) ^ rk[2];
  std::uint32_t s3 = Load32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk = encryptKeys_[r];
    const std::uint32_t t0 =
        te[0][B0(s0)] ^ te[1][B1(s1)] ^ te[2][B2(s2)] ^ te[3][B3(s3)] ^ rk[0];
    const std::uint32_t t1 =
        te[0][B0(s1)] ^ te[1][B1(s2)] ^ te[2][B2(s3)] ^ te[3][B3(s0)] ^ rk[1];
    const std::uint32_t t2 =
        te[0][B0(s2)] ^ te[1][B1(s3)] ^ te[2][B2(s0)] ^ te[3][B3(s1)] ^ rk[2];
    const std::uint32_t t3 =
        te[0][B0(s3)] ^ te[1][B1(s0)] ^ te[2][B2(s1)] ^ te[3][B3(s2)] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const auto& s = kTables.sbox;
  rk = encryptKeys_[rounds_];
  auto last = [&s](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (std::uint32_t{s[B0(a)]} << 24) | (std::uint32_t{s[B1(b)]} << 16) |
           (std::uint32_t{s[B2(c)]} << 8) | std::uint32_t{s[B3(d)]};
  };
  Store32(last(s0, s1, s2, s3) ^ rk[0], out);
  Store32(last(s1, s2, s3, s0) ^ rk[1], out + 4);
  Store32(last(s2, s3, s0, s1) ^ rk[2], out + 8);
  Store32(last(s3, s0, s1, s2) ^ rk[3], out + 12);
}

void CRijndael::DecryptBlock16(const std::uint8_t* in, std::uint8_t* out) const {
  const auto& td = kTables.td;
  const std::uint32_t* rk = decryptKeys_[0];
  std::uint32_t s0 = Load32(in) ^ rk[0];
  std::uint32_t s1 = Load32(in + 4) ^ rk[1];
  std::uint32_t s2 = Load32(in + 8) ^ rk[2];
  std::uint32_t s3 = Load32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk = decryptKeys_[r];
    const std::uint32_t t0 =
        td[0][B0(s0)] ^ td[1][B1(s3)] ^ td[2][B2(s2)] ^ td[3][B3(s1)] ^ rk[0];
    const std::uint32_t t1 =
        td[0][B0(s1)] ^ td[1][B1(s0)] ^ td[2][B2(s3)] ^ td[3][B3(s2)] ^ rk[1];
    const std::uint32_t t2 =
        td[0][B0(s2)] ^ td[1][B1(s1)] ^ td[2][B2(s0)] ^ td[3][B3(s3)] ^ rk[2];
    const std::uint32_t t3 =
        td[0][B0(s3)] ^ td[1][B1(s2)] ^ td[2][B2(s1)] ^ td[3][B3(s0)] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const auto& is = kTables.inverseSbox;
  rk = decryptKeys_[rounds_];
  auto last = [&is](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (std::uint32_t{is[B0(a)]} << 24) | (std::uint32_t{is[B1(b)]} << 16) |
           (std::uint32_t{is[B2(c)]} << 8) | std::uint32_t{is[B3(d)]};
  };
  Store32(last(s0, s3, s2, s1) ^ rk[0], out);
  Store32(last(s1, s0, s3, s2) ^ rk[1], out + 4);
  Store32(last(s2, s1, s0, s3) ^ rk[2], out + 8);
  Store32(last(s3, s2, s1, s0) ^ rk[3], out + 12);
}

namespace {

// The general rounds for Nb columns; the row shifts are known at compile
// time, so the column loops unroll.
template <int Nb>
void EncryptColumns(const std::uint32_t (*keys)[8], int rounds, const std::uint8_t* in,
                    std::uint8_t* out) {
  constexpr Shifts sh = ShiftsFor(Nb);
  const auto& te = kTables.te;
  const auto& sb = kTables.sbox;
  std::uint32_t s[Nb];
  std::uint32_t t[Nb];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) s[j] = Load32(in + 4 * j) ^ keys[0][j];
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* rk = keys[r];
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) {
      t[j] = te[0][B0(s[j])] ^ te[1][B1(s[(j + sh.c1) % Nb])] ^
             te[2][B2(s[(j + sh.c2) % Nb])] ^ te[3][B3(s[(j + sh.c3) % Nb])] ^ rk[j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) s[j] = t[j];
  }
  const std::uint32_t* rk = keys[rounds];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) {
    const std::uint32_t v = (std::uint32_t{sb[B0(s[j])]} << 24) |
                            (std::uint32_t{sb[B1(s[(j + sh.c1) % Nb])]} << 16) |
                            (std::uint32_t{sb[B2(s[(j + sh.c2) % Nb])]} << 8) |
                            std::uint32_t{sb[B3(s[(j + sh.c3) % Nb])]};
    Store32(v ^ rk[j], out + 4 * j);
  }
}

// The equivalent inverse cipher: rows rotated right, that is left by
// Nb - c.
template <int Nb>
void DecryptColumns(const std::uint32_t (*keys)[8], int rounds, const std::uint8_t* in,
                    std::uint8_t* out) {
  constexpr Shifts sh = ShiftsFor(Nb);
  constexpr int d1 = Nb - sh.c1, d2 = Nb - sh.c2, d3 = Nb - sh.c3;
  const auto& td = kTables.td;
  const auto& is = kTables.inverseSbox;
  std::uint32_t s[Nb];
  std::uint32_t t[Nb];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) s[j] = Load32(in + 4 * j) ^ keys[0][j];
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* rk = keys[r];
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) {
      t[j] = td[0][B0(s[j])] ^ td[1][B1(s[(j + d1) % Nb])] ^ td[2][B2(s[(j + d2) % Nb])] ^
             td[3][B3(s[(j + d3) % Nb])] ^ rk[j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) s[j] = t[j];
  }
  const std::uint32_t* rk = keys[rounds];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) {
    const std::uint32_t v = (std::uint32_t{is[B0(s[j])]} << 24) |
                            (std::uint32_t{is[B1(s[(j + d1) % Nb])]} << 16) |
                            (std::uint32_t{is[B2(s[(j + d2) % Nb])]} << 8) |
                            std::uint32_t{is[B3(s[(j + d3) % Nb])]};
    Store32(v ^ rk[j], out + 4 * j);
  }
}

}  // namespace

void CRijndael::EncryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const {
  if (blockSize_ == 24) {
    EncryptColumns<6>(encryptKeys_, rounds_, in, out);
  } else {
    EncryptColumns<8>(encryptKeys_, rounds_, in, out);
  }
}

void CRijndael::DecryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const {
  if (blockSize_ == 24) {
    DecryptColumns<6>(decryptKeys_, rounds_, in, out);
  } else {
    DecryptColumns<8>(decryptKeys_, rounds_, in, out);
  }
}

void CRijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  RequireKey();
  if (blockSize_ == 16) {
    EncryptBlock16(in, out);
  } else {
    EncryptBlockGeneral(in, out);
  }
}

void CRijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  RequireKey();
  if (blockSize_ == 16) {
    DecryptBlock16(in, out);
  } else {
    DecryptBlockGeneral(in, out);
  }
}

void CRijndael::CheckLength(unsigned int length) const {
  RequireKey();
  if (length == 0 || length % static_cast<unsigned int>(blockSize_) != 0) ThrowError(6);
}

namespace {

inline void XorBlock(std::uint8_t* block, const std::uint8_t* other, unsigned int size) {
  for (unsigned int i = 0; i < size; ++i) block[i] ^= other[i];
}

}  // namespace

int CRijndael::Encrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) {
  CheckLength(length);
  const unsigned int size = static_cast<unsigned int>(blockSize_);
  const unsigned int blocks = length / size;
  const auto encrypt =
      blockSize_ == 16 ? &CRijndael::EncryptBlock16 : &CRijndael::EncryptBlockGeneral;
  std::uint8_t work[32];
  for (unsigned int b = 0; b < blocks; ++b, in += size, out += size) {
    switch (mode_) {
      case kModeEcb:
        (this->*encrypt)(in, out);
        break;
      case kModeCbc:
        XorBlock(chain_, in, size);
        (this->*encrypt)(chain_, chain_);
        std::memcpy(out, chain_, size);
        break;
      default:  // CFB
        (this->*encrypt)(chain_, work);
        XorBlock(work, in, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, work, size);
        break;
    }
  }
  return static_cast<int>(blocks);
}

int CRijndael::Decrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) {
  CheckLength(length);
  const unsigned int size = static_cast<unsigned int>(blockSize_);
  const unsigned int blocks = length / size;
  const auto encrypt =
      blockSize_ == 16 ? &CRijndael::EncryptBlock16 : &CRijndael::EncryptBlockGeneral;
  const auto decrypt =
      blockSize_ == 16 ? &CRijndael::DecryptBlock16 : &CRijndael::DecryptBlockGeneral;
  std::uint8_t work[32];
  std::uint8_t cipher[32];
  for (unsigned int b = 0; b < blocks; ++b, in += size, out += size) {
    switch (mode_) {
      case kModeEcb:
        (this->*decrypt)(in, out);
        break;
      case kModeCbc:
        std::memcpy(cipher, in, size);
        (this->*decrypt)(cipher, work);
        XorBlock(work, chain_, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, cipher, size);
        break;
      default:  // CFB, which uses the block encryption in both directions
        std::memcpy(cipher, in, size);
        (this->*encrypt)(chain_, work);
        XorBlock(work, cipher, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, cipher, size);
        break;
    }
  }
  return static_cast<int>(blocks);
}

void CRijndael::ResetChain() {
  RequireKey();
  std::memcpy(chain_, initialVector_, sizeof chain_);
}

void CRijndael::KeyFingerprint(std::uint8_t* out) {
  RequireKey();
  // Prefix, key bytes, then block size, key length, mode and padding in
  // decimal; hashed up to the first zero byte.
  char text[48] = {};
  std::memcpy(text, kFingerprintPrefix, 8);
  std::memcpy(text + 8, key_, keyLength_);
  std::snprintf(text + 8 + keyLength_, sizeof text - 8 - keyLength_, "%d%d%d%d", blockSize_,
                keyLength_, mode_, padding_);
  CSHA sha(CSHA::kSha1);
  sha.AddData(reinterpret_cast<const std::uint8_t*>(text), static_cast<int>(std::strlen(text)));
  sha.FinalDigest(out);
}

void CRijndael::DecryptFile(const std::string&, const std::string&) {}
