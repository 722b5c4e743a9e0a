// Reads arbitrary bytes as an animated bitmap pack: by name, on an open
// file at an offset, its first frame, and one node-info record of every
// version; every frame is fetched (reloaded under a small budget) and the
// animation's frames are stepped backwards. A damaged pack fails cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/animation/animated_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  const std::string& path = FuzzInputFile(data, size);
  TABPCacheInterface::SetBudgetForTests(4096);
  for (bool memory : {false, true}) {
    TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), memory);
    for (int i = 0; i < list.GetCount() && i < 64; ++i) list.GetFrame(i);
    for (int i = list.GetCount() - 1; i >= 0 && i >= list.GetCount() - 8; --i) delete list.GetFlicFrame(i);
    list.GetNodeInfo(-1);
  }
  {
    TFile file(path.c_str());
    file.Seek(static_cast<long>(size % 7));
    TAnimatedBmpList list(nullptr, file, TPoint(), false);
  }
  TAnimatedBmpHeader header;
  TAnimatedBmpNodeInfo info;
  delete LoadPackFirstFrame(path.c_str(), header, info);
  for (int version = 0; version < 5; ++version) {
    TFile file(path.c_str());
    TAnimatedBmpNodeInfo record;
    record.Read(file, version);
  }
  return 0;
}
