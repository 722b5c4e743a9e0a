// TMemFile: a TBaseFile over a growable block of moveable global memory, in
// which a database body is assembled before it is compressed or encrypted
// and from which a decompressed body is read back. Reads and writes that
// cannot be done throw TMemFileReadWriteException. One thread at a time.
#pragma once

#include <cstdint>

#include "platform/kernel/win_types.h"
#include "vorlan/BASE_SOURCE/fileex.h"

// Thrown by TMemFile for a transfer on a closed file, a negative count, a
// read past the end and a failed growth. Carries nothing.
class TMemFileReadWriteException {};

class TMemFile : public TBaseFile {
 public:
  // Allocates a zero-filled block of growthStep bytes and opens the file
  // (length 0); when that fails (or growthStep is negative) the file stays
  // invalid and closed. The
  // block grows by at least growthStep bytes whenever a write needs more.
  explicit TMemFile(int32_t growthStep);
  // Close(), then frees the block.
  ~TMemFile() override;
  TMemFile(const TMemFile&) = delete;
  TMemFile& operator=(const TMemFile&) = delete;

  int32_t Position() override;
  int32_t SeekToBegin() override;
  int32_t SeekToEnd() override;
  // Unlocks the block; the file cannot be reopened. False when not open.
  bool Close() override;
  // -1 (position kept) when not open or pos is outside 0 .. length.
  int32_t Seek(int32_t pos) override;
  int32_t Read(void* buffer, int32_t n) override;
  // Grows the block to the larger of position + n and capacity + growth
  // step when needed; a failed growth throws and keeps the old block.
  int32_t Write(const void* buffer, int32_t n) override;
  bool IsOpen() override;
  // Length n between 0 and the capacity (the block keeps its size); the
  // position is limited to n. 0, or -1 outside or when not open.
  int32_t SetLength(int32_t n) override;
  int32_t Length() override;
  int32_t Lock(int32_t offset, int32_t n) override;
  int32_t Unlock(int32_t offset, int32_t n) override;

  // The data while open (null otherwise); valid until the next write.
  const char* GetData() const { return Data; }
  int32_t GetCapacity() const { return Capacity; }
  bool IsValid() const { return Valid; }

 private:
  bool Valid = false;
  bool Open = false;
  HGLOBAL Block = nullptr;
  int32_t Capacity = 0;
  int32_t DataLength = 0;
  int32_t Pos = 0;
  int32_t GrowthStep;
  char* Data = nullptr;
};
