// TMemFile on moveable global memory.
#include "vorlan/BASE_SOURCE/memfile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/kernel/kernel.h"

namespace {

// Keeps file contents in one global block that stays locked while the file is open, so Data points
// straight into it. Reading, writing, seeking and setting the length share one position and keep 0
// <= Pos <= DataLength <= Capacity. Write alone enlarges the block, and this can move Data. Close
// drops the lock for good and leaves the block for the destructor to free.
int32_t ReportedSize(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  return static_cast<int32_t>(std::min<SIZE_T>(size, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TMemFile::TMemFile(int32_t growthStep) : GrowthStep(growthStep) {
  if (growthStep < 0) return;
  Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(growthStep));
  if (Block == nullptr) return;
  Data = static_cast<char*>(GlobalLock(Block));
  if (Data == nullptr) {
    GlobalFree(Block);
    Block = nullptr;
    return;
  }
  Valid = true;
  Open = true;
  Capacity = ReportedSize(Block);
}

TMemFile::~TMemFile() {
  Close();
  if (Block != nullptr) GlobalFree(Block);
}

int32_t TMemFile::Position() { return Open ? Pos : -1; }

int32_t TMemFile::SeekToBegin() { return Seek(0); }

int32_t TMemFile::SeekToEnd() { return Seek(DataLength); }

bool TMemFile::Close() {
  if (!Open) return false;
  GlobalUnlock(Block);
  Data = nullptr;
  Open = false;
  return true;
}

int32_t TMemFile::Seek(int32_t pos) {
  if (!Open || pos < 0 || pos > DataLength) return -1;
  Pos = pos;
  return pos;
}

int32_t TMemFile::Read(void* buffer, int32_t n) {
  // The sum is formed in 64 bits so that it cannot overflow, and a read that does not fit throws
  // before anything is copied.
  if (!Open || n < 0 || static_cast<int64_t>(Pos) + n > DataLength) throw TMemFileReadWriteException();
  if (n == 0) return 0;
  std::memcpy(buffer, Data + Pos, static_cast<size_t>(n));
  Pos += n;
  return n;
}

int32_t TMemFile::Write(const void* buffer, int32_t n) {
  if (n < 0 || !Open) throw TMemFileReadWriteException();
  if (n == 0) return 0;
  const int64_t end = static_cast<int64_t>(Pos) + n;
  if (end > Capacity) {
    // With capacity 100, step 50 and position 90, writing 20 bytes asks for 150, while writing 100
    // asks for 190.
    const int64_t wanted = std::max<int64_t>(end, static_cast<int64_t>(Capacity) + GrowthStep);
    if (wanted > std::numeric_limits<int32_t>::max()) throw TMemFileReadWriteException();
    GlobalUnlock(Block);
    HGLOBAL grown = GlobalReAlloc(Block, static_cast<SIZE_T>(wanted), GMEM_MOVEABLE | GMEM_ZEROINIT);
    // After a failed growth the old block is locked again before the throw, so contents and
    // position survive.
    if (grown != nullptr) Block = grown;
    Data = static_cast<char*>(GlobalLock(Block));
    if (Data == nullptr) {
      Open = false;
      throw TMemFileReadWriteException();
    }
    if (grown == nullptr) throw TMemFileReadWriteException();
    const int32_t capacity = ReportedSize(Block);
    // SetLength can take in bytes that were never written, so the new tail is cleared.
    if (capacity > Capacity) std::memset(Data + Capacity, 0, static_cast<size_t>(capacity - Capacity));
    Capacity = capacity;
    if (end > Capacity) throw TMemFileReadWriteException();
  }
  std::memcpy(Data + Pos, buffer, static_cast<size_t>(n));
  Pos += n;
  DataLength = std::max(DataLength, Pos);
  return n;
}

bool TMemFile::IsOpen() { return Open; }

int32_t TMemFile::SetLength(int32_t n) {
  if (!Open || n < 0 || n > Capacity) return -1;
  DataLength = n;
  // Read and Seek rely on the position not passing the length.
  Pos = std::min(Pos, n);
  return 0;
}

int32_t TMemFile::Length() { return DataLength; }

int32_t TMemFile::Lock(int32_t, int32_t) { return 0; }

int32_t TMemFile::Unlock(int32_t, int32_t) { return 0; }
