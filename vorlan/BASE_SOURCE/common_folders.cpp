// common_utils: folder trees, file copies, the current-folder switch and
// folder listings.
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/path_parts.h"
#include "vorlan/BASE_SOURCE/system_path.h"

using vorlan_path::IsSeparator;

namespace {

// Where the root of a path ends: the separators up to there are never
// folders to create.
size_t RootLength(const std::string& path) {
  // "C:\data" gives 3, so the walk starts behind the separator; "C:data" is relative to the
  // drive's current folder and gives 2.
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (vorlan_path::IsUnc(path)) return 2;
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// Creates the missing folders from the root downwards, since a folder can only be made inside an
// existing one. Only text in front of a separator counts as a folder: "C:\a\b\c.txt" makes C:\a
// and C:\a\b, and "C:\a\b" makes just C:\a. Callers that want the last folder too must end the
// path with a separator. Folders made before a failure remain.
template <typename Exists, typename Make>
bool WalkTree(const char* path, Exists exists, Make make) {
  if (!path) return false;
  std::string text = path;
  if (text.size() >= MAX_PATH) return false;
  for (size_t i = RootLength(text); i < text.size(); ++i) {
    // Doubled separators are passed over, so "a\\b" tries "a" once and not a second time with a
    // separator at its end.
    if (!IsSeparator(text[i]) || i == 0 || IsSeparator(text[i - 1])) continue;
    std::string prefix = text.substr(0, i);
    if (!exists(prefix) && !make(prefix)) return false;
  }
  return true;
}

}  // namespace

bool CreateDirectoryTree(const char* path) {
  return WalkTree(
      path, [](const std::string& p) { return _access(p.c_str(), 0) == 0; },
      [](const std::string& p) { return _mkdir(p.c_str()) == 0; });
}

bool CreateDirectoryTreeEx(const char* path, char*& error) {
  bool made = WalkTree(
      path, [](const std::string& p) { return FileExists(p.c_str()); },
      [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr) != FALSE; });
  if (!made) {
    // A null path fails before any system call, so the error code has to be set here for the text
    // to have a cause.
    if (!path) SetLastError(ERROR_INVALID_PARAMETER);
    ErrorCodeToText(GetLastError(), error);
  }
  return made;
}

// Overwrites an existing target. Copying a file onto itself counts as success and touches nothing,
// not even the write permission.
bool CopyFileTo(const char* source, const char* target, int, bool makeWritable) {
  if (!source || !target) return false;
  if (strcmp(source, target) == 0) return true;
  std::error_code ignored;
  std::filesystem::path a = vorlan_path::ToSystem(source);
  std::filesystem::path b = vorlan_path::ToSystem(target);
  // Catches two spellings or links that lead to the same file, which the plain text comparison
  // above misses.
  if (std::filesystem::exists(b, ignored) && std::filesystem::equivalent(a, b, ignored))
    return true;
  if (!CopyFileA(source, target, FALSE)) return false;
  // CopyFileA carries the read-only attribute over, which would block later changes to the copy.
  // The result of this call does not affect the return value.
  if (makeWritable) _chmod(target, _S_IREAD | _S_IWRITE);
  return true;
}

// Changes the current folder for the lifetime of the object; the destructor changes it back. The
// current folder belongs to the whole process, so other threads see the switch too, and nested
// objects must end in reverse order. A savedFolder that is given becomes the folder to return to,
// even if it is not the current one. A failed change is not reported.
TCurrentFolderSwitch::TCurrentFolderSwitch(const char* savedFolder, const char* path) {
  if (savedFolder) {
    saved_ = savedFolder;
  } else {
    char current[MAX_PATH];
    if (_getcwd(current, sizeof current)) saved_ = current;
  }
  std::string folder = path ? path : "";
  AddTrailingBackslash(folder);
  vorlan_path::PathParts parts = vorlan_path::Split(folder);
  folder = parts.root + parts.folder;
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  if (!folder.empty() && _chdir(folder.c_str()) != 0) return;
}

TCurrentFolderSwitch::~TCurrentFolderSwitch() {
  if (!saved_.empty() && _chdir(saved_.c_str()) != 0) return;
}

