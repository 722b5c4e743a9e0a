// common_utils: formatting into a growing buffer, fixed-point numbers with
// the system's decimal character, thousands points, durations.
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/number_text.h"

namespace {

int ReadNumber(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return value;
}

// Walks the format once and steps over the arguments as vsprintf takes
// them, summing the module's estimate of each conversion.
int Estimate(const char* format, va_list arguments) {
  int total = 0;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      ++total;
      ++p;
      continue;
    }
    ++p;
    if (*p == '\0') break;
    if (*p == '%') {
      ++total;
      ++p;
      continue;
    }
    int extra = 0;
    while (*p == '-' || *p == '+' || *p == '0' || *p == ' ' || *p == '#') {
      if (*p == '#') extra += 2;
      ++p;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(arguments, int);
      if (width < 0) width = -width;
      ++p;
    } else {
      width = ReadNumber(p);
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = va_arg(arguments, int);
        ++p;
      } else {
        precision = ReadNumber(p);
      }
    }
    enum class Size { kNone, kShort, kLong, kLongLong, kLongDouble, kSizeT } size = Size::kNone;
    if (strncmp(p, "I64", 3) == 0) {
      size = Size::kLongLong;
      p += 3;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = Size::kLongLong;
      p += 2;
    } else if (p[0] == 'h' && p[1] == 'h') {
      size = Size::kShort;
      p += 2;
    } else if (*p == 'h') {
      size = Size::kShort;
      ++p;
    } else if (*p == 'l') {
      size = Size::kLong;
      ++p;
    } else if (*p == 'L') {
      size = Size::kLongDouble;
      ++p;
    } else if (*p == 'z' || *p == 'j' || *p == 't') {
      size = Size::kSizeT;
      ++p;
    } else if (*p == 'F' || *p == 'N') {
      ++p;
    }
    const char conversion = *p;
    if (conversion == '\0') break;
    ++p;
    const int sum = std::max(width, 0) + std::max(precision, 0);
    int estimate = 0;
    switch (conversion) {
      case 'c':
      case 'C':
        va_arg(arguments, int);
        estimate = 2;
        break;
      case 's':
      case 'S': {
        const bool wide = conversion == 'S' ? size != Size::kShort : size == Size::kLong;
        int length;
        if (wide) {
          const wchar_t* text = va_arg(arguments, const wchar_t*);
          length = text ? std::max(1, static_cast<int>(wcslen(text))) : 6;
        } else {
          const char* text = va_arg(arguments, const char*);
          length = text ? std::max(1, static_cast<int>(strlen(text))) : 6;
        }
        if (precision >= 0) length = std::min(length, precision);
        estimate = std::max(length, width);
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p':
        if (conversion == 'p' || size == Size::kLongLong || size == Size::kSizeT ||
            size == Size::kLong)
          va_arg(arguments, long long);
        else
          va_arg(arguments, int);
        estimate = std::max(32, sum);
        break;
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (size == Size::kLongDouble)
          va_arg(arguments, long double);
        else
          va_arg(arguments, double);
        estimate = std::max(128, sum);
        break;
      case 'f':
      case 'F':
        if (size == Size::kLongDouble)
          va_arg(arguments, long double);
        else
          va_arg(arguments, double);
        estimate = std::max(128, std::max(precision, 0) + 312);
        break;
      case 'n':
        va_arg(arguments, void*);
        break;
      default:
        break;
    }
    total += estimate + extra;
  }
  return total;
}

char g_decimal_char[2] = "";

char DecimalChar() {
  if (g_decimal_char[0] == '\0') {
    char value[8] = "";
    GetProfileStringA("intl", "sDecimal", ",", value, sizeof value);
    g_decimal_char[0] = value[0] ? value[0] : ',';
  }
  return g_decimal_char[0];
}

}  // namespace

int FormatLengthEstimateV(const char* format, va_list arguments) {
  if (!format) return 0;
  va_list copy;
  va_copy(copy, arguments);
  int estimate = Estimate(format, copy);
  va_end(copy);
  return estimate;
}

int FormatLengthEstimate(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int estimate = FormatLengthEstimateV(format, arguments);
  va_end(arguments);
  return estimate;
}

