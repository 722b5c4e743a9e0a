// Print units: lengths in 0.1 mm on every device, the mapping of a DC to
// them, the printer DC of the library's printer and its printable area.
#pragma once

#include "platform/owl/owl.h"

// Single-precision factors: 0.1 mm to inches, mm to 0.1 mm, tenths of a
// point to 0.1 mm.
float TenthMmToInch(float x);
float MmToTenthMm(float x);
float PointsToMm(float x);

struct TFloatPoint {
  float x, y;
};
struct TFloatRect {
  float left, top, right, bottom;
};
POINT RoundPoint(TFloatPoint point);
RECT RoundRect(TFloatRect rect);

// With the plain-mode switch at 1 SetTenthMmMapping sets MM_TEXT with a
// device-unit origin instead (default 0).
int& TenthMmPlainMode();

// Logical units of 0.1 mm with the logical origin at (x, y) in 0.1 mm from
// the device origin. Nothing for a null DC.
void SetTenthMmMapping(HDC dc, float x, float y);
// Moves the logical origin to (x, y) in 0.1 mm; the mapping stays.
void SetTenthMmOrigin(HDC dc, float x, float y);

// The printer DC of the printer's settings: the one a print dialog left in
// them (owned 0: the settings keep it), else a new one (owned 1: the caller
// deletes it). Null (owned 0) without a printer; when making one fails, a
// message box says so and the result is null.
TPrintDC* CreatePrinterDC(TPrinter* printer, int& owned);

// The physical page size and the unprintable left, top, right and bottom
// strips in 0.1 mm. 0 (outputs untouched) without a printer DC, else 1.
int GetPrintableArea(TPrinter* printer, float pageSize[2], float unprintable[4]);

// Makes PDF jobs write their file through the library's TFileSystem (made
// beside, synced, renamed at EndDoc). CreatePrinterDC does it on first use.
void InstallPrintOutputThroughFileSystem();
