// bignum: differential against GMP on random values, then the
// representation, the text and stream forms and the messages.
#include "vorlan/dormant/numbers/bignum.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value of any ring, shortened or not.
void ToMpz(const bignum& x, mpz_t out) {
  // Digits come lowest first, 15 bits each. The walk starts at the top digit and shifts before
  // each add, so {3, 5} becomes 5 * 32768 + 3 = 163843. No digits at all leaves 0.
  const std::vector<uint32_t> d = x.Digits();
  mpz_set_ui(out, 0);
  for (size_t i = d.size(); i-- > 0;) {
    mpz_mul_2exp(out, out, 15);
    mpz_add_ui(out, out, d[i]);
  }
  // A set sign node stands for an endless run of 0x7FFF digits above the ring, which is worth
  // minus 2^(15 * count). So {0x7FFE} with sign 1 is 32766 - 32768 = -2, and an empty ring with
  // sign 1 is 0 - 1 = -1.
  if (x.SignNode()->value != 0) {
    mpz_t top;
    mpz_init(top);
    mpz_ui_pow_ui(top, 2, 15 * d.size());
    mpz_sub(out, out, top);
    mpz_clear(top);
  }
}

// A ring is shortened when its top digit does not merely repeat the sign: no 0 on top of a
// non-negative value, no 0x7FFF on top of a negative one. {0} with sign 1 passes, because that 0
// is needed to tell -32768 from -1.
bool IsShortened(const bignum& x) {
  const std::vector<uint32_t> d = x.Digits();
  const uint32_t s = x.SignNode()->value;
  // Length() has to agree with the digits actually found, and the sign node may hold just 0 or 1.
  if (s > 1 || static_cast<int32_t>(d.size()) != x.Length()) return false;
  for (uint32_t digit : d) {
    if (digit > 0x7FFF) return false;
  }
  return d.empty() || d.back() != (s ? 0x7FFFu : 0u);
}

// ToText hands over an array that the caller must free with delete[]. The string is built before
// the pointer releases it, and a null result becomes a visible word instead of a crash.
std::string Text(const bignum& x) {
  std::unique_ptr<char[]> t(x.ToText(10));
  return t ? t.get() : "(null)";
}

// Turns digits and sign into one text, so a failed comparison prints both shapes in hex, lowest
// digit first.
std::string Show(const std::vector<uint32_t>& d, uint32_t s) {
  std::ostringstream os;
  os << std::hex << "[";
  for (uint32_t v : d) os << v << ",";
  os << "] sign " << s;
  return os.str();
}

// Owns one GMP integer for a scope. Copying is deleted because two copies of an mpz_t would share
// the same limbs and clear them twice.
struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  // ToMpz assigns to its output without initializing it, so mpz_init has to come first.
  explicit Mpz(const bignum& x) {
    mpz_init(v);
    ToMpz(x, v);
  }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

// A macro, so that a failure is reported at the line of the caller. The first argument is
// evaluated a second time for the message when the check fails, so it must have no side effects.
#define EXPECT_SAME(big, mpz)                                                     \
  do {                                                                            \
    Mpz got_(big);                                                                \
    EXPECT_EQ(mpz_cmp(got_.v, (mpz)), 0) << Text(big) << " vs " << mpz_get_str(nullptr, 10, (mpz)); \
  } while (0)

class BignumOracle : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so each test starts from this same seed. Adding or
  // moving a draw changes all the values that follow it in that test.
  std::mt19937_64 rng{20261226};
  // A random signed value of 1 to maxDigits digits; some with edge digits.
  bignum Random(int maxDigits = 300) {
    const int n = std::uniform_int_distribution<int>(1, maxDigits)(rng);
    std::vector<uint32_t> d(static_cast<size_t>(n));
    // One style in four is all 0x7FFF, one mixes 0 and 0x7FFF, and two are plain random. The edge
    // digits make carries and borrows run through long stretches, which uniform digits would
    // hardly do.
    const int style = static_cast<int>(rng() % 4);
    for (auto& v : d) v = style == 0 ? 0x7FFF : style == 1 ? static_cast<uint32_t>(rng() % 2) * 0x7FFF : static_cast<uint32_t>(rng() & 0x7FFF);
    bignum x = bignum::FromDigits(d, 0);
    // The highest drawn digits can be 0, so the ring is normalized before it serves as an operand.
    // Zero itself can come out, so callers must allow for it.
    x.Normalize(1);
    if (rng() & 1) x.Negate();
    return x;
  }
};

