// A Windows-1252 path in the system's form (UTF-8), for the few POSIX calls
// the foundation library makes itself. Internal to the foundation library.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

namespace vorlan_path {

inline std::string ToSystem(const std::string& path) { return NativePathFromAnsi(path); }
inline std::string FromSystem(const std::string& path) { return AnsiPathFromNative(path); }

}  // namespace vorlan_path
