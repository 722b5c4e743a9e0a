// The foundation's memory file with the two conveniences the stored-form
// tests want: made from bytes, and its bytes as a vector.
#pragma once

#include <vector>

#include "vorlan/BASE_SOURCE/memfile.h"

class MemoryFile : public TMemFile {
 public:
  MemoryFile() : TMemFile(4096) {}
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : TMemFile(4096) {
    if (!bytes.empty()) Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    SeekToBegin();
  }
  std::vector<uint8_t> Bytes() {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(GetData());
    return std::vector<uint8_t>(data, data + Length());
  }
};
