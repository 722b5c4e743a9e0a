// SHFileOperationA: copy, move, rename and delete of path lists with
// wildcards, on the file system directly. Links are handled as links.
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/shell/system_text.h"

namespace fs = std::filesystem;

namespace {

// Carries out one shell request over lists of paths. SHFileOperationA reads the source list, and
// ExpandSource turns each entry into items holding a native path and whether it is a real folder.
// All entries are expanded before the first change, so a source that matches nothing stops the
// request with the disk untouched. Delete, Rename or CopyOrMove then works through the items in
// order. The first error ends the run, and items already handled stay as they are.
struct SourceItem {
  fs::path path;  // native
  bool isFolder;  // a real folder, not a link to one
};

// Walks texts that lie end to end until an empty one: "a\0b\0\0" gives a and b. The caller must
// supply that final empty text, since nothing else bounds the walk. A null list gives no entries.
std::vector<std::string> ReadList(const char* list) {
  std::vector<std::string> entries;
  if (!list) return entries;
  while (*list) {
    std::string entry = list;
    list += entry.size() + 1;
    entries.push_back(entry);
  }
  return entries;
}

// Trailing slashes go, so that the last part is a name: "dir\sub\" becomes "dir/sub". A lone "/"
// stays.
std::string Normalise(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool HasWildcard(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return path.find_first_of("*?", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// Uses lstat, so a link to a folder is not a real folder and is never entered by a recursive
// delete.
bool IsRealFolder(const fs::path& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// True for a dangling link too, because lstat looks at the link itself.
bool Exists(const fs::path& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

int ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

int ErrorFrom(const std::error_code& error) { return ErrorFromErrno(error.value()); }

// Expands one source entry. Returns 0 or an error code.
int ExpandSource(const std::string& entry, bool filesOnly, std::vector<SourceItem>& items) {
  std::string path = Normalise(entry);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (!HasWildcard(path)) {
    fs::path native = ToSystemPath(path);
    if (!Exists(native)) {
      // An empty parent means the current folder, so a missing bare name is reported as a missing
      // file, not a missing path.
      fs::path parent = native.parent_path();
      return parent.empty() || fs::is_directory(parent) ? ERROR_FILE_NOT_FOUND
                                                        : ERROR_PATH_NOT_FOUND;
    }
    items.push_back({native, IsRealFolder(native)});
    return 0;
  }
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  // A matching name the caller's form cannot carry is never passed over
  // silently: the operation fails before it touches anything.
  if (GetFindSkippedCount() != 0) {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  if (search == INVALID_HANDLE_VALUE) return ERROR_FILE_NOT_FOUND;
  // The list is shared by all entries, so success is judged by growth during this one. A pattern
  // that matched only folders under filesOnly adds nothing and is reported as not found.
  size_t before = items.size();
  do {
    std::string name = found.cFileName;
    // Without this skip, deleting "*" would also take the folder itself and its parent.
    if (name == "." || name == "..") continue;
    fs::path native = ToSystemPath(folder + name);
    bool isFolder = IsRealFolder(native);
    if (filesOnly && isFolder) continue;
    items.push_back({native, isFolder});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return items.size() > before ? 0 : ERROR_FILE_NOT_FOUND;
}

// Compares whole path parts after links and dots are resolved, so "/a/bc" is not inside "/a/b".
// Equal paths count as inside.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ignored;
  fs::path a = fs::weakly_canonical(inner, ignored);
  fs::path b = fs::weakly_canonical(outer, ignored);
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

int CopyItem(const SourceItem& item, const fs::path& target) {
  std::error_code error;
  // An item copied onto itself is an error here, while MoveItem treats the same case as done.
  if (Exists(target) && fs::equivalent(item.path, target, error)) return ERROR_INVALID_PARAMETER;
  if (item.isFolder) {
    // A recursive copy into its own source would keep meeting the files it has just made.
    if (IsInside(target, item.path)) return ERROR_INVALID_PARAMETER;
    // A file or link in the way gives place to a real folder, so the contents do not land behind a
    // link. An existing real folder is kept and merged into.
    if (Exists(target) && !IsRealFolder(target)) fs::remove(target, error);
    fs::create_directory(target, error);
    if (error) return ErrorFrom(error);
    fs::copy(item.path, target,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             error);
    return error ? ErrorFrom(error) : 0;
  }
  if (IsRealFolder(target)) return ERROR_ALREADY_EXISTS;
  if (fs::is_symlink(fs::symlink_status(item.path, error))) {
    // copy_symlink cannot replace an existing name, so the target has to go first.
    fs::remove(target, error);
    fs::copy_symlink(item.path, target, error);
  } else {
    fs::copy_file(item.path, target, fs::copy_options::overwrite_existing, error);
  }
  return error ? ErrorFrom(error) : 0;
}

int MoveItem(const SourceItem& item, const fs::path& target) {
  std::error_code error;
  if (Exists(target) && fs::equivalent(item.path, target, error)) return 0;
  if (item.isFolder && IsInside(target, item.path)) return ERROR_INVALID_PARAMETER;
  if (!item.isFolder && IsRealFolder(target)) return ERROR_ALREADY_EXISTS;
  // A rename within one file system moves a whole tree in one step without copying data.
  fs::rename(item.path, target, error);
  if (!error) return 0;
  // Another device, or a folder onto a non-empty one: copy, then remove.
  int result = CopyItem(item, target);
  if (result != 0) return result;
  // Reached only after a complete copy, so a failed copy leaves the source in place.
  fs::remove_all(item.path, error);
  return error ? ErrorFrom(error) : 0;
}

int CopyOrMove(const std::vector<SourceItem>& items, const std::string& toEntry, bool several,
               bool move) {
  std::string to = Normalise(toEntry);
  if (to.empty() || HasWildcard(to)) return ERROR_INVALID_PARAMETER;
  fs::path target = ToSystemPath(to);
  // With the single source "a.txt" and target "/d", an existing folder gives "/d/a.txt", while a
  // missing "/d" becomes the new name of the file. A wildcard counts as several even when it
  // matches one item.
  bool intoFolder = several || fs::is_directory(target);
  if (intoFolder && !fs::is_directory(target)) {
    std::error_code error;
    fs::create_directories(target, error);
    if (error) return ErrorFrom(error);
  }
  if (!intoFolder) {
    fs::path parent = target.parent_path();
    if (!parent.empty() && !fs::is_directory(parent)) return ERROR_PATH_NOT_FOUND;
  }
  for (const SourceItem& item : items) {
    fs::path destination = intoFolder ? target / item.path.filename() : target;
    int result = move ? MoveItem(item, destination) : CopyItem(item, destination);
    if (result != 0) return result;
  }
  return 0;
}

int Rename(const std::vector<SourceItem>& items, const std::string& toEntry) {
  if (items.size() != 1) return ERROR_INVALID_PARAMETER;
  std::string to = Normalise(toEntry);
  if (to.empty() || HasWildcard(to)) return ERROR_INVALID_PARAMETER;
  fs::path target = ToSystemPath(to);
  // A bare new name stays in the folder of the source: "/x/a.txt" renamed to "b.txt" gives
  // "/x/b.txt", not a file in the current folder.
  if (to.find('/') == std::string::npos) target = items[0].path.parent_path() / target;
  // rename would silently replace an existing file, so the name is tested first.
  if (Exists(target)) return ERROR_ALREADY_EXISTS;
  std::error_code error;
  fs::rename(items[0].path, target, error);
  return error ? ErrorFrom(error) : 0;
}

int Delete(const std::vector<SourceItem>& items) {
  for (const SourceItem& item : items) {
    // remove reports no error for a name that is already gone, so such an item counts as deleted.
    std::error_code error;
    if (item.isFolder)
      fs::remove_all(item.path, error);
    else
      fs::remove(item.path, error);
    if (error) return ErrorFrom(error);
  }
  return 0;
}

}  // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA operation) {
  if (!operation) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  operation->hNameMappings = nullptr;
  std::vector<std::string> sources = ReadList(operation->pFrom);
  if (sources.empty()) return ERROR_INVALID_PARAMETER;
  const bool filesOnly = (operation->fFlags & FOF_FILESONLY) != 0;
  std::vector<SourceItem> items;
  bool several = sources.size() > 1;
  for (const std::string& source : sources) {
    if (HasWildcard(Normalise(source))) several = true;
    // The filter applies to patterns only: a folder named outright is still processed under
    // FOF_FILESONLY.
    int result = ExpandSource(source, filesOnly && HasWildcard(Normalise(source)), items);
    if (result != 0) return result;
  }
  std::vector<std::string> targets = ReadList(operation->pTo);
  switch (operation->wFunc) {
    case FO_DELETE:
      return Delete(items);
    case FO_COPY:
    case FO_MOVE:
      if (targets.empty()) return ERROR_INVALID_PARAMETER;
      return CopyOrMove(items, targets[0], several, operation->wFunc == FO_MOVE);
    case FO_RENAME:
      if (targets.empty()) return ERROR_INVALID_PARAMETER;
      return Rename(items, targets[0]);
    default:
      return ERROR_INVALID_PARAMETER;
  }
}