// Adds names relative to the folder, in upper case, to what out already holds. The return value
// looks at the whole list, so earlier entries alone make it true.
bool ListFolderEntries(const std::string& folder, TUSStrings& out, bool sorted, bool recursive) {
  TDirectoryScanner scanner(sorted, recursive, 100, false, false);
  scanner.AddMask("*.*");
  scanner.Scan(folder.c_str(), true);
  // Without its trailing separators, the base leaves one at the front of each remainder: for
  // "C:\data\", the item "C:\data\sub\a.txt" becomes "\sub\a.txt" and is listed as "SUB\A.TXT".
  std::string base = folder;
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  for (int i = 0; i < scanner.Count(); ++i) {
    std::string name = scanner.Item(i) ? scanner.Item(i) : "";
    if (name.size() <= base.size()) continue;
    name = name.substr(base.size());
    // The name still starts with its separator here, so a hidden folder at
    // any level shows as "/." and is skipped.
    if (name.find("/.") != std::string::npos || name.find("\\.") != std::string::npos) continue;
    while (!name.empty() && IsSeparator(name[0])) name.erase(0, 1);
    if (name.empty() || name == "." || name == "..") continue;
    CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
    out.Add(name);
  }
  return out.GetCount() > 0;
}

// Copies from the source folder itself, without subfolders, and makes each copy writable. No
// matching file counts as success. The first failed copy ends the run, and the files copied until
// then stay in the target.
bool CopyMatchingFiles(const TCopyMatchingFilesRecord& record) {
  if (!record.masks) return false;
  std::string source = record.sourceFolder;
  while (!source.empty() && IsSeparator(source.back())) source.pop_back();
  std::string target = record.targetFolder;
  // The separator at the end serves twice: it lets CreateDirectoryTree make the last folder too,
  // and file names can be appended directly.
  AddTrailingBackslash(target);
  TDirectoryScanner scanner(false, false, 100, false, false);
  for (int i = 0; i < record.masks->GetCount(); ++i) scanner.AddMask((*record.masks)[i].c_str());
  scanner.Scan(source.c_str());
  // A matching file whose name the scan could not give would be left
  // behind: fail before copying anything.
  if (scanner.GetSkippedCount() > 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  CreateDirectoryTree(target.c_str());
  for (int i = 0; i < scanner.Count(); ++i) {
    std::string file = scanner.Item(i) ? scanner.Item(i) : "";
    std::string name;
    if (!GetFileNamePart(file, name)) continue;
    if (!CopyFileTo(file.c_str(), (target + name).c_str(), 0, true)) return false;
  }
  return true;
}

// Appends to the record's list and adds to its skipped count without resetting either, so several
// folders can be collected into one record. The caller has to set the starting values.
void CollectMatchingFiles(const std::string& folder, const TUSStrings& masks, bool recursive,
                          TCollectFilesRecord& record) {
  if (!record.list) return;
  TDirectoryScanner scanner(false, recursive, 100, true, false);
  for (int i = 0; i < masks.GetCount(); ++i) scanner.AddMask(masks[i].c_str());
  scanner.Scan(folder.c_str());
  record.skipped += scanner.GetSkippedCount();
  for (int i = 0; i < scanner.Count(); ++i) {
    std::string file = scanner.Item(i) ? scanner.Item(i) : "";
    bool listed = false;
    // Compares with the entire list, including files found earlier in this scan, so the time grows
    // with the square of the number of files. With allowDuplicates the loop does not run at all.
    for (int j = 0; !record.allowDuplicates && j < record.list->GetCount(); ++j)
      if ((*record.list)[j] == file) listed = true;
    if (!listed) record.list->Add(file);
  }
}

// Copies exactly count bytes from the current positions. A count of 150000 goes in blocks of
// 65535, 65535 and 18930. A source that ends early is a failure, though the blocks before it are
// already written. The progress callback cannot stop the copy, as its result is not used.
bool CopyHandleData(int sourceHandle, int targetHandle, int count, int user,
                    TProgressCallback progress) {
  if (count < 0) return false;
  constexpr int kBlock = 65535;
  std::vector<char> buffer(kBlock);
  int done = 0;
  while (done < count) {
    int block = std::min(kBlock, count - done);
    int got = _read(sourceHandle, buffer.data(), static_cast<unsigned>(block));
    if (got != block) return false;
    int put = _write(targetHandle, buffer.data(), static_cast<unsigned>(block));
    if (put != block) return false;
    done += block;
    if (progress) progress(user, 0, count, done);
  }
  return true;
}
