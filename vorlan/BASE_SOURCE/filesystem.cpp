// The real file system over POSIX, and the replacing write.
#include "vorlan/BASE_SOURCE/filesystem.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Puts bytes on disk through POSIX descriptors and replaces files by way of a temporary neighbour.
// Paths stay in the library's own encoding until a system call, where Native converts them; link
// targets read back are converted the other way. A TReplacingFile holds one pending replacement in
// target_, temporary_ and descriptor_: Begin fills them, Write appends, Commit renames, and
// Abandon closes and removes what is left. These methods ask FileSystem() afresh, so the installed
// object must stay the same from Begin to the end of Commit, because the descriptor belongs to it.
std::string Native(const std::string& path) { return NativeFileName(path.c_str()); }
std::string FileNamePart(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

class PosixFileSystem : public TFileSystem {
 public:
  int CreateExclusive(const std::string& path, int mode) override {
    const std::string native = Native(path);
    const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  mode >= 0 ? (mode & 07777) : 0666);
    if (descriptor < 0) return -1;
    // The mode given to open is reduced by the umask: 0666 under umask 022 arrives as 0644. The
    // second call sets the exact bits, and a file that can't get them is removed again.
    if (mode >= 0 && ::fchmod(descriptor, static_cast<mode_t>(mode & 07777)) != 0) {
      // close and unlink may overwrite errno, and Begin decides from it whether to try another
      // name.
      const int error = errno;
      ::close(descriptor);
      ::unlink(native.c_str());
      errno = error;
      return -1;
    }
    return descriptor;
  }

  bool Write(int descriptor, const void* data, size_t n) override {
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
      // A write may take only part of the bytes, so the loop moves on by what was taken; an
      // interrupted call is repeated with the same range.
      const ssize_t put = ::write(descriptor, bytes, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A return of 0 sets no errno, so one is supplied for callers that look at it.
        if (put == 0) errno = ENOSPC;
        return false;
      }
      bytes += put;
      n -= static_cast<size_t>(put);
    }
    return true;
  }

  bool Sync(int descriptor) override { return ::fsync(descriptor) == 0; }

  bool Close(int descriptor) override { return ::close(descriptor) == 0; }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
  }

  bool SyncFolder(const std::string& folder) override {
    // The folder is opened read-only because directories can't be opened for writing; fsync works
    // on such a descriptor too.
    const int descriptor = ::open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
  }

  bool Copy(const std::string& from, const std::string& to) override {
    const int source = ::open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    // A fresh file beside to, renamed over it: a link named to is replaced,
    // never written through.
    std::string temporary;
    int target = -1;
    for (int attempt = 0; attempt < 100 && target < 0; ++attempt) {
      temporary = JoinPath(FolderOfPath(to), TemporaryNameFor(FileNamePart(to)));
      target = ::open(Native(temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
      // Only a name already taken is worth another random name; any other error would come back on
      // each attempt.
      if (target < 0 && errno != EEXIST) break;
    }
    if (target < 0) {
      ::close(source);
      return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
      const ssize_t got = ::read(source, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (got <= 0) break;
      if (!Write(target, buffer.data(), static_cast<size_t>(got))) {
        ok = false;
        break;
      }
    }
    ok = ok && ::fsync(target) == 0;
    // close stands before ok in the condition so that it also runs after a failed copy; its own
    // failure counts, since it can report a late write error.
    ok = (::close(target) == 0) && ok;
    ::close(source);
    // The rename happens only for a complete, synced copy. When anything failed, including the
    // rename itself, the temporary file is removed.
    ok = ok && ::rename(Native(temporary).c_str(), Native(to).c_str()) == 0;
    if (!ok) ::unlink(Native(temporary).c_str());
    return ok;
  }

  bool Remove(const std::string& path) override { return ::unlink(Native(path).c_str()) == 0; }

  bool Attributes(const std::string& path, TFileAttributes& out, bool follow) override {
    out = TFileAttributes();
    struct stat info;
    const std::string native = Native(path);
    if ((follow ? ::stat(native.c_str(), &info) : ::lstat(native.c_str(), &info)) != 0) return false;
    out.exists = true;
    out.regular = S_ISREG(info.st_mode);
    out.symbolicLink = S_ISLNK(info.st_mode);
    out.mode = info.st_mode & 07777;
    out.size = static_cast<uint64_t>(info.st_size);
    out.device = static_cast<uint64_t>(info.st_dev);
    out.inode = static_cast<uint64_t>(info.st_ino);
    out.links = static_cast<uint64_t>(info.st_nlink);
    return true;
  }
};

std::atomic<TFileSystem*> g_installed{nullptr};

void FillAttributes(const struct stat& info, TFileAttributes& out) {
  out.exists = true;
  out.regular = S_ISREG(info.st_mode);
  out.symbolicLink = S_ISLNK(info.st_mode);
  out.mode = info.st_mode & 07777;
  out.size = static_cast<uint64_t>(info.st_size);
  out.device = static_cast<uint64_t>(info.st_dev);
  out.inode = static_cast<uint64_t>(info.st_ino);
  out.links = static_cast<uint64_t>(info.st_nlink);
}

// Zeros over the first size bytes of an open file, then a sync.
void BlankDescriptor(TFileSystem& fs, int descriptor, uint64_t size) {
  if (::lseek(descriptor, 0, SEEK_SET) != 0) return;
  // The buffer holds at most 65,536 zeros. A file of 150,000 bytes is covered by two full chunks
  // and one of 18,928; for size 0 the loop doesn't run.
  std::vector<char> zeros(static_cast<size_t>(std::min<uint64_t>(size, 1 << 16)), '\0');
  while (size > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, zeros.size()));
    if (!fs.Write(descriptor, zeros.data(), n)) return;
    size -= n;
  }
  fs.Sync(descriptor);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Trailing separators are dropped first, then the start moves back to the previous separator:
// "a/b/" gives "b", and "/" gives an empty name.
std::string FileNamePart(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A bare name has the folder ".", and leaving it out here gives the bare name back instead of
  // "./name".
  if (folder.empty() || folder == ".") return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}


}  // namespace

