// TBufferedStream: global memory first, the disk file after a spill.
#include "vorlan/BASE_SOURCE/bufstream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/dib_form.h"

namespace {

// Collects written bytes in a locked global block and goes over to a disk file once the block has
// no room and cannot get any. Pos and DataLength describe the block, with Pos <= DataLength <=
// Capacity; after LeaveMemory the stream stays out of memory, and reads and writes use the file's
// own position. The free functions at the end put strings, integers, rectangles and packed bitmaps
// into byte form and pass them through Write and ReadBytes.
int32_t ReportedSize(HGLOBAL block) {
  return static_cast<int32_t>(std::min<SIZE_T>(GlobalSize(block), std::numeric_limits<int32_t>::max()));
}

// _write may take fewer bytes than asked, so the loop goes on behind the part already written. On
// failure, earlier parts stay in the file.
bool WriteAll(int handle, const char* bytes, int32_t n) {
  while (n > 0) {
    const int put = _write(handle, bytes, static_cast<unsigned>(n));
    if (put <= 0) return false;
    bytes += put;
    n -= put;
  }
  return true;
}

}  // namespace

TBufferedStream::TBufferedStream(int32_t firstBlock, int32_t growthStep, bool maySpill,
                                 int32_t memoryLimit, int diskFile, const std::string& fileName,
                                 bool writeAtStart)
    : MaySpill(maySpill),
      GrowthStep(std::max<int32_t>(growthStep, 0)),
      MemoryLimit(std::max<int32_t>(memoryLimit, 0)),
      DiskFile(diskFile),
      FileName(fileName),
      WriteAtStart(writeAtStart) {
  // At least one byte is asked for, because a moveable block of size 0 is created discarded and
  // could not be locked.
  Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<int32_t>(firstBlock, 1)));
  if (Block == nullptr) return;
  Data = static_cast<char*>(GlobalLock(Block));
  if (Data == nullptr) {
    GlobalFree(Block);
    Block = nullptr;
    return;
  }
  // The block may be larger than requested; the surplus counts as capacity too.
  Capacity = ReportedSize(Block);
  Open = true;
}

TBufferedStream::~TBufferedStream() {
  if (Block != nullptr) {
    if (Data != nullptr) GlobalUnlock(Block);
    GlobalFree(Block);
  }
}

