// The bitmap file form on a TBaseFile: a 14-byte header, then the packed
// bitmap.
#include <limits>

#include "vorlan/BASE_SOURCE/dib_form.h"

using dib_form::BlockLock;
using dib_form::kFileHeader;
using dib_form::MakeHeader;
using dib_form::PackedSize;

// Moves a packed bitmap between a global memory block and a file, behind a header that carries the
// total size. Writing derives the header from the locked block; reading checks the header's size
// against the file before allocating. The block returned by reading belongs to the caller.
bool BaseFileWriteDib(TBaseFile& file, HGLOBAL bitmap) {
  if (bitmap == nullptr) return false;
  const SIZE_T size = GlobalSize(bitmap);
  if (size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max() - kFileHeader)) return false;
  BlockLock lock(bitmap);
  if (lock.Data == nullptr) return false;
  uint8_t header[kFileHeader];
  MakeHeader(header, lock.Data, size);
  file.Write(header, kFileHeader);
  return file.Write(lock.Data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

HGLOBAL BaseFileReadDib(TBaseFile& file) {
  uint8_t header[kFileHeader];
  file.Read(header, kFileHeader);
  const int64_t size = PackedSize(header);
  const int32_t length = file.Length();
  const int32_t position = file.Position();
  // Compares the announced size with the bytes left, so a false header can't cause a huge
  // allocation.
  if (size < 0 || length < 0 || position < 0 || size > static_cast<int64_t>(length) - position) {
    return nullptr;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (block == nullptr) return nullptr;
  {
    BlockLock lock(block);
    if (lock.Data == nullptr) {
      GlobalFree(block);
      return nullptr;
    }
    try {
      file.Read(lock.Data, static_cast<int32_t>(size));
    } catch (...) {
      // Unlocks before freeing; clearing Data then keeps the lock's destructor from unlocking a
      // freed block.
      GlobalUnlock(block);
      lock.Data = nullptr;
      GlobalFree(block);
      throw;
    }
  }
  return block;
}

