// Reads arbitrary text as a big integer and writes it back in several
// radixes; the decimal text reads back to the same number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "vorlan/dormant/numbers/bignum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  bignum x;
  x.FromText(text.c_str());
  for (int radix : {2, 10, 16, 36}) {
    std::unique_ptr<char[]> out(x.ToText(radix));
    if (!out) abort();
    if (radix == 10) {
      bignum back;
      back.FromText(out.get()[0] == '0' ? "0" : out.get());
      if ((back == x) != 1) abort();
    }
  }
  return 0;
}
