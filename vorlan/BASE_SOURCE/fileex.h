// The file abstraction of the library: TBaseFile, the interface through
// which every stored format is read and written, and TFileEx, a file of the
// operating system opened through the run-time library's descriptor calls.
// A short read or write throws TReadWriteException; everything else reports
// by result. A file object is used by one thread at a time.
#pragma once

#include <cstdint>

// Thrown by TFileEx (and by code reading a descriptor directly) when fewer
// bytes than asked were moved. Carries nothing.
class TReadWriteException {};

class TBaseFile {
 public:
  virtual ~TBaseFile() = default;
  // Offset from the start, -1 on error.
  virtual int32_t Position() = 0;
  // Move to 0 / to the end; the new offset or -1.
  virtual int32_t SeekToBegin() = 0;
  virtual int32_t SeekToEnd() = 0;
  // False when not open or closing fails.
  virtual bool Close() = 0;
  // Move to pos from the start; the new offset or -1.
  virtual int32_t Seek(int32_t pos) = 0;
  // Move exactly n bytes; returns n, throws on a short transfer.
  virtual int32_t Read(void* buffer, int32_t n) = 0;
  virtual int32_t Write(const void* buffer, int32_t n) = 0;
  virtual bool IsOpen() = 0;
  // Sets the size (zero-filled when it grows); 0 or -1.
  virtual int32_t SetLength(int32_t n) = 0;
  // The size, -1 on error.
  virtual int32_t Length() = 0;
  // Lock / release a byte range against other processes; 0 or -1.
  virtual int32_t Lock(int32_t offset, int32_t n) = 0;
  virtual int32_t Unlock(int32_t offset, int32_t n) = 0;
};

// Open-mode bits of TFileEx::Open (the permission holds 0x100 readable and
// 0x80 writable; callers pass 0x180).
enum : int32_t {
  FILEEX_READ = 0x0000,
  FILEEX_WRITE = 0x0001,
  FILEEX_READWRITE = 0x0002,
  FILEEX_CREATE = 0x0100,
  FILEEX_TRUNCATE = 0x0200,
  FILEEX_EXCLUSIVE = 0x0400,
  FILEEX_DENY_ALL = 0x0010,
  FILEEX_DENY_WRITE = 0x0020,
  FILEEX_DENY_READ = 0x0030,
  FILEEX_DENY_NONE = 0x0040,
  FILEEX_NOINHERIT = 0x0080,
  FILEEX_TEXT = 0x4000,
  FILEEX_BINARY = 0x8000,
};

class TFileEx : public TBaseFile {
 public:
  // Closed (handle -1) and owning.
  TFileEx() = default;
  // Closes the handle when it is open and owned.
  ~TFileEx() override;
  TFileEx(const TFileEx&) = delete;
  TFileEx& operator=(const TFileEx&) = delete;

  // Opens name with the access, creation and share bits of mode (FILEEX_*)
  // and permission; false when already open (nothing changes), when the
  // access value is 3, or when the system refuses. Transfers are raw bytes.
  bool Open(const char* name, int32_t mode, int32_t permission = 0x180);

  int32_t Position() override;
  int32_t SeekToBegin() override;
  int32_t SeekToEnd() override;
  bool Close() override;
  int32_t Seek(int32_t pos) override;
  int32_t Read(void* buffer, int32_t n) override;
  int32_t Write(const void* buffer, int32_t n) override;
  bool IsOpen() override;
  int32_t SetLength(int32_t n) override;
  int32_t Length() override;
  int32_t Lock(int32_t offset, int32_t n) override;
  int32_t Unlock(int32_t offset, int32_t n) override;
  // origin 0 from the start, 1 from the position, 2 from the end; the new
  // offset or -1.
  virtual int32_t Seek(int32_t offset, int32_t origin);

  // The run-time descriptor (-1 when closed) and whether the object owns it.
  int32_t GetHandle() const { return Handle; }
  void SetOwns(bool owns) { Owns = owns ? 1 : 0; }

 private:
  int32_t Handle = -1;
  int32_t Owns = 1;
};

// Copies source to target through their Read and Write, from the source's
// current position, in chunks of at most 100,000 bytes; returns the source's
// length (0 and nothing copied for an empty source). Throws what Read and
// Write throw.
int32_t CopyBaseFile(TBaseFile& source, TBaseFile& target);