TEST_F(BignumOracle, ArithmeticAndComparisons) {
  for (int round = 0; round < 300; ++round) {
    // Every third round takes a right operand of at most 3 digits, so that very unequal lengths
    // meet in all the operators.
    const bignum a = Random(), b = round % 3 == 0 ? Random(3) : Random();
    const Mpz ma(a), mb(b);
    Mpz expected;
    mpz_add(expected.v, ma.v, mb.v);
    const bignum sum = a + b;
    EXPECT_SAME(sum, expected.v);
    EXPECT_TRUE(IsShortened(sum));
    mpz_sub(expected.v, ma.v, mb.v);
    EXPECT_SAME(a - b, expected.v);
    mpz_mul(expected.v, ma.v, mb.v);
    const bignum product = a * b;
    EXPECT_SAME(product, expected.v);
    EXPECT_TRUE(IsShortened(product));
    // Swapping the factors must give the same text, even when the two lengths differ widely.
    EXPECT_EQ(Text(b * a), Text(product));
    // GMP aborts on division by zero, so zero divisors are skipped here and tested separately with
    // their message.
    if (mpz_sgn(mb.v) != 0) {
      // The quotient is cut toward zero: -7 / 2 gives -3, not -4.
      mpz_tdiv_q(expected.v, ma.v, mb.v);
      const bignum q = a / b;
      EXPECT_SAME(q, expected.v);
      EXPECT_TRUE(IsShortened(q));
      // The remainder is that of the two magnitudes and so has no sign: -7 % 2 gives 1. For
      // negative operands q * b + r therefore need not equal a: -3 * 2 + 1 is -5.
      Mpz absA, absB;
      mpz_abs(absA.v, ma.v);
      mpz_abs(absB.v, mb.v);
      mpz_tdiv_r(expected.v, absA.v, absB.v);
      const bignum r = a % b;
      EXPECT_SAME(r, expected.v);
      EXPECT_TRUE(IsShortened(r));
      // A product divides back exactly, with the long division's add-back.
      EXPECT_EQ(Text(product / b), Text(a));
    }
    const int c = mpz_cmp(ma.v, mb.v);
    // The comparisons are checked against exactly 1 and 0, for all six operators from one GMP
    // result.
    EXPECT_EQ(a == b, c == 0 ? 1 : 0);
    EXPECT_EQ(a != b, c != 0 ? 1 : 0);
    EXPECT_EQ(a < b, c < 0 ? 1 : 0);
    EXPECT_EQ(a <= b, c <= 0 ? 1 : 0);
    EXPECT_EQ(a > b, c > 0 ? 1 : 0);
    EXPECT_EQ(a >= b, c >= 0 ? 1 : 0);
    // Random values are rarely equal, so this gives the equal case in each round, with a + 0 as a
    // separate object.
    EXPECT_EQ(a == a + 0, 1);
  }
}

TEST_F(BignumOracle, BitwiseInTwosComplement) {
  for (int round = 0; round < 300; ++round) {
    // b has at most 40 digits against 300 for a, so the shorter operand usually has to be extended
    // by its sign. GMP also treats negatives as endless two's complement, which makes the results
    // comparable.
    const bignum a = Random(), b = Random(40);
    const Mpz ma(a), mb(b);
    Mpz expected;
    mpz_and(expected.v, ma.v, mb.v);
    const bignum x = a & b;
    EXPECT_SAME(x, expected.v);
    // The result keeps the length of the longer operand, even if its top digits turn out
    // redundant. That is why IsShortened is not asked of it.
    EXPECT_EQ(x.Length(), std::max(a.Length(), b.Length()));
    mpz_ior(expected.v, ma.v, mb.v);
    EXPECT_SAME(a | b, expected.v);
    mpz_xor(expected.v, ma.v, mb.v);
    EXPECT_SAME(a ^ b, expected.v);
    mpz_com(expected.v, ma.v);
    const bignum complement = ~a;
    EXPECT_SAME(complement, expected.v);
    EXPECT_TRUE(IsShortened(complement));
    // Unshortened results still compare and negate by their value.
    mpz_and(expected.v, ma.v, mb.v);
    mpz_neg(expected.v, expected.v);
    EXPECT_SAME(-(a & b), expected.v);
  }
}

