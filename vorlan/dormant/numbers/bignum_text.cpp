// bignum: text in and out, the bitwise operators, the modular power, the
// greatest common divisor and the number stack.
#include <algorithm>
#include <cstring>
#include <string>

#include "vorlan/dormant/numbers/bignum.h"
#include "vorlan/dormant/numbers/bignum_internal.h"

using namespace bignum_detail;

namespace {

// The digit text of a magnitude, most significant first ("0" for 0).
std::string DigitText(Digits d, uint32_t radix, bool upper) {
  std::string text;
  Strip(d);
  // Remainders come out lowest digit first, so the text is reversed at the end. 255 in radix 16
  // gives 15, then 15, thus "ff". Testing at the bottom lets an empty magnitude yield one digit.
  do {
    const uint32_t r = DivideSmall(d, radix);
    text.push_back(static_cast<char>(r < 10 ? '0' + r : (upper ? 'A' : 'a') + (r - 10)));
  } while (!d.empty());
  std::reverse(text.begin(), text.end());
  return text;
}

// Below this many digits the plain digit-by-digit form is the faster.
constexpr size_t kShortText = 400;

// A fixed set that does not depend on the locale and accepts negative char values, unlike isspace.
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

// Kept as it always read: a "+" ends the text, "0x" means hexadecimal and a
// leading "0" octal, digit values are not checked against the radix and
// a to f count 10 to 15 in any radix ("12abc" is 13122).
void bignum::FromText(const char* text) {
  bignum_detail::Digits magnitude;
  // Null reads like the empty text and gives 0.
  const char* p = text == nullptr ? "" : text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  uint32_t radix = 10;
  // p[1] is looked at only after p[0] proved not to be the terminator.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    radix = 16;
    p += 2;
  } else if (p[0] == '0') {
    // The zero itself is consumed, so "0" leaves no values and is 0. "089" becomes 8 * 8 + 9 = 73.
    radix = 8;
    ++p;
  }
  std::vector<uint8_t> values;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      values.push_back(static_cast<uint8_t>(c - '0'));
    } else if (c >= 'a' && c <= 'f') {
      values.push_back(static_cast<uint8_t>(c - 'a' + 10));
    } else if (c >= 'A' && c <= 'F') {
      values.push_back(static_cast<uint8_t>(c - 'A' + 10));
    } else {
      break;  // another letter, or no letter or digit at all
    }
  }
  // Both branches compute the same number; repeated MultiplyAdd takes quadratic time, which
  // matters only for long texts.
  if (values.size() < kShortText) {
    for (uint8_t value : values) MultiplyAdd(magnitude, radix, value);
  } else {
    magnitude = MagnitudeOfDigits(values, radix);
  }
  *this = FromMagnitude(magnitude, negative);
}

char* bignum::ToText(int radix) const {
  if (radix < 2 || radix > 36) return nullptr;
  // The number must be assigned, because the sign node is read without a check.
  const bool negative = sign->value != 0;
  std::string text = DigitText(Magnitude(*this), static_cast<uint32_t>(radix), false);
  if (negative) text.insert(text.begin(), '-');
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Follows the stream's base, case, sign, fill and width flags. A negative number prints as a minus
// and its magnitude in every base, so -255 in hex is "-ff" and not a two's complement pattern.
std::ostream& operator<<(std::ostream& os, bignum x) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags base = flags & std::ios_base::basefield;
  const uint32_t radix = base == std::ios_base::oct ? 8 : base == std::ios_base::hex ? 16 : 10;
  const bool upper = (flags & std::ios_base::uppercase) != 0;
  const std::streamsize width = os.width();
  // The width applies to one output and is reset, as the standard inserters do.
  os.width(0);
  const bool negative = x.sign->value != 0;
  const std::string digits = DigitText(Magnitude(x), radix, upper);
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (flags & std::ios_base::showpos) {
    prefix = "+";
  }
  // The base prefix is added for zero too: "0x0" in hex, "00" in octal.
  if (flags & std::ios_base::showbase) {
    if (radix == 8) prefix += "0";
    if (radix == 16) prefix += upper ? "0X" : "0x";
  }
  std::string text = prefix + digits;
  if (width > 0 && static_cast<std::streamsize>(text.size()) < width) {
    const std::string fill(static_cast<size_t>(width) - text.size(), os.fill());
    if (flags & std::ios_base::left) {
      text += fill;
    } else if (flags & std::ios_base::internal) {
      // Padding goes between prefix and digits: -255 in hex with showbase, width 8 and fill '*' is
      // "-0x***ff".
      text = prefix + fill + digits;
    } else {
      text = fill + text;
    }
  }
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
  return os;
}

