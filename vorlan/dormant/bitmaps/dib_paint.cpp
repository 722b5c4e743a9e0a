/*
 * Draws TDibs with GDI in three ways. The plain paths pick a palette, select and realise it, copy
 * the pixels and put the old palette back; the aspect-keeping one first narrows the destination.
 * The key-colour path copies the destination area into a DIB section, writes the non-key pixels
 * over it and sends it back. The masked path combines two raster operations, an AND that clears
 * the picture's shape and an OR that fills it. DibToBitmap reuses the plain path on a memory DC.
 */
#include "vorlan/dormant/bitmaps/dib_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

// The shared halftone palette and the screen facts, made on first use and
// kept for the life of the library.
std::unique_ptr<TPalette>& SharedHalftone() {
  static std::unique_ptr<TPalette> palette;
  if (!palette) palette = MakeHalftonePalette();
  return palette;
}

const TSystemInfo& SystemInfo() {
  static TSystemInfo info;
  return info;
}

// Chooses the palette for a DIB; a temporary one goes into temp.
HPALETTE ChoosePalette(bool paletteDevice, TDib* dib, bool usePalette, std::unique_ptr<TPalette>& temp) {
  // A null result means that no palette is selected, as on true-colour devices. A palette built
  // from the DIB belongs to temp, so the caller must keep temp alive until painting is over; the
  // shared one must not be freed.
  HPALETTE shared = SharedHalftone()->GetHandle();
  if (!paletteDevice) return nullptr;
  if (usePalette && dib->NumColors() != 0) {
    temp = std::make_unique<TPalette>(*dib);
    return temp->GetHandle();
  }
  return shared;
}

void Draw(TDC& dc, TDib* dib, const RECT& s, const RECT& d, bool stretch) {
  if (stretch) {
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top, s.right - s.left,
                    s.bottom - s.top, dib->GetBits(), dib->GetInfo(), dib->Usage(), SRCCOPY);
  } else {
    ::SetDIBitsToDevice(dc, d.left, d.top, DWORD(d.right - d.left), DWORD(d.bottom - d.top), s.left, s.top, 0,
                        UINT(dib->Height()), dib->GetBits(), dib->GetInfo(), dib->Usage());
  }
}

void PaintWithPalette(TDC& dc, HPALETTE palette, TDib* dib, const RECT& s, const RECT& d, bool stretch) {
  HPALETTE old = palette ? ::SelectPalette(dc, palette, FALSE) : nullptr;
  if (palette) ::RealizePalette(dc);
  Draw(dc, dib, s, d, stretch);
  // The old palette goes back before the caller's temporary one is destroyed, so the device
  // context does not hold a palette that is about to be deleted.
  if (old) ::SelectPalette(dc, old, FALSE);
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which take 4 words
// of 32 bits, or 16 bytes.
int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

bool IsTrueColorDC(const TDC& dc) { return dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES) > 8; }

HPALETTE CreateScreenHalftonePalette() {
  TScreenDC screen;
  return ::CreateHalftonePalette(screen);
}

std::unique_ptr<TPalette> MakeHalftonePalette() {
  return std::make_unique<TPalette>(CreateScreenHalftonePalette(), AutoDelete);
}

bool PaintDib(TDC& dc, TDib* dib, const TRect& source, const TRect& destination, bool stretch, bool usePalette) {
  if (!dib || !dib->IsOK()) return false;
  std::unique_ptr<TPalette> temp;
  HPALETTE palette = ChoosePalette(!IsTrueColorDC(dc), dib, usePalette, temp);
  PaintWithPalette(dc, palette, dib, source, destination, stretch);
  return true;
}

bool PaintDibWithOptions(TDC& dc, TDib* dib, TDibPaintOptions& o) {
  if (!dib || !dib->IsOK()) return false;
  bool paletteDevice = SystemInfo().GetColorDepth() <= 8;
  std::unique_ptr<TPalette> temp;
  HPALETTE palette = ChoosePalette(paletteDevice, dib, o.usePalette, temp);
  if (o.keepAspect && o.stretch) {
    int dw = o.destination.right - o.destination.left, dh = o.destination.bottom - o.destination.top;
    RECT fit;
    if (FitRectToBox(dib->Width(), dib->Height(), dw, dh, true, fit)) {
      int fw = fit.right - fit.left, fh = fit.bottom - fit.top;
      // Another alignment value places like 0.
      int dx = o.hAlign == 1 ? dw / 2 - fw / 2 : o.hAlign == 2 ? dw - fw : 0;
      int dy = o.vAlign == 1 ? dh / 2 - fh / 2 : o.vAlign == 2 ? dh - fh : 0;
      int l = o.destination.left + dx, t = o.destination.top + dy;
      o.destination = TRect(l, t, l + fw, t + fh);
    }
  }
  PaintWithPalette(dc, palette, dib, o.source, o.destination, o.stretch);
  return true;
}