TEST_F(BignumOracle, PowModGcdAndText) {
  for (int round = 0; round < 120; ++round) {
    const bignum base = Random(30), modulus = Random(20);
    bignum exponent = Random(3);
    // mpz_powm gets a non-negative exponent here; negative ones are checked separately below.
    if (exponent.SignNode()->value) exponent = -exponent;
    const Mpz mb(base), me(exponent), mm(modulus);
    Mpz expected, absBase, absModulus;
    mpz_abs(absBase.v, mb.v);
    mpz_abs(absModulus.v, mm.v);
    // Exponent 0 gives 1 whatever the modulus is. GMP would reduce it and return 0 for modulus 1,
    // so this case bypasses mpz_powm. Otherwise the signs of base and modulus are dropped.
    if (mpz_sgn(me.v) == 0) {
      mpz_set_ui(expected.v, 1);
    } else {
      mpz_powm(expected.v, absBase.v, me.v, absModulus.v);
    }
    EXPECT_SAME(PowMod(base, exponent, modulus), expected.v);
    // -exponent - 1 is at most -1, even when the exponent is 0, so this is a negative exponent in
    // each round. The expected result is 0, the value of a fresh Mpz.
    EXPECT_SAME(PowMod(base, -exponent - 1, modulus), Mpz().v);

    // Every fourth round makes b a multiple of a, since random pairs would seldom reach the
    // divisible branch below.
    const bignum a = Random(60), b = round % 4 == 0 ? a * Random(5) : Random(60);
    const Mpz ma(a), mB(b);
    Mpz g;
    // Gcd keeps a sign in two cases: a zero a returns b, and an a that divides b returns a, so
    // Gcd(-5, 5) is -5. In the other cases the result is positive, as from mpz_gcd.
    if (mpz_sgn(ma.v) == 0) {
      mpz_set(g.v, mB.v);
    } else if (mpz_divisible_p(mB.v, ma.v)) {
      mpz_set(g.v, ma.v);
    } else {
      mpz_gcd(g.v, ma.v, mB.v);
    }
    EXPECT_SAME(Gcd(a, b), g.v);

    for (int radix = 2; radix <= 36; ++radix) {
      std::unique_ptr<char[]> text(a.ToText(radix));
      char* oracle = mpz_get_str(nullptr, radix, ma.v);
      EXPECT_STREQ(text.get(), oracle) << radix;
      // With a null buffer mpz_get_str allocates through GMP's own allocator. The text must go
      // back through the matching free function, which also wants the size with its terminator.
      void (*freefunc)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &freefunc);
      freefunc(oracle, std::strlen(oracle) + 1);
    }
    bignum back;
    std::unique_ptr<char[]> hex(a.ToText(16));
    std::string withPrefix = hex.get();
    // FromText takes no radix and finds it from the prefix, which belongs after the minus sign:
    // "-1f" becomes "-0x1f".
    withPrefix.insert(withPrefix[0] == '-' ? 1 : 0, "0x");
    back.FromText(withPrefix.c_str());
    EXPECT_EQ(back == a, 1) << withPrefix;
  }
}

