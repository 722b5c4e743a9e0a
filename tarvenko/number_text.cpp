// FormatNumber, GroupThousands and the reading of number fields.
#include "tarvenko/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/kernel/kernel.h"

namespace {

// FixedText clamps to this limit and then asks for one decimal more, so its longest text has 1 +
// 309 + 1 + 21 = 332 characters and fits the 400-byte buffer.
constexpr int kMaxDecimals = 20;

// Adds one unit in the last digit of an unsigned digit text that may hold a
// "." ("2.4" -> "2.5", "9.9" -> "10.0").
void IncrementMagnitude(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    // A 9 turns to 0 and the carry moves left; the insert after the loop is reached only when no
    // digit could absorb it.
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// `value` in fixed-point with `decimals` decimals, "." as decimal point,
// exact halves away from zero. Empty when not finite.
std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  // 309 integer digits, sign, point and the decimals.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals + 1);
  if (error != std::errc()) return {};
  std::string_view longer(buffer, static_cast<size_t>(end - buffer));
  std::string text;
  // A tie (k + 1/2) / 10^decimals is a multiple of 2^-(decimals + 1), so it
  // has at most decimals + 1 decimals and the longer text is then exact and
  // ends in 5. to_chars would round it to even.
  const double scaled = std::ldexp(value, decimals + 1);
  // Both tests are needed. 0.125 with 2 decimals scales to 1, a whole number, so it is a true tie
  // and becomes "0.13". 1.005 also prints as "1.005" but scales to about 8.04; its double lies
  // just below the tie, and the other branch gives "1.00".
  if (longer.back() == '5' && std::floor(scaled) == scaled) {
    bool negative = longer.front() == '-';
    // Drops the sign and the final 5, so the increment acts on the magnitude and negative ties
    // also move away from zero.
    std::string digits(longer.substr(negative ? 1 : 0, longer.size() - (negative ? 2 : 1)));
    // With 0 decimals "2.5" has become "2." here; without this the result would keep a trailing
    // point.
    if (!digits.empty() && digits.back() == '.') digits.pop_back();
    IncrementMagnitude(digits);
    text = negative ? "-" + digits : digits;
  } else {
    auto [end2, error2] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error2 != std::errc()) return {};
    text.assign(buffer, end2);
  }
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// WIN.INI [intl] sDecimal, default ",".
char ReadDecimalCharacter() {
  // Room for one character and the terminator, so a longer setting is cut to its first character.
  char value[2] = {};
  GetProfileStringA("intl", "sDecimal", ",", value, sizeof value);
  return value[0] ? value[0] : ',';
}

}  // namespace

char CalculatorDecimalCharacter() {
  // Simultaneous first calls wait for a single read, because a local static is initialized once.
  static const char decimal = ReadDecimalCharacter();
  return decimal;
}

void GroupThousands(std::string& text, char decimal) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const char thousands = decimal == '.' ? ',' : '.';
  size_t split = text.find(decimal);
  std::string integer = text.substr(0, split);
  std::string fraction = split == std::string::npos ? std::string() : text.substr(split + 1);
  std::string sign;
  if (!integer.empty() && (integer[0] == '-' || integer[0] == '+')) {
    sign = integer.substr(0, 1);
    integer.erase(0, 1);
  }
  std::string grouped;
  size_t head = integer.size() % 3;
  // A length divisible by three starts with a full group; a head of 0 would put a separator in
  // front, as in ".123.456". Seven digits give a head of 1: "1.234.567".
  if (head == 0 && !integer.empty()) head = 3;
  grouped = integer.substr(0, head);
  for (size_t at = head; at < integer.size(); at += 3) {
    grouped += thousands;
    grouped += integer.substr(at, 3);
  }
  text = sign + grouped;
  if (!fraction.empty()) {
    text += decimal;
    text += fraction;
  }
}

std::string FormatNumberText(double value, int decimals, bool localize, bool group_thousands) {
  std::string text = FixedText(value, decimals);
  if (localize && !text.empty()) {
    const char decimal = CalculatorDecimalCharacter();
    size_t point = text.find('.');
    // Must happen before grouping, because GroupThousands looks for this character to find where
    // the integer part ends.
    if (point != std::string::npos) text[point] = decimal;
    if (group_thousands) GroupThousands(text, decimal);
  }
  // Leaves room for the terminator that FormatNumber copies. 1e200 with 2 decimals has 204
  // characters and fits, but grouping adds 66 separators, and 270 is too long.
  if (text.size() >= static_cast<size_t>(kNumberBufferSize)) text.clear();
  return text;
}

char* FormatNumber(char* buffer, double value, int decimals, bool localize, bool group_thousands) {
  std::string text = FormatNumberText(value, decimals, localize, group_thousands);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

EditNumber ReadEditNumber(std::string_view text, int decimals, bool remove_points) {
  std::string number;
  for (char c : text.substr(0, 127)) {
    if (c == '.' && remove_points) continue;
    number += c == ',' ? '.' : c;
  }
  size_t at = 0;
  auto is_digit = [&](size_t i) {
    return i < number.size() && number[i] >= '0' && number[i] <= '9';
  };
  auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (at < number.size() && is_blank(number[at])) ++at;
  // One sign; from_chars takes no "+".
  if (at < number.size() && number[at] == '+') ++at;
  const size_t begin = at;
  // The minus stays inside the range given to from_chars. After a skipped "+" it is not accepted,
  // so "+-5" has no digits and is no number.
  if (at == begin && at < number.size() && number[at] == '-' &&
      (at == 0 || number[at - 1] != '+')) {
    ++at;
  }
  size_t digits = 0;
  long magnitude = 0;  // significant digits before the point
  while (is_digit(at)) {
    if (magnitude > 0 || number[at] != '0') ++magnitude;
    ++at, ++digits;
  }
  if (at < number.size() && number[at] == '.') {
    ++at;
    while (is_digit(at)) ++at, ++digits;
  }
  EditNumber result;
  if (digits == 0) return result;
  if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    size_t exponent = at + 1;
    bool negative = false;
    if (exponent < number.size() && (number[exponent] == '+' || number[exponent] == '-')) {
      negative = number[exponent] == '-';
      ++exponent;
    }
    // An "e" without digits after it is left out of the range, so "5e" reads as 5.
    if (is_digit(exponent)) {
      long power = 0;
      while (is_digit(exponent)) {
        // Further digits are skipped once the power is this large, which keeps a long exponent
        // from overflowing.
        if (power < 100000) power = power * 10 + (number[exponent] - '0');
        ++exponent;
      }
      // from_chars reports overflow and underflow with the same error, so this estimate tells them
      // apart: "1e400" gives 401, "1e-400" gives -399.
      magnitude += negative ? -power : power;
      at = exponent;
    }
  }
  double value = 0;
  auto [end, error] =
      std::from_chars(number.data() + begin, number.data() + at, value, std::chars_format::general);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is too large to show.
    if (magnitude <= 0) return {0, NumberStatus::kNumber};
    return {0, NumberStatus::kTooLarge};
  }
  if (error != std::errc()) return result;
  // Doubles from 2^53 up hold no fraction; others round through the text.
  if (std::fabs(value) < 9007199254740992.0) {
    std::string rounded = FixedText(value, decimals);
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), value);
  }
  // Tests the grouped text, the longest form, so an accepted number also formats ungrouped with
  // the same decimals.
  if (FormatNumberText(value, decimals, true, true).empty()) return {0, NumberStatus::kTooLarge};
  return {value, NumberStatus::kNumber};
}
