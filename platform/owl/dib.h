// TDib, TPalette and TColor with the members of the OWL classes. A TDib is
// a packed DIB (40-byte header, colour table, bottom-up rows padded to 4
// bytes) in a moveable global block that stays locked while the object
// lives.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/gdi_palette.h"
#include "platform/kernel/memory.h"

enum TAutoDelete { NoAutoDelete, AutoDelete };

class TBitmap;
class TPalette;

class TColor {
 public:
  TColor() = default;
  TColor(COLORREF value) : Value(value) {}
  TColor(int r, int g, int b) : Value(RGB(r, g, b)) {}
  // A system colour (COLOR_BTNFACE …) as OWL keeps it: 0x80000000 | index.
  static TColor System(int index) { return TColor(0x80000000u | static_cast<uint32_t>(index)); }
  bool IsSysColor() const { return (Value & 0xFF000000u) == 0x80000000u; }
  uint8_t Red() const { return GetRValue(Value); }
  uint8_t Green() const { return GetGValue(Value); }
  uint8_t Blue() const { return GetBValue(Value); }
  operator COLORREF() const { return Value; }
  bool operator==(const TColor& other) const { return Value == other.Value; }

 private:
  COLORREF Value = 0;
};

class TDib {
 public:
  // A zeroed DIB; nColors 2, 16 or 256 give 1, 4 or 8 bits with a table of
  // that many entries, 0 gives 24 bits.
  TDib(int width, int height, uint32_t nColors, uint16_t mode = DIB_RGB_COLORS);
  // Takes over a packed DIB; checked against the block's size (IsOK).
  explicit TDib(HGLOBAL handle, TAutoDelete autoDelete = AutoDelete);
  TDib(const TDib& other);
  // The bitmap's pixels as a 24-bit DIB (owl_dc.cpp); the palette is not used.
  explicit TDib(const TBitmap& bitmap, const TPalette* palette = nullptr);
  TDib& operator=(const TDib&) = delete;
  ~TDib();

  bool IsOK() const { return Info != nullptr; }
  BITMAPINFO* GetInfo() { return Info; }
  const BITMAPINFO* GetInfo() const { return Info; }
  BITMAPINFOHEADER* GetInfoHeader() { return Info ? &Info->bmiHeader : nullptr; }
  const BITMAPINFOHEADER* GetInfoHeader() const { return Info ? &Info->bmiHeader : nullptr; }
  uint8_t* GetBits() { return Bits; }
  const uint8_t* GetBits() const { return Bits; }
  RGBQUAD* GetColors() { return Info ? Info->bmiColors : nullptr; }
  const RGBQUAD* GetColors() const { return Info ? Info->bmiColors : nullptr; }
  int Width() const { return Info ? Info->bmiHeader.biWidth : 0; }
  int Height() const { return Info ? Info->bmiHeader.biHeight : 0; }
  int BitsPixel() const { return Info ? Info->bmiHeader.biBitCount : 0; }
  // Entries of the colour table (0 without one).
  uint32_t NumColors() const { return Colors; }
  uint16_t Usage() const { return Mode; }
  HGLOBAL GetHandle() const { return Handle; }
  // Bytes per stored row.
  int RowBytes() const;

  // The number of table entries a header declares and the size of the
  // pixel rows, or -1 for a header this class does not take.
  static int64_t CheckedLayout(const BITMAPINFOHEADER& header, uint32_t* colors);

 private:
  void Attach(HGLOBAL handle, bool owned);
  HGLOBAL Handle = nullptr;
  bool Owned = false;
  BITMAPINFO* Info = nullptr;
  uint8_t* Bits = nullptr;
  uint32_t Colors = 0;
  uint16_t Mode = DIB_RGB_COLORS;
};

class TPalette {
 public:
  explicit TPalette(const LOGPALETTE* palette);
  TPalette(HPALETTE handle, TAutoDelete autoDelete);
  // A palette of the DIB's colour table (null handle without one).
  explicit TPalette(const TDib& dib);
  TPalette(const TPalette&) = delete;
  TPalette& operator=(const TPalette&) = delete;
  ~TPalette();
  HPALETTE GetHandle() const { return Handle; }
  operator HPALETTE() const { return Handle; }
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    return ::GetPaletteEntries(Handle, start, count, entries);
  }
  UINT GetNearestPaletteIndex(TColor color) const { return ::GetNearestPaletteIndex(Handle, color); }
  UINT GetNumEntries() const { return ::GetPaletteEntries(Handle, 0, 0, nullptr); }

 private:
  HPALETTE Handle = nullptr;
  bool Owned = true;
};