int TFileSystem::OpenExisting(const std::string& path) {
  const std::string native = Native(path);
  const int descriptor = ::open(native.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat info;
  // The check is made on the open descriptor, not on the path, so the file examined is the very
  // one that will be written.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    errno = EINVAL;
    return -1;
  }
  return descriptor;
}

bool TFileSystem::DescriptorAttributes(int descriptor, TFileAttributes& out) {
  out = TFileAttributes();
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return false;
  FillAttributes(info, out);
  return true;
}

bool TFileSystem::FreeBytes(const std::string& folder, uint64_t& out) {
  struct statvfs info;
  if (::statvfs(Native(folder).c_str(), &info) != 0) return false;
  // f_bavail leaves out blocks reserved for privileged users, and is counted in units of f_frsize:
  // 1,000 blocks of 4,096 give 4,096,000 bytes. Widening before the product keeps it in 64 bits.
  out = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

std::string TemporaryNameFor(const std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {};
  // When the system gives no full set of random bytes, the process id, a counter and an address
  // are mixed instead; the counter makes the value change from call to call.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<uint64_t> counter{0};
    const uint64_t value = (static_cast<uint64_t>(getpid()) << 32) ^ ++counter ^
                           reinterpret_cast<uintptr_t>(&counter);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  }
  std::string suffix;
  // Each byte picks one of 36 characters by remainder, so 37 gives "b". The result is ten
  // characters longer than name: two dots and eight from the bytes.
  for (unsigned char b : bytes) suffix += kLetters[b % 36];
  return "." + name + "." + suffix;
}

TFileSystem& RealFileSystem() {
  // Built on the first call and kept until the process ends, so references to it may be held.
  static PosixFileSystem real;
  return real;
}

TFileSystem& FileSystem() {
  TFileSystem* installed = g_installed.load();
  return installed ? *installed : RealFileSystem();
}

void SetFileSystem(TFileSystem* fs) { g_installed.store(fs); }

// Drops trailing separators, then the last name, then the separators before it, but keeps a
// leading one: "/a/b/" gives "/a", "/a" gives "/" and "b" gives ".".
std::string FolderOfPath(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end == 0) return ".";
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  // Each hop replaces current by what the link names. The limit ends a cycle of links; the path
  // reached by then is returned, even if it is still a link.
  for (int hops = 0; hops < 40; ++hops) {
    const std::string native = Native(current);
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // Some links report size 0, so 255 is assumed for them. readlink writes no terminating zero,
    // which is why the string is built from the returned count.
    std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = ::readlink(native.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return current;
    // Converted back to the library's encoding because the next round passes the path through
    // Native again.
    const std::string target = AnsiFromUtf8(std::string(buffer.data(), static_cast<size_t>(n)));
    current = (!target.empty() && target[0] == '/') ? target : JoinPath(FolderOfPath(current), target);
  }
  return current;
}

