// TBufferedStream: an output stream that collects bytes in moveable global
// memory and, when memory runs short (or a memory limit is reached), goes on
// in a disk file. The clipboard action assembles its text in one and hands
// the block on. Readers and writers of the fixed forms on it follow. One
// thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/win_types.h"

class TBufferedStream {
 public:
  // A first block of firstBlock bytes, growing by growthStep. maySpill lets
  // the stream grow and use diskFile (a run-time descriptor owned by the
  // caller, -1 for none). memoryLimit (0: none) is the size beyond which
  // the block is emptied to the disk file instead of growing; writeAtStart
  // makes a spill write the block at the file's start instead of its end.
  // The stream is open when the first block could be had.
  TBufferedStream(int32_t firstBlock, int32_t growthStep, bool maySpill, int32_t memoryLimit = 0,
                  int diskFile = -1, const std::string& fileName = std::string(),
                  bool writeAtStart = false);
  ~TBufferedStream();
  TBufferedStream(const TBufferedStream&) = delete;
  TBufferedStream& operator=(const TBufferedStream&) = delete;

  // Appends n bytes at the position; returns n, 0 for n = 0, -1 on failure
  // (negative n, closed, no room and no way to spill). Leaving memory sounds
  // the default beep once.
  int32_t Write(const void* buffer, int32_t n);
  // Writes the block's bytes to the disk file (at its end, or its start with
  // writeAtStart) and empties the block.
  void Flush();

  // Takes n bytes from the position of the block, or after a spill from the
  // disk file; false (buffer untouched) when fewer remain.
  bool ReadBytes(void* buffer, int32_t n);
  // Bytes a reader can still take; -1 when the disk file cannot say.
  int64_t RemainingBytes() const;
  // Moves the read/write position inside the block; -1 outside or spilled.
  int32_t Seek(int32_t pos);

  // Hands the unlocked block to the caller, who then owns it; the stream is
  // closed. Null after a spill or when closed.
  HGLOBAL DetachBlock();

  bool IsOpen() const { return Open; }
  bool IsInMemory() const { return InMemory; }
  int32_t GetLength() const { return DataLength; }
  int32_t GetPosition() const { return Pos; }
  const char* GetData() const { return Data; }

 private:
  bool Grow(int64_t end);
  void LeaveMemory();

  HGLOBAL Block = nullptr;
  bool InMemory = true;
  bool Open = false;
  bool MaySpill;
  int32_t Capacity = 0;
  int32_t DataLength = 0;
  int32_t Pos = 0;
  int32_t GrowthStep;
  int32_t MemoryLimit;
  char* Data = nullptr;
  int DiskFile;
  std::string FileName;
  bool WriteAtStart;
};

// The fixed forms on a TBufferedStream (no caller in the system). Writers
// return false when the stream refused the bytes; readers return false and
// leave the value as it was when too few bytes remain.
bool BufferedWriteShortString(const std::string& text, TBufferedStream& stream);
bool BufferedReadShortString(std::string& text, TBufferedStream& stream);
bool BufferedWriteRect(const RECT& rect, TBufferedStream& stream);
bool BufferedReadRect(RECT& rect, TBufferedStream& stream);
bool BufferedWritePoint(const POINT& point, TBufferedStream& stream);
bool BufferedReadPoint(POINT& point, TBufferedStream& stream);
bool BufferedWriteSize(const SIZE& size, TBufferedStream& stream);
bool BufferedReadSize(SIZE& size, TBufferedStream& stream);
bool BufferedWriteInt(int32_t value, TBufferedStream& stream);
bool BufferedReadInt(int32_t& value, TBufferedStream& stream);
// The 82-byte font record (see serialize.h for FontData).
template <class FontData>
bool BufferedWriteFont(const FontData& font, TBufferedStream& stream);
template <class FontData>
bool BufferedReadFont(FontData& font, TBufferedStream& stream);
// The bitmap file form of a packed bitmap in a moveable block; the reader
// returns a new block (the caller frees it) or null.
bool BufferedWriteDib(TBufferedStream& stream, HGLOBAL bitmap);
HGLOBAL BufferedReadDib(TBufferedStream& stream);

#include "vorlan/BASE_SOURCE/serialize.h"

template <class FontData>
bool BufferedWriteFont(const FontData& font, TBufferedStream& stream) {
  uint8_t bytes[kFontRecordSize];
  EncodeFontRecord(font, bytes);
  return stream.Write(bytes, kFontRecordSize) == kFontRecordSize;
}

template <class FontData>
bool BufferedReadFont(FontData& font, TBufferedStream& stream) {
  uint8_t bytes[kFontRecordSize];
  if (!stream.ReadBytes(bytes, kFontRecordSize)) return false;
  DecodeFontRecord(bytes, font);
  return true;
}
