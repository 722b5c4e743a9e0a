// Internal: the files that stand for Windows module names.
#pragma once

#include <string>

namespace kernel_internal {

// For a path whose last component is a Windows module name of the project
// ("vorlan.dll", "kelmora.dll", "pentavel.dll", any case) the native
// library in the same folder ("libvorlan.so" ...); for "libmysql.dll" the
// system's MariaDB client library; else "".
std::string MappedModuleFile(const std::string& native_path);

// The path itself when it exists, else its mapped module file when there
// is one, else the path. Used by the existence tests (_access,
// GetFileAttributesA), so that code that checks for "kelmora.dll" before
// loading it finds the library.
std::string ExistingModuleFile(const std::string& native_path);

// The system's MariaDB client library, or "" when it is not installed.
std::string MysqlClientLibraryPath();

}  // namespace kernel_internal