// ---- bitwise ------------------------------------------------------------------

namespace {

// Brings both numbers to one length by sign extension, then applies op to each digit pair and to
// the sign digits. For -1 & 5, -1 widens to the digit 0x7FFF with sign 1, giving digit 5 and sign
// 0. The operators pass their own by-value copies, so widening does not touch the caller's
// numbers.
template <class Op>
bignum Bitwise(bignum& a, bignum& b, Op op) {
  const bool aLonger = a.Length() >= b.Length();
  bignum& shorter = aLonger ? b : a;
  // Zero or negative: lengths 5 and 2 give -3, which adds three sign digits to the shorter number.
  const int widen = (aLonger ? b.Length() : a.Length()) - (aLonger ? a.Length() : b.Length());
  shorter.ShiftDigits(widen);  // negative: sign digits at the top
  const Digits da = a.Digits(), db = b.Digits();
  Digits result(da.size());
  for (size_t i = 0; i < da.size(); ++i) result[i] = op(da[i], db[i]);
  const uint32_t sa = a.SignNode()->value != 0 ? 1 : 0, sb = b.SignNode()->value != 0 ? 1 : 0;
  return bignum::FromDigits(result, op(sa, sb));
}

}  // namespace

bignum operator&(bignum a, bignum b) { return Bitwise(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
bignum operator|(bignum a, bignum b) { return Bitwise(a, b, [](uint32_t x, uint32_t y) { return x | y; }); }
bignum operator^(bignum a, bignum b) { return Bitwise(a, b, [](uint32_t x, uint32_t y) { return x ^ y; }); }

bignum operator~(const bignum& x) {
  Digits d = x.Digits();
  // XOR with the mask flips just the 15 digit bits; a plain ~ would leave the digit range. 5
  // becomes 0x7FFA with sign 1, which is 32762 - 32768 = -6.
  for (uint32_t& digit : d) digit ^= kMask;
  return bignum::FromDigits(d, x.SignNode()->value != 0 ? 0 : 1);
}

// ---- power, gcd, stack --------------------------------------------------------

bignum PowMod(bignum base, const bignum& exponent, const bignum& modulus) {
  bignum r(1);
  if (exponent.SignNode()->value != 0) return bignum();
  for (uint32_t digit : exponent.Digits()) {
    // Square and multiply from the lowest bit: base holds the original base to the power 2^k at
    // bit k. Exponent 5 multiplies r by base^1 and base^4. Reducing after each product keeps the
    // operands from growing with the exponent.
    for (int bit = 0; bit < 15; ++bit) {
      if (digit & (1u << bit)) {
        r = r * base;
        r %= modulus;
      }
      base = base * base;
      base %= modulus;
    }
  }
  return r;
}

bignum PowMod392(const bignum& base, const bignum& exponent) {
  bignum modulus;
  // A 1 followed by 98 hex zeros is 16^98 = 2^392.
  modulus.FromText(("0x1" + std::string(98, '0')).c_str());
  return PowMod(base, exponent, modulus);
}

bignum Gcd(const bignum& a, const bignum& b) {
  // The two slots swap roles as divisor and remainder. Gcd(12, 18) starts with {12, 18}, then {12,
  // 6}, then {0, 6}, and returns 6. Each remainder is smaller than its divisor's magnitude, so the
  // loop ends.
  bignum v[2] = {a, b};
  int i = 0;
  while (!v[i].IsZero()) {
    v[1 - i] %= v[i];
    i = 1 - i;
  }
  return v[1 - i];
}

void Push(BignumStack& sentinel, bignum value) {
  // Inserting just before the sentinel makes sentinel.prev the top. The node lives on the heap
  // until Pop deletes it; the ring's destructor merely unlinks, so a stack should be popped empty
  // before its sentinel goes.
  auto* node = new BignumStack(&sentinel);
  node->value = value;
}

bignum Pop(BignumStack& sentinel) {
  BignumStack* top = sentinel.prev;
  if (top == &sentinel) return bignum();
  // Copied out first, because deleting the node destroys its value and rejoins the ring.
  bignum result = top->value;
  delete top;
  return result;
}
