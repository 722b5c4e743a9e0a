// Run-time descriptors with share modes and locks, and name calls.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/kernel/crt.h"
#include "platform/kernel/error.h"
#include "platform/kernel/module_names.h"
#include "platform/kernel/open_file.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/thread.h"

using kernel_internal::NativePath;
using kernel_internal::OpenFile;

namespace {

// Serves the C run-time's descriptor and name calls from POSIX, with share modes and range locks
// kept in OpenFile objects. _sopen registers each file it opens here under its real descriptor
// number; _locking looks it up, _close removes it, and _fsopen takes it out again to hand the
// descriptor to a stdio stream. Reads, writes and seeks go straight to the descriptor and need no
// entry. Fail and Check report errors as errno and the thread's last error together. The mutex
// guards the map, not the files in it.
struct DescriptorTable {
  std::mutex mutex;
  std::unordered_map<int, std::shared_ptr<OpenFile>> files;
};

// The table is allocated once and not deleted, so calls made from destructors at process exit
// still find it intact.
DescriptorTable& Descriptors() {
  static DescriptorTable* table = new DescriptorTable;
  return *table;
}

// Hands out a shared reference, so the file stays alive for the caller even when another thread
// removes the entry with _close meanwhile. Null for a number that _sopen did not register.
std::shared_ptr<OpenFile> Find(int fd) {
  DescriptorTable& table = Descriptors();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.files.find(fd);
  return it == table.files.end() ? nullptr : it->second;
}

// Several Win32 codes share one errno, so the way back through ErrorFromErrno is lossy:
// ERROR_SHARING_VIOLATION becomes EACCES, which would return as ERROR_ACCESS_DENIED.
int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

// errno is set last, so it holds error_number whatever the call before it did. The -1 widens
// unchanged in callers that return long or long long.
int Fail(int error_number) {
  SetLastErrorFromErrno(error_number);
  errno = error_number;
  return -1;
}

// For calls that return 0 on success; errno must still be that of the call, so nothing may run
// between the two.
int Check(int result) { return result == 0 ? 0 : Fail(errno); }

}  // namespace

int _sopen(const char* name, int oflag, int shflag, int pmode) {
  // The low two bits hold the access mode; 3 is none of the three modes and is refused before
  // anything is opened.
  if (!name || (oflag & 3) == 3) return Fail(EINVAL);
  kernel_internal::OpenRequest request;
  request.native_path = NativePath(name);
  const int access = oflag & 3;
  request.read = access == _O_RDONLY || access == _O_RDWR;
  request.write = access == _O_WRONLY || access == _O_RDWR;
  switch (shflag & 0x70) {
    case _SH_DENYRW: request.share_read = request.share_write = false; break;
    case _SH_DENYWR: request.share_write = false; break;
    case _SH_DENYRD: request.share_read = false; break;
    default: break;
  }
  request.create = (oflag & _O_CREAT) != 0;
  request.exclusive = request.create && (oflag & _O_EXCL);
  request.truncate = (oflag & _O_TRUNC) != 0;
  // Without _S_IWRITE in pmode a newly created file is to be read-only.
  request.read_only_new = !(pmode & _S_IWRITE);
  DWORD error = 0;
  auto file = kernel_internal::OpenSharedFile(request, &error);
  if (!file) {
    // Not done through Fail, which would derive the last error from errno and lose the exact code,
    // such as a sharing violation.
    SetLastError(error);
    errno = ErrnoFromWin32(error);
    return -1;
  }
  // Returning here drops the only reference, so the directory is closed again and never enters the
  // table.
  if (file->is_directory && request.write) return Fail(EACCES);
  // Adds O_APPEND to the flags already set, so that each write goes to the current end of the
  // file.
  if (oflag & _O_APPEND) fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) | O_APPEND);
  const int fd = file->fd;
  DescriptorTable& table = Descriptors();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.files[fd] = std::move(file);
  return fd;
}

int _open(const char* name, int oflag, int pmode) { return _sopen(name, oflag, _SH_DENYNO, pmode); }

