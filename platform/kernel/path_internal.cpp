// Path conversion and error helpers shared by the file functions.
#include "platform/kernel/path_internal.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/kernel/error.h"
#include "platform/kernel/text.h"

namespace kernel_internal {

// Converts paths between the callers' form and the file system's, and turns POSIX failures and
// string results into Win32 conventions. A null path is treated as an empty one.
std::string NativePath(LPCSTR ansi_path) { return NativePathFromAnsi(ansi_path ? ansi_path : ""); }

std::string AnsiFromNative(const std::string& native_path) { return AnsiPathFromNative(native_path); }

DWORD PathError(const std::string& native_path, int error_number) {
  if (error_number == ENOENT) {
    std::string parent = native_path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    // A name without a slash lies in the current folder, so only the file itself can be missing.
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
    // "/data/new/" is checked as "/data"; for "/new" the root slash is kept.
    parent.resize(slash == 0 ? 1 : slash);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
  }
  return ErrorFromErrno(error_number);
}

bool IsReadOnlyFile(const std::string& native_path) {
  struct stat st;
  if (stat(native_path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size) {
  // Five characters need size 6: size 6 copies and returns 5, size 5 returns 6.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace kernel_internal
