// Small helpers shared by every module of the foundation library: rounding,
// primes, the string hash and flag tests. Header-only; all are pure functions
// and thread-safe.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// x + 0.5 truncated toward zero (2.5 -> 3, -2.5 -> -2, -0.4 -> 0).
// Values outside the int32 range saturate; NaN gives 0.
inline int32_t RoundToInt(float x) {
  const double v = static_cast<double>(x) + 0.5;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// True for 2, 3 and every odd n > 3 without an odd divisor up to its root.
inline bool IsPrime(int32_t n) {
  if (n == 2 || n == 3) return true;
  if (n < 2 || n % 2 == 0) return false;
  for (int64_t d = 3; d * d <= n; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}

// The smallest odd prime >= n (an even n counts from n + 1): 0 to 3 give 3,
// 4 gives 5, 63 gives 67. Never returns 2.
inline int32_t NextPrime(int32_t n) {
  int64_t v = n;
  if (v % 2 == 0) ++v;
  while (v < std::numeric_limits<int32_t>::max() && !IsPrime(static_cast<int32_t>(v))) v += 2;
  return static_cast<int32_t>(v);
}

// h = h * 37 + c over the bytes of the text (each as a signed 8-bit value),
// wrapping in 32 bits; returns h mod n in 0 .. n - 1. "abc" hashes to 136518
// before the modulo. A null text hashes like an empty one; n <= 0 gives 0.
inline int32_t HashString(const char* text, int32_t n) {
  if (n <= 0) return 0;
  uint32_t h = 0;
  if (text != nullptr) {
    for (const char* p = text; *p != '\0'; ++p) {
      h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
  }
  int32_t r = static_cast<int32_t>(h) % n;
  if (r < 0) r += n;
  return r;
}

// |a| mod b; 0 when b is 0.
inline int32_t ModAbs(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return static_cast<int32_t>(std::llabs(static_cast<int64_t>(a)) % b);
}

// True when a and b share a set bit.
inline bool TestFlags(int64_t a, int64_t b) { return (a & b) != 0; }

// Gives a stored untyped pointer its type back.
template <class T = void>
inline T* PtrCast(void* p) {
  return static_cast<T*>(p);
}
