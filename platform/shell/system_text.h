// Windows-1252 texts at the boundary to the system (UTF-8), under the
// names the shell, help and mail layers use.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

inline std::string ToSystemText(const std::string& text) { return Utf8FromAnsi(text); }
inline std::string FromSystemText(const std::string& text) { return AnsiFromUtf8(text); }

// Paths convert reversibly (see AnsiPathFromNative), so a found name reaches
// exactly its file.
inline std::string ToSystemPath(const std::string& path) { return NativePathFromAnsi(path); }
inline std::string FromSystemPath(const std::string& path) { return AnsiPathFromNative(path); }
