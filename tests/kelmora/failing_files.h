// The kelmora file calls with one chosen call failing: each write, sync,
// close and rename of a target can be failed in turn.
#pragma once

#include "kelmora/target_files.h"

namespace kelmora_test {

// Fails the n-th call (from 1); the others do what the real ones do.
class FailingFiles : public kelmora::TTargetFiles {
 public:
  explicit FailingFiles(int n) : n_(n), previous_(kelmora::TargetFiles()) { kelmora::TargetFiles() = this; }
  ~FailingFiles() override { kelmora::TargetFiles() = previous_; }
  bool Hit() { return ++calls_ == n_; }
  int Open(const char* p, int f, mode_t m) override { return Hit() ? -1 : TTargetFiles::Open(p, f, m); }
  bool Write(int fd, const void* d, size_t s) override { return !Hit() && TTargetFiles::Write(fd, d, s); }
  bool WriteAt(int fd, off_t o, const void* d, size_t s) override { return !Hit() && TTargetFiles::WriteAt(fd, o, d, s); }
  bool Sync(int fd) override { return !Hit() && TTargetFiles::Sync(fd); }
  bool Close(int fd) override {
    const bool fail = Hit();
    return TTargetFiles::Close(fd) && !fail;
  }
  bool Rename(const char* a, const char* b) override { return !Hit() && TTargetFiles::Rename(a, b); }
  int calls_ = 0;

 private:
  int n_;
  kelmora::TTargetFiles* previous_;
};

}  // namespace kelmora_test
