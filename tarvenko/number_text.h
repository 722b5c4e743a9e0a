// Numbers as the calculator shows and reads them: fixed decimals, the
// locale's decimal character and thousands points, without the C locale.
#pragma once

#include <string>
#include <string_view>

// Size of the text buffers FormatNumber writes into.
inline constexpr int kNumberBufferSize = 260;

// Writes `value` with exactly `decimals` decimals (0 to 20) in fixed-point
// notation into `buffer` (at least kNumberBufferSize bytes) and returns it.
// An exact half rounds away from zero; a negative zero is written as zero.
// With `localize` the "." becomes the decimal character of WIN.INI [intl]
// sDecimal (read once per run, default ","), and with `group_thousands`
// also GroupThousands runs on the text. A value that is not finite, or whose
// text would not fit the buffer, gives an empty text. Thread-safe.
char* FormatNumber(char* buffer, double value, int decimals, bool localize, bool group_thousands);

// The same as a string.
std::string FormatNumberText(double value, int decimals, bool localize, bool group_thousands);

// Regroups the integer part of a number text: blanks are cut from both
// ends; the integer part (before the first `decimal` character) gets a
// thousands separator before every group of three digits counted from the
// right ("." when `decimal` is ",", else ","); a sign does not count as a
// digit. The fraction follows after `decimal` when it is not empty.
void GroupThousands(std::string& text, char decimal = ',');

// The decimal character FormatNumber uses when it localizes.
char CalculatorDecimalCharacter();

// What a number field holds.
enum class NumberStatus {
  kNumber,    // a number that the calculator can format
  kNoNumber,  // no leading number: reads as 0
  kTooLarge,  // a number too large to show (its text would not fit)
};

struct EditNumber {
  double value = 0;  // rounded to the asked decimals; 0 unless kNumber
  NumberStatus status = NumberStatus::kNoNumber;
};

// Reads the text of a number field as GetEditNumber does: with
// `remove_points` every "." is removed first; every "," becomes "."; then
// the leading number is read: blanks, an optional sign, digits with at most
// one ".", and an optional exponent. Anything else ("inf", "nan",
// hexadecimal, letters) ends the number; a text without digits there is no
// number. The value is rounded to `decimals` decimals (halves away from
// zero). Only the first 127 characters count, as in the edit field.
EditNumber ReadEditNumber(std::string_view text, int decimals, bool remove_points);
