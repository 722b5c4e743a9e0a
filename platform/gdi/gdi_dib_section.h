// DIB sections of 1, 4 and 8 bits per pixel: the bits are stored indices
// into the section's colour table, as a program sees them. A memory DC
// with such a section selected draws on a colour image of the section;
// the two are reconciled pixel by pixel at GdiFlush, when the section is
// selected or deselected, when its DC is deleted and whenever the drawing
// layer reads the surface (BitBlt from it, GetPixel, GetDIBits). A drawn
// colour is stored as the nearest table entry, so reading back always
// gives table colours. As on Windows, a program calls GdiFlush before
// reading the bits after drawing.
#pragma once

#include "platform/gdi/gdi_device.h"
#include "platform/kernel/win_types.h"

typedef struct tagBITMAP {
  LONG bmType;  // 0
  LONG bmWidth;
  LONG bmHeight;  // always positive
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;  // a DIB section's bits, null otherwise
} BITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;  // biHeight keeps its sign
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

// Copies up to count entries from start of the colour table of the DIB
// section selected into the DC; the entries copied, 0 when the DC has no
// section with a colour table.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
// Replaces entries of that table; the stored indices stay, so the pixels
// take the new colours. The entries set, 0 on failure.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

namespace gdi_internal {
struct Bitmap;
struct DeviceContext;
}  // namespace gdi_internal

namespace gdi_dib_section {
// CreateDIBSection for 1, 4 and 8 bits per pixel: true when the header
// asks for one of these depths (the section, or null, in *result).
bool CreateIndexed(const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, HBITMAP* result);
// Reconciles the bits and the image of an indexed section (nothing for
// other bitmaps or null).
void Sync(gdi_internal::Bitmap* bitmap);
void SyncHandle(HGDIOBJ bitmap);
// The section selected into the DC.
void SyncSelected(gdi_internal::DeviceContext* dc);
void SyncAll();
// GetObject of a bitmap: true when the handle is one (bytes in *result).
bool GetBitmapObject(HGDIOBJ object, int size, void* buffer, int* result);
}  // namespace gdi_dib_section
