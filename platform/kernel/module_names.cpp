// Windows module names and the files that stand for them.
#include "platform/kernel/module_names.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/kernel/module.h"

#include "platform/kernel/text.h"

namespace kernel_internal {
namespace {

// Turns Windows module names into the files that stand for them. A path is split at its last
// slash; the project table swaps the name and keeps the folder, while the MySQL client name gives
// a system path and drops the folder. Lookups tell "no mapping" by an empty string, which the
// existence helper turns back into the caller's own path. The test override is the only mutable
// state, and its mutex guards both the setter and the reader.
struct ProjectModule {
  const char* windows_name;
  const char* file_name;
};

constexpr ProjectModule kProjectModules[] = {
    {"vorlan.dll", "libvorlan.so"},
    {"kelmora.dll", "libkelmora.so"},
    {"pentavel.dll", "libpentavel.so"},
};

// The system's MariaDB client library stands for "libmysql.dll".
constexpr const char* kMysqlClientCandidates[] = {
    "/usr/lib/x86_64-linux-gnu/libmariadb.so.3",
    "/usr/lib/aarch64-linux-gnu/libmariadb.so.3",
    "/usr/lib64/libmariadb.so.3",
    "/usr/lib/libmariadb.so.3",
};

bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AnsiToLower(static_cast<unsigned char>(a[i])) != AnsiToLower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// An unset optional means the candidate list is searched; a set but empty string is an answer of
// its own, "not installed", so the two must not be merged.
std::mutex g_clientOverrideMutex;
std::optional<std::string> g_clientOverride;

}  // namespace

std::string MysqlClientLibraryPath() {
  {
    std::lock_guard<std::mutex> lock(g_clientOverrideMutex);
    if (g_clientOverride) return *g_clientOverride;
  }
  // The first candidate that exists wins, so the order of the list is the order of preference.
  for (const char* candidate : kMysqlClientCandidates) {
    if (Exists(candidate)) return candidate;
  }
  return std::string();
}

// Builds the name without checking that the file exists: "/opt/app/Kelmora.DLL" gives
// "/opt/app/libkelmora.so", and a bare name gives a bare file name.
std::string MappedModuleFile(const std::string& native_path) {
  const size_t slash = native_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : native_path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? native_path : native_path.substr(slash + 1);
  for (const ProjectModule& module : kProjectModules) {
    if (EqualNoCase(base, module.windows_name)) return folder + module.file_name;
  }
  if (EqualNoCase(base, "libmysql.dll")) return MysqlClientLibraryPath();
  return std::string();
}

std::string ExistingModuleFile(const std::string& native_path) {
  // The literal file comes first, so a real file with the Windows name is never hidden by the
  // mapping.
  if (Exists(native_path)) return native_path;
  const std::string mapped = MappedModuleFile(native_path);
  return mapped.empty() ? native_path : mapped;
}

}  // namespace kernel_internal

void SetMysqlClientLibraryForTest(const char* path) {
  std::lock_guard<std::mutex> lock(kernel_internal::g_clientOverrideMutex);
  if (path) {
    kernel_internal::g_clientOverride = path;
  } else {
    kernel_internal::g_clientOverride.reset();
  }
}
