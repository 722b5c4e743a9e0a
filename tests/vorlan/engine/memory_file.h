// A TBaseFile over a byte vector for the stored-form tests; a short read
// throws TReadWriteException like a real file.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "vorlan/BASE_SOURCE/fileex.h"

class MemoryFile : public TBaseFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  int32_t Position() override { return static_cast<int32_t>(position_); }
  int32_t SeekToBegin() override { return Seek(0); }
  int32_t SeekToEnd() override { return Seek(static_cast<int32_t>(bytes_.size())); }
  bool Close() override { return true; }
  int32_t Seek(int32_t pos) override {
    position_ = static_cast<size_t>(std::max(pos, 0));
    return pos;
  }
  int32_t Read(void* buffer, int32_t n) override {
    if (position_ + static_cast<size_t>(n) > bytes_.size()) {
      position_ = bytes_.size();
      throw TReadWriteException();
    }
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += static_cast<size_t>(n);
    return n;
  }
  int32_t Write(const void* buffer, int32_t n) override {
    if (position_ + static_cast<size_t>(n) > bytes_.size()) bytes_.resize(position_ + n);
    if (n > 0) std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(n));
    position_ += static_cast<size_t>(n);
    return n;
  }
  bool IsOpen() override { return true; }
  int32_t SetLength(int32_t n) override {
    bytes_.resize(static_cast<size_t>(n));
    return 0;
  }
  int32_t Length() override { return static_cast<int32_t>(bytes_.size()); }
  int32_t Lock(int32_t, int32_t) override { return 0; }
  int32_t Unlock(int32_t, int32_t) override { return 0; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};
