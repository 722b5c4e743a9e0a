// Texts across the ODBC boundary and values into the application's C types.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/odbctext/ansi_text.h"
#include "platform/odbctext/driver.h"
#include "platform/odbctext/text_values.h"

namespace odbctext {

// Takes the driver's own Windows-1252 wording, turns it into UTF-8 and hands it to ErrorUtf8, so a
// record holds UTF-8 whichever way it came in. Text that is already UTF-8 must go to ErrorUtf8
// directly, or its multi-byte characters would be converted twice.
SQLRETURN Diagnostics::Error(const char* state, std::string_view message, SQLINTEGER native) {
  return ErrorUtf8(state, Utf8FromWindows1252(message), native);
}

// Appends a record and returns SQL_ERROR, so a caller can report and leave in one return
// statement. Earlier records stay; only Clear removes them.
SQLRETURN Diagnostics::ErrorUtf8(const char* state, std::string_view message, SQLINTEGER native) {
  records.push_back({state, native, std::string(message)});
  last_return = SQL_ERROR;
  return SQL_ERROR;
}

// Adds a warning without returning a code, so the caller has to return SQL_SUCCESS_WITH_INFO
// itself.
void Diagnostics::Warn(const char* state, std::string_view message, SQLINTEGER native) {
  records.push_back({state, native, Utf8FromWindows1252(message)});
  // A warning lifts only a plain success. After an error last_return stays SQL_ERROR, whatever
  // warnings follow.
  if (last_return == SQL_SUCCESS) last_return = SQL_SUCCESS_WITH_INFO;
}

// Builds a cell for the row the cursor stands on. The cell's text is a view into rows, so rows
// must not be changed while the cell is in use.
Cell StaticResult::Get(size_t column) {
  Cell cell;
  // row_ counts from 1 and is 0 before the first Step, so both ends are tested before row_ - 1 is
  // used as an index. Before the first row, after the last, or past a short row the answer is a
  // NULL cell, not an error.
  if (row_ == 0 || row_ > rows.size() || column >= rows[row_ - 1].size()) return cell;
  const Value& value = rows[row_ - 1][column];
  cell.kind = value.kind;
  cell.integer = value.integer;
  // Value has no member for a real number, so real merely mirrors the integer.
  cell.real = static_cast<double>(value.integer);
  cell.text = value.text;
  return cell;
}

// Folds only A to Z. All other bytes, including those of UTF-8 umlauts, must be equal as they
// stand, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Works by recursion: each call settles the first pattern element and passes the rest of both
// texts on. The whole text has to match, so an exhausted pattern succeeds only with an exhausted
// text.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  char p = pattern.front();
  if (p == '%') {
    // Tries every length for the wildcard, beginning with none. The bound includes text.size(), so
    // that a trailing percent sign also matches the empty rest: "ab" against "ab%" succeeds at i =
    // 0 with both sides empty.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (MatchesPattern(text.substr(i), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (p == '_') return MatchesPattern(text.substr(1), pattern.substr(1));
  size_t used = 1;
  // An escaped character is compared literally and uses up two pattern bytes, so "a\_b" matches
  // "a_b" but not "axb". A backslash at the very end of the pattern has nothing to escape and
  // stands for itself.
  if (p == '\\' && pattern.size() > 1) p = pattern[1], used = 2;
  if (!EqualsNoCase(text.substr(0, 1), std::string_view(&p, 1))) return false;
  return MatchesPattern(text.substr(1), pattern.substr(used));
}

// --- UTF-8 and UTF-16 ---

std::string Utf8FromWide(const SQLWCHAR* text, SQLINTEGER length) {
  std::string out;
  // A null pointer gives an empty text, whatever the length says.
  if (!text) return out;
  size_t count = 0;
  // SQL_NTS asks for a count up to the terminating zero. Any other negative length leaves count at
  // 0 and so gives an empty text.
  if (length == SQL_NTS) {
    while (text[count]) ++count;
  } else if (length > 0) {
    count = static_cast<size_t>(length);
  }
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    // A high surrogate counts only together with a low one directly after it, and i + 1 < count
    // keeps the look-ahead inside the given length.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra ++i then skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form and becomes the replacement
      // character.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Decodes by the lead byte, and each branch first checks that the bytes it reads are there. Bad
// input never stops the conversion, it only leaves replacement characters.
std::u16string WideFromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // These defaults cover a stray continuation byte and a sequence cut off at the end: one
    // replacement character, one byte forward. E2 82 at the end of the text therefore gives two
    // replacement characters.
    char32_t c = 0xFFFD;
    size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size()) {
      // The lead byte gives five bits and the next byte six: C3 BC becomes (3 << 6) | 0x3C = 0xFC,
      // the letter ü.
      c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F), length = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < text.size()) {
      c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F), length = 3;
    } else if (b >= 0xF0 && i + 3 < text.size()) {
      c = ((b & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
          (text[i + 3] & 0x3F);
      length = 4;
    }
    i += length;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // Splits a code point above the 16-bit range into a surrogate pair: 0x1F600 less 0x10000 is
      // 0xF600, which gives D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      // What is still above 0xFFFF here lies beyond 0x10FFFF, the end of Unicode, and is replaced
      // as well.
      out.push_back(static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c));
    }
  }
  return out;
}

