// Internal: Windows-1252 and UTF-8 for the driver's files, which cannot
// include the kernel layer's Windows types beside the ODBC headers' own.
#pragma once

#include <string>
#include <string_view>

namespace odbctext {

std::string Utf8FromWindows1252(std::string_view text);
// A character without a Windows-1252 form becomes '?'.
std::string Windows1252FromUtf8(std::string_view text);

}  // namespace odbctext
