// Conversions between values, numbers and texts. Numbers are read and
// written without the process locale: "." is always the decimal point.
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <locale.h>

#include "vorlan/query/qx_expression.h"

namespace {

locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at text (sign, digits, point, digits,
// exponent), 0 when none begins there.
size_t DecimalPrefix(const char* text) {
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  while (IsDigit(text[i])) ++i, ++digits;
  if (text[i] == '.') {
    ++i;
    while (IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (IsDigit(text[j])) {
      while (IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The value of a short decimal number (at most 19 digits, an exponent
// small enough) computed as one correctly rounded operation on exact
// operands, which gives the same long double as strtold. False when the
// text is outside that range.
bool FastDecimal(const char* text, size_t length, long double& number) {
  static constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                            1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                            1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                            1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    if (mantissa == 0 && text[i] == '0') continue;
    if (++digits > 19) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i < length && text[i] == '.') {
    for (++i; i < length && IsDigit(text[i]); ++i) {
      ++scale;
      if (mantissa == 0 && text[i] == '0') continue;
      if (++digits > 19) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(text[i] - '0');
    }
  }
  if (i != length) return false;  // an exponent: left to strtold
  if (scale > 27) return false;
  const long double value = static_cast<long double>(mantissa) / kPowers[scale];
  number = negative ? -value : value;
  return true;
}

// FastDecimal straight on the text, in one pass, for the commonest case:
// digits with at most one point and nothing after them that could start
// an exponent. False for anything else, which the general path reads.
bool FastLeadingDecimal(const char* text, long double& number) {
  static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L,
                                            1e7L, 1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L,
                                            1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  bool any = false;
  for (; IsDigit(*p); ++p) {
    any = true;
    if (mantissa == 0 && *p == '0') continue;
    if (++digits > 19) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (*p == '.') {
    for (++p; IsDigit(*p); ++p) {
      any = true;
      if (++scale > 19) return false;
      if (mantissa == 0 && *p == '0') continue;
      if (++digits > 19) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  if (!any || *p == 'e' || *p == 'E') return false;
  const long double value = static_cast<long double>(mantissa) / kPowers[scale];
  number = negative ? -value : value;
  return true;
}

}  // namespace

const char* const QX_ErrDefs::Messages[42] = {
    nullptr,
    NoMemory,
    NoQuery,
    EmptyInput,
    NumberExpected,
    FloatDomain,
    FloatOverflow,
    FloatUnderflow,
    DivisionByZero,
    ArithmeticError,
    IntegerRange,
    StringExpected,
    VarExpected,
    VariableNameExpected,
    TooManyDefinitions,
    AlreadyDefined,
    UnknownIdentifier,
    IllegalFieldIndex,
    FieldAccessFailed,
    AssignmentFailed,
    ReadOnlyField,
    NameTooLong,
    StringTooLong,
    MissingQuote,
    IllegalCharacter,
    SyntaxError,
    IllegalAssignment,
    AssignmentExpected,
    ThenExpected,
    DoExpected,
    UntilExpected,
    SemicolonExpected,
    ColonExpected,
    BraceExpected,
    ParenthesisExpected,
    BracketOpenExpected,
    BracketCloseExpected,
    ParameterListOpenExpected,
    ParameterExpected,
    ParameterListCloseExpected,
    CancelledByUser,
    InvalidStringIndex,
};

QX_Message QX_Utilities::GetNumber(const QX_Expression* value, long double& number) {
  if (value == nullptr) {
    number = 0;
    return nullptr;
  }
  if (value->Kind() == QX_Expression::KindNumber) {
    number = static_cast<const QX_NumExpr*>(value)->Value;
    return nullptr;
  }
  return TextToNumber(static_cast<const QX_StrExpr*>(value)->Text(), number);
}

QX_Message QX_Utilities::GetInteger(const QX_Expression* value, int& integer) {
  long double number = 0;
  if (QX_Message message = GetNumber(value, number)) return message;
  return ToInteger(number, integer);
}

bool QX_Utilities::IsTrue(const QX_Expression* value) {
  if (value == nullptr) return false;
  if (value->Kind() == QX_Expression::KindNumber) {
    const long double number = static_cast<const QX_NumExpr*>(value)->Value;
    return number != 0 && !std::isnan(number);
  }
  return static_cast<const QX_StrExpr*>(value)->Text()[0] != '\0';
}

QX_Message QX_Utilities::TextToNumber(const char* text, long double& number) {
  number = 0;
  if (text == nullptr) return nullptr;
  while (IsBlank(*text)) ++text;
  if (FastLeadingDecimal(text, number)) return nullptr;
  const size_t length = DecimalPrefix(text);
  if (length == 0) return nullptr;
  if (FastDecimal(text, length, number)) return nullptr;
  // strtold would also read hexadecimal numbers, "inf" and "nan": it only
  // sees the decimal prefix.
  char small[64];
  std::string large;
  const char* digits = small;
  if (length < sizeof small) {
    std::memcpy(small, text, length);
    small[length] = '\0';
  } else {
    large.assign(text, length);
    digits = large.c_str();
  }
  errno = 0;
  feclearexcept(FE_ALL_EXCEPT);
  const long double result = strtold_l(digits, nullptr, CLocale());
  if (errno != 0) {
    number = 0;
    return FloatErrorText(result);
  }
  number = result;
  return nullptr;
}

QX_Message QX_Utilities::ToInteger(long double number, int& integer) {
  if (!(number >= -2147483648.0L && number <= 2147483647.0L)) return IntegerRange;  // NaN too
  integer = static_cast<int>(number);
  return nullptr;
}

QX_Message QX_Utilities::FloatErrorText(long double result) {
  const int error = errno;
  // glibc reports a pole error (log(0), pow(0, -1)) as ERANGE with the
  // divide-by-zero flag; it belongs with the domain errors.
  if (error == EDOM || fetestexcept(FE_INVALID | FE_DIVBYZERO) || std::isnan(result))
    return FloatDomain;
  // A result that underflowed to a subnormal number counts as an underflow
  // too, not as an overflow.
  if (error == ERANGE)
    return result == 0 || std::fabs(result) < LDBL_MIN ? FloatUnderflow : FloatOverflow;
  return std::fabs(result) <= LDBL_MAX ? NumberExpected : FloatOverflow;
}

int QX_Utilities::NumberToText(long double number, char (&text)[32]) {
  if (std::isnan(number)) {
    std::memcpy(text, "nan", 4);
    return 3;
  }
  const locale_t previous = uselocale(CLocale());
  int length = std::snprintf(text, sizeof text, "%.18Lg", number);
  uselocale(previous);
  if (length < 0 || length >= static_cast<int>(sizeof text)) {
    text[sizeof text - 1] = '\0';
    length = static_cast<int>(std::strlen(text));
  }
  return length;
}

std::ostream& QX_Utilities::Indent(std::ostream& stream, int level) {
  for (int i = 0; i < level; ++i) stream << "  ";
  return stream;
}

char* QX_Utilities::NewText(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}
