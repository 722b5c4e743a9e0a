// Locale-free number texts: strtold_l in the C locale, and the foundation's
// fixed-point formatting.
#include "vorlan/engine/number_text.h"

#include "vorlan/BASE_SOURCE/common_utils.h"

#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dbengine {

namespace {

// Converts between numbers and texts independently of the process locale. ParseExtended gathers
// the leading number into a text of its own before strtold_l reads it, while ParseInteger
// accumulates digits and clamps. FormatFixed formats a value, whereas FormatPlainDecimal
// rearranges the digits of a text without any floating point and returns false for a text it
// cannot take exactly.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word) {
    // Setting bit 0x20 folds letters to lower case, so word must be lower case. The end of text
    // becomes a blank, which matches no letter and stops the loop.
    if ((*text | 0x20) != *word) return false;
  }
  return true;
}

}  // namespace

bool ParseExtended(const char* text, long double& value) {
  value = 0;
  if (text == nullptr) return true;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  std::string number;
  if (*p == '+' || *p == '-') number += *p++;
  // Without this test these words would count as a text without digits, which succeeds with 0.
  if (StartsWithNoCase(p, "inf") || StartsWithNoCase(p, "nan")) return false;
  bool digits = false;
  while (IsDigit(*p)) {
    number += *p++;
    digits = true;
  }
  if (*p == '.') {
    number += *p++;
    while (IsDigit(*p)) {
      number += *p++;
      digits = true;
    }
  }
  if (!digits) return true;
  // A "d" exponent is rewritten as "e": "1.5D3" reads as 1500. The exponent is taken only when a
  // digit follows, so "2e+" reads as 2.
  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    const char* q = p + 1;
    std::string exponent = "e";
    if (*q == '+' || *q == '-') exponent += *q++;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) exponent += *q++;
      number += exponent;
    }
  }
  const long double read = strtold_l(number.c_str(), nullptr, CLocale());
  // An overflow such as "1e5000" fails here, with value still 0.
  if (!std::isfinite(read)) return false;
  value = read;
  return true;
}

bool FormatFixed(long double value, int decimals, std::string& out) {
  if (decimals < 0) decimals = 0;
  // The foundation's fixed point already rounds exact halves away from zero
  // and ignores the locale; "." stays the decimal point.
  if (static_cast<size_t>(decimals) > kMaxNumberText || !FormatNumberText(value, decimals, out) ||
      out.size() > kMaxNumberText) {
    out.clear();
    return false;
  }
  return true;
}

// With 2 decimals "-007,5" becomes "-7.50": the sign is kept, leading zeros are dropped, the comma
// turns into a point and the fraction is padded. On false, out is left as it was.
bool FormatPlainDecimal(std::string_view text, int decimals, std::string& out) {
  // 18 digits are decimal-exact in a 64-bit mantissa: the value read lies
  // closer to the text than half a unit of the last decimal, so reading and
  // rounding it back gives the text's own digits.
  constexpr int kExactDigits = 18;
  if (decimals < 0) decimals = 0;
  if (text.empty() || decimals > kExactDigits) return false;
  // The longest result is 21 characters: sign, "0", point and 18 decimals.
  char buffer[kExactDigits + 4];
  char* to = buffer;
  size_t at = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-') *to++ = '-';
    ++at;
  }
  while (at < text.size() && text[at] == '0') ++at;
  const size_t integerStart = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  const int integerDigits = static_cast<int>(at - integerStart);
  // Tells "0" or "000", which have no integer digits left after the skip, from a text without any
  // digit, such as ".".
  const bool leadingZeros = integerStart > (text[0] == '-' || text[0] == '+' ? 1u : 0u);
  size_t fractionStart = at, fractionEnd = at;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    fractionStart = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    fractionEnd = at;
  }
  const int fractionDigits = static_cast<int>(fractionEnd - fractionStart);
  // More fraction digits than decimals would need rounding, so such a text is refused, as is one
  // with characters left over.
  if (at != text.size() || (integerDigits == 0 && !leadingZeros && fractionDigits == 0) ||
      fractionDigits > decimals || integerDigits + decimals > kExactDigits)
    return false;
  if (integerDigits == 0) {
    *to++ = '0';
  } else {
    std::memcpy(to, text.data() + integerStart, static_cast<size_t>(integerDigits));
    to += integerDigits;
  }
  if (decimals > 0) {
    *to++ = '.';
    std::memcpy(to, text.data() + fractionStart, static_cast<size_t>(fractionDigits));
    to += fractionDigits;
    std::memset(to, '0', static_cast<size_t>(decimals - fractionDigits));
    to += decimals - fractionDigits;
  }
  out.assign(buffer, to);
  return true;
}

int ParseInteger(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (IsDigit(*p)) {
    // Growth stops once value exceeds 2147483648, so long long cannot overflow however many digits
    // follow. That limit still lets -2147483648 through exactly, while "3000000000" ends as
    // INT_MAX.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace dbengine
