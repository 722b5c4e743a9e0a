// The rounding functions: exact halves away from zero, binary values just
// below a half, the cut to three decimals, and the slow paths for many
// decimals and large values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvenko/steuer_rundung.h"

namespace {

struct RoundCase {
  double x;
  int decimals;
  double expected;
};

TEST(RoundDecimals, RoundsTheExactBinaryValueWithHalvesAwayFromZero) {
  const RoundCase cases[] = {
      {0.125, 2, 0.13},    // exact half (printf would give 0.12)
      {0.375, 2, 0.38},    // exact half
      {-0.125, 2, -0.13},  // away from zero below zero too
      {2.5, 0, 3},
      {3.5, 0, 4},
      {-2.5, 0, -3},
      {0.5, 0, 1},
      {0.49999999999999994, 0, 0},
      {1.005, 2, 1.0},           // binary value 1.00499999...
      {12345.675, 2, 12345.67},  // binary value below the half
      {0.285, 2, 0.28},
      {1.115, 2, 1.11},
      {2.675, 2, 2.67},
      {1234567.891, 2, 1234567.89},
      {1.0, 2, 1.0},
      {0.0, 3, 0.0},
      {123.456, -1, 123},  // a negative count counts as 0
      // More than 22 decimals and values beyond 2^52 / 10^n take the
      // digit path.
      {2.5e-23, 23, 3e-23},  // binary value a hair above the half
      {3.5e-23, 23, 3e-23},  // binary value a hair below the half
      {1.5e-23, 23, 2e-23},
      {4503599627370497.0, 2, 4503599627370497.0},
      {1e300, 5, 1e300},
  };
  for (const RoundCase& c : cases)
    EXPECT_EQ(RoundDecimals(c.x, c.decimals), c.expected)
        << c.x << " to " << c.decimals << " decimals";
}

TEST(RoundDecimals, KeepsTheSignOfZeroAndPassesNonFiniteValues) {
  EXPECT_TRUE(std::signbit(RoundDecimals(-0.001, 2)));
  EXPECT_TRUE(std::isnan(RoundDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
  EXPECT_EQ(RoundDecimals(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
}

TEST(RoundToInteger, IsRoundDecimalsWithNoDecimals) {
  EXPECT_EQ(RoundToInteger(0.5), 1);
  EXPECT_EQ(RoundToInteger(1.5), 2);
  EXPECT_EQ(RoundToInteger(-1.5), -2);
  EXPECT_EQ(RoundToInteger(41.49999999999999), 41);
  EXPECT_EQ(RoundToInteger(15833.333333333332), 15833);
}

TEST(RoundDown, IsTheFloor) {
  EXPECT_EQ(RoundDown(2.9999999999999996), 2);
  EXPECT_EQ(RoundDown(-0.5), -1);
  EXPECT_EQ(RoundDown(7.0), 7);
}

TEST(TruncateTo3Decimals, CutsTheExactValueTowardZero) {
  const RoundCase cases[] = {
      {1.2349, 3, 1.234},
      {-1.2349, 3, -1.234},
      {0.0009999, 3, 0},
      {2.0, 3, 2.0},
      {0.125, 3, 0.125},    // exactly on a thousandth
      {0.1 + 0.2, 3, 0.3},  // 0.30000000000000004
      {1.001, 3, 1.0},      // binary value 1.000999999...
      {38.789000000000001, 3, 38.789},
      {387.89 * 0.0054, 3, 2.094},
      {1e16 + 2, 3, 1e16 + 2},  // large: the digit path
  };
  for (const RoundCase& c : cases) EXPECT_EQ(TruncateTo3Decimals(c.x), c.expected) << c.x;
}

}  // namespace