char* FormatToBuffer(char*& buffer, const char* format, ...) {
  if (!format) format = "";
  va_list arguments;
  va_start(arguments, format);
  size_t needed = static_cast<size_t>(FormatLengthEstimateV(format, arguments));
  // The estimate can fall short (a huge "%e" width, say): the exact length
  // decides, so the text is never cut and never overruns.
  va_list copy;
  va_copy(copy, arguments);
  int exact = vorlan_number::FormatInCLocaleV(nullptr, 0, format, copy);
  va_end(copy);
  if (exact > 0) needed = std::max(needed, static_cast<size_t>(exact));
  if (buffer && strlen(buffer) >= needed + 1) {
    buffer[needed + 1] = '\0';
  } else {
    delete[] buffer;
    buffer = new char[needed + 2];
    buffer[needed + 1] = '\0';
  }
  vorlan_number::FormatInCLocaleV(buffer, needed + 1, format, arguments);
  va_end(arguments);
  return buffer;
}

namespace {

constexpr uint64_t kPowersOfTen[20] = {1ULL,
                                       10ULL,
                                       100ULL,
                                       1000ULL,
                                       10000ULL,
                                       100000ULL,
                                       1000000ULL,
                                       10000000ULL,
                                       100000000ULL,
                                       1000000000ULL,
                                       10000000000ULL,
                                       100000000000ULL,
                                       1000000000000ULL,
                                       10000000000000ULL,
                                       100000000000000ULL,
                                       1000000000000000ULL,
                                       10000000000000000ULL,
                                       100000000000000000ULL,
                                       1000000000000000000ULL,
                                       10000000000000000000ULL};

// Writes the decimal digits of value backwards, ending before `end`;
// returns where they begin.
char* DigitsBackwards(unsigned __int128 value, char* end) {
  while (value > UINT64_MAX) {
    // 19 digits at a time through the slow 128-bit division.
    uint64_t chunk = static_cast<uint64_t>(value % kPowersOfTen[19]);
    value /= kPowersOfTen[19];
    for (int i = 0; i < 19; ++i, chunk /= 10) *--end = static_cast<char>('0' + chunk % 10);
  }
  uint64_t rest = static_cast<uint64_t>(value);
  do {
    *--end = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  return end;
}

// The same result as FormatFixedHalfAway below, found by integer arithmetic
// on the binary form: the value is m * 2^e with a 64-bit m, so value * 10^d
// is m * 10^d (at most 128 bits for d <= 19) shifted by e, and the bits
// shifted out decide the rounding exactly. Within these bounds the printed
// expansion of the other path never carries into the deciding digit, so
// both agree. False for what lies outside (more than 19 decimals,
// subnormal or very small or large values): the caller prints those.
bool FormatFixedExact(long double value, int decimals, std::string& text) {
  if constexpr (std::numeric_limits<long double>::digits != 64 || sizeof(long double) < 10) {
    return false;
  } else {
    if (decimals < 0 || decimals > 19) return false;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    uint64_t mantissa;
    uint16_t signAndExponent;
    std::memcpy(&mantissa, bytes, sizeof mantissa);
    std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
    const bool negative = (signAndExponent & 0x8000) != 0;
    const int biased = signAndExponent & 0x7FFF;
    unsigned __int128 scaled = 0;
    if (mantissa != 0) {
      // Subnormal, infinite and unnormal encodings go the other way.
      if (biased == 0 || biased == 0x7FFF || (mantissa >> 63) == 0) return false;
      const int exponent = biased - 16383 - 63;
      const unsigned __int128 product =
          static_cast<unsigned __int128>(mantissa) * kPowersOfTen[decimals];
      if (exponent >= 0) {
        if (exponent >= 64 || (exponent > 0 && (product >> (128 - exponent)) != 0)) return false;
        scaled = product << exponent;
      } else {
        const int shift = -exponent;
        if (shift >= 128) return false;
        scaled = product >> shift;
        const unsigned __int128 remainder = product - (scaled << shift);
        if (remainder >= (static_cast<unsigned __int128>(1) << (shift - 1))) ++scaled;
      }
    }
    // The digits are written backwards behind room for the point: the
    // decimals move one place to the right, the point goes before them.
    char digits[72];
    char* const end = digits + sizeof digits - 1;
    char* begin = DigitsBackwards(scaled, end);
    // At least one digit before the point.
    while (end - begin < decimals + 1) *--begin = '0';
    char* last = end;
    if (decimals > 0) {
      std::memmove(end - decimals + 1, end - decimals, static_cast<size_t>(decimals));
      end[-decimals] = '.';
      ++last;
    }
    if (negative) *--begin = '-';
    text.assign(begin, last);
    return true;
  }
}

// The value in fixed point with `decimals` digits, an exact half rounded
// away from zero. printf rounds exact halves to even, so the digits come
// from an expansion far longer than a long double carries near a half and
// are rounded here. False when the value cannot be printed.
bool FormatFixedByPrintf(long double value, int decimals, std::string& text) {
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
  // Every digit carried (9.99 -> 10.00): a new leading 1 after any sign.
  const size_t at = static_cast<size_t>(i + 1);
  std::string carried;
  carried.reserve(text.size() + 1);
  carried.append(text, 0, at);
  carried.push_back('1');
  carried.append(text, at, std::string::npos);
  text.swap(carried);
  return true;
}

bool FormatFixedHalfAway(long double value, int decimals, std::string& text) {
  return FormatFixedExact(value, decimals, text) || FormatFixedByPrintf(value, decimals, text);
}

}  // namespace

bool FormatNumberText(long double value, int decimals, std::string& text) {
  return isfinite(value) && decimals >= 0 && decimals <= 1000 &&
         FormatFixedHalfAway(value, decimals, text);
}

char* FormatNumber(char* out, size_t outSize, long double value, int decimals, bool localeDecimal) {
  if (!out || outSize == 0) return nullptr;
  out[0] = '\0';
  std::string text;
  if (!FormatNumberText(value, decimals, text) || text.size() >= outSize) return nullptr;
  memcpy(out, text.c_str(), text.size() + 1);
  if (localeDecimal) {
    const char decimal = DecimalChar();
    for (char* c = out; *c; ++c)
      if (*c == '.') *c = decimal;
  }
  return out;
}

void GroupThousands(char*& text) {
  std::string input = text ? text : "";
  size_t first = input.find_first_not_of(' ');
  if (first == std::string::npos) return;
  size_t last = input.find_last_not_of(' ');
  const std::string trimmed = input.substr(first, last - first + 1);
  std::string work = trimmed;
  const bool negative = work[0] == '-';
  if (negative) work.erase(std::remove(work.begin(), work.end(), '-'), work.end());
  std::string integerPart = work;
  std::string decimalPart;
  size_t comma = work.find(',');
  if (comma != std::string::npos) {
    integerPart = work.substr(0, comma);
    decimalPart = work.substr(comma + 1);
  }
  const size_t r = integerPart.size() % 3;
  const size_t g = integerPart.size() / 3;
  std::string result = integerPart.substr(0, r);
  for (size_t i = 0; i < g; ++i) {
    if (!result.empty()) result += '.';
    result += integerPart.substr(r + 3 * i, 3);
  }
  if (!decimalPart.empty()) result += "," + decimalPart;
  if (negative) result = "-" + result;
  std::string trimmedWithoutPoints = trimmed;
  trimmedWithoutPoints.erase(
      std::remove(trimmedWithoutPoints.begin(), trimmedWithoutPoints.end(), '.'),
      trimmedWithoutPoints.end());
  std::string resultWithoutPoints = result;
  resultWithoutPoints.erase(
      std::remove(resultWithoutPoints.begin(), resultWithoutPoints.end(), '.'),
      resultWithoutPoints.end());
  const std::string& outcome =
      resultWithoutPoints != trimmedWithoutPoints ? trimmedWithoutPoints : result;
  char* replacement = new char[outcome.size() + 1];
  memcpy(replacement, outcome.c_str(), outcome.size() + 1);
  delete[] text;
  text = replacement;
}

char* FormatDuration(int seconds, char* buffer, size_t bufferSize, const char* label) {
  if (!buffer || bufferSize == 0) return buffer;
  snprintf(buffer, bufferSize, "%s %d:%.2d:%.2d", label ? label : "", seconds / 3600,
           (seconds / 60) % 60, seconds % 60);
  return buffer;
}
