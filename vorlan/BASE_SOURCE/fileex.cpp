// TFileEx over the run-time library's descriptor calls.
#include "vorlan/BASE_SOURCE/fileex.h"

#include <limits>

#include "platform/kernel/kernel.h"

namespace {

// Wraps a run-time file descriptor in calls that use 32-bit offsets. Positions and lengths pass
// through this check, so a value above 2147483647 is reported as -1, like a failure. Seeking and
// locking report errors by -1, while Read and Write throw unless the whole count is transferred.
// Handle is -1 while no file is open.
int32_t ToOffset(long long value) {
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(value);
}

}  // namespace

// With Owns at zero the descriptor is left open for whoever else holds it.
TFileEx::~TFileEx() {
  if (IsOpen() && Owns != 0) _close(Handle);
}

bool TFileEx::Open(const char* name, int32_t mode, int32_t permission) {
  if (IsOpen() || name == nullptr) return false;
  // The low two bits select read, write or both as 0, 1 or 2; 3 is no access mode.
  if ((mode & 3) == 3) return false;
  // Transfers are raw in every mode: text mode becomes binary.
  int oflag = (mode & 3) | _O_BINARY;
  if (mode & FILEEX_CREATE) oflag |= _O_CREAT;
  if (mode & FILEEX_TRUNCATE) oflag |= _O_TRUNC;
  // Exclusive opening has a meaning only together with creation, so it is dropped otherwise.
  if ((mode & FILEEX_EXCLUSIVE) && (mode & FILEEX_CREATE)) oflag |= _O_EXCL;
  if (mode & FILEEX_NOINHERIT) oflag |= _O_NOINHERIT;
  int share = mode & 0x70;
  // An absent or unknown sharing value falls back to sharing with everyone.
  if (share != _SH_DENYRW && share != _SH_DENYWR && share != _SH_DENYRD) share = _SH_DENYNO;
  const int pmode = (permission & _S_IWRITE) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  Handle = _sopen(name, oflag, share, pmode);
  if (Handle < 0) Handle = -1;
  return IsOpen();
}

int32_t TFileEx::Position() { return IsOpen() ? ToOffset(_tell(Handle)) : -1; }

int32_t TFileEx::SeekToBegin() { return Seek(0, SEEK_SET); }

int32_t TFileEx::SeekToEnd() { return Seek(0, SEEK_END); }

bool TFileEx::Close() {
  if (!IsOpen()) return false;
  const int result = _close(Handle);
  Handle = -1;
  return result == 0;
}

int32_t TFileEx::Seek(int32_t pos) { return Seek(pos, SEEK_SET); }

int32_t TFileEx::Seek(int32_t offset, int32_t origin) {
  if (!IsOpen() || origin < 0 || origin > 2) return -1;
  return ToOffset(_lseek(Handle, offset, origin));
}

// Repeats short reads until n bytes have arrived. End of file before that throws, with the buffer
// perhaps partly filled and the position moved on. A count of 0 succeeds even on a closed file.
int32_t TFileEx::Read(void* buffer, int32_t n) {
  if (n < 0) throw TReadWriteException();
  int32_t done = 0;
  while (done < n) {
    if (!IsOpen()) throw TReadWriteException();
    const int got = _read(Handle, static_cast<char*>(buffer) + done, static_cast<unsigned>(n - done));
    if (got <= 0) throw TReadWriteException();
    done += got;
  }
  return n;
}

int32_t TFileEx::Write(const void* buffer, int32_t n) {
  if (n < 0) throw TReadWriteException();
  int32_t done = 0;
  while (done < n) {
    if (!IsOpen()) throw TReadWriteException();
    const int put =
        _write(Handle, static_cast<const char*>(buffer) + done, static_cast<unsigned>(n - done));
    // Zero progress counts as failure too, or the loop would never end.
    if (put <= 0) throw TReadWriteException();
    done += put;
  }
  return n;
}

bool TFileEx::IsOpen() { return Handle >= 0; }

int32_t TFileEx::SetLength(int32_t n) {
  if (!IsOpen() || n < 0) return -1;
  // Lengthening fills the new part with zero bytes.
  return _chsize(Handle, n) == 0 ? 0 : -1;
}

int32_t TFileEx::Length() { return IsOpen() ? ToOffset(_filelength(Handle)) : -1; }

// The run-time library locks from the position: go there and come back.
static int32_t LockRange(int handle, int32_t offset, int32_t n, int lockMode) {
  if (handle < 0 || offset < 0 || n < 0) return -1;
  const long long position = _tell(handle);
  if (position < 0 || _lseek(handle, offset, SEEK_SET) < 0) return -1;
  const int result = _locking(handle, lockMode, n);
  // The position is restored whether or not the lock succeeded, so callers can go on reading where
  // they were.
  _lseek(handle, static_cast<long>(position), SEEK_SET);
  return result == 0 ? 0 : -1;
}

// The non-blocking mode fails at once when the range is taken, instead of retrying.
int32_t TFileEx::Lock(int32_t offset, int32_t n) { return LockRange(Handle, offset, n, _LK_NBLCK); }

int32_t TFileEx::Unlock(int32_t offset, int32_t n) {
  return LockRange(Handle, offset, n, _LK_UNLCK);
}
