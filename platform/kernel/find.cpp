// FindFirstFileA / FindNextFileA: wildcard search in a fixed order.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/kernel_time.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/text.h"

namespace {

// Answers wildcard searches from a snapshot taken up front. FindFirstFileA splits the pattern into
// folder and mask, reads the whole folder, keeps the entries that MatchesFindPattern accepts,
// sorts them and registers the list under a handle. FindNextFileA then only steps through that
// list, so later changes to the folder do not show. Names too long for a result are left out and
// counted per thread until that thread starts its next search.
class FindObject : public kernel_internal::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> matches;
  size_t next = 0;
};

thread_local DWORD skipped_count = 0;
thread_local DWORD skipped_folder_count = 0;

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Compares without case, and '?' stands for exactly one character. On a mismatch the last '*'
// swallows one more character of the name and matching restarts behind it. For "abab" against
// "*ab", the pattern runs out after the first "ab", so the star grows until the final "ab" fits.
bool Match(const unsigned char* name, const unsigned char* pattern) {
  // Iterative glob with one backtrack point for the last '*'.
  const unsigned char* star = nullptr;
  const unsigned char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && AnsiToUpper(*pattern) == AnsiToUpper(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FILETIME ToFileTime(const struct timespec& ts) {
  const ULONGLONG value = FileTimeValueFromUnix(ts);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(value);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

bool FillEntry(const std::string& folder, const std::string& native_name, const std::string& ansi_name,
               WIN32_FIND_DATAA& data) {
  std::memset(&data, 0, sizeof data);
  const std::string path = folder + "/" + native_name;
  struct stat st;
  // stat follows a symbolic link, so a link to a folder is listed as a folder. The lstat fallback
  // keeps a dangling link in the list, described by the link itself.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Read-only means that no write bit is set for owner, group or others; it does not tell whether
  // this process may write. Folders never get the attribute here.
  if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (ansi_name.size() > 1 && ansi_name[0] == '.' && ansi_name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is used only when no other attribute applies, so the field is never
  // zero.
  data.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  // The Unix status change time takes the place of a creation time, so a chmod or rename can move
  // it.
  data.ftCreationTime = ToFileTime(st.st_ctim);
  data.ftLastAccessTime = ToFileTime(st.st_atim);
  data.ftLastWriteTime = ToFileTime(st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<ULONGLONG>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  // Copies the terminator too and checks no length: the caller must have ruled out names of
  // MAX_PATH bytes or more.
  std::memcpy(data.cFileName, ansi_name.c_str(), ansi_name.size() + 1);
  return true;
}

bool FindOrder(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a.cFileName);
  const auto* y = reinterpret_cast<const unsigned char*>(b.cFileName);
  for (;; ++x, ++y) {
    const unsigned char ux = AnsiToUpper(*x);
    const unsigned char uy = AnsiToUpper(*y);
    if (ux != uy) return ux < uy;
    if (!*x) break;
  }
  // Names that differ only in case are ordered by their bytes, "A.txt" before "a.txt", so the
  // result does not depend on the order readdir delivers.
  return std::strcmp(a.cFileName, b.cFileName) < 0;
}

}  // namespace

bool MatchesFindPattern(LPCSTR name, LPCSTR pattern) {
  if (!name || !pattern) return false;
  std::string p = pattern;
  // "*.*" also accepts names without a dot, which the plain matcher would refuse.
  if (p == "*.*") return true;
  if (p.size() > 1 && p.back() == '.' && p[p.size() - 2] != '.') {
    // "name." and "*." match names without an extension.
    p.pop_back();
    if (std::strchr(name, '.') && !(std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) {
      return false;
    }
  }
  return Match(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>(p.c_str()));
}

DWORD GetFindSkippedCount() { return skipped_count; }

DWORD GetFindSkippedFolderCount() { return skipped_folder_count; }

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  skipped_count = 0;
  skipped_folder_count = 0;
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string text = pattern;
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  const size_t slash = text.rfind('/');
  std::string folder;
  std::string mask;
  if (slash == std::string::npos) {
    folder.assign(1, '.');
    mask = text;
  } else {
    folder.assign(text, 0, slash == 0 ? 1 : slash);
    mask.assign(text, slash + 1, std::string::npos);
  }
  if (HasWildcard(folder)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native_folder = kernel_internal::NativePath(folder.c_str());
  DIR* dir = opendir(native_folder.c_str());
  if (!dir) {
    SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<FindObject>();
  while (const struct dirent* entry = readdir(dir)) {
    const std::string native_name = entry->d_name;
    // A root folder lists no "." or ".." entries, as on Windows.
    if (native_folder == "/" && (native_name == "." || native_name == "..")) continue;
    // Matching and the result use the ANSI name, but file system calls need the native one, so
    // both are carried along.
    const std::string ansi_name = kernel_internal::AnsiFromNative(native_name);
    if (!MatchesFindPattern(ansi_name.c_str(), mask.c_str())) continue;
    if (ansi_name.size() >= MAX_PATH) {
      ++skipped_count;
      struct stat st;
      if (stat((native_folder + "/" + native_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ++skipped_folder_count;
      }
      continue;
    }
    WIN32_FIND_DATAA found;
    // An entry that can no longer be examined, such as one deleted since readdir returned it, is
    // dropped without failing the search.
    if (FillEntry(native_folder, native_name, ansi_name, found)) search->matches.push_back(found);
  }
  closedir(dir);
  if (search->matches.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->matches.begin(), search->matches.end(), FindOrder);
  *data = search->matches[0];
  search->next = 1;
  return kernel_internal::RegisterHandle(search);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  auto search = kernel_internal::LookupHandleAs<FindObject>(handle);
  if (!search || !data) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->matches.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->matches[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The typed lookup keeps this call from closing a handle of another kind, such as a file.
  if (!kernel_internal::LookupHandleAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  kernel_internal::ReleaseHandle(handle);
  return TRUE;
}