TEST(Bignum, Representation) {
  struct Case {
    bignum value;
    std::vector<uint32_t> digits;
    uint32_t sign;
  };
  // The most negative int has no positive counterpart in 32 bits. As a ring it is {0, 0, 0x7FFE}
  // with sign 1: 32766 * 2^30 - 2^45 = -2^31.
  const bignum minInt(INT32_MIN);
  // A positive DropDigits count removes low digits, so -32769 loses one and becomes -2, rounded
  // down; a negative count removes high ones. A positive ShiftDigits count adds zeros below, while
  // a negative one adds sign digits on top and keeps the value.
  const Case cases[] = {
      {bignum(0), {}, 0},
      {bignum(-1), {}, 1},
      {bignum(32767), {0x7FFF}, 0},
      {bignum(32768), {0, 1}, 0},
      {bignum(-2), {0x7FFE}, 1},
      {bignum(-32768), {0}, 1},
      {minInt, {0, 0, 0x7FFE}, 1},
      {bignum(32767) + 1, {0, 1}, 0},
      {bignum(-1) + 1, {}, 0},
      {bignum(-32768) - 1, {0x7FFF, 0x7FFE}, 1},
      {-bignum(-1), {1}, 0},
      {-bignum(0), {}, 0},
      {bignum(32768) & bignum(32767), {0, 0}, 0},
      {DropDigits(bignum(-1), 1), {}, 1},
      {DropDigits(bignum(-32769), 1), {0x7FFE}, 1},
      {DropDigits(bignum(32768 * 5 + 3), -1), {3}, 0},
      {ShiftDigits(bignum(5), 2), {0, 0, 5}, 0},
      {ShiftDigits(bignum(-5), -2), {0x7FFB, 0x7FFF, 0x7FFF}, 1},
  };
  for (const Case& c : cases) {
    // Compares the shape and not the value, because {5} and {5, 0} are equal as numbers but not as
    // rings.
    EXPECT_EQ(Show(c.value.Digits(), c.value.SignNode()->value), Show(c.digits, c.sign));
  }
  EXPECT_EQ(Text(minInt), "-2147483648");
  EXPECT_EQ(bignum(5) == ShiftDigits(bignum(5), -1), 1);
  EXPECT_EQ((bignum(32768) & bignum(32767)).IsZero(), 1);
  EXPECT_EQ(Text(bignum(-3) * 5), "-15");
  EXPECT_EQ(Text(bignum(-3) * -5), "15");
  // Each row holds dividend, divisor, quotient and remainder.
  const char* divisions[][4] = {{"7", "2", "3", "1"},   {"-7", "2", "-3", "1"}, {"7", "-2", "-3", "1"},
                                {"-7", "-2", "3", "1"}, {"-7", "3", "-2", "1"}, {"100", "7", "14", "2"},
                                {"5", "100000", "0", "5"}, {"-5", "100000", "0", "5"}};
  for (const auto& d : divisions) {
    bignum a, b;
    a.FromText(d[0]);
    b.FromText(d[1]);
    EXPECT_EQ(Text(a / b), d[2]) << d[0] << "/" << d[1];
    EXPECT_EQ(Text(a % b), d[3]) << d[0] << "%" << d[1];
  }
  bignum x(5);
  int one = 1, minusOne = -1;
  // An index above the top digit reads the sign extension: 0 for 5 and 0x7FFF for -5. A negative
  // index gives 0 and a message.
  EXPECT_EQ(x[one], 0);
  EXPECT_EQ(bignum(-5)[one], 0x7FFF);
  EXPECT_EQ(Text(x++), "5");
  EXPECT_EQ(Text(x), "6");
  EXPECT_EQ(Text(--x), "5");
  std::stringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  EXPECT_EQ(x[minusOne], 0);
  // The old buffer goes back before err leaves scope, or std::cerr would keep a dangling pointer.
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "Index out of range in \"operator[]\".\n");
}

TEST(Bignum, MessagesGoToStandardError) {
  std::stringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  const bignum zeroLong = ShiftDigits(bignum(0), -3);  // unshortened zero
  // Division by zero returns normally, with quotient 0 and the magnitude of the dividend as
  // remainder. Zeros with redundant digits, such as {0, 0, 0}, must be recognized too.
  EXPECT_EQ(Text(bignum(-9) / 0), "0");
  EXPECT_EQ(Text(bignum(-9) % 0), "9");
  EXPECT_EQ(Text(bignum(9) / zeroLong), "0");
  EXPECT_EQ(Text(bignum(9) % (bignum(32768) & bignum(32767))), "9");
  // Saved before the stream is emptied, so that the two kinds of message are checked apart. The
  // division message ends without a newline.
  const std::string division = err.str();
  err.str("");
  // Stepping an unassigned value leaves it unassigned. Copy, increment and decrement together must
  // print exactly two messages.
  bignum unassigned = bignum::Unassigned();
  bignum copy = unassigned;
  ++copy;
  const bignum before = copy--;
  std::cerr.rdbuf(old);
  EXPECT_EQ(division, "Divide by zero error.Divide by zero error.Divide by zero error.Divide by zero error.");
  EXPECT_EQ(err.str(), "Unassigned bignum instance\nUnassigned bignum instance\n");
  EXPECT_FALSE(copy.IsAssigned());
  EXPECT_FALSE(before.IsAssigned());
}