// Converts the whole text first, because the full length has to be reported even when only a part
// fits. For "Preis" and a buffer of 8 bytes, room is 4, "Pre" and the terminator are written, and
// *length is 10.
SQLRETURN CopyOutWide(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_size, Unit unit, SQLLEN* length,
                      Diagnostics* diag) {
  const std::u16string wide = WideFromUtf8(text);
  // The factor between UTF-16 units and the unit the caller counts in; it applies to both the
  // reported length and the buffer size.
  const SQLLEN unit_size = unit == Unit::kBytes ? sizeof(SQLWCHAR) : 1;
  // Set before any early return, so a caller can pass no buffer just to learn the size it needs.
  // The terminator is not counted.
  if (length) *length = static_cast<SQLLEN>(wide.size()) * unit_size;
  if (!buffer || buffer_size <= 0) return wide.empty() ? SQL_SUCCESS : (diag->Warn("01004", "Text gekürzt"), SQL_SUCCESS_WITH_INFO);
  const size_t room = static_cast<size_t>(buffer_size / unit_size);  // characters incl. terminator
  // One byte of buffer cannot hold even the terminator, so nothing is written, and an empty text
  // is reported as cut too.
  if (room == 0) {
    diag->Warn("01004", "Text gekürzt");
    return SQL_SUCCESS_WITH_INFO;
  }
  // One unit is kept back for the terminator; room is at least 1 here, so the subtraction cannot
  // wrap.
  const size_t copied = std::min(wide.size(), room - 1);
  auto* out = static_cast<SQLWCHAR*>(buffer);
  for (size_t i = 0; i < copied; ++i) out[i] = wide[i];
  out[copied] = 0;
  if (copied < wide.size()) {
    diag->Warn("01004", "Text gekürzt");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

// The counterpart of CopyOutWide for bytes: the text is copied as the UTF-8 it already is. "Preis"
// with a buffer of 4 gives "Pre" and a terminator, with *length 5.
SQLRETURN CopyOutNarrow(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_size, SQLLEN* length,
                        Diagnostics* diag) {
  if (length) *length = static_cast<SQLLEN>(text.size());
  if (!buffer || buffer_size <= 0) {
    if (text.empty()) return SQL_SUCCESS;
    diag->Warn("01004", "Text gekürzt");
    return SQL_SUCCESS_WITH_INFO;
  }
  // buffer_size is at least 1 after the test above, so taking one byte off for the terminator
  // cannot wrap.
  const size_t copied = std::min(text.size(), static_cast<size_t>(buffer_size) - 1);
  std::memcpy(buffer, text.data(), copied);
  static_cast<char*>(buffer)[copied] = 0;
  if (copied < text.size()) {
    diag->Warn("01004", "Text gekürzt");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

// --- Values ---

namespace {

std::string TextOfNumber(const Cell& cell) {
  // Room to spare: an int64_t takes at most 20 characters and the shortest form of a double at
  // most 24.
  char buffer[64];
  if (cell.kind == CellKind::kInteger) {
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, cell.integer);
    return std::string(buffer, end);
  }
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, cell.real);
  return std::string(buffer, end);
}

struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "yyyy-mm-dd hh:mm:ss" as the driver stores dates, or any text the
// date columns accept.
bool ReadCanonicalDate(std::string_view text, DateParts* parts) {
  // A template of the accepted form: d stands for a digit, every other character for itself.
  // sizeof counts the terminator too, hence the - 1 that leaves 19 characters.
  static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kShape[i]) return false;
  }
  // Needs no checks of its own, because the loop above has proved that every position read here
  // holds a digit.
  const auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t k = 0; k < digits; ++k) value = value * 10 + (text[at + k] - '0');
    return value;
  };
  *parts = {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  // The fields are already stored when this range test runs, so parts may be used only after a
  // true result.
  return parts->month >= 1 && parts->month <= 12 && parts->day >= 1 && parts->day <= 31 && parts->hour < 24 &&
         parts->minute < 60 && parts->second < 60;
}

