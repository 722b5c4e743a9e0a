// Rounding functions of the wage-tax computation, exact and without text.
//
// The product of a double with a power of ten is split into its rounded
// value and the exact error (Dekker's product), which is all it takes to
// decide a rounding of the exact value. Values too large for that path go
// through their exact decimal digits.
#include "tarvenko/steuer_rundung.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxFastDecimals = 22;
constexpr double kTwoTo52 = 4503599627370496.0;

// a * b == high + low exactly (no overflow, no underflow assumed).
struct ExactProduct {
  double high;
  double low;
};

void Split(double a, double& high, double& low) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  high = c - (c - a);
  low = a - high;
}

ExactProduct MultiplyExactly(double a, double b) {
  ExactProduct p;
  p.high = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  p.low = ((ah * bh - p.high) + ah * bl + al * bh) + al * bl;
  return p;
}

// Longest exact fixed-point text of a non-negative double: 309 integer
// digits, the point and 1074 fraction digits.
constexpr int kExactFractionDigits = 1100;
constexpr int kTextSize = 330 + kExactFractionDigits;

// Writes a (>= 0) with `digits` decimals; the text is exact when digits is
// kExactFractionDigits. Returns the length, 0 on failure.
int WriteFixed(double a, int digits, char* text) {
  auto result = std::to_chars(text, text + kTextSize - 1, a, std::chars_format::fixed, digits);
  if (result.ec != std::errc()) return 0;
  *result.ptr = '\0';
  return static_cast<int>(result.ptr - text);
}

double ReadFixed(const char* text, int length) {
  double value = 0;
  std::from_chars(text, text + length, value, std::chars_format::fixed);
  return value;
}

// RoundDecimals through the exact digits of a (>= 0).
double RoundDecimalsByDigits(double a, int n) {
  char text[kTextSize + 2];
  // One spare character in front for a carry out of the leading digit.
  char* digits = text + 1;
  text[0] = '0';
  int length = WriteFixed(a, kExactFractionDigits, digits);
  if (length == 0) return a;
  const char* point = std::strchr(digits, '.');
  const int keep = static_cast<int>(point - digits) + (n > 0 ? 1 + n : 0);
  if (keep >= length) return a;
  const char dropped = n > 0 ? digits[keep] : point[1];
  int end = n > 0 ? keep : static_cast<int>(point - digits);
  if (dropped >= '5') {
    int i = end - 1;
    for (; i >= -1; --i) {
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
    if (i == -1) return ReadFixed(text, end + 1);
  }
  return ReadFixed(digits, end);
}

// TruncateTo3Decimals through the digits of a (>= 0) written with 30 decimals.
double TruncateByDigits(double a) {
  char text[kTextSize + 2];
  int length = WriteFixed(a, 30, text);
  if (length == 0) return a;
  const char* point = std::strchr(text, '.');
  return ReadFixed(text, static_cast<int>(point - text) + 4);
}

double WithSignOf(double x, double magnitude) { return std::signbit(x) ? -magnitude : magnitude; }

}  // namespace

double RoundDecimals(double x, int n) {
  if (!std::isfinite(x)) return x;
  if (n < 0) n = 0;
  const double a = std::fabs(x);
  if (n > kMaxFastDecimals) return WithSignOf(x, RoundDecimalsByDigits(a, n));
  const double scale = kPowersOfTen[n];
  const ExactProduct v = MultiplyExactly(a, scale);
  if (!(v.high < kTwoTo52)) {
    if (n == 0) return x;  // already whole
    return WithSignOf(x, RoundDecimalsByDigits(a, n));
  }
  const double whole = std::floor(v.high);
  const double fraction = v.high - whole;  // exact
  double rounded = whole;
  if (fraction > 0.5 || (fraction == 0.5 && v.low >= 0)) rounded = whole + 1;
  return WithSignOf(x, rounded / scale);
}

double RoundToInteger(double x) { return RoundDecimals(x, 0); }

double RoundDown(double x) { return std::floor(x); }

double TruncateTo3Decimals(double x) {
  if (!std::isfinite(x)) return x;
  const double a = std::fabs(x);
  const ExactProduct v = MultiplyExactly(a, 1000.0);
  if (!(v.high < kTwoTo52)) return WithSignOf(x, TruncateByDigits(a));
  // The product rounded up to a whole number when its exact value lies
  // below it: the cut is one thousandth lower. The rounding at the 30th
  // decimal never reaches a thousandth boundary: a double that is not on
  // one lies more than 1e-22 away from it.
  double whole = std::floor(v.high);
  if (whole == v.high && v.low < 0) whole -= 1;
  return WithSignOf(x, whole / 1000.0);
}
