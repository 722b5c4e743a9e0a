// Numbers as the engine stores them: read and written with "." as decimal
// point, whatever the process locale says.
#pragma once

#include <string>
#include <string_view>

namespace dbengine {

// Longest text a stored number may have; longer results are refused.
constexpr size_t kMaxNumberText = 1023;

// Reads the number at the start of text as the C run time's _atold does in
// the "C" locale: leading white space, a sign, digits with one ".", an
// exponent; the rest is ignored and a text without digits reads as 0.
// Returns false, with value 0, for "inf", "nan" and numbers too large for
// an extended real.
bool ParseExtended(const char* text, long double& value);

// The value in fixed point with the given decimals (negative counts as 0),
// exact halves rounded away from zero. Returns false and leaves out empty
// when the value is not finite or the text would exceed kMaxNumberText.
bool FormatFixed(long double value, int decimals, std::string& out);

// What FormatFixed gives for the number that ParseExtended reads from a
// plain decimal text ("-", "+", digits with one "." or "," and at most
// `decimals` fraction digits, 18 digits in all), found on the digits alone.
// False, out unchanged, for any other text.
bool FormatPlainDecimal(std::string_view text, int decimals, std::string& out);

// The integer value at the start of text like atoi: white space, sign,
// digits; clamped to the int range; 0 without digits.
int ParseInteger(const char* text);

}  // namespace dbengine
