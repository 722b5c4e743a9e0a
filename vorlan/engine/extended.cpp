// x87 extended-real codec by arithmetic on the value, independent of the
// compiler's long double format.
#include "vorlan/engine/extended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dbengine {

namespace {

// Converts between long double and ten bytes: eight of significand, lowest first, then two holding
// the biased exponent with the sign in the top bit. Encoding settles NaN, infinity and zero first,
// then scales the fraction to a 64-bit integer; decoding reverses this.
constexpr int kBias = 16383;

void Store(uint64_t significand, uint16_t signAndExponent, uint8_t out[kExtendedSize]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(significand >> (8 * i));
  out[8] = static_cast<uint8_t>(signAndExponent);
  out[9] = static_cast<uint8_t>(signAndExponent >> 8);
}

}  // namespace

void EncodeExtended(long double value, uint8_t out[kExtendedSize]) {
  // Unlike a comparison with 0, signbit also keeps the sign of -0.0.
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  if (std::isnan(value)) {
    Store(0xC000000000000000ull, sign | 0x7FFF, out);
    return;
  }
  if (std::isinf(value)) {
    Store(0x8000000000000000ull, sign | 0x7FFF, out);
    return;
  }
  if (value == 0) {
    Store(0, sign, out);
    return;
  }
  int exponent = 0;
  // fraction in [0.5, 1): value = fraction * 2^exponent.
  const long double fraction = std::frexp(std::fabs(value), &exponent);
  // The format counts from 1 where frexp counts from 0.5, hence the - 1: 1.0 is 0.5 * 2^1, giving
  // 16383 and significand 0x8000000000000000.
  int biased = exponent - 1 + kBias;
  int shift = 64;
  if (biased <= 0) {
    // Denormal: exponent field 0 stands for 2^(1 - bias) with no integer bit.
    shift = 63 + biased;
    // A biased value of -62 leaves shift 1 and can still store the lowest bit; from -63 down the
    // significand becomes 0.
    biased = 0;
  }
  if (biased >= 0x7FFF) {
    Store(0x8000000000000000ull, sign | 0x7FFF, out);
    return;
  }
  const long double scaled = shift > 0 ? std::ldexp(fraction, shift) : 0;
  uint64_t significand = 0;
  // Set directly, because converting 2^64 or more to uint64_t is undefined.
  if (scaled >= 18446744073709551615.0L) {
    significand = ~0ull;
  } else {
    significand = static_cast<uint64_t>(scaled);
  }
  Store(significand, static_cast<uint16_t>(sign | biased), out);
}

long double DecodeExtended(const uint8_t in[kExtendedSize]) {
  uint64_t significand = 0;
  for (int i = 0; i < 8; ++i) significand |= static_cast<uint64_t>(in[i]) << (8 * i);
  const uint16_t signAndExponent = static_cast<uint16_t>(in[8] | (in[9] << 8));
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int biased = signAndExponent & 0x7FFF;
  long double result = 0;
  if (biased == 0x7FFF) {
    // The shift drops the integer bit, so infinity is recognised with or without it.
    const bool isInfinity = (significand << 1) == 0;
    result = isInfinity ? std::numeric_limits<long double>::infinity()
                        : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // The significand has 63 bits below its integer bit, hence the - 63: field 16383 scales
    // 0x8000000000000000 by 2^-63, back to 1.0. Field 0 shares the exponent of field 1.
    const int exponent = (biased == 0 ? 1 : biased) - kBias - 63;
    result = std::ldexp(static_cast<long double>(significand), exponent);
  }
  return negative ? -result : result;
}

}  // namespace dbengine
