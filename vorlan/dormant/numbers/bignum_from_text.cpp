// Long digit texts to magnitudes in less than quadratic time: the digits
// go in chunks that fit a 64-bit word, and the chunks are joined by halves
// (value = high * base^half + low) with Karatsuba products on 64-bit limbs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorlan/dormant/numbers/bignum_internal.h"

namespace bignum_detail {

namespace {

using Limbs = std::vector<uint64_t>;  // base 2^64, least significant first
using Wide = unsigned __int128;

// Below this many limbs in the shorter operand, Product multiplies row by row. It also ends the
// recursion: two 24-limb operands split into halves of 12, whose sums have at most 13 limbs, so
// every step shrinks.
constexpr size_t kSchoolLimit = 24;
constexpr size_t kHornerChunks = 16;

void Trim(Limbs& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// r (na + nb limbs, zeroed) = a * b.
void School(const uint64_t* a, size_t na, const uint64_t* b, size_t nb, uint64_t* r) {
  for (size_t i = 0; i < na; ++i) {
    uint64_t carry = 0;
    const Wide x = a[i];
    for (size_t j = 0; j < nb; ++j) {
      // The worst case just fits 128 bits: (2^64 - 1)^2 + 2 * (2^64 - 1) = 2^128 - 1.
      const Wide t = x * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    // Plain assignment is enough, since earlier rows reached no higher than r[i + nb - 1].
    r[i + nb] = carry;
  }
}

// r += x * 2^(64 * shift).
void AddShifted(Limbs& r, const uint64_t* x, size_t nx, size_t shift) {
  // The extra limb takes a carry and may stay 0, so callers trim afterwards.
  if (r.size() < nx + shift + 1) r.resize(nx + shift + 1, 0);
  uint64_t carry = 0;
  size_t i = 0;
  for (; i < nx; ++i) {
    const Wide t = Wide{r[i + shift]} + x[i] + carry;
    r[i + shift] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  // A carry can run past the top: {2^64 - 1, 2^64 - 1} plus {1} becomes {0, 0, 1}.
  for (size_t k = i + shift; carry != 0; ++k) {
    if (k == r.size()) r.push_back(0);
    const Wide t = Wide{r[k]} + carry;
    r[k] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
}

void AddShifted(Limbs& r, const Limbs& x, size_t shift) { AddShifted(r, x.data(), x.size(), shift); }

// a -= b, a >= b.
void Subtract(Limbs& a, const Limbs& b) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint64_t subtrahend = i < b.size() ? b[i] : 0;
    if (i >= b.size() && borrow == 0) break;
    const uint64_t before = a[i];
    a[i] = before - subtrahend - borrow;
    // Comparing in two parts avoids subtrahend + borrow, which would wrap to 0 for 2^64 - 1. Equal
    // limbs with a borrow pending leave 2^64 - 1 and borrow again.
    borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
  }
}

Limbs Sum(const uint64_t* a, size_t na, const uint64_t* b, size_t nb) {
  Limbs r(a, a + na);
  AddShifted(r, b, nb, 0);
  Trim(r);
  return r;
}

Limbs Product(const uint64_t* a, size_t na, const uint64_t* b, size_t nb) {
  while (na > 0 && a[na - 1] == 0) --na;
  while (nb > 0 && b[nb - 1] == 0) --nb;
  // Zero is the empty vector, and results carry no zero top limbs.
  if (na == 0 || nb == 0) return {};
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb < kSchoolLimit) {
    Limbs r(na + nb, 0);
    School(a, na, b, nb, r.data());
    Trim(r);
    return r;
  }
  const size_t half = na / 2;
  // Here b has no upper half to split. For 100 by 30 limbs, a is cut into 50 and 50, and each part
  // is multiplied by all of b.
  if (nb <= half) {
    // Unbalanced: a in two parts, each times b.
    Limbs r = Product(a, half, b, nb);
    AddShifted(r, Product(a + half, na - half, b, nb), half);
    Trim(r);
    return r;
  }
  Limbs low = Product(a, half, b, half);
  Limbs high = Product(a + half, na - half, b + half, nb - half);
  const Limbs sa = Sum(a, half, a + half, na - half), sb = Sum(b, half, b + half, nb - half);
  // (a0 + a1)(b0 + b1) less a0*b0 and a1*b1 leaves the cross terms a0*b1 + a1*b0, for three
  // products instead of four. The difference cannot be negative, as Subtract requires.
  Limbs middle = Product(sa.data(), sa.size(), sb.data(), sb.size());
  Subtract(middle, low);
  Subtract(middle, high);
  Trim(middle);
  Limbs r = low;
  AddShifted(r, middle, half);
  AddShifted(r, high, 2 * half);
  Trim(r);
  return r;
}

Limbs Product(const Limbs& a, const Limbs& b) { return Product(a.data(), a.size(), b.data(), b.size()); }

// The value of chunks[begin, end) in base `base`; powers[j] = base^(2^j).
Limbs Join(const std::vector<uint64_t>& chunks, size_t begin, size_t end, uint64_t base,
           const std::vector<Limbs>& powers) {
  const size_t count = end - begin;
  if (count <= kHornerChunks) {
    Limbs r;
    // Horner's rule, r = r * base + chunk, with the most significant chunk first. Leading zero
    // chunks leave r empty.
    for (size_t i = begin; i < end; ++i) {
      uint64_t carry = chunks[i];
      for (uint64_t& limb : r) {
        const Wide t = Wide{limb} * base + carry;
        limb = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
      if (carry != 0) r.push_back(carry);
    }
    return r;
  }
  // Finds the largest power of two below count, so that the low part matches an entry of powers.
  // 40 chunks split into 8 high and 32 low, joined with powers[5] = base^32.
  size_t level = 0;
  while ((size_t{2} << level) < count) ++level;
  const size_t low = size_t{1} << level;
  Limbs r = Product(Join(chunks, begin, end - low, base, powers), powers[level]);
  AddShifted(r, Join(chunks, end - low, end, base, powers), 0);
  Trim(r);
  return r;
}

}  // namespace

Digits MagnitudeOfDigits(const std::vector<uint8_t>& values, uint32_t radix) {
  // Digits per chunk, so that a chunk of values up to 15 stays below 2^64
  // and so does radix^k.
  const size_t perChunk = radix == 16 ? 15 : radix == 8 ? 20 : 19;
  uint64_t base = 1;
  for (size_t i = 0; i < perChunk; ++i) base *= radix;
  std::vector<uint64_t> chunks;
  chunks.reserve(values.size() / perChunk + 1);
  // The odd-sized chunk goes first, so that each later one stands for exactly one factor of base.
  // 400 decimal digits give a chunk of 1 and 21 chunks of 19.
  size_t first = values.size() % perChunk;
  if (first == 0) first = perChunk;
  for (size_t at = 0, length = first; at < values.size(); at += length, length = perChunk) {
    uint64_t chunk = 0;
    for (size_t i = at; i < at + length; ++i) chunk = chunk * radix + values[i];
    chunks.push_back(chunk);
  }
  std::vector<Limbs> powers{Limbs{base}};
  while ((size_t{1} << powers.size()) < chunks.size()) powers.push_back(Product(powers.back(), powers.back()));
  const Limbs limbs = chunks.empty() ? Limbs() : Join(chunks, 0, chunks.size(), base, powers);

  // 64-bit limbs to 15-bit digits.
  Digits digits((limbs.size() * 64 + 14) / 15, 0);
  for (size_t d = 0; d < digits.size(); ++d) {
    // A digit may straddle two limbs: digit 4 starts at bit 60 and takes 4 bits from limb 0 and 11
    // from limb 1, hence the 128-bit window.
    const size_t bit = d * 15, limb = bit / 64, shift = bit % 64;
    Wide window = limbs[limb];
    if (limb + 1 < limbs.size()) window |= Wide{limbs[limb + 1]} << 64;
    digits[d] = static_cast<uint32_t>(window >> shift) & kMask;
  }
  Strip(digits);
  return digits;
}

}  // namespace bignum_detail
