// Locating, reading and atomically replacing the layer's per-user files.
#include "platform/kernel/config_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstring>

#include "platform/kernel/error.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/text.h"

namespace kernel_internal {
namespace {

// Finds the per-user files, reads them whole and replaces them in one step. ResolveProfilePath
// turns a profile name into a native path, placing bare names in a folder under the user's
// configuration home and matching case against existing files. For a change, the caller takes a
// FolderLock, reads with ReadWholeFile and writes with ReplaceWholeFile while the lock lives. Lock
// and replacement both go through FollowLinks, so they agree on the folder even when the path is a
// symbolic link.
std::string ConfigHome() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // A relative value is ignored; the search goes on with HOME, then the password database, then
  // "/tmp".
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const struct passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config";
}

void MakeFolders(const std::string& path) {
  // Creates each parent in turn, "/home", "/home/u" and so on, then the whole path once no slash
  // is left. Starting at index 1 skips the root. Results of mkdir are ignored because existing
  // folders fail too.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (AnsiToLower(static_cast<unsigned char>(*a)) != AnsiToLower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // True only if both strings ended together, so a mere prefix does not match.
  return *a == *b;
}

}  // namespace

std::string MatchCase(const std::string& path) {
  struct stat st;
  // An exact name wins over the folder search, and only the last component is ever matched without
  // case.
  if (stat(path.c_str(), &st) == 0) return path;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (const struct dirent* entry = readdir(dir)) {
    if (EqualNoCase(entry->d_name, name.c_str())) {
      found = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string NativeWindowsFolder() {
  const std::string folder = ConfigHome() + "/vorlan";
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) MakeFolders(folder);
  return folder;
}

std::string ResolveProfilePath(LPCSTR file) {
  const char* name = file && *file ? file : "WIN.INI";
  std::string native = NativePath(name);
  // Only a name without any slash goes to the Windows folder; null or empty input has already
  // become WIN.INI.
  if (native.find('/') == std::string::npos) native = NativeWindowsFolder() + "/" + native;
  return MatchCase(native);
}

bool ReadWholeFile(const std::string& native_path, std::string& contents, DWORD* error) {
  contents.clear();
  const int fd = open(native_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = PathError(native_path, errno);
    return false;
  }
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal may interrupt the read before any data arrives; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = ErrorFromErrno(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::string FollowLinks(const std::string& native_path) {
  std::string path = native_path;
  // The hop limit ends a cycle of links, which would otherwise loop forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The spare byte reveals truncation: a result that fills the buffer means the link grew after
    // lstat, and the path reached so far is returned. A link reported with size 0 gets room for
    // 255 bytes.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    // A relative target counts from the link's own folder: "/a/b" pointing to "c/d" leads to
    // "/a/c/d".
    if (target[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

namespace {

constexpr char kTempMarker[] = ".~write-";
constexpr size_t kTempMarkerLength = sizeof kTempMarker - 1;
constexpr size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX
constexpr time_t kStaleTempSeconds = 60;

std::string FolderOf(const std::string& native_path) {
  const size_t slash = native_path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : native_path.substr(0, slash));
}

bool IsWriterTemp(const char* name) {
  const size_t length = std::strlen(name);
  // Something must precede the marker and its six characters, so a name of 14 characters or fewer
  // is not a match.
  if (length <= kTempMarkerLength + kTempSuffixLength) return false;
  const char* marker = name + length - kTempSuffixLength - kTempMarkerLength;
  if (std::memcmp(marker, kTempMarker, kTempMarkerLength) != 0) return false;
  for (const char* p = marker + kTempMarkerLength; *p; ++p) {
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return false;
  }
  return true;
}

// Temporary files of writers that died during a write. Runs under the
// folder lock, so no live writer of this layer holds one; the age spares a
// writer that does not take the lock.
void RemoveStaleTemps(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (const struct dirent* entry = readdir(dir)) {
    if (!IsWriterTemp(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    // lstat keeps a symbolic link from being judged by its target, and only regular files are
    // removed.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleTempSeconds) {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

bool ReplaceWholeFile(const std::string& native_path, const std::string& contents, DWORD* error) {
  // Through a link the link stays and its target is replaced.
  const std::string target = FollowLinks(native_path);
  RemoveStaleTemps(FolderOf(target));
  // The temporary file shares the target's folder because rename is atomic only within one file
  // system.
  std::string temp = target + kTempMarker + "XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = PathError(target, errno);
    return false;
  }
  struct stat st;
  // mkstemp creates the file with mode 0600, so the old file's permissions are copied, or 0644 is
  // set for a new one.
  fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  const bool ok = written == contents.size() && fsync(fd) == 0;
  // close may overwrite errno, so the write or fsync error is kept for the report.
  const int saved = errno;
  close(fd);
  if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
    *error = ErrorFromErrno(ok ? errno : saved);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

FolderLock::FolderLock(const std::string& native_file_path) {
  // The folder is locked, not the file, because each replacement puts a new file under the name
  // and a lock on the old one would no longer exclude anybody. If the folder cannot be opened, fd_
  // stays negative and no lock is held. Do not nest two locks on one folder: flock treats
  // separately opened descriptors as rivals, so the second would wait forever.
  fd_ = open(FolderOf(FollowLinks(native_file_path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace kernel_internal
