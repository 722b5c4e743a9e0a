// Internal: an open file with its share mode and byte-range locks, behind
// both the file handles of CreateFileA and the descriptors of _sopen.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/win_types.h"

namespace kernel_internal {

struct OpenRequest {
  std::string native_path;
  bool read = false;
  bool write = false;
  bool share_read = true;
  bool share_write = true;
  bool share_delete = true;
  bool create = false;         // create when missing
  bool exclusive = false;      // with create: fail when it exists
  bool truncate = false;       // empty an existing file (after the share check)
  bool read_only_new = false;  // a created file gets no write permission
  bool allow_directory = false;
  bool delete_on_close = false;
};

class OpenFile {
 public:
  ~OpenFile();

  int fd = -1;
  int lock_fd = -1;  // open for reading on the same file; -1: no share tracking
  bool lock_fd_writable = false;
  bool can_read = false;
  bool can_write = false;
  bool is_directory = false;
  bool existed = false;  // the file was there before the open
  bool delete_on_close = false;
  std::string native_path;

  std::mutex mutex;  // guards `ranges`
  std::vector<std::pair<off_t, off_t>> ranges;  // locked by this open file

  // Locks a byte range for this open file: fails with ERROR_LOCK_VIOLATION
  // when another open file or this one holds a lock in it.
  bool Lock(off_t offset, off_t length, DWORD* error);
  // Releases exactly a range this open file locked; ERROR_NOT_LOCKED else.
  bool Unlock(off_t offset, off_t length, DWORD* error);
  // True when another open file holds a lock in the range.
  bool IsLockedByOther(off_t offset, off_t length) const;
};

// Opens a file as the request says; null with the Win32 error in *error.
std::shared_ptr<OpenFile> OpenSharedFile(const OpenRequest& request, DWORD* error);

// The kernel object behind a file handle.
class FileHandleObject : public KernelObject {
 public:
  std::shared_ptr<OpenFile> file;
};

// The open file of a file handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<OpenFile> FileOfHandle(HANDLE handle);

}  // namespace kernel_internal
