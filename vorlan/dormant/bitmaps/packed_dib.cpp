/*
 * Reads, builds and crops bitmaps held as raw bytes, and looks up single pixels in TDib objects.
 * CropPackedDib gets the table length from DibHeaderColorCount to find where the pixels start, and
 * GetDibPixelColor goes through DibPixelAddress before it decodes a value. Source blocks are read
 * under a scoped lock, and results go into new moveable blocks. ExecutableIconToDib draws into a
 * section from CreateDibSection24, then returns a copy made by DuplicateGlobalBlock. No state is
 * kept between calls.
 */
#include "vorlan/dormant/bitmaps/packed_dib.h"

#include <algorithm>
#include <cstring>

#include "platform/owl/owl_dc.h"
#include "platform/shell/extract_icon.h"
#include "platform/user/icon_info.h"
#include "vorlan/dormant/bitmaps/dib_bytes.h"

using namespace dib_bytes;

namespace {

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. The 64-bit width keeps the product from overflowing.
uint64_t RowSize(uint64_t width, uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

// Locks a block for the life of the object.
class Locked {
 public:
  // A null block or a failed lock leaves Data null and Size 0, so callers need to test Data alone.
  explicit Locked(HGLOBAL block)
      : Block(block), Data(block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr),
        Size(Data ? GlobalSize(block) : 0) {}
  ~Locked() {
    if (Data) GlobalUnlock(Block);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  HGLOBAL Block;
  uint8_t* Data;
  SIZE_T Size;
};

}  // namespace

HGLOBAL DuplicateGlobalBlock(HGLOBAL block) {
  if (!block) return nullptr;
  Locked source(block);
  if (!source.Data) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, source.Size);
  if (!copy) return nullptr;
  if (source.Size) std::memcpy(GlobalLock(copy), source.Data, source.Size);
  GlobalUnlock(copy);
  return copy;
}

HBITMAP CreateDibSectionOfDepth(HDC dc, uint16_t bitsPerPixel, int width, int height) {
  // Header and a zeroed colour table: 2^bits black entries for 8 bits or
  // fewer (SetDIBColorTable sets them), one unused entry otherwise.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = 40;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bitsPerPixel;
  info.header.biCompression = BI_RGB;
  void* bits = nullptr;
  // With biClrUsed left at 0, GDI reads a full table for the depth, so the entries must follow the
  // header directly. The pixel pointer is dropped; callers reach the pixels through the bitmap
  // handle.
  return CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

HBITMAP CreateDibSection24(HDC dc, int width, int height) {
  return CreateDibSectionOfDepth(dc, 24, width, height);
}

uint8_t* DibPixelAddress(TDib* dib, int x, int y) {
  if (!dib || !dib->IsOK() || x < 0 || y < 0 || x >= dib->Width() || y >= std::abs(dib->Height()))
    return nullptr;
  // A positive height means the bottom line is stored first: with height 10, y = 0 is stored row
  // 9. With a negative height the top line comes first and y is the row itself.
  int64_t row = dib->Height() > 0 ? dib->Height() - 1 - y : y;
  return dib->GetBits() + row * dib->RowBytes() + (int64_t(x) * dib->BitsPixel()) / 8;
}

uint16_t DibNumColors(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(header);
  uint32_t bits;
  if (Get32(p) == 12) {
    bits = Get16(p + 10);
  } else {
    uint32_t used = Get32(p + 32);
    if (used != 0) return static_cast<uint16_t>(used);
    bits = Get16(p + 14);
  }
  return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

uint16_t DibColorTableSize(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  bool core = Get32(reinterpret_cast<const uint8_t*>(header)) == 12;
  return static_cast<uint16_t>(DibNumColors(header) * (core ? 3 : 4));
}

void RgbQuadsToPaletteEntries(const uint8_t* source, uint8_t* destination, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // All three bytes are read before one is written, so source and destination may be the same
    // array.
    uint8_t b = source[4 * i], g = source[4 * i + 1], r = source[4 * i + 2];
    destination[4 * i] = r;
    destination[4 * i + 1] = g;
    destination[4 * i + 2] = b;
    destination[4 * i + 3] = 0;
  }
}

int SumOfSquares(int a, int b, int c) {
  uint32_t s = uint32_t(a) * uint32_t(a) + uint32_t(b) * uint32_t(b) + uint32_t(c) * uint32_t(c);
  return static_cast<int>(s);
}

uint32_t DibHeaderColorCount(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(header);
  // The count stays 32 bits wide, so CropPackedDib can refuse an oversized value instead of seeing
  // a shortened one.
  uint32_t used = Get32(p + 32);
  if (used != 0) return used;
  uint32_t bits = Get16(p + 14);
  if (bits == 1 || bits == 4 || bits == 8) return 1u << bits;
  return 0;  // 16, 24 and 32 bits carry no table
}

HGLOBAL CropPackedDib(HGLOBAL block, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  if (!block) return nullptr;
  Locked source(block);
  if (!source.Data || source.Size < 40) return nullptr;
  InfoHeader h = ReadInfoHeader(source.Data);
  if (h.size != 40 || h.compression != 0 || h.width <= 0 || h.height <= 0) return nullptr;
  uint32_t bits = h.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if (width == 0 || height == 0 || uint64_t(x) + width > uint64_t(h.width) ||
      uint64_t(y) + height > uint64_t(h.height))
    return nullptr;
  uint32_t n = DibHeaderColorCount(reinterpret_cast<const BITMAPINFOHEADER*>(source.Data));
  if (n > 256) return nullptr;
  uint64_t sourceRow = RowSize(uint32_t(h.width), bits);
  uint64_t sourcePixels = 40 + 4 * uint64_t(n);
  // The dimensions are only the header's claim; header, table and rows must fit the block before a
  // pixel is read.
  if (sourcePixels + sourceRow * uint64_t(h.height) > source.Size) return nullptr;

  uint64_t row = RowSize(width, bits);
  uint64_t image = row * height;
  // Room for a full table is reserved, but the pixels follow the n real entries. With 8 bits and n
  // = 16 they start at 40 + 64 = 104, and the 960 spare bytes stay zero at the end.
  uint64_t table = bits <= 8 ? (uint64_t(1) << bits) * 4 : 0;
  table = std::max<uint64_t>(table, 4 * uint64_t(n));
  if (image > 0xFFFFFFFFu - 40 - table) return nullptr;
  HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + table + image);
  if (!result) return nullptr;
  auto* out = static_cast<uint8_t*>(GlobalLock(result));
  InfoHeader o{40, int32_t(width), int32_t(height), 1, uint16_t(bits), 0, uint32_t(image), 2953, 2953, n, 0};
  WriteInfoHeader(out, o);
  std::memcpy(out + 40, source.Data + 40, 4 * n);
  uint8_t* target = out + 40 + 4 * n;
  const uint8_t* pixels = source.Data + sourcePixels;
  for (uint32_t r = y; r < y + height; ++r) {
    const uint8_t* s = pixels + r * sourceRow;
    uint8_t* d = target + (r - y) * row;
    // Bytes past the row count as 0. The shifted cases read one byte ahead, which at the end of a
    // row would reach into the next row or past the block.
    auto at = [&](uint64_t i) -> uint32_t { return i < sourceRow ? s[i] : 0; };
    switch (bits) {
      case 1: {
        uint64_t i = x / 8;
        for (uint32_t c = 0; c < width; c += 8, ++i) {
          // Joins two bytes and shifts the first wanted bit to the top of the low 16: x = 3 over
          // B4 60 hex gives B460 << 3 = 5A300, and bits 8 to 15 are A3, pixels 3 to 10.
          uint32_t pair = ((at(i) << 8) | at(i + 1)) << (x % 8);
          *d++ = static_cast<uint8_t>((pair & 0xFFFF) >> 8);
        }
        break;
      }
      case 4: {
        uint64_t i = x / 2;
        // An odd start spreads each output byte over two source bytes: x = 3 over 12 34 56 hex
        // begins with 45.
        if (x % 2) {
          for (uint32_t c = 0; c < width; c += 2, ++i)
            *d++ = static_cast<uint8_t>(((at(i) & 0x0F) << 4) | (at(i + 1) >> 4));
        } else {
          for (uint32_t c = 0; c < width; c += 2, ++i) *d++ = static_cast<uint8_t>(at(i));
        }
        break;
      }
      default:
        std::memcpy(d, s + uint64_t(x) * (bits / 8), uint64_t(width) * (bits / 8));
        break;
    }
  }
  GlobalUnlock(result);
  return result;
}

bool GetDibPixelColor(TDib* dib, int x, int y, TColor* out) {
  const uint8_t* p = DibPixelAddress(dib, x, y);
  if (!p || !out) return false;
  int bits = dib->BitsPixel();
  if (dib->NumColors() == 0 || bits > 8) {  // an optional table of a true-colour DIB is not used
    if (bits != 24 && bits != 32) return false;
    *out = TColor(p[2], p[1], p[0]);
    return true;
  }
  uint32_t index;
  if (bits == 8) {
    index = *p;
  } else if (bits == 4) {
    index = (x % 2) ? (*p & 0x0F) : (*p >> 4);
  } else if (bits == 1) {
    index = (*p >> (7 - x % 8)) & 1;
  } else {
    return false;
  }
  if (index >= dib->NumColors()) index = 0;
  const RGBQUAD& c = dib->GetColors()[index];
  *out = TColor(c.rgbRed, c.rgbGreen, c.rgbBlue);
  return true;
}

HGLOBAL ExecutableIconToDib(const char* path) {
  HICON icon = ExtractIconA(nullptr, path, 0);
  // ExtractIconA returns null when no icon is found and 1 for an unsuitable file; neither is a
  // handle to destroy.
  if (reinterpret_cast<uintptr_t>(icon) <= 32) return nullptr;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) {
    DestroyIcon(icon);
    return nullptr;
  }
  HDC screen = CreateCompatibleDC(nullptr);
  auto sizeOf = [&](HBITMAP b, int* w, int* h) {
    BITMAPINFO q;
    std::memset(&q, 0, sizeof q);
    q.bmiHeader.biSize = 40;
    if (!b || GetDIBits(screen, b, 0, 0, nullptr, &q, DIB_RGB_COLORS) <= 0) return false;
    *w = q.bmiHeader.biWidth;
    *h = std::abs(q.bmiHeader.biHeight);
    return true;
  };
  int w = 0, h = 0;
  HGLOBAL result = nullptr;
  if (sizeOf(info.hbmMask, &w, &h) || sizeOf(info.hbmColor, &w, &h)) {
    HBITMAP section = CreateDibSection24(screen, w, h);
    HDC memory = CreateCompatibleDC(screen);
    if (section && memory) {
      HGDIOBJ old = SelectObject(memory, section);
      SetBkMode(memory, TRANSPARENT);
      RECT r{0, 0, w, h};
      HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      // Transparent parts of the icon show what lies under them, so the background is painted
      // first.
      FillRect(memory, &r, face);
      DeleteObject(face);
      DrawIcon(memory, 0, 0, icon);
      // GDI may batch drawing calls; the flush completes them before the section's pixels are
      // read.
      GdiFlush();
      // A bitmap still selected into a DC cannot be deleted, so the section is taken out before
      // its clean-up below.
      SelectObject(memory, old);
      TBitmap bitmap(section, NoAutoDelete);
      TDib dib(bitmap);
      if (dib.IsOK()) result = DuplicateGlobalBlock(dib.GetHandle());
    }
    if (memory) DeleteDC(memory);
    if (section) DeleteObject(section);
  }
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteDC(screen);
  DestroyIcon(icon);
  return result;
}
