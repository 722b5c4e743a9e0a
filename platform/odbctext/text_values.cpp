// Values of typed text columns (see text_values.h).
#include "platform/odbctext/text_values.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace odbctext {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to max_digits digits at text[*at].
bool ReadNumber(std::string_view text, size_t* at, int max_digits, int* value, int min_digits = 1) {
  int digits = 0;
  int number = 0;
  while (*at < text.size() && IsDigit(text[*at]) && digits < max_digits) {
    number = number * 10 + (text[*at] - '0');
    ++*at, ++digits;
  }
  *value = number;
  // A further digit after the last one allowed fails the read, so "123" with max_digits 2 is
  // refused instead of leaving the 3 for the caller. *value and *at have changed by then even on
  // failure.
  return digits >= min_digits && (*at == text.size() || !IsDigit(text[*at]));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table is indexed directly, so month must be 1 to 12; ParseTextDate tests the month before
  // it calls here.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<int64_t> ParseTextInteger(std::string_view text) {
  // std::from_chars takes a leading minus but no plus, so the plus is dropped here. What follows
  // must not be a second sign: "+-5" and "++5" are refused.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text.front() == '+') return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters such as "12a"; a value beyond 64 bits comes back as
  // an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseTextFloat(std::string_view text, char decimal_symbol) {
  // The number in C form; a longer text is no number the columns take.
  if (text.size() > 400) return std::nullopt;
  // Each character pushed stands for one character consumed, so the 400 allowed above always fit.
  char buffer[408];
  size_t used = 0;
  const auto push = [&](char c) { buffer[used++] = c; };
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // Only a minus is copied, because std::from_chars refuses a leading plus.
    if (text[i] == '-') push('-');
    ++i;
  }
  size_t digits = 0;
  bool grouped = false;
  size_t group = 0;  // digits since the last group mark
  // With the decimal comma the first group has one to three digits and each later one exactly
  // three: "1.234.567,8" is pushed as 1234567.8, while "1234.567,8" stops at the dot and fails the
  // test for leftover text below.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      push(c);
      ++digits, ++group;
    } else if (c == '.' && decimal_symbol == ',' && digits > 0 && (grouped ? group == 3 : group <= 3)) {
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  // The group before the decimal comma must be complete too, so "1.23,4" is refused.
  if (grouped && group != 3) return std::nullopt;
  bool has_decimal = false;
  if (i < text.size() && text[i] == decimal_symbol) {
    has_decimal = true;
    push('.');
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      push(text[i]);
      ++digits;
    }
  }
  // Digits on either side of the symbol count, so ",5" and "5," are both numbers but a lone "," is
  // not.
  if (digits == 0 || (grouped && !has_decimal)) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    push('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) push(text[i++]);
    const size_t start = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) push(text[i]);
    if (i == start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(buffer, buffer + used, value);
  // An overflowing number such as 1e999 is reported as an error by std::from_chars. The isfinite
  // test guards the result as well.
  if (error != std::errc() || end != buffer + used || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> ParseTextDate(std::string_view text) {
  char canonical[kCanonicalDateLength];
  // The array has no terminator, so the string is built with an explicit length.
  if (!ParseTextDate(text, canonical)) return std::nullopt;
  return std::string(canonical, kCanonicalDateLength);
}

bool ParseTextDate(std::string_view text, char* canonical) {
  int day = 0, month = 0, year = 0;
  size_t at = 0;
  int first = 0;
  // Up to four digits are read because the form is not known yet. Since reading began at 0, the
  // position now equals the digit count: four before "-" mean a year, one or two before "." mean a
  // day.
  if (!ReadNumber(text, &at, 4, &first)) return false;
  if (at < text.size() && text[at] == '-' && at == 4) {
    year = first;
    ++at;
    // The separator is stepped over inside the condition, so the order of the tests matters: the
    // bounds check must come before text[at++]. This form needs two-digit months and days, while
    // the dotted form also takes one digit.
    if (!ReadNumber(text, &at, 2, &month, 2) || at >= text.size() || text[at++] != '-' ||
        !ReadNumber(text, &at, 2, &day, 2)) {
      return false;
    }
  } else if (at < text.size() && text[at] == '.' && at <= 2) {
    day = first;
    ++at;
    if (!ReadNumber(text, &at, 2, &month) || at >= text.size() || text[at++] != '.' ||
        !ReadNumber(text, &at, 4, &year, 4)) {
      return false;
    }
  } else {
    return false;
  }
  // The month range is tested before DaysInMonth uses it as an index. 29.2.2000 passes, 29.2.1900
  // does not, as 1900 is no leap year.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int hour = 0, minute = 0, second = 0;
  // Without a time the clock stays at 00:00:00. Once anything follows the date it must be a blank
  // and a full time, so even a single trailing blank is refused.
  if (at < text.size()) {
    if (text[at++] != ' ' || !ReadNumber(text, &at, 2, &hour) || at >= text.size() || text[at++] != ':' ||
        !ReadNumber(text, &at, 2, &minute)) {
      return false;
    }
    if (at < text.size() && (text[at++] != ':' || !ReadNumber(text, &at, 2, &second))) return false;
    if (at != text.size() || hour > 23 || minute > 59 || second > 59) return false;
  }
  // The output is first touched here, so a refused text leaves the caller's buffer as it was. The
  // template supplies the separators: "1.2.2024 9:05" becomes "2024-02-01 09:05:00".
  std::memcpy(canonical, "0000-00-00 00:00:00", kCanonicalDateLength);
  const auto put = [&](size_t at, int value, int digits) {
    // Digits are filled from the right, which gives leading zeros: month 7 puts '7' at 6 and '0'
    // at 5.
    for (int k = digits - 1; k >= 0; --k, value /= 10) canonical[at + k] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4), put(5, month, 2), put(8, day, 2), put(11, hour, 2), put(14, minute, 2), put(17, second, 2);
  return true;
}

}  // namespace odbctext