int _close(int fd) {
  // Declared outside the locked block, so the file is closed after the mutex is released. The
  // entry goes while the descriptor is still open; the system therefore cannot give the number to
  // a concurrent _sopen whose new entry would then be erased.
  std::shared_ptr<OpenFile> file;
  {
    DescriptorTable& table = Descriptors();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.files.find(fd);
    if (it != table.files.end()) {
      file = std::move(it->second);
      table.files.erase(it);
    }
  }
  if (file) return 0;  // the open file closes its descriptors
  // A number that is not in the table, such as one made by a plain POSIX call, is closed directly.
  return Check(close(fd));
}

int _read(int fd, void* buffer, unsigned int count) {
  // The result is an int, so a larger count could not be reported back.
  if (count > INT_MAX) return Fail(EINVAL);
  ssize_t n;
  do {
    n = read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(errno) : static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count) {
  if (count > INT_MAX) return Fail(EINVAL);
  unsigned int total = 0;
  // Repeats after short writes until everything is out. An error after some progress returns the
  // bytes written so far: with 60 of 100 written when the disk fills up, the result is 60, not -1.
  while (total < count) {
    const ssize_t n = write(fd, static_cast<const char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return total ? static_cast<int>(total) : Fail(errno);
    if (n == 0) break;
    total += static_cast<unsigned int>(n);
  }
  return static_cast<int>(total);
}

long long _lseeki64(int fd, long long offset, int origin) {
  const off_t result = lseek(fd, offset, origin);
  return result < 0 ? Fail(errno) : result;
}

long _lseek(int fd, long offset, int origin) {
  // Remembers the position, because the seek has already happened by the time the result proves
  // too large for a 32-bit long. From 0x7FFFFFFF, a move by 1 reaches 0x80000000, so the old
  // position is restored and the call fails with EINVAL.
  const off_t current = lseek(fd, 0, SEEK_CUR);
  if (current < 0) return Fail(errno);
  const long long result = _lseeki64(fd, offset, origin);
  if (result < 0) return -1;
  if (result > 0x7FFFFFFF) {
    lseek(fd, current, SEEK_SET);
    return Fail(EINVAL);
  }
  return static_cast<long>(result);
}

long _tell(int fd) { return _lseek(fd, 0, SEEK_CUR); }

long long _filelengthi64(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Fail(errno);
  return st.st_size;
}

long _filelength(int fd) {
  const long long length = _filelengthi64(fd);
  // A failed _filelengthi64 gives -1, which passes through here with its error already set.
  return length > 0x7FFFFFFF ? Fail(EFBIG) : static_cast<long>(length);
}

int _chsize(int fd, long size) {
  if (size < 0) return Fail(EINVAL);
  return Check(ftruncate(fd, size));
}

int _commit(int fd) { return Check(fsync(fd)); }

int _locking(int fd, int mode, long count) {
  if (count <= 0) return Fail(EINVAL);
  auto file = Find(fd);
  if (!file) return Fail(EBADF);
  // The range starts at the current position, so the caller must seek there first, and to the same
  // place again before unlocking.
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) return Fail(errno);
  DWORD error = 0;
  switch (mode) {
    case _LK_UNLCK:
      if (!file->Unlock(position, count, &error)) return Fail(EACCES);
      return 0;
    case _LK_NBLCK:
    case _LK_NBRLCK:
      if (!file->Lock(position, count, &error)) return Fail(EACCES);
      return 0;
    case _LK_LOCK:
    case _LK_RLCK:
      // The waiting modes poll: up to ten attempts with a second after each conflict. An error
      // other than a lock conflict ends the loop at once, since waiting would not cure it.
      for (int attempt = 0; attempt < 10; ++attempt) {
        if (file->Lock(position, count, &error)) return 0;
        if (error != ERROR_LOCK_VIOLATION) break;
        Sleep(1000);
      }
      return Fail(EDEADLK);
    default: return Fail(EINVAL);
  }
}

int _access(const char* name, int mode) {
  if (!name) return Fail(EINVAL);
  const std::string path = kernel_internal::ExistingModuleFile(NativePath(name));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(errno);
  // Tested apart from access(), which grants root write access even to a file without write
  // permission bits.
  if ((mode & 2) && kernel_internal::IsReadOnlyFile(path)) return Fail(EACCES);
  int wanted = F_OK;
  if (mode & 2) wanted |= W_OK;
  if (mode & 4) wanted |= R_OK;
  return Check(access(path.c_str(), wanted));
}

int _chmod(const char* name, int pmode) {
  if (!name) return Fail(EINVAL);
  const std::string path = NativePath(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(errno);
  // Keeps the other permission bits. Clearing write turns 0644 into 0444; setting it again gives
  // 0644, as only the owner's bit comes back. Read permission is added on request but not taken
  // away.
  mode_t mode = st.st_mode & 07777;
  if (pmode & _S_IWRITE) {
    mode |= S_IWUSR;
  } else {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  if (pmode & _S_IREAD) mode |= S_IRUSR;
  return Check(chmod(path.c_str(), mode));
}

int _unlink(const char* name) { return name ? Check(unlink(NativePath(name).c_str())) : Fail(EINVAL); }
// The process umask reduces 0777 to the mode the folder really gets.
int _mkdir(const char* name) { return name ? Check(mkdir(NativePath(name).c_str(), 0777)) : Fail(EINVAL); }
int _rmdir(const char* name) { return name ? Check(rmdir(NativePath(name).c_str())) : Fail(EINVAL); }
int _chdir(const char* name) { return name ? Check(chdir(NativePath(name).c_str())) : Fail(EINVAL); }

char* _getcwd(char* buffer, int size) {
  char native[PATH_MAX];
  if (!getcwd(native, sizeof native)) {
    Fail(errno);
    return nullptr;
  }
  const std::string ansi = kernel_internal::AnsiFromNative(native);
  // Without a buffer one is allocated, which the caller must free. It holds the larger of size and
  // the need: "/tmp" takes 5 bytes, so size 3 gives 5 and size 64 gives 64. A negative size counts
  // as 0.
  if (!buffer) {
    const size_t bytes = ansi.size() + 1 > static_cast<size_t>(size > 0 ? size : 0)
                             ? ansi.size() + 1
                             : static_cast<size_t>(size);
    buffer = static_cast<char*>(malloc(bytes));
    if (!buffer) {
      Fail(ENOMEM);
      return nullptr;
    }
  } else if (size <= 0 || ansi.size() + 1 > static_cast<size_t>(size)) {
    Fail(ERANGE);
    return nullptr;
  }
  memcpy(buffer, ansi.c_str(), ansi.size() + 1);
  return buffer;
}

FILE* _fsopen(const char* name, const char* mode, int shflag) {
  if (!name || !mode || !*mode) {
    Fail(EINVAL);
    return nullptr;
  }
  const bool plus = strchr(mode, '+') != nullptr;
  int oflag = 0;
  switch (mode[0]) {
    case 'r': oflag = plus ? _O_RDWR : _O_RDONLY; break;
    // Writing streams open the file for reading too, so that the share
    // mode lives on the stream's own descriptor.
    case 'w': oflag = _O_RDWR | _O_CREAT | _O_TRUNC; break;
    case 'a': oflag = _O_RDWR | _O_CREAT | _O_APPEND; break;
    default: Fail(EINVAL); return nullptr;
  }
  const int fd = _sopen(name, oflag, shflag, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  // The stream owns the descriptor from now on; the share mode lives in
  // the open file description and goes with fclose.
  std::shared_ptr<OpenFile> file;
  {
    DescriptorTable& table = Descriptors();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.files.find(fd);
    file = std::move(it->second);
    table.files.erase(it);
  }
  // The descriptor is taken away from the OpenFile before its last reference goes, or its end
  // would close the number the stream is using.
  file->fd = -1;
  file->lock_fd = -1;
  FILE* stream = fdopen(fd, mode);
  if (!stream) {
    // close() may change errno, so the reason fdopen failed is kept first.
    const int saved = errno;
    close(fd);
    Fail(saved);
  }
  return stream;
}