// Tries the stored form first and falls back to the looser parser only for other texts.
bool ReadDate(std::string_view text, DateParts* parts) {
  if (ReadCanonicalDate(text, parts)) return true;  // as the driver stores dates
  const std::optional<std::string> canonical = ParseTextDate(TrimBlanks(text));
  // The parser's result goes through the same strict reader, so whatever is not in the canonical
  // form or range is refused here as well.
  return canonical && ReadCanonicalDate(*canonical, parts);
}

// A number of a cell: from a number, or from a text in C form.
bool ReadNumber(const Cell& cell, double* real, int64_t* integer, bool* is_integer) {
  // *integer is set only when *is_integer becomes true, while *real is set on every success.
  // Callers wanting a double can ignore the other two.
  if (cell.kind == CellKind::kInteger) {
    *integer = cell.integer, *real = static_cast<double>(cell.integer), *is_integer = true;
    return true;
  }
  if (cell.kind == CellKind::kReal) {
    *real = cell.real, *is_integer = false;
    return true;
  }
  // A NULL cell would also arrive here and be read as an empty text; WriteCell deals with NULL
  // before it converts anything.
  const std::string_view text = TrimBlanks(cell.text);
  // Integers are tried before floats so that large ones keep all their digits: 9007199254740993
  // read as a double would become 9007199254740992.
  if (const std::optional<int64_t> value = ParseTextInteger(text)) {
    *integer = *value, *real = static_cast<double>(*value), *is_integer = true;
    return true;
  }
  if (const std::optional<double> value = ParseTextFloat(text, '.')) {
    *real = *value, *is_integer = false;
    return true;
  }
  return false;
}

// Target and indicator are written only after all checks have passed, so after an error the
// application's buffer is as it was.
template <typename T>
SQLRETURN WriteInteger(const Cell& cell, SQLPOINTER target, SQLLEN* indicator, Diagnostics* diag) {
  double real = 0;
  int64_t integer = 0;
  bool is_integer = false;
  if (!ReadNumber(cell, &real, &integer, &is_integer)) return diag->Error("22018", "Ungültiger Zahlenwert");
  SQLRETURN rc = SQL_SUCCESS;
  if (!is_integer) {
    // Cuts toward zero before the range is tested, so the fraction alone never causes an overflow:
    // 32767.9 fits a SQLSMALLINT as 32767, and -0.5 becomes 0 even for an unsigned type. Both give
    // warning 01S07.
    const double whole = std::trunc(real);
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
        whole > static_cast<double>(std::numeric_limits<T>::max())) {
      return diag->Error("22003", "Zahl außerhalb des Wertebereichs");
    }
    if (whole != real) {
      diag->Warn("01S07", "Nachkommastellen abgeschnitten");
      rc = SQL_SUCCESS_WITH_INFO;
    }
    integer = static_cast<int64_t>(whole);
  } else if ((std::numeric_limits<T>::is_signed && (integer < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                                                     integer > static_cast<int64_t>(std::numeric_limits<T>::max()))) ||
             (!std::numeric_limits<T>::is_signed &&
              (integer < 0 || static_cast<uint64_t>(integer) > static_cast<uint64_t>(std::numeric_limits<T>::max())))) {
    // Integers out of range are an error, never cut to the low bytes: 70000 for a SQLSMALLINT ends
    // here.
    return diag->Error("22003", "Zahl außerhalb des Wertebereichs");
  }
  const T value = static_cast<T>(integer);
  // Copied bytewise because the application's address need not be aligned for T.
  std::memcpy(target, &value, sizeof value);
  if (indicator) *indicator = sizeof value;
  return rc;
}

}  // namespace

