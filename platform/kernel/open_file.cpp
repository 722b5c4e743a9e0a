// Opening files with share modes; byte-range locks of an open file.
#include "platform/kernel/open_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/error.h"
#include "platform/kernel/file_share.h"
#include "platform/kernel/path_internal.h"

namespace kernel_internal {
namespace {

// Opens files under Win32 share modes on top of POSIX descriptors and keeps the byte ranges each
// open file has locked. An open goes through finding or creating the file, claiming the share mode
// on the lock descriptor, and only then truncating. Range locks are checked against this object's
// own list first and then taken on the lock descriptor. Every early failure return drops the
// shared pointer, so the destructor closes whatever was opened by then.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens the file once more on its inode (not its name, which may have
// changed), falling back to the name.
int Reopen(int fd, const std::string& native_path, int flags) {
  int other = open(ProcPath(fd).c_str(), flags | O_CLOEXEC);
  if (other < 0) other = open(native_path.c_str(), flags | O_CLOEXEC);
  return other;
}

// Ranges are half-open, so neighbours do not collide: offset 0 length 10 and offset 10 length 5
// fail the second test, as 10 < 10 is false.
bool Overlaps(off_t a, off_t a_length, off_t b, off_t b_length) {
  return a < b + b_length && b < a + a_length;
}

}  // namespace

// The lock descriptor is often the same number as the main one and must then be closed only once;
// a second close could hit a descriptor that another thread has just been given.
OpenFile::~OpenFile() {
  if (lock_fd >= 0 && lock_fd != fd) close(lock_fd);
  if (fd >= 0) close(fd);
  if (delete_on_close) unlink(native_path.c_str());
}

bool OpenFile::Lock(off_t offset, off_t length, DWORD* error) {
  // User ranges must end at or below kShareMarkerBase. The limit is tested by subtraction because
  // offset + length could overflow off_t.
  if (offset < 0 || length <= 0 || offset >= kShareMarkerBase || length > kShareMarkerBase - offset) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::lock_guard<std::mutex> guard(mutex);
  for (const auto& range : ranges) {
    if (Overlaps(offset, length, range.first, range.second)) {
      *error = ERROR_LOCK_VIOLATION;
      return false;
    }
  }
  if (lock_fd >= 0 && !LockRange(lock_fd, lock_fd_writable, offset, length)) {
    *error = ERROR_LOCK_VIOLATION;
    return false;
  }
  // Recorded only after the descriptor lock has succeeded, so Unlock never releases a range that
  // was not obtained.
  ranges.emplace_back(offset, length);
  return true;
}

bool OpenFile::Unlock(off_t offset, off_t length, DWORD* error) {
  std::lock_guard<std::mutex> guard(mutex);
  for (auto it = ranges.begin(); it != ranges.end(); ++it) {
    // Only an exact pair matches: after locking offset 0 length 100, unlocking offset 0 length 50
    // fails and leaves the lock in place.
    if (it->first == offset && it->second == length) {
      if (lock_fd >= 0) UnlockRange(lock_fd, offset, length);
      ranges.erase(it);
      return true;
    }
  }
  *error = ERROR_NOT_LOCKED;
  return false;
}

bool OpenFile::IsLockedByOther(off_t offset, off_t length) const {
  if (lock_fd < 0 || length <= 0) return false;
  return IsRangeLockedByOther(lock_fd, offset, length);
}

std::shared_ptr<OpenFile> OpenSharedFile(const OpenRequest& request, DWORD* error) {
  const std::string& path = request.native_path;
  if (path.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  if ((request.write || request.truncate) && IsReadOnlyFile(path)) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  int access = O_RDONLY;
  if (request.write) access = request.read ? O_RDWR : O_WRONLY;
  const mode_t create_mode = request.read_only_new ? 0444 : 0666;

  auto file = std::make_shared<OpenFile>();
  file->native_path = path;
  // Open an existing file first, so that we know whether it was there;
  // create it only when it is missing (exclusively, to avoid races).
  int fd = -1;
  // A round tries a plain open and then an exclusive create; create with exclusive skips the plain
  // open. If another process creates the file between the two steps, the next round opens it, and
  // if it vanishes again the round after creates it. The limit of 100 rounds keeps such a race
  // from looping forever.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    if (!(request.create && request.exclusive)) {
      fd = open(path.c_str(), access | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0) {
        file->existed = true;
        break;
      }
      if (errno != ENOENT || !request.create) {
        *error = (errno == EISDIR) ? ERROR_ACCESS_DENIED : PathError(path, errno);
        return nullptr;
      }
    }
    fd = open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, create_mode);
    if (fd < 0 && errno == EEXIST && !request.exclusive) continue;  // appeared meanwhile
    if (fd < 0) {
      *error = (errno == EEXIST) ? ERROR_FILE_EXISTS : PathError(path, errno);
      if (errno == EISDIR) *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  if (fd < 0) {
    *error = ERROR_GEN_FAILURE;
    return nullptr;
  }
  file->fd = fd;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    file->is_directory = true;
    if (!request.allow_directory) {
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  file->can_read = request.read;
  file->can_write = request.write;
  // A write-only descriptor cannot be read, so a second, read-only one is opened for the locks. If
  // that fails, lock_fd stays negative and the file is used without share tracking.
  if (access == O_WRONLY) {
    file->lock_fd = Reopen(fd, path, O_RDONLY);
    file->lock_fd_writable = false;
  } else {
    file->lock_fd = fd;
    file->lock_fd_writable = access == O_RDWR;
  }
  if (file->lock_fd >= 0 && !file->is_directory) {
    ShareRequest share;
    share.read = request.read;
    share.write = request.write;
    share.share_read = request.share_read;
    share.share_write = request.share_write;
    share.share_delete = request.share_delete;
    if (!AcquireShare(file->lock_fd, share)) {
      *error = ERROR_SHARING_VIOLATION;
      return nullptr;
    }
  }
  // Emptying waits until the share mode is granted; O_TRUNC in the open would destroy the contents
  // even when the request is then refused.
  if (request.truncate && file->existed && !file->is_directory) {
    int writer = request.write ? fd : Reopen(fd, path, O_WRONLY);
    const bool ok = writer >= 0 && ftruncate(writer, 0) == 0;
    // Saved at once because the close below may change errno.
    const int saved = errno;
    if (writer >= 0 && writer != fd) close(writer);
    if (!ok) {
      *error = ErrorFromErrno(saved);
      return nullptr;
    }
  }
  // Set last, so a failed open never unlinks the file when the object is destroyed.
  file->delete_on_close = request.delete_on_close;
  return file;
}

std::shared_ptr<OpenFile> FileOfHandle(HANDLE handle) {
  auto object = LookupHandleAs<FileHandleObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The returned shared pointer keeps the descriptors open while the caller uses them, even if the
  // handle is closed meanwhile.
  return object->file;
}

}  // namespace kernel_internal
