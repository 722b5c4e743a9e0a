// Digit-vector helpers shared by the bignum files. Internal.
#pragma once

#include <cstdint>
#include <vector>

#include "vorlan/dormant/numbers/bignum.h"

namespace bignum_detail {

using Digits = std::vector<uint32_t>;
constexpr uint32_t kMask = 0x7FFF;

// Drops top zero digits.
void Strip(Digits& d);
// |x| as stripped digits.
Digits Magnitude(const bignum& x);
// The shortened number of sign and magnitude.
bignum FromMagnitude(const Digits& magnitude, bool negative);
// d = d * factor + addend.
void MultiplyAdd(Digits& d, uint32_t factor, uint32_t addend);
// d /= divisor (stripped); returns the remainder.
uint32_t DivideSmall(Digits& d, uint32_t divisor);
Digits Multiply(const Digits& a, const Digits& b);
bignum Divide(const bignum& a, const bignum& b, bool remainder);
// The magnitude of digit values (0 to 15, most significant first) in radix
// 8, 10 or 16, in less than quadratic time.
Digits MagnitudeOfDigits(const std::vector<uint8_t>& values, uint32_t radix);

}  // namespace bignum_detail
