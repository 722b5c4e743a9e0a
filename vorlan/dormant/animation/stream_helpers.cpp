// The stream helpers' codec on run-time descriptors; the TFile forms use
// the file's descriptor.
#include "vorlan/dormant/animation/stream_helpers.h"

#include <algorithm>
#include <limits>

#include "platform/kernel/crt.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

constexpr int32_t kFileHeader = 14;
constexpr int32_t kInfoHeader = 40;
// Smallest length a stored block may carry: 4 + 14 + 40 = 58. The length field counts its own four
// bytes, hence the 4.
constexpr int32_t kBlockMinimum = 4 + kFileHeader + kInfoHeader;

// Loops because _write may take fewer bytes than offered. Pieces are capped at 1 MiB, so the count
// fits the int that _write returns. A result of zero counts as failure, or the loop would never
// end; n = 0 succeeds at once.
bool WriteAll(int handle, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const int put = _write(handle, p, static_cast<unsigned>(std::min<size_t>(n, 1 << 20)));
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The mirror of WriteAll: reaching the end of the file before n bytes is a failure, with the
// buffer partly filled and the position already moved on. Callers therefore read into a local
// buffer or a block they can discard.
bool ReadAll(int handle, void* bytes, size_t n) {
  char* p = static_cast<char*>(bytes);
  while (n > 0) {
    const int got = _read(handle, p, static_cast<unsigned>(std::min<size_t>(n, 1 << 20)));
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Bytes from the position to the end; -1 when unknown.
int64_t Remaining(int handle) {
  const long long position = _lseeki64(handle, 0, SEEK_CUR);
  const long long length = _filelengthi64(handle);
  if (position < 0 || length < 0 || position > length) return -1;
  return length - position;
}

void WritePair(int32_t a, int32_t b, int handle) {
  uint8_t bytes[8];
  PutLE32(bytes, static_cast<uint32_t>(a));
  PutLE32(bytes + 4, static_cast<uint32_t>(b));
  WriteAll(handle, bytes, 8);
}

// A template because the LONG members of POINT and SIZE are not the same type as int32_t, so a
// plain int32_t reference would not bind to them.
template <class T>
void ReadPair(T& a, T& b, int handle) {
  uint8_t bytes[8];
  // Both values are assigned only after all eight bytes have arrived, so a short read leaves a and
  // b as they were.
  if (!ReadAll(handle, bytes, 8)) return;
  // The step through int32_t keeps the sign: stored 0xFFFFFFFF comes back as -1.
  a = static_cast<T>(static_cast<int32_t>(GetLE32(bytes)));
  b = static_cast<T>(static_cast<int32_t>(GetLE32(bytes + 4)));
}

}  // namespace

// Palette length follows from the depth alone; -1 marks a depth not handled here, as distinct from
// 0 for depths without a palette.
int32_t DibPaletteEntries(uint16_t bitCount) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    case 16:
    case 24:
    case 32:
      return 0;
    default:
      return -1;
  }
}

void FileWritePoint(const POINT& point, int handle) { WritePair(point.x, point.y, handle); }
void FileReadPoint(POINT& point, int handle) { ReadPair(point.x, point.y, handle); }
void FileWriteSize(const SIZE& size, int handle) { WritePair(size.cx, size.cy, handle); }
void FileReadSize(SIZE& size, int handle) { ReadPair(size.cx, size.cy, handle); }

void FileWriteInt(const int32_t* value, int handle) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(*value));
  WriteAll(handle, bytes, 4);
}

void FileReadInt(int32_t* value, int handle) {
  uint8_t bytes[4];
  if (ReadAll(handle, bytes, 4)) *value = static_cast<int32_t>(GetLE32(bytes));
}

void FileWriteFont(const TChooseFontDialog::TData& font, int handle) {
  uint8_t bytes[kFontRecordSize];
  EncodeFontRecord(font, bytes);
  WriteAll(handle, bytes, kFontRecordSize);
}

void FileReadFont(TChooseFontDialog::TData& font, int handle) {
  uint8_t bytes[kFontRecordSize];
  if (ReadAll(handle, bytes, kFontRecordSize)) DecodeFontRecord(bytes, font);
}

// Reads a bitmap file header and the packed DIB behind it from the current position. The caller
// owns the returned moveable block and frees it with GlobalFree. On failure the position is not
// put back.
HGLOBAL FileReadDib(int handle) {
  uint8_t header[kFileHeader];
  if (!ReadAll(handle, header, kFileHeader) || GetLE16(header) != 0x4D42) return nullptr;
  // The size field holds the packed size plus 40, as FileWriteDib stores it, so both sides must
  // change together. A field of 11104 gives 11064 bytes. In 64 bits a field below 40 turns
  // negative and fails the next test.
  const int64_t packed = static_cast<int64_t>(GetLE32(header + 2)) - kInfoHeader;
  const int64_t remaining = Remaining(handle);
  // Checked before allocating, so a damaged size field cannot request more memory than the file
  // has bytes left.
  if (packed < kInfoHeader || remaining < 0 || packed > remaining) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(packed));
  if (block == nullptr) return nullptr;
  void* data = GlobalLock(block);
  const bool ok = data != nullptr && ReadAll(handle, data, static_cast<size_t>(packed));
  if (data != nullptr) GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// Writes the whole global block, as long as GlobalSize reports it, which can exceed the size once
