// Reads arbitrary bytes as a definition file, in both sections: it ends,
// and its lists stay within what the file holds.
#include <cstdint>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "tests/fuzz/dormant_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzInputFile(data, size);
  for (bool import : {true, false}) {
    ImportMode() = import;
    CGlobalInfo& g = GlobalInfo();
    g.ReadDefinition(path.c_str());
    if (g.m_Categories.size() > size || g.m_FieldConnections.size() > size || g.m_TextFieldTypes.size() > size ||
        g.m_TextFieldPrecisions.size() > size || g.m_TextFieldNames.size() > size)
      __builtin_trap();
  }
  return 0;
}
