// The packing and encryption steps of the .dbd writer, replaceable so that
// tests can make them fail. Not for changing while databases are saved on
// other threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dbengine {

struct TBodyCodec {
  // Packs length bytes into out; false when it cannot. Default: bzip2 at
  // block size 9, work factor 30, into bzip2's bound.
  std::function<bool(const char* data, uint32_t length, std::vector<char>& out)> pack;
  // EncryptWithPassword's contract: a new[] blob in *blob, its size in
  // *blobLength; throws on a cipher error.
  std::function<void(const char* password, const uint8_t* data, int length, uint8_t** blob,
                     int* blobLength)>
      encrypt;
};

// The codec in use.
TBodyCodec& BodyCodec();
// The default codec again.
void ResetBodyCodec();

}  // namespace dbengine
