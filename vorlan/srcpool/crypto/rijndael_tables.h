// Constant tables of the Rijndael cipher, computed at compile time from
// the field GF(2^8): S-box and inverse, the four combined round tables per
// direction, and the round constants. Internal to this folder.
#pragma once

#include <array>
#include <cstdint>

namespace rijndael_tables {

constexpr std::uint8_t Times2(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = Times2(a);
    b >>= 1;
  }
  return product;
}

constexpr std::uint8_t Inverse(std::uint8_t x) {
  // x^254 is the multiplicative inverse; 0 maps to 0.
  std::uint8_t result = 1;
  std::uint8_t power = x;
  for (int e = 254; e != 0; e >>= 1) {
    if (e & 1) result = Multiply(result, power);
    power = Multiply(power, power);
  }
  return x == 0 ? 0 : result;
}

constexpr std::uint8_t Rotl8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) |
         std::uint32_t{b3};
}

constexpr std::uint32_t Rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

struct Tables {
  std::array<std::uint8_t, 256> sbox{};
  std::array<std::uint8_t, 256> inverseSbox{};
  // Column words with row 0 in the most significant byte. te[0][x] holds
  // the MixColumns column (2, 1, 1, 3) * S[x]; te[k] is te[0] rotated right
  // by 8k bits. td likewise with (14, 9, 13, 11) * S^-1[x].
  std::array<std::array<std::uint32_t, 256>, 4> te{};
  std::array<std::array<std::uint32_t, 256>, 4> td{};
  std::array<std::uint32_t, 30> roundConstants{};
};

constexpr Tables MakeTables() {
  Tables t;
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t inv = Inverse(static_cast<std::uint8_t>(x));
    const std::uint8_t s = static_cast<std::uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^
                                                     Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
    t.sbox[x] = s;
    t.inverseSbox[s] = static_cast<std::uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = t.sbox[x];
    const std::uint8_t i = t.inverseSbox[x];
    const std::uint32_t e = Word(Multiply(s, 2), s, s, Multiply(s, 3));
    const std::uint32_t d = Word(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = k == 0 ? e : Rotr32(e, 8 * k);
      t.td[k][x] = k == 0 ? d : Rotr32(d, 8 * k);
    }
  }
  std::uint8_t rc = 1;
  for (int i = 0; i < 30; ++i) {
    t.roundConstants[i] = std::uint32_t{rc} << 24;
    rc = Times2(rc);
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

}  // namespace rijndael_tables
