// Reads arbitrary bytes as the head of an export exchange file: a clean
// result, nothing read past the end, nothing allocated from a length.
#include <cstdint>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "tests/fuzz/dormant_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGlobalInfo& g = GlobalInfo();
  g.m_ExchangeFilePath = FuzzInputFile(data, size).c_str();
  std::vector<CString> names, captions;
  std::vector<int> types;
  try {
    if (g.ReadExportColumns(names, captions, types) && (names.size() != captions.size() || names.size() != types.size()))
      __builtin_trap();
  } catch (CFileException&) {
  }
  return 0;
}
