// Internal: Windows-1252 <-> UTF-16 for the ODBC W functions.
#pragma once

#include <string>
#include <string_view>

#include "platform/mfc/odbc_includes.h"

namespace mfc_odbc {

using WideString = std::basic_string<SQLWCHAR>;

// Every Windows-1252 character has a UTF-16 unit.
WideString WideFromAnsi(std::string_view ansi);
// A character without a Windows-1252 form, and a lone surrogate, gives '?'.
std::string AnsiFromWide(const SQLWCHAR* text, size_t length);
inline std::string AnsiFromWide(const WideString& text) { return AnsiFromWide(text.data(), text.size()); }
// Up to the first 0 unit.
std::string AnsiFromWideZ(const SQLWCHAR* text, size_t capacity);

// MFC 4.2's view of a SQL type: the ODBC 3 date types and the wide text
// types map to their ODBC 2 and narrow codes.
short LegacySqlType(short type);

}  // namespace mfc_odbc