// Without offset a value is written in one go. With offset, the caller keeps one counter per
// column between calls: 0 means nothing read yet, SIZE_MAX means finished, anything between is the
// place where the next piece begins. The caller must set it back to 0 for a new row.
SQLRETURN WriteCell(const Cell& cell, const ColumnInfo& column, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN length, SQLLEN* indicator, size_t* offset, Diagnostics* diag) {
  if (cell.kind == CellKind::kNull) {
    // NULL too is delivered once; the next call for the same column gets SQL_NO_DATA.
    if (offset && *offset == SIZE_MAX) return SQL_NO_DATA;
    // NULL can be told only through the indicator, so without one the call has to fail.
    if (!indicator) return diag->Error("22002", "Indikatorvariable erforderlich, aber nicht angegeben");
    *indicator = SQL_NULL_DATA;
    if (offset) *offset = SIZE_MAX;
    return SQL_SUCCESS;
  }
  // The application leaves the choice to the driver, so the column's type decides; types not named
  // here go out as characters.
  if (c_type == SQL_C_DEFAULT) {
    switch (column.sql_type) {
      case SQL_INTEGER: c_type = SQL_C_SLONG; break;
      case SQL_DOUBLE: c_type = SQL_C_DOUBLE; break;
      case SQL_TYPE_TIMESTAMP: c_type = SQL_C_TYPE_TIMESTAMP; break;
      default: c_type = SQL_C_CHAR; break;
    }
  }
  switch (c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY: {
      // This string must live as long as text, which only points into it when the cell holds a
      // number.
      const std::string number = cell.kind == CellKind::kText ? std::string() : TextOfNumber(cell);
      const std::string_view text = cell.kind == CellKind::kText ? cell.text : std::string_view(number);
      size_t done = offset ? *offset : 0;
      if (done == SIZE_MAX) return SQL_NO_DATA;
      SQLRETURN rc;
      if (c_type == SQL_C_BINARY) {
        if (offset && done > 0 && done >= text.size()) return SQL_NO_DATA;
        // The offset is capped because it may come from a call with another C type and lie beyond
        // this text; without the cap the subtraction would wrap.
        const size_t left = text.size() - std::min(done, text.size());
        // The indicator gets what was left before this call, not the whole length, so it shrinks
        // from call to call.
        if (indicator) *indicator = static_cast<SQLLEN>(left);
        // Binary data has no terminator, so the full length can be used. Without a target nothing
        // is copied, and the call only reports the size.
        const size_t copied = target ? std::min(left, static_cast<size_t>(std::max<SQLLEN>(length, 0))) : 0;
        if (copied) std::memcpy(target, text.data() + done, copied);
        rc = copied < left ? (diag->Warn("01004", "Daten gekürzt"), SQL_SUCCESS_WITH_INFO) : SQL_SUCCESS;
        done += copied;
      } else if (c_type == SQL_C_CHAR) {
        if (offset && done > 0 && done >= text.size()) return SQL_NO_DATA;
        // substr throws when the start lies beyond the end, hence the cap. "Hallo Welt" with a
        // length of 5 arrives as "Hall", "o We" and "lt", with the indicator at 10, 6 and 2; a
        // fourth call gets SQL_NO_DATA.
        const std::string_view rest = text.substr(std::min(done, text.size()));
        SQLLEN full = 0;
        rc = CopyOutNarrow(rest, target, length, &full, diag);
        if (indicator) *indicator = full;
        // Must match what CopyOutNarrow copied, one byte less than the buffer for its terminator,
        // or the next piece would repeat or skip text.
        done += length > 0 ? std::min(rest.size(), static_cast<size_t>(length - 1)) : 0;
      } else {
        // ASCII, the usual case, is widened in place.
        bool ascii = true;
        for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        const std::u16string wide = ascii ? std::u16string() : WideFromUtf8(text);
        // In this branch the offset counts UTF-16 units, not bytes; only the indicator and length
        // are in bytes.
        const size_t units = ascii ? text.size() : wide.size();
        if (offset && done > 0 && done >= units) return SQL_NO_DATA;
        const size_t left = units - std::min(done, units);
        if (indicator) *indicator = static_cast<SQLLEN>(left * sizeof(SQLWCHAR));
        // Rounds down, so an odd last byte of the buffer is left alone: 9 bytes hold 4 units,
        // three characters and the terminator.
        const size_t room = length > 0 ? static_cast<size_t>(length) / sizeof(SQLWCHAR) : 0;
        const size_t copied = room ? std::min(left, room - 1) : 0;
        if (target && room) {
          auto* out = static_cast<SQLWCHAR*>(target);
          for (size_t i = 0; i < copied; ++i) {
            out[i] = ascii ? static_cast<SQLWCHAR>(text[done + i]) : wide[done + i];
          }
          out[copied] = 0;
        }
        rc = copied < left ? (diag->Warn("01004", "Text gekürzt"), SQL_SUCCESS_WITH_INFO) : SQL_SUCCESS;
        done += copied;
      }
      // A complete delivery is marked as finished even for an empty text, which therefore succeeds
      // once and then gives SQL_NO_DATA.
      if (offset) *offset = rc == SQL_SUCCESS ? SIZE_MAX : done;
      return rc;
    }
    default: break;
  }
  // Every other type is written whole, once.
  if (offset) {
    if (*offset == SIZE_MAX) return SQL_NO_DATA;
    *offset = SIZE_MAX;
  }
  // Checked only now, since for characters and binary data a missing target is a legal question
  // for the length.
  if (!target) return diag->Error("HY009", "Kein Zielpuffer");
  switch (c_type) {
    case SQL_C_SLONG:
    case SQL_C_LONG: return WriteInteger<SQLINTEGER>(cell, target, indicator, diag);
    case SQL_C_ULONG: return WriteInteger<SQLUINTEGER>(cell, target, indicator, diag);
    case SQL_C_SSHORT:
    case SQL_C_SHORT: return WriteInteger<SQLSMALLINT>(cell, target, indicator, diag);
    case SQL_C_USHORT: return WriteInteger<SQLUSMALLINT>(cell, target, indicator, diag);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: return WriteInteger<SQLSCHAR>(cell, target, indicator, diag);
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return WriteInteger<SQLCHAR>(cell, target, indicator, diag);
    case SQL_C_SBIGINT: return WriteInteger<SQLBIGINT>(cell, target, indicator, diag);
    case SQL_C_UBIGINT: return WriteInteger<SQLUBIGINT>(cell, target, indicator, diag);
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT: {
      double real = 0;
      int64_t integer = 0;
      bool is_integer = false;
      // Only real is used below; ReadNumber fills it for integers as well.
      if (!ReadNumber(cell, &real, &integer, &is_integer)) return diag->Error("22018", "Ungültiger Zahlenwert");
      if (c_type == SQL_C_DOUBLE) {
        std::memcpy(target, &real, sizeof real);
        if (indicator) *indicator = sizeof real;
      } else {
        const auto value = static_cast<float>(real);
        std::memcpy(target, &value, sizeof value);
        if (indicator) *indicator = sizeof value;
      }
      return SQL_SUCCESS;
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
      DateParts parts;
      // Dates exist only as text here, so a number has no meaning as a date and is refused, not
      // reinterpreted.
      if (cell.kind != CellKind::kText) return diag->Error("07006", "Keine Umwandlung der Zahl in ein Datum");
      if (!ReadDate(cell.text, &parts)) return diag->Error("22018", "Ungültiger Datumswert");
      if (c_type == SQL_C_TYPE_DATE || c_type == SQL_C_DATE) {
        SQL_DATE_STRUCT value{static_cast<SQLSMALLINT>(parts.year), static_cast<SQLUSMALLINT>(parts.month),
                              static_cast<SQLUSMALLINT>(parts.day)};
        std::memcpy(target, &value, sizeof value);
        if (indicator) *indicator = sizeof value;
        // The date is already written; the lost time of day is only a warning, and midnight causes
        // none. The time types below drop the date without one.
        if (parts.hour || parts.minute || parts.second) {
          diag->Warn("01S07", "Uhrzeit abgeschnitten");
          return SQL_SUCCESS_WITH_INFO;
        }
      } else if (c_type == SQL_C_TYPE_TIME || c_type == SQL_C_TIME) {
        SQL_TIME_STRUCT value{static_cast<SQLUSMALLINT>(parts.hour), static_cast<SQLUSMALLINT>(parts.minute),
                              static_cast<SQLUSMALLINT>(parts.second)};
        std::memcpy(target, &value, sizeof value);
        if (indicator) *indicator = sizeof value;
      } else {
        // The braces zero the fraction, which DateParts does not carry.
        SQL_TIMESTAMP_STRUCT value{};
        value.year = static_cast<SQLSMALLINT>(parts.year);
        value.month = static_cast<SQLUSMALLINT>(parts.month);
        value.day = static_cast<SQLUSMALLINT>(parts.day);
        value.hour = static_cast<SQLUSMALLINT>(parts.hour);
        value.minute = static_cast<SQLUSMALLINT>(parts.minute);
        value.second = static_cast<SQLUSMALLINT>(parts.second);
        std::memcpy(target, &value, sizeof value);
        if (indicator) *indicator = sizeof value;
      }
      return SQL_SUCCESS;
    }
    default: break;
  }
  return diag->Error("07006", "Diese Umwandlung wird nicht unterstützt");
}