int PaintDibKeyColor(TDib* dib, HDC dc, int x, int y, int width, int height, COLORREF key, const RECT* clip) {
  if (!dib || !dib->IsOK() || !dc || width == 0 || height == 0) return 0;
  // The loop below reads three bytes per pixel and counts rows from the bottom, so other depths
  // and top-down DIBs are refused.
  if (dib->BitsPixel() != 24 || dib->Height() <= 0) return 0;
  const int dw = dib->Width(), dh = dib->Height();
  if (width < 0) width = dw;
  if (height < 0) height = dh;
  RECT saved{};
  if (clip) {
    ::GetClipBox(dc, &saved);
    HRGN r = ::CreateRectRgnIndirect(clip);
    ::ExtSelectClipRgn(dc, r, RGN_AND);
    ::DeleteObject(r);
  }
  RECT cb{};
  ::GetClipBox(dc, &cb);
  // Only the part inside the clip box is handled. Each edge is held within the box, so a picture
  // lying wholly outside gives a zero extent, never a negative one.
  int L = std::min(std::max<int>(cb.left, x), cb.right);
  int R = std::max(std::min<int>(cb.right, x + width), cb.left);
  int T = std::min(std::max<int>(cb.top, y), cb.bottom);
  int B = std::max(std::min<int>(cb.bottom, y + height), cb.top);
  int vw = R - L, vh = B - T;

  HDC memory = ::CreateCompatibleDC(dc);
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = vw;
  info.bmiHeader.biHeight = vh;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = memory ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (section && bits) {
    HGDIOBJ old = ::SelectObject(memory, section);
    ::BitBlt(memory, 0, 0, vw, vh, dc, L, T, SRCCOPY);
    ::GdiFlush();
    // GdiFlush above has completed the copy, which GDI may batch, so the section's bytes can be
    // used directly from here on.
    const int sectionRow = RowBytes(vw, 24), dibRow = dib->RowBytes();
    const uint8_t kb = GetBValue(key), kg = GetGValue(key), kr = GetRValue(key);
    const bool scaled = width != dw || height != dh;
    const float sx = float(dw) / float(width), sy = float(dh) / float(height);
    auto* s = static_cast<uint8_t*>(bits);
    for (int i = 0; i < vh; ++i) {
      int row;
      if (!scaled) {
        // Row 0 is the bottom one in both the DIB and the section. Unclipped, B is y + dh and the
        // row is simply i; with the lowest 10 rows clipped away, B is 10 less and the loop starts
        // at row 10.
        row = dh - B + y + i;
      } else {
        // Measures from the top edge: with a DIB of 20 rows drawn 10 high, i = 0 gives 10 * 2 = 20
        // and row 0, while i = 9 gives 2 and row 18.
        double product = static_cast<double>(static_cast<long double>(B - i - y) * sy);
        row = std::max(0, dh - static_cast<int>(std::ceil(product)));
      }
      row = std::clamp(row, 0, dh - 1);  // every row inside the DIB
      for (int j = 0; j < vw; ++j) {
        int column;
        if (!scaled) {
          column = L - x + j;
        } else {
          double product = static_cast<double>(static_cast<long double>(L - x + j) * sx);
          column = static_cast<int>(std::floor(product));
        }
        column = std::clamp(column, 0, dw - 1);
        const uint8_t* p = dib->GetBits() + int64_t(row) * dibRow + 3 * int64_t(column);
        // A key pixel is skipped, so the background copied earlier shows there. The match is
        // exact, without tolerance.
        if (p[0] == kb && p[1] == kg && p[2] == kr) continue;
        std::memcpy(s + int64_t(i) * sectionRow + 3 * int64_t(j), p, 3);
      }
    }
    ::SetDIBitsToDevice(dc, L, T, DWORD(vw), DWORD(vh), 0, 0, 0, UINT(vh), bits, &info, DIB_RGB_COLORS);
    ::SelectObject(memory, old);
    ::DeleteObject(section);
  }
  if (memory) ::DeleteDC(memory);
  if (clip) {
    HRGN r = ::CreateRectRgnIndirect(&saved);
    ::ExtSelectClipRgn(dc, r, RGN_OR);
    ::DeleteObject(r);
  }
  return 1;
}

