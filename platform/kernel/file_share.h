// Internal: share modes and byte-range locks over open-file-description
// locks (F_OFD_SETLK), which hold between any two open files, in one
// process or two, and go away only with the open file itself.
//
// A share mode is kept as read locks on marker bytes far beyond any data:
// one byte each for "has read access", "has write access", "denies
// reading", "denies writing" and "denies deleting". An open checks the
// markers that conflict with it, takes its own, and checks again; when two
// opens race, both back off and retry.
#pragma once

#include <sys/types.h>

namespace kernel_internal {

struct ShareRequest {
  bool read = false;
  bool write = false;
  bool share_read = true;
  bool share_write = true;
  bool share_delete = true;
};

// Takes the share markers on `lock_fd` (which must be open for reading).
// False when another open file of the same file conflicts (sharing
// violation); nothing is held then.
bool AcquireShare(int lock_fd, const ShareRequest& request);

// True when some open file of the file at `native_path` denies deleting
// (it was opened without FILE_SHARE_DELETE).
bool IsDeleteDenied(const char* native_path);

// Locks [offset, offset + length) exclusively for `lock_fd`. False with
// errno EAGAIN when another open file holds a lock in the range.
// `writable` says whether lock_fd is open for writing (an exclusive lock
// can then be taken in one step).
bool LockRange(int lock_fd, bool writable, off_t offset, off_t length);

// Releases a range locked by LockRange.
bool UnlockRange(int lock_fd, off_t offset, off_t length);

// True when another open file holds a lock that overlaps the range.
bool IsRangeLockedByOther(int lock_fd, off_t offset, off_t length);

// Ranges at or beyond this offset are reserved for the share markers.
constexpr off_t kShareMarkerBase = 0x7FFFFFFFFFFFFF00LL;

}  // namespace kernel_internal
