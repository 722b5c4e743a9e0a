// DIBs of 1, 4, 8 and 16 bits with their colour tables, the raster
// operations SRCAND and SRCPAINT, SetDIBitsToDevice, pixels, PatBlt,
// stretch modes and region-combining clips.
#pragma once

#include "platform/gdi/gdi_dib_section.h"
#include "platform/gdi/gdi_palette.h"

#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define DIB_PAL_COLORS 1

// Copies numScans stored rows from startScan of a DIB (bottom-up: source
// origin at its lower-left corner) to the device; the rows drawn, 0 on
// failure. On a screen of 8 bits or fewer colours map through the DC's
// realised palette.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT numScans, const void* bits, const BITMAPINFO* info,
                      UINT usage);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
// Combines the clip region with the region (RGN_AND, RGN_OR, RGN_COPY).
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);

namespace gdi_dib {
// StretchDIBits for what the base call does not draw: colour-table and
// 16-bit DIBs, SRCAND and SRCPAINT, palette screens. True when handled.
bool StretchDIBitsExtended(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                           UINT usage, DWORD rop, int* result);
// StretchBlt and BitBlt with SRCAND and SRCPAINT. True when handled.
bool StretchBltExtended(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                        int sourceY, int sourceWidth, int sourceHeight, DWORD rop, BOOL* result);
}  // namespace gdi_dib
