// Locale-free number texts on std::to_chars and strtold_l in the C locale.
#include "vorlan/engine/number_text.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dbengine {

namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word) {
    if ((*text | 0x20) != *word) return false;
  }
  return true;
}

// Fixed-point text at the given precision; empty when it does not fit.
std::string ToFixed(long double value, int precision) {
  std::vector<char> buffer(kMaxNumberText + 2);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer.data(), result.ptr);
}

// Adds one unit in the last digit of a fixed-point magnitude text.
void IncrementLastDigit(std::string& text) {
  size_t i = text.size();
  while (i > 0) {
    --i;
    char& c = text[i];
    if (c == '.') continue;
    if (!IsDigit(c)) {
      text.insert(i + 1, "1");
      return;
    }
    if (c != '9') {
      ++c;
      return;
    }
    c = '0';
  }
  text.insert(0, "1");
}

}  // namespace

bool ParseExtended(const char* text, long double& value) {
  value = 0;
  if (text == nullptr) return true;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  std::string number;
  if (*p == '+' || *p == '-') number += *p++;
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
  if (!std::isfinite(read)) return false;
  value = read;
  return true;
}

bool FormatFixed(long double value, int decimals, std::string& out) {
  out.clear();
  if (!std::isfinite(value)) return false;
  if (decimals < 0) decimals = 0;
  if (static_cast<size_t>(decimals) > kMaxNumberText) return false;
  // An exact half at this precision shows as a final 5 one digit further
  // and reads back as the same value; round it away from zero.
  std::string longer = ToFixed(value, decimals + 1);
  if (!longer.empty() && longer.back() == '5' &&
      strtold_l(longer.c_str(), nullptr, CLocale()) == value) {
    longer.pop_back();
    if (decimals == 0) longer.pop_back();  // the point
    IncrementLastDigit(longer);
    if (longer.size() > kMaxNumberText) return false;
    out = longer;
    return true;
  }
  std::string text = ToFixed(value, decimals);
  if (text.empty() || text.size() > kMaxNumberText) return false;
  out = text;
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
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace dbengine
