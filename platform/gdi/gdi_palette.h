// Logical palettes, the older core bitmap header and the structures that
// go with them. A palette is a table of colours; selecting one into a DC
// and realising it makes the DC map colours through it when the screen
// has 8 bits per pixel or fewer.
#pragma once

#include "platform/gdi/gdi_device.h"
#include "platform/kernel/win_types.h"

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

// The file layouts: these sizes are what stored DIBs hold.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(PALETTEENTRY) == 4 && sizeof(RGBTRIPLE) == 3);

#define OBJ_PAL 5
#define CLR_INVALID 0xFFFFFFFF
#ifndef GDI_ERROR
#define GDI_ERROR 0xFFFFFFFFL
#endif

// A palette of palNumEntries (1 to 1024) entries; null otherwise.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The 256-entry halftone palette: the 20 static colours (10 at each end),
// a 6 x 6 x 6 colour cube and 20 greys in between.
HPALETTE CreateHalftonePalette(HDC dc);
// Copies up to count entries from start; the entries copied (with a null
// buffer: the palette's size). 0 for an unknown palette.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
// The entry nearest to the colour (sum of squared differences, the first
// of equals); CLR_INVALID for an unknown palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// Selects the palette into the DC; the previous one (the stock default
// palette at first), null for an unknown palette or DC.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Realises the DC's palette: the number of entries mapped.
UINT RealizePalette(HDC dc);

namespace gdi_palette {
// The palette selected into a DC (null when none was selected).
HPALETTE PaletteOf(HDC dc);
// The colour the screen shows for a colour through a DC's realised
// palette; the colour itself on true-colour screens or without palette.
COLORREF MapThroughPalette(HDC dc, COLORREF color);
// For tests: the screen's depth in bits per pixel (32 by default); 8 or
// fewer makes painting map through the realised palette.
void SetScreenDepthForTests(int bitsPerPixel);
int ScreenDepth();
// Hooks for the object calls.
bool Delete(HGDIOBJ object);
bool IsPalette(HGDIOBJ object);
}  // namespace gdi_palette
