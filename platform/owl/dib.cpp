/*
 * Wraps packed DIBs in global memory and builds GDI palettes from their colour tables. The TDib
 * constructors here end in Attach, which locks the block and sets the info, pixel and colour
 * members only if CheckedLayout takes the header and the block is large enough. A DIB that fails
 * stays empty, so callers ask IsOK before using it. The lock is held until the destructor, which
 * keeps the pointers into the block valid.
 */
#include "platform/owl/dib.h"

#include <cstring>
#include <vector>

namespace {

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, giving 16 bytes, one of
// them padding. The 64-bit width keeps the product from overflowing.
int64_t RowSize(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

int64_t TDib::CheckedLayout(const BITMAPINFOHEADER& h, uint32_t* colors) {
  // INT32_MIN is refused because it has no positive counterpart.
  if (h.biSize != 40 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biWidth > (1 << 24) || h.biHeight > (1 << 24) ||
      h.biHeight < -(1 << 24))
    return -1;
  int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return -1;
  uint32_t n = h.biClrUsed;
  // A zero count means a full table at 8 bits or fewer, so 8 bits give 256 entries.
  if (n == 0 && bits <= 8) n = 1u << bits;
  if (n > 256) return -1;
  *colors = n;
  // A negative height marks top-down rows; only its magnitude counts for the size.
  int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  return RowSize(h.biWidth, bits) * height;
}

TDib::TDib(int width, int height, uint32_t nColors, uint16_t mode) : Mode(mode) {
  // Counts in between take the next depth but keep their own table size: 10 colours give 4 bits
  // and 10 entries.
  int bits = nColors == 0 ? 24 : nColors <= 2 ? 1 : nColors <= 16 ? 4 : 8;
  if (width <= 0 || height == 0 || nColors > 256) return;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = nColors;
  uint32_t colors = 0;
  int64_t image = CheckedLayout(h, &colors);
  if (image < 0) return;
  h.biSizeImage = static_cast<DWORD>(image);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * colors + image);
  if (!block) return;
  std::memcpy(GlobalLock(block), &h, sizeof h);
  GlobalUnlock(block);
  Attach(block, true);
}

TDib::TDib(HGLOBAL handle, TAutoDelete autoDelete) { Attach(handle, autoDelete == AutoDelete); }

// The copy owns its new block even when the source only borrowed its own. A source that is not OK
// gives an empty DIB.
TDib::TDib(const TDib& other) : Mode(other.Mode) {
  if (!other.Handle || !other.Info) return;
  SIZE_T size = GlobalSize(other.Handle);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return;
  std::memcpy(GlobalLock(block), other.Info, size);
  GlobalUnlock(block);
  Attach(block, true);
}

void TDib::Attach(HGLOBAL handle, bool owned) {
  // Handle and ownership are kept even if a check below fails, so the destructor still unlocks the
  // block and frees an owned one.
  Handle = handle;
  Owned = owned;
  if (!handle) return;
  SIZE_T size = GlobalSize(handle);
  auto* data = static_cast<uint8_t*>(GlobalLock(handle));
  if (!data) return;
  if (size < 40) return;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  uint32_t colors = 0;
  int64_t image = CheckedLayout(h, &colors);
  if (image < 0 || static_cast<uint64_t>(40 + 4 * colors + image) > size) return;
  Info = reinterpret_cast<BITMAPINFO*>(data);
  // The pixels follow the table directly: with 256 entries they start at 40 + 1024 = 1064.
  Bits = data + 40 + 4 * colors;
  Colors = colors;
}

TDib::~TDib() {
  if (!Handle) return;
  GlobalUnlock(Handle);
  if (Owned) GlobalFree(Handle);
}

int TDib::RowBytes() const { return Info ? static_cast<int>(RowSize(Width(), BitsPixel())) : 0; }

TPalette::TPalette(const LOGPALETTE* palette) : Handle(CreatePalette(palette)) {}

TPalette::TPalette(HPALETTE handle, TAutoDelete autoDelete)
    : Handle(handle), Owned(autoDelete == AutoDelete) {}

TPalette::TPalette(const TDib& dib) {
  uint32_t n = dib.NumColors();
  if (n == 0) return;
  // Four bytes hold the version and count, then four for each entry.
  std::vector<uint8_t> storage(4 + 4 * n);
  auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(n);
  const RGBQUAD* c = dib.GetColors();
  // Copied by field because RGBQUAD stores blue first and PALETTEENTRY red first.
  for (uint32_t i = 0; i < n; ++i)
    log->palPalEntry[i] = {c[i].rgbRed, c[i].rgbGreen, c[i].rgbBlue, 0};
  Handle = CreatePalette(log);
}

TPalette::~TPalette() {
  if (Handle && Owned) DeleteObject(Handle);
}
