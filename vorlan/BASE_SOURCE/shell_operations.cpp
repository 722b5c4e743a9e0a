// Shell file operations: double-NUL path lists for SHFileOperationA, the
// folders-only refusal and moving the current folder out of a tree.
#include "vorlan/BASE_SOURCE/shell_operations.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/shell/shell.h"
#include "vorlan/BASE_SOURCE/path_parts.h"
#include "vorlan/BASE_SOURCE/system_path.h"

namespace {

// "path\0\0" when the path fits in MAX_PATH - 1 characters; empty otherwise.
std::string ShellList(const char* path) {
  if (!path || !*path) return "";
  std::string list = path;
  if (list.size() >= MAX_PATH) return "";
  // SHFileOperationA reads names until it meets an empty one, so a second NUL has to end the list
  // after this path.
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

// Both lists stay in locals until the shell returns, since the operation only points into them. A
// null, empty or too long path ends with ERROR_INVALID_PARAMETER before the shell is called.
bool Run(UINT function, const char* from, const char* to, FILEOP_FLAGS flags) {
  std::string source = ShellList(from);
  if (source.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string target;
  if (function != FO_DELETE) {
    target = ShellList(to);
    if (target.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = function;
  operation.pFrom = source.c_str();
  operation.pTo = function == FO_DELETE ? nullptr : target.c_str();
  operation.fFlags = flags;
  int result = SHFileOperationA(&operation);
  if (result != 0) SetLastError(static_cast<DWORD>(result));
  // The shell can return 0 although operations were aborted; that gives false with no error set
  // here.
  return result == 0 && !operation.fAnyOperationsAborted;
}

// True when the pattern matches something and every match is a folder.
bool MatchesOnlyFolders(const char* pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  // No match at all is not a refusal: RunOnFiles passes the request on, and the shell decides the
  // result.
  if (search == INVALID_HANDLE_VALUE) return false;
  bool anyFile = false;
  bool anyFolder = false;
  do {
    // Without this, "*" in an empty folder would look like a match of folders only and be refused.
    if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      anyFolder = true;
    else
      anyFile = true;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return anyFolder && !anyFile;
}

bool RunOnFiles(UINT function, const char* from, const char* to, bool silent) {
  if (from && MatchesOnlyFolders(from)) {
    SetLastError(kOnlyFoldersMatchedError);
    return false;
  }
  return Run(function, from, to, silent ? 0x290 : 0x80);
}

// Resolves links and relative parts, so that the result can be compared with the absolute path
// from getcwd; empty when the path cannot be resolved.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(vorlan_path::ToSystem(path).c_str(), resolved)) return "";
  return resolved;
}

// Moves the process's current folder up until it lies outside `tree`, so
// that the tree can be moved or deleted.
void MoveCurrentFolderOutOf(const char* tree) {
  if (!tree) return;
  std::string target = RealPath(tree);
  char current[PATH_MAX];
  // Nothing lies outside "/", and the loop below would never end for it.
  if (target.empty() || target == "/" || !getcwd(current, sizeof current)) return;
  std::string folder = current;
  // The added slash keeps siblings apart: for the tree /a/b, /a/b/c is inside but /a/bc is not.
  auto inside = [&target](const std::string& f) {
    return f == target || f.compare(0, target.size() + 1, target + "/") == 0;
  };
  if (!inside(folder)) return;
  // From /a/b/c with the tree /a/b the steps are /a/b, then /a, which is outside. A cut at
  // position 0 would leave an empty path, so the step above /a is written as "/".
  while (inside(folder)) {
    size_t last = folder.find_last_of('/');
    if (last == std::string::npos) return;
    folder = last == 0 ? "/" : folder.substr(0, last);
  }
  if (chdir(folder.c_str()) != 0) return;
}

}  // namespace

bool ShellCopyFiles(const char* from, const char* to, bool silent) {
  return RunOnFiles(FO_COPY, from, to, silent);
}

bool ShellDeleteFiles(const char* pattern, bool silent) {
  return RunOnFiles(FO_DELETE, pattern, nullptr, silent);
}

bool ShellRenameFiles(const char* from, const char* to, bool silent) {
  return RunOnFiles(FO_RENAME, from, to, silent);
}

bool ShellCopyTree(const char* from, const char* to, bool silent) {
  return Run(FO_COPY, from, to, silent ? 0x210 : 0);
}

bool ShellMoveTree(const char* from, const char* to, bool silent) {
  // Has to come before the shell call. The process stays in the new folder afterwards, even when
  // the move fails.
  MoveCurrentFolderOutOf(from);
  return Run(FO_MOVE, from, to, silent ? 0x210 : 0);
}

bool DeleteDirectoryTree(const char* path, bool silent) {
  MoveCurrentFolderOutOf(path);
  return Run(FO_DELETE, path, nullptr, silent ? 0x214 : 0);
}

bool CreateFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool RemoveFolder(const char* path) { return RemoveDirectoryA(path) != FALSE; }

bool SetPathAttributes(const char* path, DWORD attributes) {
  return SetFileAttributesA(path, attributes) != FALSE;
}

DWORD GetPathAttributes(const char* path) { return GetFileAttributesA(path); }