// Dump writes the length and sign digit first, then the digits from the top down, each with its
// index.
TEST(Bignum, Dump) {
  testing::internal::CaptureStdout();
  bignum(-2).Dump();
  bignum(32768).Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Length  =  1: Sign digit = 00000001\n"
            "        =  0:      digit = 00007ffe\n"
            "Length  =  2: Sign digit = 00000000\n"
            "        =  1:      digit = 00000001\n"
            "        =  0:      digit = 00000000\n");
}

TEST(Bignum, FromTextKeepsItsQuirks) {
  // Letters count as digit values up to 15 in any radix, so "12abc" is 10000 + 2000 + 1000 + 110 +
  // 12 = 13122. Reading stops at the first other character, and a leading plus is such a
  // character, so "+5" gives 0.
  const std::pair<const char*, const char*> cases[] = {
      {"  -0x1F", "-31"}, {"017", "15"}, {"08", "8"},   {"09", "9"},      {"12abc", "13122"},
      {"12g5", "12"},     {"+5", "0"},   {"-", "0"},    {"", "0"},        {"0x", "0"},
      {"\t\n\v\f\r 42", "42"}, {"0X1f", "31"}, {"-0", "0"}, {"99999999999999999999", "99999999999999999999"},
  };
  for (const auto& [text, value] : cases) {
    // Starts from a nonzero value, so that an expected "0" proves the old value was replaced.
    bignum x(-77);
    x.FromText(text);
    EXPECT_EQ(Text(x), value) << text;
    EXPECT_TRUE(IsShortened(x)) << text;
  }
  // Radixes outside 2 to 36 return null instead of a text.
  EXPECT_EQ(bignum(5).ToText(1), nullptr);
  EXPECT_EQ(bignum(5).ToText(37), nullptr);
  std::unique_ptr<char[]> t(bignum(255).ToText(16));
  EXPECT_STREQ(t.get(), "ff");
  t.reset(bignum(5).ToText(2));
  EXPECT_STREQ(t.get(), "101");
  t.reset(bignum(-255).ToText(10));
  EXPECT_STREQ(t.get(), "-255");
  t.reset(bignum(0).ToText(10));
  EXPECT_STREQ(t.get(), "0");
}

// Long texts go by halves instead of digit by digit: the same value as
// digit-by-digit evaluation for every radix and length around the switch,
// the quirks included (digit values up to 15 in any radix), leading zeros
// and runs of the largest digit.
TEST_F(BignumOracle, LongTextsHaveTheValueOfTheirDigits) {
  const char kDigits[] = "0123456789abcdef";
  struct Radix {
    const char* prefix;
    unsigned radix;
  };
  for (const Radix& r : {Radix{"", 10}, Radix{"0x", 16}, Radix{"0", 8}}) {
    for (size_t length : {399u, 400u, 401u, 1000u, 4097u, 30000u}) {
      for (int style = 0; style < 3; ++style) {
        SCOPED_TRACE(std::string(r.prefix) + " " + std::to_string(length) + " style " + std::to_string(style));
        std::string digits;
        Mpz expected;
        for (size_t i = 0; i < length; ++i) {
          // Digits may exceed the radix and then carry upward: "0ff" in octal is 15 * 8 + 15 =
          // 135. Style 1 puts zeros in the first half and the largest regular digit in the second.
          unsigned value = style == 0   ? static_cast<unsigned>(rng() % 16)
                           : style == 1 ? (i < length / 2 ? 0u : r.radix - 1)
                                        : 15u;
          // A decimal text starting with 0 would be octal.
          if (r.radix == 10 && i == 0 && value == 0) value = 1;
          digits += kDigits[value];
          // The expected value grows digit by digit alongside the text, after any change to the
          // first digit, so both describe the same number.
          mpz_mul_ui(expected.v, expected.v, r.radix);
          mpz_add_ui(expected.v, expected.v, value);
        }
        bignum x;
        x.FromText(("-" + std::string(r.prefix) + digits).c_str());
        mpz_neg(expected.v, expected.v);
        EXPECT_SAME(x, expected.v);
        EXPECT_TRUE(IsShortened(x));
      }
    }
  }
}