// requested. The handle stays the caller's and is unlocked again whether or not the write
// succeeds.
bool FileWriteDib(int handle, HGLOBAL& bitmap) {
  if (bitmap == nullptr) return false;
  const SIZE_T size = GlobalSize(bitmap);
  // Keeps size + 40 within the positive int32_t range.
  if (size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max() - kInfoHeader)) return false;
  const auto* data = static_cast<const uint8_t*>(GlobalLock(bitmap));
  if (data == nullptr) return false;
  // The bit count sits at offset 14 of the info header, so at least 16 bytes are needed to read
  // it.
  const uint16_t bitCount = size >= 16 ? GetLE16(data + 14) : 0;
  uint8_t header[kFileHeader];
  PutLE16(header, 0x4D42);
  PutLE32(header + 2, static_cast<uint32_t>(size + kInfoHeader));
  PutLE16(header + 6, 0);
  PutLE16(header + 8, 0);
  // Offset of the pixels from the file header: 14 + 40 + 4 bytes per palette entry. For 8 bits
  // that is 54 + 1024 = 1078.
  PutLE32(header + 10, static_cast<uint32_t>(54 + 4 * DibPaletteEntries(bitCount)));
  WriteAll(handle, header, kFileHeader);
  const bool ok = WriteAll(handle, data, size);
  GlobalUnlock(bitmap);
  return ok;
}

// Reads a length-prefixed bitmap. A null result with length 0 means no usable length was found;
// null with length set means the block was skipped or its bitmap did not decode, and the position
// was sent to the block's end.
HGLOBAL FileReadDibBlock(int handle, int32_t& length, bool skip) {
  length = 0;
  const long long start = _lseeki64(handle, 0, SEEK_CUR);
  uint8_t bytes[4];
  if (start < 0 || !ReadAll(handle, bytes, 4)) return nullptr;
  const int32_t stored = static_cast<int32_t>(GetLE32(bytes));
  const long long fileLength = _filelengthi64(handle);
  // An implausible length gives no way to find the next block, so the position goes to the end of
  // the file. The sum is formed in 64 bits and cannot overflow.
  if (stored < kBlockMinimum || fileLength < 0 || start + stored > fileLength) {
    _lseeki64(handle, 0, SEEK_END);
    return nullptr;
  }
  length = stored;
  const long long end = start + stored;
  if (skip) {
    _lseeki64(handle, end, SEEK_SET);
    return nullptr;
  }
  HGLOBAL block = FileReadDib(handle);
  // The bitmap must end exactly where the length says: 11064 packed bytes need a stored length of
  // 4 + 14 + 11064 = 11082. Otherwise the block is dropped and reading resumes at the stored end.
  if (block != nullptr && _lseeki64(handle, 0, SEEK_CUR) == end) return block;
  _lseeki64(handle, end, SEEK_SET);
  GlobalFree(block);
  return nullptr;
}

bool FileWriteDibBlock(int handle, HGLOBAL& bitmap) {
  const long long start = _lseeki64(handle, 0, SEEK_CUR);
  const int32_t zero = 0;
  // Holds the place of the length, which is known only once the bitmap is written. While the zero
  // stands, FileReadDibBlock rejects the block as shorter than 58.
  FileWriteInt(&zero, handle);
  if (start < 0 || !FileWriteDib(handle, bitmap)) return false;
  const long long end = _lseeki64(handle, 0, SEEK_CUR);
  if (end < start || end - start > std::numeric_limits<int32_t>::max()) return false;
  const int32_t length = static_cast<int32_t>(end - start);
  // Goes back to fill in the length, then returns to the end so that the next write follows the
  // block. This needs a seekable handle.
  _lseeki64(handle, start, SEEK_SET);
  FileWriteInt(&length, handle);
  return _lseeki64(handle, end, SEEK_SET) == end;
}

// ---- the TFile forms ---------------------------------------------------------------

void FileWritePoint(const POINT& point, TFile& file) { FileWritePoint(point, file.GetHandle()); }
// These overloads keep no state of their own: they move the file position of the shared descriptor
// and behave on failure like the handle forms.
void FileReadPoint(POINT& point, TFile& file) { FileReadPoint(point, file.GetHandle()); }
void FileWriteSize(const SIZE& size, TFile& file) { FileWriteSize(size, file.GetHandle()); }
void FileReadSize(SIZE& size, TFile& file) { FileReadSize(size, file.GetHandle()); }
void FileWriteInt(const int32_t* value, TFile& file) { FileWriteInt(value, file.GetHandle()); }
void FileReadInt(int32_t* value, TFile& file) { FileReadInt(value, file.GetHandle()); }
void FileWriteFont(const TChooseFontDialog::TData& font, TFile& file) { FileWriteFont(font, file.GetHandle()); }
void FileReadFont(TChooseFontDialog::TData& font, TFile& file) { FileReadFont(font, file.GetHandle()); }
void FileWriteShortString(const std::string& text, TFile& file) { FileWriteShortString(text, file.GetHandle()); }
void FileReadShortString(std::string& text, TFile& file) { FileReadShortString(text, file.GetHandle()); }
HGLOBAL FileReadDib(TFile& file) { return FileReadDib(file.GetHandle()); }
bool FileWriteDib(TFile& file, HGLOBAL& bitmap) { return FileWriteDib(file.GetHandle(), bitmap); }
HGLOBAL FileReadDibBlock(TFile& file, int32_t& length, bool skip) {
  return FileReadDibBlock(file.GetHandle(), length, skip);
}
bool FileWriteDibBlock(TFile& file, HGLOBAL& bitmap) { return FileWriteDibBlock(file.GetHandle(), bitmap); }
