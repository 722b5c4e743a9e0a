// CreateFileA and the calls on file handles.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/file_share.h"
#include "platform/kernel/kernel_time.h"
#include "platform/kernel/open_file.h"
#include "platform/kernel/path_internal.h"

using kernel_internal::FileOfHandle;
using kernel_internal::OpenFile;

namespace {

// Implements the Win32 file handle calls on top of POSIX descriptors. CreateFileA turns its flags
// into an OpenRequest, lets OpenSharedFile do the opening and registers the result; the other
// calls find that object again through FileOfHandle and fail when there is none. They share the
// descriptor's file offset, so ReadFile, WriteFile and SetEndOfFile act where the last transfer or
// seek left it. The small helpers convert between 64-bit values and the pairs of 32-bit halves
// used by the API.
FILETIME ToFileTime(const struct timespec& ts) {
  const ULONGLONG value = FileTimeValueFromUnix(ts);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(value);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

struct timespec ToTimespec(const FILETIME& ft) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return UnixFromFileTimeValue((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Joins two halves into one offset: low 5 and high 1 give 4294967296 + 5 = 4294967301.
off_t Combine(DWORD low, DWORD high) {
  return static_cast<off_t>((static_cast<ULONGLONG>(high) << 32) | low);
}

// Caps a lock length at kShareMarkerBase. With both halves 0xFFFFFFFF a plain cast to off_t would
// give -1; the unsigned comparison returns the limit instead.
off_t ClampLength(DWORD low, DWORD high) {
  const ULONGLONG length = (static_cast<ULONGLONG>(high) << 32) | low;
  const ULONGLONG limit = static_cast<ULONGLONG>(kernel_internal::kShareMarkerBase);
  return static_cast<off_t>(length > limit ? limit : length);
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD creation,
                   DWORD flags, HANDLE) {
  if (!name || !*name) {
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  kernel_internal::OpenRequest request;
  request.native_path = kernel_internal::NativePath(name);
  request.read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
  request.write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  request.share_read = (share & FILE_SHARE_READ) != 0;
  request.share_write = (share & FILE_SHARE_WRITE) != 0;
  request.share_delete = (share & FILE_SHARE_DELETE) != 0;
  request.allow_directory = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
  request.read_only_new = (flags & FILE_ATTRIBUTE_READONLY) != 0;
  request.delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // OPEN_ALWAYS creates a missing file but keeps the contents of an existing one, while
  // CREATE_ALWAYS also asks for truncation.
  switch (creation) {
    case CREATE_NEW: request.create = request.exclusive = true; break;
    case CREATE_ALWAYS: request.create = request.truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: request.create = true; break;
    case TRUNCATE_EXISTING:
      if (!request.write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      request.truncate = true;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  DWORD error = 0;
  auto file = kernel_internal::OpenSharedFile(request, &error);
  if (!file) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  const bool reports_existing = creation == CREATE_ALWAYS || creation == OPEN_ALWAYS;
  // A successful open sets the last error too: ERROR_ALREADY_EXISTS beside a valid handle tells
  // the caller that the file was there before. This has to read file->existed before the pointer
  // is moved into the handle object.
  SetLastError(reports_existing && file->existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  auto object = std::make_shared<kernel_internal::FileHandleObject>();
  object->file = std::move(file);
  return kernel_internal::RegisterHandle(object);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (done) *done = 0;
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  // Transfers are synchronous, so an OVERLAPPED is refused. A null buffer is accepted when count
  // is 0.
  if (overlapped || (!buffer && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->can_read || file->is_directory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Seeking by 0 returns the offset without moving it. A descriptor that cannot seek gives -1,
  // which skips the lock check.
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (count && position >= 0 && file->IsLockedByOther(position, count)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  DWORD total = 0;
  // One read may return less than asked, so the loop runs until count bytes or end of file. Asking
  // for 100 bytes with 30 left gives 30, then 0, and the call succeeds with *done = 30. At the
  // very end it succeeds with 0, which is how CopyFileA knows to stop.
  while (total < count) {
    const ssize_t n = read(file->fd, static_cast<char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Earlier rounds have already filled part of the buffer and moved the offset, so their bytes
      // are reported even on failure.
      if (done) *done = total;
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (done) *done = 0;
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  if (overlapped || (!buffer && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (count && position >= 0 && file->IsLockedByOther(position, count)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
  }
  DWORD total = 0;
  while (total < count) {
    const ssize_t n = write(file->fd, static_cast<const char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and could repeat for ever, so it is reported as a full
    // disk.
    if (n <= 0) {
      if (done) *done = total;
      SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                      DWORD method) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  int whence = SEEK_SET;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  // The starting point is worked out first, so that a target before the start of the file can be
  // refused while the offset is still unmoved.
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file->fd, 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st;
    base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // With base 100, a distance of -100 lands on 0 and is accepted, while -101 is refused.
  if (distance.QuadPart < -static_cast<LONGLONG>(base)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  const off_t result = lseek(file->fd, base + distance.QuadPart, SEEK_SET);
  if (result < 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (new_position) new_position->QuadPart = result;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG low, PLONG high, DWORD method) {
  LARGE_INTEGER distance;
  // Without a high part, low is sign-extended, so -10 moves back ten bytes. With one, low is just
  // the lower 32 bits: -10 with *high = -1 is still -10, but with *high = 0 it is 4294967286.
  distance.QuadPart = high ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*high)) << 32) |
                                                   static_cast<DWORD>(low))
                           : static_cast<LONGLONG>(low);
  LARGE_INTEGER position;
  if (!SetFilePointerEx(handle, distance, &position, method)) return INVALID_SET_FILE_POINTER;
  if (high) *high = static_cast<LONG>(position.QuadPart >> 32);
  // A valid position can have the same low half as INVALID_SET_FILE_POINTER; clearing the last
  // error lets the caller tell it from a failure.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (size) size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(size.QuadPart >> 32);
  // Cleared for the same reason as in SetFilePointer: a real size may have a low half equal to
  // INVALID_FILE_SIZE.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE handle) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  if (!file->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The current offset becomes the file's length: ftruncate drops what lies beyond it or extends
  // the file with zeros, and does not move the offset.
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  // fsync gives EINVAL for descriptors that do not support syncing, and that counts as success.
  if (fsync(file->fd) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL LockFile(HANDLE handle, DWORD offset_low, DWORD offset_high, DWORD length_low,
              DWORD length_high) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  DWORD error = 0;
  if (!file->Lock(Combine(offset_low, offset_high), ClampLength(length_low, length_high), &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL UnlockFile(HANDLE handle, DWORD offset_low, DWORD offset_high, DWORD length_low,
                DWORD length_high) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  DWORD error = 0;
  // The halves are converted exactly as in LockFile, so the same four arguments name the same
  // range in both calls.
  if (!file->Unlock(Combine(offset_low, offset_high), ClampLength(length_low, length_high), &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  struct statx sx;
  // An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself, whatever its
  // name is now.
  if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  auto convert = [](const struct statx_timestamp& t) {
    struct timespec ts;
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ToFileTime(ts);
  };
  // Some file systems record no birth time; the mask shows this, and the inode change time is then
  // used instead.
  if (creation) *creation = convert((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  if (last_access) *last_access = convert(sx.stx_atime);
  if (last_write) *last_write = convert(sx.stx_mtime);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* last_access,
                 const FILETIME* last_write) {
  auto file = FileOfHandle(handle);
  if (!file) return FALSE;
  struct timespec times[2];
  // UTIME_OMIT makes futimens leave that time alone, so a null argument changes nothing. tv_sec is
  // ignored in that case and can stay unset.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (last_access) times[0] = ToTimespec(*last_access);
  if (last_write) times[1] = ToTimespec(*last_write);
  if (futimens(file->fd, times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
