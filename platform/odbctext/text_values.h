// Values of typed text columns, read without the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace odbctext {

// The text without blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

// The text with A-Z made a-z (names of files, keys and extensions).
std::string LowerAscii(std::string_view text);

// An integer: optional sign and decimal digits, nothing else; empty when
// it is none or beyond 64 bits.
std::optional<int64_t> ParseTextInteger(std::string_view text);

// A number with the decimal symbol: optional sign, digits, the symbol and
// digits, an exponent. With the decimal comma, "." may group thousands
// ("1.234,5"), but only before a comma, so "1.5" is no number there
// rather than fifteen. Empty when it is none or not finite.
std::optional<double> ParseTextFloat(std::string_view text, char decimal_symbol);

// A date "d.m.yyyy" or "yyyy-mm-dd", optionally followed by " H:M" or
// " H:M:S", as "yyyy-mm-dd hh:mm:ss"; empty when it is none or no real
// day or time.
std::optional<std::string> ParseTextDate(std::string_view text);

// The same into canonical[0..18], without a terminator; false when it is
// no date.
constexpr size_t kCanonicalDateLength = 19;
bool ParseTextDate(std::string_view text, char* canonical);

}  // namespace odbctext