TReplacingFile::~TReplacingFile() { Abandon(); }

bool TReplacingFile::Begin(const std::string& path, const std::string& tempName, int mode) {
  // Drops an earlier unfinished replacement and sets descriptor_ to -1, which the retry loop below
  // relies on.
  Abandon();
  failed_ = false;
  renamed_ = false;
  TFileSystem& fs = FileSystem();
  target_ = ResolveLinks(path);
  TFileAttributes existing;
  // The existing target's bits override the mode argument, so the replacement keeps the
  // permissions of the file it replaces.
  if (fs.Attributes(target_, existing) && existing.exists) mode = static_cast<int>(existing.mode);
  const std::string folder = FolderOfPath(target_);
  if (!tempName.empty()) {
    temporary_ = JoinPath(folder, tempName);
    fs.Remove(temporary_);
    descriptor_ = fs.CreateExclusive(temporary_, mode);
  } else {
    const std::string name = FileNamePart(target_);
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
      temporary_ = JoinPath(folder, TemporaryNameFor(name));
      descriptor_ = fs.CreateExclusive(temporary_, mode);
      // errno must still be the one left by CreateExclusive; EEXIST alone leads to another name.
      if (descriptor_ < 0 && errno != EEXIST) break;
    }
  }
  if (descriptor_ < 0) {
    // The name is forgotten because this object didn't create a file under it; otherwise a later
    // Abandon would remove someone else's file.
    temporary_.clear();
    return false;
  }
  return true;
}

bool TReplacingFile::Write(const void* data, size_t n) {
  if (descriptor_ < 0 || failed_) return false;
  if (n == 0) return true;
  if (!FileSystem().Write(descriptor_, data, n)) {
    Abandon();
    // Set after Abandon and cleared only by Begin, so further Write and Commit calls keep failing.
    failed_ = true;
    return false;
  }
  return true;
}

bool TReplacingFile::Commit() {
  if (descriptor_ < 0 || failed_) {
    Abandon();
    return false;
  }
  TFileSystem& fs = FileSystem();
  // Syncing before the rename puts the new bytes on disk before the target's name can lead to
  // them. Close is called even when the sync failed, so the descriptor is released either way.
  const bool synced = fs.Sync(descriptor_);
  const bool closed = fs.Close(descriptor_);
  // Cleared before Abandon can run, which would otherwise close the same number a second time.
  descriptor_ = -1;
  if (!synced || !closed) {
    Abandon();
    return false;
  }
  // The replaced file is opened before the rename, so the descriptor
  // still reaches its bytes once its name is gone.
  int replaced = -1;
  if (blankReplaced_) {
    TFileAttributes existing;
    // Links aren't followed here, and only a regular file is opened. A failure leaves replaced at
    // -1 and merely skips the blanking.
    if (fs.Attributes(target_, existing, false) && existing.regular) replaced = fs.OpenExisting(target_);
  }
  if (!fs.Rename(temporary_, target_)) {
    if (replaced >= 0) fs.Close(replaced);
    Abandon();
    return false;
  }
  renamed_ = true;
  // The temporary name no longer exists after the rename; clearing it keeps the destructor's
  // Abandon from removing anything.
  temporary_.clear();
  const bool folderSynced = fs.SyncFolder(FolderOfPath(target_));
  if (replaced >= 0) {
    TFileAttributes old;
    // Links are counted after the rename. A file with another hard link still shows at least 1 and
    // keeps its content, since that name still leads to it.
    if (fs.DescriptorAttributes(replaced, old) && old.regular && old.links == 0)
      BlankDescriptor(fs, replaced, old.size);
    fs.Close(replaced);
  }
  // False here doesn't mean the old file is still in place; Renamed tells the two cases apart.
  return folderSynced;
}

// May be called repeatedly: both fields are reset, so a second call finds nothing to close or
// remove. renamed_ and failed_ stay as they are.
void TReplacingFile::Abandon() {
  TFileSystem& fs = FileSystem();
  if (descriptor_ >= 0) fs.Close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) fs.Remove(temporary_);
  temporary_.clear();
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t n,
                        const std::string& tempName, int mode) {
  TReplacingFile file;
  // The first failing step ends the chain, and the destructor of file clears up whatever it left.
  return file.Begin(path, tempName, mode) && file.Write(data, n) && file.Commit();
}
