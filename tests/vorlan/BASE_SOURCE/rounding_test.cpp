// Fixed-point numbers by integer arithmetic give the same text as printing
// the value with forty guard digits and rounding those (the way numbers
// were formatted before), for edge values and a million random ones.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <cfloat>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/number_text.h"

namespace {

// The printf way, kept as the reference: the expansion with 40 more digits,
// then the digit after the last kept one rounds half away from zero.
bool ReferenceFixed(long double value, int decimals, std::string& text) {
  constexpr int kGuardDigits = 40;
  char format[32];
  snprintf(format, sizeof format, "%%.%dLf", decimals + kGuardDigits);
  const int needed = vorlan_number::FormatInCLocale(nullptr, 0, format, value);
  if (needed <= 0) return false;
  std::string digits(static_cast<size_t>(needed) + 1, '\0');
  vorlan_number::FormatInCLocale(digits.data(), digits.size(), format, value);
  digits.resize(static_cast<size_t>(needed));
  const size_t point = digits.find('.');
  if (point == std::string::npos) return false;
  const bool roundUp = digits[point + static_cast<size_t>(decimals) + 1] >= '5';
  text = digits.substr(0, decimals > 0 ? point + static_cast<size_t>(decimals) + 1 : point);
  if (!roundUp) return true;
  int i = static_cast<int>(text.size()) - 1;
  for (; i >= 0; --i) {
    char& c = text[static_cast<size_t>(i)];
    if (c == '.') continue;
    if (c == '-') break;
    if (c != '9') {
      ++c;
      return true;
    }
    c = '0';
  }
  text.insert(static_cast<size_t>(i + 1), 1, '1');
  return true;
}

// FormatNumber's answer through the reference: null where it refuses.
std::string Reference(long double value, int decimals, size_t outSize, bool& refused) {
  std::string text;
  refused = !isfinite(value) || decimals < 0 || decimals > 1000 ||
            !ReferenceFixed(value, decimals, text) || text.size() >= outSize;
  return refused ? std::string() : text;
}

// Compares one value at one decimal count; true when both agree.
bool Agrees(long double value, int decimals, std::string* shown = nullptr) {
  static std::vector<char> out(6000);
  bool refused = false;
  const std::string expected = Reference(value, decimals, out.size(), refused);
  const char* got = FormatNumber(out.data(), out.size(), value, decimals, false);
  const bool same = refused ? got == nullptr : got != nullptr && expected == got;
  if (!same && shown != nullptr) {
    char hex[64];
    snprintf(hex, sizeof hex, "%La", value);
    *shown = std::string(hex) + " at " + std::to_string(decimals) + ": expected \"" + expected +
             "\", got \"" + (got != nullptr ? got : "(null)") + "\"";
  }
  return same;
}

long double Parse(const char* text) { return vorlan_number::ParseInCLocale(text); }

TEST(RoundingTest, EdgeValuesAgreeWithThePrintedExpansion) {
  std::vector<long double> values = {0.0L,        -0.0L,       LDBL_MAX,          -LDBL_MAX,
                                     LDBL_MIN,    -LDBL_MIN,   LDBL_TRUE_MIN,     -LDBL_TRUE_MIN,
                                     1e18L,       1e18L + 1,   1e18L - 1,         -1e18L - 1,
                                     1e19L,       0x1p64L,     0x1p64L - 1,       0x1p127L,
                                     0x1p-64L,    0x1p-65L,    0x1p-127L,         0x1p-128L,
                                     9.995L,      -9.995L,     0.5L,              1.5L,
                                     2.5L,        -2.5L,       0.125L,            999999.995L};
  // Halves at every decimal count 0 to 15 (2.5, 2.45, 2.445, ...), their
  // negatives and the long doubles just below and above each.
  for (int d = 0; d <= 15; ++d) {
    const std::string text = "2." + std::string(static_cast<size_t>(d), '4') + "5";
    for (const char* sign : {"", "-"}) {
      const long double half = Parse((sign + text).c_str());
      values.push_back(half);
      values.push_back(nextafterl(half, -INFINITY));
      values.push_back(nextafterl(half, INFINITY));
    }
    // Powers of two: exact halves at some decimal counts.
    values.push_back(ldexpl(1.0L, -(d + 1)));
  }
  for (long double value : values) {
    for (int decimals = 0; decimals <= 25; ++decimals) {
      std::string shown;
      EXPECT_TRUE(Agrees(value, decimals, &shown)) << shown;
    }
  }
}

TEST(RoundingTest, AMillionRandomValuesAgree) {
  std::mt19937_64 random(20240615);
  std::uniform_int_distribution<int> decimalsOf(0, 20);
  std::uniform_int_distribution<int> exponentOf(-80, 80);
  std::uniform_int_distribution<int> centsOf(-10000000, 10000000);
  int disagreements = 0;
  std::string first;
  for (int i = 0; i < 1000000; ++i) {
    long double value;
    switch (i % 3) {
      case 0:  // any 64-bit mantissa over a wide range of magnitudes
        value = ldexpl(static_cast<long double>(random() | (1ULL << 63)), exponentOf(random) - 63);
        break;
      case 1: {  // amounts as typed: cents and a bit of arithmetic
        char text[32];
        snprintf(text, sizeof text, "%d.%03d", centsOf(random) / 100,
                 static_cast<int>(random() % 1000));
        value = Parse(text);
        break;
      }
      default:  // halves of the stored decimals and their neighbours
        value = (static_cast<long double>(centsOf(random)) + 0.5L) / 1000.0L;
        if (random() & 1) value = nextafterl(value, random() & 2 ? INFINITY : -INFINITY);
        break;
    }
    if (random() & 1) value = -value;
    std::string shown;
    if (!Agrees(value, decimalsOf(random), &shown)) {
      if (disagreements++ == 0) first = shown;
    }
  }
  EXPECT_EQ(disagreements, 0) << "first: " << first;
}

}  // namespace
