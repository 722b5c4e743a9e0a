// Share modes and byte-range locks with open-file-description locks.
#include "platform/kernel/file_share.h"

#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <random>

namespace kernel_internal {
namespace {

// Builds share modes and byte-range locks from open-file-description locks, which belong to an
// open file and not to a process. Share modes are recorded as read locks on single marker bytes
// from kShareMarkerBase up: an open marks the access it uses and the access it denies.
// AcquireShare sets these markers and IsDeleteDenied reads one of them, while LockRange and
// UnlockRange handle the ranges a caller asks for.
enum Marker : off_t {
  kAccessRead = 1,
  kAccessWrite = 2,
  kDenyRead = 3,
  kDenyWrite = 4,
  kDenyDelete = 5,
};

bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when an open file other than fd's holds a lock in the range.
bool OtherHolds(int fd, off_t start, off_t length) {
  struct flock lock = {};
  // Probing as a writer meets both read and write locks; F_OFD_GETLK tests without taking
  // anything.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool MarkerHeld(int fd, Marker marker) { return OtherHolds(fd, kShareMarkerBase + marker, 1); }

bool Conflicts(int fd, const ShareRequest& r) {
  return (r.read && MarkerHeld(fd, kDenyRead)) || (r.write && MarkerHeld(fd, kDenyWrite)) ||
         (!r.share_read && MarkerHeld(fd, kAccessRead)) ||
         (!r.share_write && MarkerHeld(fd, kAccessWrite));
}

// The 16 bytes cover the marker offsets 1 to 5.
void ReleaseMarkers(int fd) { SetLock(fd, F_UNLCK, kShareMarkerBase, 16); }

void Backoff(int attempt) {
  thread_local std::minstd_rand random(static_cast<unsigned>(reinterpret_cast<uintptr_t>(&attempt)));
  // Waits 0.1 to 1 ms on the first attempt and up to 20 ms on the twentieth. The random part keeps
  // two rivals from retrying in step.
  struct timespec delay = {0, static_cast<long>(100000 + random() % 900000) * (attempt + 1)};
  nanosleep(&delay, nullptr);
}

}  // namespace

bool AcquireShare(int fd, const ShareRequest& request) {
  constexpr int kAttempts = 20;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Conflicts(fd, request)) return false;
    bool held = true;
    // Read locks let several compatible opens hold the same marker at once.
    if (request.read) held = held && SetLock(fd, F_RDLCK, kShareMarkerBase + kAccessRead, 1);
    if (request.write) held = held && SetLock(fd, F_RDLCK, kShareMarkerBase + kAccessWrite, 1);
    if (!request.share_read) held = held && SetLock(fd, F_RDLCK, kShareMarkerBase + kDenyRead, 1);
    if (!request.share_write) held = held && SetLock(fd, F_RDLCK, kShareMarkerBase + kDenyWrite, 1);
    if (!request.share_delete) {
      held = held && SetLock(fd, F_RDLCK, kShareMarkerBase + kDenyDelete, 1);
    }
    if (!held) {
      ReleaseMarkers(fd);
      return false;
    }
    // Another open may have passed its check at the same moment.
    if (!Conflicts(fd, request)) return true;
    ReleaseMarkers(fd);
    Backoff(attempt);
  }
  return false;
}

bool IsDeleteDenied(const char* native_path) {
  // The new descriptor is a separate open file, so markers held by this same process are seen too.
  // O_NONBLOCK keeps the open from waiting on a FIFO.
  const int fd = open(native_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool denied = MarkerHeld(fd, kDenyDelete);
  close(fd);
  return denied;
}

bool LockRange(int fd, bool writable, off_t offset, off_t length) {
  if (writable) {
    if (SetLock(fd, F_WRLCK, offset, length)) return true;
    // Either errno value can mean a conflicting lock, so callers are given just EAGAIN.
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
  // A read-only open file cannot take a write lock: it takes a read lock
  // and makes it exclusive by checking that nobody else holds one.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OtherHolds(fd, offset, length)) {
      errno = EAGAIN;
      return false;
    }
    if (!SetLock(fd, F_RDLCK, offset, length)) {
      errno = EAGAIN;
      return false;
    }
    // Two openers can both pass the first check and take read locks. Each then sees the other
    // here, lets go and retries after a random wait.
    if (!OtherHolds(fd, offset, length)) return true;
    SetLock(fd, F_UNLCK, offset, length);
    Backoff(attempt);
  }
  errno = EAGAIN;
  return false;
}

bool UnlockRange(int fd, off_t offset, off_t length) { return SetLock(fd, F_UNLCK, offset, length); }

bool IsRangeLockedByOther(int fd, off_t offset, off_t length) { return OtherHolds(fd, offset, length); }

}  // namespace kernel_internal
