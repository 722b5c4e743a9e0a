// Exact whole-number arithmetic for the rules that the official 2006 and
// 2007 code computes in decimals (internal to the computation).
//
// Amounts are held as integers of a fixed unit (cents, or ten-thousandths
// of a cent); divisions round the way the official code names it: toward
// zero ("down") or away from zero ("up").
#pragma once

#include <cmath>
#include <cstdint>

namespace steuer_festkomma {

using Wide = __int128;

// Ten-thousandths of a cent per cent: the finest unit of the period
// amounts (the old-age relief of 2007 has hundredths of a cent).
inline constexpr int64_t kUnitsPerCent = 10000;

// The amount x (cent, a double) in ten-thousandths of a cent, nearest.
inline int64_t ToUnits(double centAmount) {
  return static_cast<int64_t>(std::llround(centAmount * kUnitsPerCent));
}

inline Wide DivideTowardZero(Wide a, Wide b) { return a / b; }

inline Wide DivideAwayFromZero(Wide a, Wide b) {
  Wide q = a / b;
  if (q * b != a) q += ((a < 0) == (b < 0)) ? 1 : -1;
  return q;
}

inline Wide DivideFloor(Wide a, Wide b) {
  Wide q = a / b;
  if (q * b != a && ((a < 0) != (b < 0))) q -= 1;
  return q;
}

}  // namespace steuer_festkomma
