// TDirectoryScanner: masks matched folder by folder through the kernel
// layer's find functions, in their order; links to folders are not entered.
#include <sys/stat.h>

#include <cstring>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/system_path.h"

namespace {

constexpr int kMaxDepth = 512;

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// True when name ends with "." + one of the listed extensions, case ignored.
bool IsIgnored(const std::string& name, const TUSStrings* ignoreList) {
  if (ignoreList == nullptr) return false;
  for (int32_t i = 0; i < ignoreList->GetCount(); ++i) {
    const std::string ending = "." + (*ignoreList)[i];
    if (name.size() >= ending.size() &&
        lstrcmpiA(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0) {
      return true;
    }
  }
  return false;
}

bool IsFolder(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder the scanner may enter: a real folder, not a link to one (a link
// could lead back up the tree).
bool IsRealFolder(const std::string& fullName) {
  struct stat st {};
  return lstat(vorlan_path::ToSystem(fullName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TDirectoryScanner::TDirectoryScanner(bool sorted, bool recursive, int32_t capacity,
                                     bool allowDuplicates, bool lowerCase)
    : Masks(false, false, false, true, true),
      Results(sorted, false, allowDuplicates, false, lowerCase, capacity),
      Recursive(recursive) {}

int32_t TDirectoryScanner::AddMask(const char* mask) { return Masks.Add(mask, -1); }

const char* TDirectoryScanner::Item(int32_t index) const {
  const TCookieString* item = Results.Item(index);
  return item == nullptr ? nullptr : item->Text.c_str();
}

void TDirectoryScanner::Scan(const char* folder, bool foldersOnly, void* userData,
                             TScanFileCallback callback, const TUSStrings* ignoreList) {
  MatchCount = 0;
  SkippedCount = 0;
  TotalSize = 0;
  std::string start = folder == nullptr ? "" : folder;
  while (!start.empty() && (start.back() == '\\' || start.back() == '/')) start.pop_back();
  ScanFolder(start, foldersOnly, userData, callback, ignoreList, 0);
}

bool TDirectoryScanner::ScanFolder(const std::string& folder, bool foldersOnly, void* userData,
                                   TScanFileCallback callback, const TUSStrings* ignoreList,
                                   int depth) {
  for (int32_t m = 0; m < Masks.GetCount(); ++m) {
    const std::string pattern = folder + "/" + Masks.Item(m)->Text;
    WIN32_FIND_DATAA entry{};
    const HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    SkippedCount += static_cast<int32_t>(GetFindSkippedCount());
    if (find == INVALID_HANDLE_VALUE) continue;
    bool stop = false;
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      // Files of every attribute and, of the folders, only hidden or system
      // ones; in folders-only mode the folders that are neither.
      const bool folderEntry = IsFolder(entry);
      const bool hiddenOrSystem =
          (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
      if (foldersOnly ? !folderEntry || hiddenOrSystem : folderEntry && !hiddenOrSystem) {
        continue;
      }
      const std::string fullName = folder + "/" + entry.cFileName;
      if (IsIgnored(fullName, ignoreList)) continue;
      TotalSize += entry.nFileSizeLow;
      ++MatchCount;
      if (callback == nullptr) {
        Results.Add(fullName.c_str(), -1);
      } else if (callback(userData, fullName.c_str()) == 0) {
        stop = true;
      }
    } while (!stop && FindNextFileA(find, &entry));
    FindClose(find);
    if (stop) return false;
  }
  if (!Recursive || depth >= kMaxDepth) return true;
  WIN32_FIND_DATAA entry{};
  const HANDLE find = FindFirstFileA((folder + "/*.*").c_str(), &entry);
  // A folder left out here takes its files with it: counted as well.
  SkippedCount += static_cast<int32_t>(GetFindSkippedFolderCount());
  if (find == INVALID_HANDLE_VALUE) return true;
  do {
    if (IsDotEntry(entry.cFileName) || !IsFolder(entry)) continue;
    const std::string subfolder = folder + "/" + entry.cFileName;
    if (!IsRealFolder(subfolder)) continue;
    ScanFolder(subfolder, foldersOnly, userData, callback, ignoreList, depth + 1);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return true;
}
