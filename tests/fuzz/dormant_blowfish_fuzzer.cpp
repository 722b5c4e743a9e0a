// Decrypts arbitrary bytes as a Blowfish buffer and file: any length is
// refused or decrypted without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/blowfish/blowfish.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // An exact-size copy, so reading past the input is caught.
  uint8_t* copy = static_cast<uint8_t*>(malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(copy, data, size);
  uint8_t* out = nullptr;
  int outLen = 0;
  const int result = BlowfishDecryptBuffer(copy, static_cast<unsigned>(size), &out, &outLen, "fuzz", 4);
  if (result == 1 && (outLen < 0 || static_cast<size_t>(outLen) > size)) abort();
  delete[] out;
  free(copy);
  const std::string in = FuzzInputFile(data, size);
  BlowfishDecryptFile(in.c_str(), (in + ".out").c_str(), "fuzz", 4);
  return 0;
}
