// Takes arbitrary bytes as a packed DIB: as a TDib (pixel addresses and
// colours), cropped at a place the first bytes choose, and quantised. A
// damaged header or a short block gives null, never a read past the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vorlan/dormant/bitmaps/neuquant.h"
#include "vorlan/dormant/bitmaps/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 16)) return 0;
  const uint32_t x = data[0] & 15, y = data[1] & 15, w = 1 + (data[2] & 31), h = 1 + (data[3] & 31);
  data += 4;
  size -= 4;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  if (size) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  if (HGLOBAL crop = CropPackedDib(block, x, y, w, h)) GlobalFree(crop);
  if (size >= 40) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    DibNumColors(header);
    DibHeaderColorCount(header);
    GlobalUnlock(block);
  }
  {
    TDib dib(block, NoAutoDelete);
    TColor c;
    GetDibPixelColor(&dib, int(x), int(y), &c);
    GetDibPixelColor(&dib, dib.Width() - 1, std::abs(dib.Height()) - 1, &c);
  }
  if (HGLOBAL q = QuantizeDib24To8(block, 1 + (x * 16 + y) % 256, 8, 1 + int(w % 8))) GlobalFree(q);
  GlobalFree(block);
  return 0;
}
