// Locale-free number texts and the 80-bit extended codec.
#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "vorlan/engine/environment.h"
#include "vorlan/engine/extended.h"
#include "vorlan/engine/number_text.h"

using namespace dbengine;

namespace {

// Checks the conversion between numbers and text, and the ten-byte extended format. FormatFixed
// and ParseExtended form the full path from a stored text to its formatted text;
// FormatPlainDecimal is a shortcut that may decline a text but must otherwise give the same
// result, which is tested with a table and with random texts. Further tests cover independence
// from the process locale, clamped integers, and the language, separators and identifiers of the
// default environment.
std::string Fixed(long double value, int decimals) {
  std::string out;
  EXPECT_TRUE(FormatFixed(value, decimals, out)) << static_cast<double>(value);
  return out;
}

// Runs the body under the German locale when the machine has it.
class GermanLocale {
 public:
  // With a null pointer setlocale only reports the current locale. The name is copied because a
  // later call may overwrite the returned buffer, and the destructor needs it to restore the
  // locale for the tests that follow.
  GermanLocale() : old_(setlocale(LC_ALL, nullptr)) {
    active_ = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~GermanLocale() { setlocale(LC_ALL, old_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string old_;
  bool active_ = false;
};

}  // namespace

TEST(NumberText, FormatsFixedPointWithHalvesAwayFromZero) {
  EXPECT_EQ(Fixed(3.5L, 2), "3.50");
  // 2.125 is exact in binary, so this is a true half: it goes to 2.13, and its negative to -2.13.
  EXPECT_EQ(Fixed(2.125L, 2), "2.13");
  EXPECT_EQ(Fixed(-2.125L, 2), "-2.13");
  EXPECT_EQ(Fixed(0.5L, 0), "1");
  EXPECT_EQ(Fixed(2.5L, 0), "3");
  EXPECT_EQ(Fixed(-9.5L, 0), "-10");
  EXPECT_EQ(Fixed(99.995L, 2), "100.00");  // not exactly representable: nearest
  // Negative decimals count as 0, so 1234.56 becomes 1235.
  EXPECT_EQ(Fixed(1234.56L, -3), "1235");
  EXPECT_EQ(Fixed(0, 3), "0.000");
}

TEST(NumberText, RefusesWhatHasNoStoredForm) {
  std::string out = "x";
  EXPECT_FALSE(FormatFixed(std::numeric_limits<long double>::infinity(), 2, out));
  // A refusal empties the output, so the earlier "x" must be gone.
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(FormatFixed(std::numeric_limits<long double>::quiet_NaN(), 2, out));
  // Finite as an extended number, but refused for its size, as is the next call for its 5000
  // decimals.
  EXPECT_FALSE(FormatFixed(1e2000L, 2, out));
  EXPECT_FALSE(FormatFixed(1.0L, 5000, out));
  EXPECT_TRUE(FormatFixed(1e300L, 2, out));
  // 301 digits before the point, the point and 2 decimals make 304.
  EXPECT_EQ(out.size(), 304u);
}

// What a stored number always was: the text read (comma as point), then
// written with the decimals. The plain-decimal shortcut must give the same.
bool ReadAndFormat(std::string text, int decimals, std::string& out) {
  for (char& c : text)
    if (c == ',') c = '.';
  long double value = 0;
  return ParseExtended(text.c_str(), value) && FormatFixed(value, decimals, out);
}

void ExpectShortcutAgrees(const std::string& text, int decimals) {
  std::string fast = "unchanged", full;
  if (!FormatPlainDecimal(text, decimals, fast)) {
    // Declining is allowed at any time, but the output must then be untouched, so that the caller
    // can go on with the full path.
    EXPECT_EQ(fast, "unchanged") << text;
    return;
  }
  ASSERT_TRUE(ReadAndFormat(text, decimals, full)) << text << " at " << decimals;
  EXPECT_EQ(fast, full) << text << " at " << decimals;
}

TEST(NumberText, PlainDecimalsGiveWhatReadingAndFormattingGives) {
  // The shortcut takes up to 18 digits, counted after padding to the decimals: 9999999999999999.99
  // has 16 + 2 = 18 and passes, while 99999999999999999.9 at two decimals has 17 + 2 = 19 and does
  // not. A leading zero adds nothing to the count. Texts that need rounding, such as 1.005 at two
  // decimals, and texts with blanks, exponents, a second separator or no digit are declined.
  const struct {
    const char* text;
    int decimals;
    bool plain;  // taken by the shortcut
    const char* out;
  } cases[] = {
      {"0", 2, true, "0.00"},
      {"-0", 2, true, "-0.00"},  // negative zero keeps its sign, as before
      {"+7", 0, true, "7"},
      {"00012", 1, true, "12.0"},
      {"12.", 2, true, "12.00"},
      {".5", 2, true, "0.50"},
      {"-.5", 0, false, ""},  // rounding needed: the full path
      {",25", 2, true, "0.25"},
      {"3,5", 3, true, "3.500"},
      {"1.005", 2, false, ""},
      {"999999999999999999", 0, true, "999999999999999999"},
      {"9999999999999999.99", 2, true, "9999999999999999.99"},
      {"99999999999999999.9", 2, false, ""},  // 19 digits
      {"0.000000000000000001", 18, true, "0.000000000000000001"},
      {"1", 19, false, ""},
      {"1", -3, true, "1"},
      {"1e5", 2, false, ""},
      {" 5", 2, false, ""},
      {"5 ", 2, false, ""},
      {"", 2, false, ""},
      {"-", 2, false, ""},
      {".", 2, false, ""},
      {"1.2.3", 2, false, ""},
      {"1.2,3", 2, false, ""},
      {"12a", 2, false, ""},
      {"inf", 2, false, ""},
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(FormatPlainDecimal(c.text, c.decimals, out), c.plain) << c.text;
    if (c.plain) {
      EXPECT_EQ(out, c.out) << c.text;
    }
    // Each text is also tried at other decimals, including -1 and values beyond the digit limit,
    // where just the agreement matters and not whether the shortcut applies.
    for (int decimals = -1; decimals <= 20; ++decimals) ExpectShortcutAgrees(c.text, decimals);
  }
}

TEST(NumberText, RandomPlainDecimalsAgreeWithReadingAndFormatting) {
  // The fixed seed makes each run draw the same texts, so a failure can be repeated. Adding or
  // moving a draw changes all texts after it.
  std::mt19937_64 random(20261227);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  for (int i = 0; i < 300000; ++i) {
    const int decimals = below(20);
    std::string text;
    const int sign = below(4);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // About one text in three draws a count of 0 to 2 leading zeros; the others get none.
    text.append(static_cast<size_t>(below(3) == 0 ? below(3) : 0), '0');
    // 0 to 19 digits, so texts without an integer part and texts beyond the 18-digit limit both
    // occur.
    const int integerDigits = below(20);
    for (int d = 0; d < integerDigits; ++d) text += static_cast<char>('0' + below(10));
    if (below(4) != 0) {
      text += below(5) == 0 ? ',' : '.';
      // Draws 0 to decimals + 1 digits. The one digit too many produces texts that would need
      // rounding.
      const int fractionDigits = below(decimals + 2);
      for (int d = 0; d < fractionDigits; ++d) text += static_cast<char>('0' + below(10));
    }
    ExpectShortcutAgrees(text, decimals);
    // Stops at the first disagreement instead of repeating it for thousands of texts.
    if (HasFailure()) break;
  }
}

TEST(NumberText, ParsesLikeTheRunTimeInTheCLocale) {
  // Reading stops at the first character that does not fit: "1e" gives 1, and "0x10" gives 0
  // because hexadecimal is not read. A text without a number is accepted as 0, whereas infinities,
  // NaN and overflow are refused.
  struct Case {
    const char* text;
    bool ok;
    long double value;
  } cases[] = {
      {"3.5", true, 3.5L}, {"  -12.25xyz", true, -12.25L},
      {"+7", true, 7},     {"abc", true, 0},
      {"", true, 0},       {".5", true, 0.5L},
      {"1e3", true, 1000}, {"1e", true, 1},
      {"inf", false, 0},   {"-Infinity", false, 0},
      {"NaN", false, 0},   {"1e5000", false, 0},
      {"0x10", true, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the comparison shows 0 being stored on a refusal too.
    long double value = -1;
    EXPECT_EQ(ParseExtended(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberText, IgnoresTheProcessLocale) {
  GermanLocale german;
  if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 not available";
  long double value = 0;
  // Under this locale the C library expects a decimal comma and would stop at the point, reading
  // 1234.
  EXPECT_TRUE(ParseExtended("1234.5", value));
  EXPECT_EQ(value, 1234.5L);
  EXPECT_EQ(Fixed(1234.5L, 2), "1234.50");
}

TEST(NumberText, ParsesIntegersClamped) {
  EXPECT_EQ(ParseInteger(" -42abc"), -42);
  EXPECT_EQ(ParseInteger("x"), 0);
  // Values outside the 32-bit range stop at its ends instead of wrapping.
  EXPECT_EQ(ParseInteger("99999999999999"), 2147483647);
  EXPECT_EQ(ParseInteger("-99999999999999"), -2147483647 - 1);
}

TEST(Extended, EncodesTheX87Layout) {
  // Bytes run from low to high: eight for the mantissa, whose top bit is the explicit leading 1,
  // then two for sign and exponent with bias 0x3FFF. For -2 the exponent is 0x3FFF + 1 = 0x4000,
  // with the sign bit 0xC000, stored as 00 C0. For 3 = 1.5 * 2 the mantissa starts with 0xC0.
  struct Case {
    long double value;
    uint8_t bytes[10];
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
      {0.5L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
      {3, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
      {std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    uint8_t bytes[10];
    EncodeExtended(c.value, bytes);
    EXPECT_EQ(std::memcmp(bytes, c.bytes, 10), 0) << static_cast<double>(c.value);
    EXPECT_EQ(DecodeExtended(c.bytes), c.value);
  }
}

TEST(Extended, RoundTripsValues) {
  // Includes values far outside the range of a double and the smallest denormal, so a detour
  // through double would show.
  const long double values[] = {1234.5678L,
                                -1e-300L,
                                1e4000L,
                                6.0L,
                                -0.0L,
                                1e-4940L,
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::max()};
  for (long double value : values) {
    uint8_t bytes[10];
    EncodeExtended(value, bytes);
    EXPECT_EQ(DecodeExtended(bytes), value) << static_cast<double>(value);
  }
  uint8_t bytes[10];
  EncodeExtended(std::numeric_limits<long double>::quiet_NaN(), bytes);
  // NaN is not equal to itself, so it needs its own check outside the loop.
  EXPECT_TRUE(std::isnan(DecodeExtended(bytes)));
}

namespace {

TEST(DefaultEnvironment, LanguageFromTheLocaleVariablesAndDefaultSeparators) {
  // Both outrank LANG and would hide the values set in the loop.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  const TEngineEnvironment environment;
  const struct {
    const char* lang;
    bool german;
  } cases[] = {{"de_DE.UTF-8", true}, {"de_CH", true},     {"de_AT.UTF-8", true},
               {"de_LU", true},       {"de_LI", true},     {"nl_NL.UTF-8", false},
               {"C", false},          {"en_US.UTF-8", false}};
  for (const auto& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(environment.IsGermanSystemLanguage(), c.german) << c.lang;
  }
  // LC_ALL goes before LANG, so the German LANG must have no effect.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_FALSE(environment.IsGermanSystemLanguage());
  EXPECT_EQ(environment.GetDateSeparator(), '.');
  EXPECT_EQ(environment.GetDecimalSeparator(), ',');
  EXPECT_EQ(environment.GetTimeSeparator(), ',');
  EXPECT_EQ(MakeGuidText().size(), 36u);
  EXPECT_NE(MakeGuidText(), MakeGuidText());
  // 8 digits, a dash, 4 digits and a dash come first: 8 + 1 + 4 + 1 = 14 is the index where the
  // third group starts.
  EXPECT_EQ(MakeGuidText()[14], '4');  // version 4 in the third group
}

}  // namespace
