// TFile: a binary file over a run-time descriptor of the kernel layer, with
// the members of the OWL class. Reads and writes are unbuffered and raw.
// Not thread-safe; one object belongs to one thread.
#pragma once

#include <cstdint>

#include "platform/kernel/crt.h"

class TFile {
 public:
  enum { FileNull = -1 };
  enum seekDir { beg = SEEK_SET, cur = SEEK_CUR, end = SEEK_END };
  // Open modes (the run time's _O_ flags) and permissions (_S_ flags).
  enum : uint16_t {
    ReadOnly = _O_RDONLY,
    WriteOnly = _O_WRONLY,
    ReadWrite = _O_RDWR,
    Append = _O_APPEND,
    Create = _O_CREAT,
    Truncate = _O_TRUNC,
    Exclusive = _O_EXCL,
    Text = _O_TEXT,
    Binary = _O_BINARY,
  };
  enum : uint16_t {
    PermRead = _S_IREAD,
    PermWrite = _S_IWRITE,
    PermReadWrite = _S_IREAD | _S_IWRITE,
  };

  // A closed file.
  TFile();
  // Wraps an open descriptor; with shouldClose the file closes it.
  TFile(int handle, bool shouldClose);
  // Opens name (see Open); IsOpen tells whether that worked.
  TFile(const char* name, uint16_t mode = ReadOnly, uint16_t permission = PermReadWrite);
  // Closes the descriptor when the file owns it.
  virtual ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens name with the mode's access and flags; a file already open is
  // closed first. True when the descriptor is open.
  bool Open(const char* name, uint16_t mode = ReadOnly, uint16_t permission = PermReadWrite);
  // Closes an owned descriptor (a borrowed one is only let go); true when
  // nothing failed.
  bool Close();
  bool IsOpen() const { return Handle != FileNull; }
  int GetHandle() const { return Handle; }

  // The bytes read (0 at the end), or -1; a negative count reads nothing.
  int Read(void* buffer, int numBytes);
  // True when all numBytes were written.
  bool Write(const void* buffer, int numBytes);
  // The new position, or -1.
  long Seek(long offset, int origin = beg);
  long SeekToBegin() { return Seek(0, beg); }
  long SeekToEnd() { return Seek(0, end); }
  // The position, or -1.
  long Position() const;
  // The file's size, or -1.
  long Length() const;
  // Sets the size (larger adds zeros); true on success.
  bool Length(long newLength);
  // Writes the data through to the disk.
  bool Flush();

 private:
  int Handle = FileNull;
  bool ShouldClose = false;
};
