// TFile over the kernel layer's run-time descriptors.
#include "platform/owl/file.h"

#include <algorithm>

TFile::TFile() = default;

TFile::TFile(int handle, bool shouldClose) : Handle(handle), ShouldClose(shouldClose) {}

TFile::TFile(const char* name, uint16_t mode, uint16_t permission) { Open(name, mode, permission); }

TFile::~TFile() { Close(); }

bool TFile::Open(const char* name, uint16_t mode, uint16_t permission) {
  // Lets go of the current descriptor before Handle is overwritten. This happens even when name is
  // null, so a failed Open leaves the file closed.
  Close();
  if (name == nullptr) return false;
  Handle = _open(name, mode, permission);
  ShouldClose = Handle != FileNull;
  return IsOpen();
}

bool TFile::Close() {
  if (!IsOpen()) return true;
  // A borrowed descriptor skips _close and counts as success. The members are reset even if _close
  // fails, so a second Close returns true and does not try that descriptor again.
  const bool ok = !ShouldClose || _close(Handle) == 0;
  Handle = FileNull;
  ShouldClose = false;
  return ok;
}

int TFile::Read(void* buffer, int numBytes) {
  if (!IsOpen() || numBytes < 0) return -1;
  return _read(Handle, buffer, static_cast<unsigned>(numBytes));
}

bool TFile::Write(const void* buffer, int numBytes) {
  if (!IsOpen() || numBytes < 0) return false;
  const char* p = static_cast<const char*>(buffer);
  int left = numBytes;
  // _write may take fewer bytes than asked, so the rest is sent again from where it stopped. On
  // failure, bytes from earlier rounds stay written.
  while (left > 0) {
    const int put = _write(Handle, p, static_cast<unsigned>(left));
    if (put <= 0) return false;
    p += put;
    left -= put;
  }
  return true;
}

long TFile::Seek(long offset, int origin) { return IsOpen() ? _lseek(Handle, offset, origin) : -1; }

long TFile::Position() const { return IsOpen() ? _tell(Handle) : -1; }

long TFile::Length() const { return IsOpen() ? _filelength(Handle) : -1; }

bool TFile::Length(long newLength) { return IsOpen() && _chsize(Handle, newLength) == 0; }

bool TFile::Flush() { return IsOpen() && _commit(Handle) == 0; }
