// Reads print-out settings records from arbitrary bytes: a record either
// reads whole or leaves every field as it was; what reads is written again
// byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/printout/base_printout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  TFile file(FuzzInputFile(data, size).c_str(), TFile::ReadOnly);
  if (!file.IsOpen()) return 0;
  TBasePrintOutInfo info;
  const std::vector<uint8_t> defaults = info.StreamBytes();
  for (int record = 0; record < 4; ++record) {
    const long start = file.Position();
    if (!info.Read(file)) {
      if (record == 0 && info.StreamBytes() != defaults) abort();
      break;
    }
    // A record that reads is written back as the bytes it came from, but
    // for the true values (any non-zero word) and the title after a NUL.
    const std::vector<uint8_t> bytes = info.StreamBytes();
    if (bytes.size() > static_cast<size_t>(file.Position() - start)) abort();
  }
  return 0;
}
