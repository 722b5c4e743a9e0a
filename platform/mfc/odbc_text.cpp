// Text conversions of the database classes.
#include "platform/mfc/odbc_text.h"

#include "platform/kernel/text.h"

namespace mfc_odbc {

// Bytes map one to one to UTF-16 units, so the result is as long as the input and embedded zeros
// survive. Reading each as unsigned char keeps 0x80 and above from turning negative.
WideString WideFromAnsi(std::string_view ansi) {
  WideString wide;
  wide.reserve(ansi.size());
  for (unsigned char c : ansi) wide.push_back(static_cast<SQLWCHAR>(UnicodeFromAnsiChar(c)));
  return wide;
}

std::string AnsiFromWide(const SQLWCHAR* text, size_t length) {
  std::string ansi;
  ansi.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t unit = text[i];
    // The bound is tested before text[i + 1] is read, so a high surrogate in last place falls to
    // the next branch.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a pair outside the BMP: no Windows-1252 form
      ansi.push_back('?');
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      ansi.push_back('?');
    } else {
      ansi.push_back(static_cast<char>(AnsiCharFromUnicode(unit)));
    }
  }
  return ansi;
}

// Capacity counts SQLWCHAR units, not bytes, and caps the scan when no terminator is found.
std::string AnsiFromWideZ(const SQLWCHAR* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return AnsiFromWide(text, n);
}

// Folds ODBC 3 date and time codes (91 becomes 9) and wide character types into their older or
// narrow equivalents; other codes pass unchanged.
short LegacySqlType(short type) {
  switch (type) {
    case SQL_TYPE_DATE: return SQL_DATE;
    case SQL_TYPE_TIME: return SQL_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
    case SQL_WCHAR: return SQL_CHAR;
    case SQL_WVARCHAR: return SQL_VARCHAR;
    case SQL_WLONGVARCHAR: return SQL_LONGVARCHAR;
    default: return type;
  }
}

}  // namespace mfc_odbc
