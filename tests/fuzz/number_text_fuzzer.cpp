// Number texts as typed or imported: whatever the plain-decimal shortcut
// takes must come out as reading the value and writing it with the
// decimals gives; what it refuses it leaves alone. The first byte picks
// the decimals (0 to 24).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vorlan/engine/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 256) return 0;
  const int decimals = data[0] % 25;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string fast = "unchanged";
  if (!dbengine::FormatPlainDecimal(text, decimals, fast)) {
    if (fast != "unchanged") std::abort();
    return 0;
  }
  std::string read = text;
  for (char& c : read)
    if (c == ',') c = '.';
  long double value = 0;
  std::string full;
  if (!dbengine::ParseExtended(read.c_str(), value) ||
      !dbengine::FormatFixed(value, decimals, full) || full != fast)
    std::abort();
  return 0;
}