void TMaskedDib::BuildMasks() {
  // Once both DIBs exist they are kept, so after a change of source or key they must be reset to
  // be built again. Depths below 16 use the colour table in Paint instead.
  if (!source || !source->IsOK() || source->BitsPixel() < 16 || (mask && image)) return;
  mask.reset();
  image.reset();
  const int bits = source->BitsPixel(), w = source->Width(), h = std::abs(source->Height());
  // 16-bit pixels are two bytes (5-5-5); the key is compared in that form.
  const int p = bits > 24 ? 4 : bits == 16 ? 2 : 3;
  const int row = source->RowBytes();
  // Each channel keeps its upper five bits: 255, 0, 255 becomes 31, 0, 31, or 0x7C1F. The
  // comparison drops the unused top bit of the pixel.
  const uint16_t key16 = uint16_t(((key.Red() >> 3) << 10) | ((key.Green() >> 3) << 5) | (key.Blue() >> 3));
  auto isKey = [&](const uint8_t* px) {
    if (p == 2) return (uint16_t(px[0] | (px[1] << 8)) & 0x7FFF) == key16;
    return px[0] == key.Blue() && px[1] == key.Green() && px[2] == key.Red();
  };
  auto m = std::make_unique<TDib>(*source);
  if (!m->IsOK()) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = m->GetBits() + int64_t(y) * row + int64_t(x) * p;
      std::memset(px, isKey(px) ? 0xFF : 0, size_t(p));
    }
  auto im = std::make_unique<TDib>(*m);
  if (im->IsOK()) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int64_t at = int64_t(y) * row + int64_t(x) * p;
        uint8_t* px = im->GetBits() + at;
        // The copy starts out equal to the mask, so this tests the mask and not the picture; a
        // white source pixel that is not the key is still copied.
        if (px[0] == 0xFF && px[1] == 0xFF && (p == 2 || px[2] == 0xFF))
          std::memset(px, 0, size_t(p));
        else
          std::memcpy(px, source->GetBits() + at, size_t(p));
      }
    image = std::move(im);
  }
  mask = std::move(m);
}

void TMaskedDib::Paint(TDC& dc, int left, int top, int right, int bottom, int frameIndex, int frameWidth) {
  BuildMasks();
  if (!source || !source->IsOK()) return;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  int sl = 0, sw = source->Width(), sh = std::abs(source->Height());
  // Frame 2 of a strip with frames 16 wide starts at 32.
  if (frameIndex != -1 && frameWidth != 0) sl = frameIndex * frameWidth, sw = frameWidth;
  auto blit = [&](TDib* d, DWORD rop) {
    ::StretchDIBits(dc, left, top, right - left, bottom - top, sl, 0, sw, sh, d->GetBits(), d->GetInfo(),
                    d->Usage(), rop);
  };
  if (source->BitsPixel() >= 16) {
    // White mask pixels leave the destination as it is and black ones clear it. The OR must come
    // second: it fills the cleared pixels, while the image's black key pixels add nothing.
    if (mask) blit(mask.get(), SRCAND);
    if (image) blit(image.get(), SRCPAINT);
    return;
  }
  // Colour-table DIBs: through the table's real entries.
  const uint32_t n = source->NumColors();
  RGBQUAD* table = source->GetColors();
  // The DIB's own colour table is rewritten for the two passes and must be restored at the end, or
  // the source would keep the mask colours.
  std::vector<RGBQUAD> saved(table, table + n);
  const RGBQUAD white{0xFF, 0xFF, 0xFF, 0}, black{0, 0, 0, 0};
  auto isWhite = [](const RGBQUAD& c) { return c.rgbRed == 0xFF && c.rgbGreen == 0xFF && c.rgbBlue == 0xFF; };
  for (uint32_t i = 0; i < n; ++i) {
    bool isKey = !key.IsSysColor() && table[i].rgbRed == key.Red() && table[i].rgbGreen == key.Green() &&
                 table[i].rgbBlue == key.Blue();
    table[i] = isKey ? white : black;
  }
  blit(source, SRCAND);
  // Entries white after the first pass are the key ones. The test looks at table[i] and not
  // saved[i], so an ordinary white entry gets its colour back.
  for (uint32_t i = 0; i < n; ++i) table[i] = isWhite(table[i]) ? black : saved[i];
  blit(source, SRCPAINT);
  std::memcpy(table, saved.data(), n * sizeof(RGBQUAD));
}

void PaintDibMasked(TDC& dc, const TRect& destination, TDib* dib, TColor key) {
  TMaskedDib masked;
  masked.source = dib;
  masked.key = key;
  masked.Paint(dc, destination.left, destination.top, destination.right, destination.bottom, -1, 0);
}

TBitmap* DibToBitmap(TDib* dib, TSize size) {
  if (!dib || !dib->IsOK()) return nullptr;
  TScreenDC screen;
  TMemoryDC memory(screen);
  auto* bitmap = new TBitmap(screen, size.cx, size.cy);
  memory.SelectObject(*bitmap);
  PaintDib(memory, dib, TRect(0, 0, dib->Width(), dib->Height()), TRect(0, 0, size.cx, size.cy), true, true);
  // A bitmap can be selected into only one device context at a time, so it is released before the
  // caller, who owns it, receives it.
  memory.RestoreBitmap();
  return bitmap;
}