bool TBufferedStream::Grow(int64_t end) {
  // With Capacity 1000 and GrowthStep 500, a write ending at 1200 asks for 1500 bytes and one
  // ending at 1800 asks for 1800.
  const int64_t wanted = std::max<int64_t>(end, static_cast<int64_t>(Capacity) + GrowthStep);
  if (wanted > std::numeric_limits<int32_t>::max()) return false;
  GlobalUnlock(Block);
  HGLOBAL grown = GlobalReAlloc(Block, static_cast<SIZE_T>(wanted), GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (grown != nullptr) Block = grown;
  // The block may have moved, so Data is fetched anew. This is needed after a failed reallocation
  // as well, since the old block is still valid but was unlocked above.
  Data = static_cast<char*>(GlobalLock(Block));
  if (Data == nullptr) {
    Open = false;
    return false;
  }
  // The old block is locked again with its bytes intact, so the caller can still spill them.
  if (grown == nullptr) return false;
  const int32_t capacity = ReportedSize(Block);
  if (capacity > Capacity) std::memset(Data + Capacity, 0, static_cast<size_t>(capacity - Capacity));
  Capacity = capacity;
  return Capacity >= end;
}

void TBufferedStream::Flush() {
  if (DiskFile < 0 || Data == nullptr) return;
  _lseek(DiskFile, 0, WriteAtStart ? SEEK_SET : SEEK_END);
  WriteAll(DiskFile, Data, DataLength);
  // The block keeps its capacity and is filled again from offset 0.
  Pos = 0;
  DataLength = 0;
}

void TBufferedStream::LeaveMemory() {
  if (MaySpill && DiskFile >= 0 && DataLength != 0) Flush();
  InMemory = false;
  // Later writes append behind everything in the file, even when the block itself went to the
  // file's start.
  if (DiskFile >= 0) _lseek(DiskFile, 0, SEEK_END);
}

int32_t TBufferedStream::Write(const void* buffer, int32_t n) {
  if (n < 0 || !Open) return -1;
  if (n == 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (InMemory) {
    const int64_t end = static_cast<int64_t>(Pos) + n;
    if (end > DataLength && !MaySpill) return -1;
    bool fits = end <= Capacity;
    if (!fits) {
      // With limit and capacity both 4096, Pos 4000 and n 200, the end is 4200: the block is
      // flushed, and the 200 bytes then land at offset 0. Below the limit, or with limit 0, the
      // block grows instead.
      if (MemoryLimit != 0 && end > MemoryLimit) {
        if (DiskFile >= 0 && DataLength != 0) {
          Flush();
          // The block is reused from its start; a single write larger than
          // the block goes on to the disk file instead.
          fits = n <= Capacity;
        }
      } else {
        fits = Grow(end);
        // Grow closes the stream when the block cannot be locked again; without Data there is
        // nothing to copy into or spill from.
        if (!Open) return -1;
      }
    }
    if (fits) {
      std::memcpy(Data + Pos, bytes, static_cast<size_t>(n));
      Pos += n;
      DataLength = std::max(DataLength, Pos);
      return n;
    }
    // Bytes still in the block must reach the file before the new ones, or their order would be
    // lost.
    LeaveMemory();
  }
  if (!MaySpill || DiskFile < 0) return -1;
  return WriteAll(DiskFile, bytes, n) ? n : -1;
}

bool TBufferedStream::ReadBytes(void* buffer, int32_t n) {
  if (!Open || n < 0) return false;
  if (InMemory) {
    if (static_cast<int64_t>(Pos) + n > DataLength) return false;
    std::memcpy(buffer, Data + Pos, static_cast<size_t>(n));
    Pos += n;
    return true;
  }
  if (DiskFile < 0) return false;
  const int64_t remaining = RemainingBytes();
  // A result of -1 means the rest is unknown; the read is then tried anyway and fails when _read
  // delivers too little.
  if (remaining >= 0 && n > remaining) return false;
  // Collecting into a temporary first is what leaves the caller's buffer untouched when the file
  // ends early.
  std::string bytes(static_cast<size_t>(n), '\0');
  int32_t done = 0;
  while (done < n) {
    const int got = _read(DiskFile, bytes.data() + done, static_cast<unsigned>(n - done));
    if (got <= 0) return false;
    done += got;
  }
  std::memcpy(buffer, bytes.data(), static_cast<size_t>(n));
  return true;
}

int64_t TBufferedStream::RemainingBytes() const {
  if (!Open) return 0;
  if (InMemory) return static_cast<int64_t>(DataLength) - Pos;
  if (DiskFile < 0) return 0;
  const long long position = _tell(DiskFile);
  const long long length = _filelength(DiskFile);
  if (position < 0 || length < 0 || position > length) return -1;
  return length - position;
}

int32_t TBufferedStream::Seek(int32_t pos) {
  // A pos equal to DataLength is allowed and makes the next write append.
  if (!Open || !InMemory || pos < 0 || pos > DataLength) return -1;
  Pos = pos;
  return pos;
}

HGLOBAL TBufferedStream::DetachBlock() {
  if (!Open || !InMemory || Block == nullptr) return nullptr;
  GlobalUnlock(Block);
  HGLOBAL block = Block;
  // With Block null the destructor frees nothing, so the handle has just one owner.
  Block = nullptr;
  Data = nullptr;
  Open = false;
  return block;
}

bool BufferedWriteShortString(const std::string& text, TBufferedStream& stream) {
  // The form is a 16-bit count followed by the bytes, without a terminator. Counting stops at the
  // first NUL, so a text of a, b, NUL, c is stored as 2 and "ab".
  const uint16_t n = static_cast<uint16_t>(strnlen(text.c_str(), text.size()));
  uint8_t length[2];
  PutLE16(length, n);
  if (stream.Write(length, 2) != 2) return false;
  return n == 0 || stream.Write(text.data(), n) == n;
}

bool BufferedReadShortString(std::string& text, TBufferedStream& stream) {
  uint8_t length[2];
  if (!stream.ReadBytes(length, 2)) return false;
  const uint16_t n = GetLE16(length);
  std::string bytes(n, '\0');
  if (n != 0 && !stream.ReadBytes(bytes.data(), n)) return false;
  // Assigned only after all bytes have arrived; an embedded NUL ends the text here too.
  text.assign(bytes.c_str());
  return true;
}

namespace {

bool WriteInts(TBufferedStream& stream, std::initializer_list<int32_t> values) {
  // Room for four values of 4 bytes, which a rectangle fills completely; a longer list would run
  // past the array.
  uint8_t bytes[16];
  size_t n = 0;
  for (int32_t v : values) {
    PutLE32(bytes + n, static_cast<uint32_t>(v));
    n += 4;
  }
  return stream.Write(bytes, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}

bool ReadInts(TBufferedStream& stream, int32_t* values, int count) {
  // The same limit holds here: count must not exceed 4.
  uint8_t bytes[16];
  if (!stream.ReadBytes(bytes, count * 4)) return false;
  for (int i = 0; i < count; ++i) values[i] = static_cast<int32_t>(GetLE32(bytes + 4 * i));
  return true;
}

}  // namespace

bool BufferedWriteRect(const RECT& r, TBufferedStream& s) {
  return WriteInts(s, {r.left, r.top, r.right, r.bottom});
}
bool BufferedReadRect(RECT& r, TBufferedStream& s) {
  int32_t v[4];
  if (!ReadInts(s, v, 4)) return false;
  r = RECT{v[0], v[1], v[2], v[3]};
  return true;
}
bool BufferedWritePoint(const POINT& p, TBufferedStream& s) { return WriteInts(s, {p.x, p.y}); }
bool BufferedReadPoint(POINT& p, TBufferedStream& s) {
  int32_t v[2];
  if (!ReadInts(s, v, 2)) return false;
  p = POINT{v[0], v[1]};
  return true;
}
bool BufferedWriteSize(const SIZE& z, TBufferedStream& s) { return WriteInts(s, {z.cx, z.cy}); }
bool BufferedReadSize(SIZE& z, TBufferedStream& s) {
  int32_t v[2];
  if (!ReadInts(s, v, 2)) return false;
  z = SIZE{v[0], v[1]};
  return true;
}
bool BufferedWriteInt(int32_t value, TBufferedStream& s) { return WriteInts(s, {value}); }
bool BufferedReadInt(int32_t& value, TBufferedStream& s) { return ReadInts(s, &value, 1); }

bool BufferedWriteDib(TBufferedStream& stream, HGLOBAL bitmap) {
  if (bitmap == nullptr) return false;
  const SIZE_T size = GlobalSize(bitmap);
  // Header and bitmap together must stay within the int32 range.
  if (size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max() - dib_form::kFileHeader)) return false;
  dib_form::BlockLock lock(bitmap);
  if (lock.Data == nullptr) return false;
  uint8_t header[dib_form::kFileHeader];
  dib_form::MakeHeader(header, lock.Data, size);
  if (stream.Write(header, dib_form::kFileHeader) != dib_form::kFileHeader) return false;
  return stream.Write(lock.Data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

HGLOBAL BufferedReadDib(TBufferedStream& stream) {
  uint8_t header[dib_form::kFileHeader];
  if (!stream.ReadBytes(header, dib_form::kFileHeader)) return nullptr;
  const int64_t size = dib_form::PackedSize(header);
  if (size < 0) return nullptr;
  const int64_t remaining = stream.RemainingBytes();
  // The size comes from the stream's own header, so it is checked against the bytes really left
  // before memory is allocated for it. Unlike ReadBytes, an unknown rest is refused.
  if (remaining < 0 || size > remaining || size > std::numeric_limits<int32_t>::max()) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (block == nullptr) return nullptr;
  bool ok = false;
  {
    // The inner scope ends the lock's life before the block is freed or returned.
    dib_form::BlockLock lock(block);
    ok = lock.Data != nullptr && stream.ReadBytes(lock.Data, static_cast<int32_t>(size));
  }
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}
