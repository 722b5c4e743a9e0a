// common_utils: temporary files, the private working folder and the
// overwrite-then-delete of files that held user data.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/path_parts.h"
#include "vorlan/BASE_SOURCE/shell_operations.h"
#include "vorlan/BASE_SOURCE/system_path.h"

namespace {

// Makes temporary files and private working folders, and overwrites files with blanks before
// deleting them. TTempFolder objects with the same sub-folder name share one folder through the
// MadeFolders map, and g_temp_folder_count tracks how many objects live. The last one to go
// deletes its folder. GetTempFolder finds the base directory by way of CreateTempFileName.
constexpr DWORD kBlankBlockSize = 64000;

int g_temp_folder_count = 0;

// The private folders made so far in this process, by sub-folder name.
std::map<std::string, std::string>& MadeFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

std::string SystemTempFolder() {
  char folder[MAX_PATH] = "";
  DWORD length = GetTempPathA(MAX_PATH, folder);
  // A length of MAX_PATH or more means the buffer was too small, so the path is not usable.
  if (length == 0 || length >= MAX_PATH) return "";
  std::string path = folder;
  AddTrailingBackslash(path);
  return path;
}

}  // namespace

// The buffer must hold MAX_PATH characters and is empty on failure. On success an empty file
// exists under the returned name, which keeps the name taken; removing it is up to the caller.
bool CreateTempFileName(char* buffer, const std::string& prefix) {
  if (!buffer) return false;
  buffer[0] = '\0';
  std::string folder = SystemTempFolder();
  if (folder.empty() || !IsDirectory(folder.c_str())) return false;
  std::string name = folder + prefix + "XXXXXX.tmp";
  if (name.size() >= MAX_PATH) return false;
  std::string native = vorlan_path::ToSystem(name);
  // mkstemps fills in the six X characters within the string itself; 4 is the length of ".tmp",
  // which stays behind them.
  int descriptor = mkstemps(native.data(), 4);
  if (descriptor < 0) return false;
  close(descriptor);
  std::string made = vorlan_path::FromSystem(native);
  lstrcpynA(buffer, made.c_str(), MAX_PATH);
  return true;
}

void GetTempFolder(char* buffer) {
  if (!buffer) return;
  char name[MAX_PATH];
  std::string folder;
  // Creating a real file shows that the folder can be written to; the file is removed at once and
  // only its folder is kept.
  if (CreateTempFileName(name, "xyz")) {
    _unlink(name);
    if (!GetFolderPart(name, folder)) folder.clear();
  }
  lstrcpynA(buffer, folder.c_str(), MAX_PATH);
}

TTempFolder::TTempFolder(const char* subFolder) {
  // Counted before the early returns, because the destructor counts down in every case.
  ++g_temp_folder_count;
  std::string name = subFolder ? subFolder : "";
  while (!name.empty() && vorlan_path::IsSeparator(name.back())) name.pop_back();
  auto made = MadeFolders().find(name);
  // A remembered folder may have been deleted meanwhile, so it is checked and, if gone, made anew.
  if (made != MadeFolders().end() && IsDirectory(made->second.c_str())) {
    path_ = made->second;
    owner_ = true;
    return;
  }
  char base[MAX_PATH];
  GetTempFolder(base);
  if (!*base) return;
  std::string pattern = vorlan_path::ToSystem(std::string(base) + name + "XXXXXX");
  if (!mkdtemp(pattern.data())) return;
  path_ = vorlan_path::FromSystem(pattern);
  AddTrailingBackslash(path_);
  // The key has no closing separator, so "work" and "work/" share one folder.
  MadeFolders()[name] = path_;
  owner_ = true;
}

TTempFolder::~TTempFolder() {
  --g_temp_folder_count;
  if (g_temp_folder_count != 0 || !owner_ || path_.empty()) return;
  std::string folder = path_;
  while (folder.size() > 1 && vorlan_path::IsSeparator(folder.back())) folder.pop_back();
  for (auto it = MadeFolders().begin(); it != MadeFolders().end(); ++it) {
    // The entry is found by path, since only the path is at hand here. Once it is gone, a later
    // object makes a new folder.
    if (it->second == path_) {
      MadeFolders().erase(it);
      break;
    }
  }
  if (!FileExists(folder.c_str())) return;
  if (DeleteDirectoryTree(folder.c_str(), true)) return;
  // The tree could not go as a whole: delete what files can be deleted.
  TDirectoryScanner scanner(false, true, 100, false, false);
  scanner.AddMask("*.*");
  scanner.Scan(folder.c_str());
  for (int i = 0; i < scanner.Count(); ++i) {
    const char* file = scanner.Item(i);
    if (file) _unlink(file);
  }
}

bool SecureDeleteFile(const char* name) {
  if (!name || !*name) return false;
  struct stat status;
  const std::string native = vorlan_path::ToSystem(name);
  // lstat looks at the link itself. Opening it for writing would blank the file it points to.
  if (lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    return unlink(native.c_str()) == 0;  // a link: remove it, blank nothing
  if (IsDirectory(name)) return false;

  static const std::string blanks(kBlankBlockSize, ' ');
  // A read-only file could not be opened for overwriting.
  _chmod(name, _S_IREAD | _S_IWRITE);
  bool overwritten = false;
  HANDLE file = nullptr;
  if (OpenFileHandleEx(name, false, false, nullptr, &file) && file) {
    long double length = GetHandleSize(file);
    long double position = 0;
    while (length - position > 0) {
      // Full blocks first, then the rest: 150000 bytes go out as 64000, 64000 and 22000.
      DWORD count = static_cast<DWORD>(length - position > kBlankBlockSize ? kBlankBlockSize
                                                                           : length - position);
      DWORD written = 0;
      if (!WriteFile(file, blanks.data(), count, &written, nullptr) || written < count) break;
      position += written;
    }
    // The blanks are pushed to the disk before the name is removed.
    FlushFileBuffers(file);
    CloseHandle(file);
    overwritten = true;
  }
  // The file is deleted even if it could not be opened for overwriting, but the result is then
  // false.
  const bool deleted = _unlink(name) == 0;
  return overwritten && deleted;
}
