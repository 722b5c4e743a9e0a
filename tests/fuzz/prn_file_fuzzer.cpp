// Reads .prn print layout files from arbitrary bytes: every input gives a
// result, all layouts or none, and no read past the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/print/prn_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  TMemFile file(size == 0 ? 1 : static_cast<int32_t>(size));
  if (size > 0) file.Write(data, static_cast<int32_t>(size));
  file.SeekToBegin();
  std::vector<TPrintData> layouts;
  if (ReadPrintLayoutFile(file, kPrintTypeTable, layouts) != TPrintLayoutFileResult::Ok &&
      !layouts.empty()) {
    __builtin_trap();
  }
  return 0;
}
