// Reads arbitrary bytes as a whole export exchange file, head and records:
// a clean result or the damaged-file error, nothing read past the end,
// nothing allocated from a length.
#include <cstdint>

#include "kelmora/export_exchange_reader.h"
#include "tests/fuzz/dormant_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzInputFile(data, size);
  try {
    kelmora::ExchangeReader reader(path.c_str());
    if (reader.names_.size() != reader.types_.size() || reader.names_.size() != reader.widths_.size())
      __builtin_trap();
    std::vector<CString> values, texts;
    for (int32_t r = 0; r < reader.records_; ++r) reader.ReadRecord(values, texts);
  } catch (CDBException&) {
  } catch (CFileException&) {
  }
  return 0;
}