namespace {

// Widens every integer type to the cell's int64_t. It returns true only so that ReadParameter can
// use it directly in a return statement.
template <typename T>
bool ReadInteger(const void* value, Cell* cell) {
  T number = 0;
  std::memcpy(&number, value, sizeof number);
  cell->kind = CellKind::kInteger, cell->integer = number;
  return true;
}

}  // namespace

// A text cell points into *storage, so storage must outlive the cell and each parameter in use
// needs its own. Numbers leave it untouched.
bool ReadParameter(const Parameter& parameter, std::string* storage, Cell* cell, Diagnostics* diag) {
  *cell = Cell{};
  // Without an indicator, a text counts as terminated by zero.
  const SQLLEN indicator = parameter.indicator ? *parameter.indicator : SQL_NTS;
  // A null value pointer is treated like SQL_NULL_DATA: the cell stays NULL and that is a success.
  if (indicator == SQL_NULL_DATA || !parameter.value) return true;
  switch (parameter.c_type) {
    case SQL_C_CHAR:
    case SQL_C_BINARY: {
      const char* text = static_cast<const char*>(parameter.value);
      // Any negative indicator other than SQL_NTS gives an empty text.
      const size_t size = indicator == SQL_NTS ? std::strlen(text) : static_cast<size_t>(std::max<SQLLEN>(indicator, 0));
      storage->assign(text, size);
      break;
    }
    case SQL_C_WCHAR: {
      const auto* text = static_cast<const SQLWCHAR*>(parameter.value);
      *storage = Utf8FromWide(text, indicator == SQL_NTS ? SQL_NTS
                                                        : static_cast<SQLINTEGER>(indicator / sizeof(SQLWCHAR)));
      break;
    }
    case SQL_C_SLONG:
    case SQL_C_LONG: return ReadInteger<SQLINTEGER>(parameter.value, cell);
    case SQL_C_SSHORT:
    case SQL_C_SHORT: return ReadInteger<SQLSMALLINT>(parameter.value, cell);
    case SQL_C_SBIGINT: return ReadInteger<SQLBIGINT>(parameter.value, cell);
    case SQL_C_DOUBLE: {
      double value = 0;
      std::memcpy(&value, parameter.value, sizeof value);
      cell->kind = CellKind::kReal, cell->real = value;
      return true;
    }
    default:
      diag->Error("HYC00", "Dieser Parametertyp wird nicht unterstützt");
      return false;
  }
  // Only the character and binary types get here; the numbers have returned from within the
  // switch.
  cell->kind = CellKind::kText;
  cell->text = *storage;
  return true;
}

}  // namespace odbctext