TEST(Bignum, StreamFlags) {
  struct Case {
    int value;
    std::ios_base::fmtflags flags;
    int width;
    char fill;
    const char* text;
  };
  using std::ios_base;
  // Zero in octal with showbase prints "00", where a built-in int prints "0". Two base flags at
  // once, or none, mean decimal. Without an adjustment flag the fill goes on the left, and
  // internal puts it between prefix and digits.
  const Case cases[] = {
      {255, ios_base::hex | ios_base::showbase | ios_base::uppercase, 0, ' ', "0XFF"},
      {-255, ios_base::hex | ios_base::showbase | ios_base::internal, 8, '#', "-0x###ff"},
      {-255, ios_base::hex | ios_base::showbase | ios_base::left, 8, '#', "-0xff###"},
      {-255, ios_base::hex | ios_base::showbase, 8, '#', "###-0xff"},
      {8, ios_base::oct | ios_base::showbase, 0, ' ', "010"},
      {0, ios_base::oct | ios_base::showbase, 0, ' ', "00"},
      {5, ios_base::dec | ios_base::showpos, 0, ' ', "+5"},
      {-5, ios_base::dec | ios_base::showpos, 4, ' ', "  -5"},
      {255, ios_base::hex | ios_base::oct, 0, ' ', "255"},
      {255, ios_base::fmtflags(), 2, '*', "255"},
  };
  for (const Case& c : cases) {
    std::ostringstream os;
    os.flags(c.flags);
    os.width(c.width);
    os.fill(c.fill);
    os << bignum(c.value);
    EXPECT_EQ(os.str(), c.text);
    // The width applies to one output and is reset afterwards, as for built-in integers.
    EXPECT_EQ(os.width(), 0);
  }
}

TEST(Bignum, SmallCasesOfTheOperators) {
  // PowMod392 works modulo 2^392, so 2^392 itself gives 0.
  const std::pair<bignum, const char*> cases[] = {
      {bignum(5) & 3, "1"},      {bignum(5) | 3, "7"},          {bignum(5) ^ 3, "6"},
      {bignum(-1) & 12345, "12345"}, {bignum(-1) | 5, "-1"},    {~bignum(0), "-1"},
      {~bignum(-1), "0"},        {~bignum(5), "-6"},            {PowMod(3, 4, 5), "1"},
      {PowMod(2, 10, 1000), "24"}, {PowMod(7, 0, 5), "1"},      {PowMod(7, -1, 5), "0"},
      {PowMod(7, 0, 1), "1"},    {Gcd(12, 18), "6"},            {Gcd(-4, 6), "2"},
      {Gcd(-6, 0), "-6"},        {Gcd(-5, 5), "-5"},            {Gcd(5, -5), "5"},
      {Gcd(0, 0), "0"},          {PowMod392(2, 392), "0"},     {PowMod392(3, 1), "3"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Text(value), text);
  bignum big;
  big.FromText(("0x8" + std::string(97, '0')).c_str());  // 2^391
  EXPECT_EQ(PowMod392(2, 391) == big, 1);
  // (2^391 + 1)^2 is 2^782 + 2^392 + 1, and just the 1 is left modulo 2^392.
  EXPECT_EQ(PowMod392(big + 1, 2) == 1, 1);

  BignumStack stack;
  Push(stack, 1);
  Push(stack, 2);
  Push(stack, 3);
  EXPECT_EQ(Text(Pop(stack)), "3");
  EXPECT_EQ(Text(Pop(stack)), "2");
  EXPECT_EQ(Text(Pop(stack)), "1");
  // Popping an empty stack gives 0.
  EXPECT_EQ(Text(Pop(stack)), "0");
}

}  // namespace
