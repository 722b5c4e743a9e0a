// Reads arbitrary bytes as an animation, from the file and from the
// in-memory copy, steps through every frame and the ring frame twice over,
// and describes the file: a damaged file fails cleanly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/animation/flic_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  // Big frames only cost time; the reader's own limit is tested elsewhere.
  if (size >= 12 && uint32_t(data[8] | (data[9] << 8)) * uint32_t(data[10] | (data[11] << 8)) > (1u << 16))
    return 0;
  const std::string& path = FuzzInputFile(data, size);
  for (bool memory : {false, true}) {
    TFlicFile flic(path.c_str(), memory);
    if (!flic.image) continue;
    for (int i = 0; i < 2 * (flic.frameCount + 2) && i < 64; ++i)
      if (!flic.NextFrame()) break;
    flic.Rewind();
  }
  std::array<std::string, 6> info;
  GetFlicInfo(info, path.c_str());
  return 0;
}
