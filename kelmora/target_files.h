// The file calls of the export's text target and of the batch import's
// files, replaceable so that tests can fail each of them in turn.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kelmora {

class TTargetFiles {
 public:
  virtual ~TTargetFiles() = default;
  // open(2): a descriptor or -1.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual bool Write(int fd, const void* data, size_t size);
  // pwrite(2) of all bytes at offset; the file position stays.
  virtual bool WriteAt(int fd, off_t offset, const void* data, size_t size);
  virtual bool Sync(int fd);
  virtual bool Close(int fd);
  virtual bool Rename(const char* from, const char* to);
  virtual bool Truncate(int fd, off_t length);
  virtual void Remove(const char* path);
};

// The installed file calls (the real ones unless a test set others).
TTargetFiles*& TargetFiles();

}  // namespace kelmora
