// Windows-1252 and UTF-8 through the kernel layer (see ansi_text.h).
#include "platform/odbctext/ansi_text.h"

#include "platform/kernel/text.h"

namespace odbctext {

std::string Utf8FromWindows1252(std::string_view text) { return Utf8FromAnsi(text); }
std::string Windows1252FromUtf8(std::string_view text) { return AnsiFromUtf8(text); }

}  // namespace odbctext
