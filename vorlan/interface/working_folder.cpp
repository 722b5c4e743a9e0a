// The library's working folder: a lock file inside tells other processes
// that its owner lives, and at load the folders of owners that are gone
// (killed, so they could not remove them) are removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "vorlan/interface/interface.h"

namespace vorlan_interface {

namespace {

constexpr char kLockName[] = ".lock";

// Removes the folder name below parent with everything in it; links are
// removed, never followed.
void RemoveTreeAt(int parent, const std::string& name) {
  const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  DIR* listing = ::fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  for (const std::string& entryName : names) {
    struct stat info;
    if (::fstatat(folder, entryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      RemoveTreeAt(folder, entryName);
    } else {
      ::unlinkat(folder, entryName.c_str(), 0);
    }
  }
  ::closedir(listing);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

TWorkingFolderLock::TWorkingFolderLock(const std::string& folder) {
  if (folder.empty()) return;
  // Locked under another name first, then renamed: whoever opens ".lock"
  // finds it held already.
  const std::string lock = NativeFileName((folder + kLockName).c_str());
  const std::string fresh = lock + ".new";
  descriptor_ = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor_ < 0) return;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), lock.c_str()) != 0) {
    ::unlink(fresh.c_str());
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

TWorkingFolderLock::~TWorkingFolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int RemoveStaleWorkingFolders(const std::string& temporaryFolder, const std::string& prefix) {
  const std::string native = NativeFileName(temporaryFolder.c_str());
  const int parent = ::open(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return 0;
  std::vector<std::string> candidates;
  if (DIR* listing = ::fdopendir(::dup(parent))) {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
        candidates.push_back(name);
    }
    ::closedir(listing);
  }
  int removed = 0;
  for (const std::string& name : candidates) {
    // Only real folders of this user; a link is never followed.
    struct stat info;
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
      continue;
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    // No lock file: a folder being made this moment, or of an older
    // version; it stays. A lock that someone holds: its owner lives.
    const int lock = ::openat(folder, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    if (lock < 0) continue;
    struct stat lockInfo;
    if (::fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) && lockInfo.st_uid == ::getuid() &&
        ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      RemoveTreeAt(parent, name);
      ++removed;
    }
    ::close(lock);
  }
  ::close(parent);
  return removed;
}

}  // namespace vorlan_interface
