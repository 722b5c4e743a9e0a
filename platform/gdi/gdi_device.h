// Public interface of the drawing layer, continued: mapping modes, text
// output with clipping and advances, polylines, rectangle regions and
// clipping, bitmaps and memory device contexts, enhanced metafiles (files
// in the EMF format) and printer device contexts over Qt's printing.
//
// Every call honours the DC's mapping: coordinates, pen widths, font
// heights, text extents and metrics, clip rectangles. Text is measured and
// drawn with the same device metrics (no hinting, no kerning), so a text
// measured on a DC fits where it is drawn there. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

// Mapping modes (MM_TEXT is in gdi.h).
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Device capabilities beyond gdi.h.
#define TECHNOLOGY 2
#define DT_RASPRINTER 2
#define DT_RASDISPLAY 1
#define DT_METAFILE 5

// ExtTextOutA options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Regions.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Raster operations and DIB colours.
#define SRCCOPY 0x00CC0020
#define PATCOPY 0x00F00021
#define DIB_RGB_COLORS 0
#define BI_RGB 0

#define OBJ_REGION 8
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: bottom-up rows, < 0: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

// Printer settings.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_COPIES 0x00000100
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_USER 256

typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // 0.1 mm, with DMPAPER_USER
  short dmPaperWidth;   // 0.1 mm, with DMPAPER_USER
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
} DEVMODEA, *LPDEVMODEA, DEVMODE;  // 148 bytes, dmSize 148

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, DOCINFO;

// Mapping.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT point);
BOOL GetViewportOrgEx(HDC dc, LPPOINT point);
BOOL GetWindowExtEx(HDC dc, LPSIZE size);
BOOL GetViewportExtEx(HDC dc, LPSIZE size);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// Text and lines. dx, when given, holds each character's advance in
// logical units. The rectangle is clipped to (ETO_CLIPPED) and filled with
// the background colour (ETO_OPAQUE).
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx);
BOOL Polyline(HDC dc, const POINT* points, int count);
// The advances of the characters first..last in logical units, as the
// DC's text measuring adds them up (no kerning).
BOOL GetCharWidthFloatA(HDC dc, UINT first, UINT last, float* widths);
// The object of a type (OBJ_FONT, OBJ_PEN, OBJ_BRUSH) selected into a DC.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Regions: rectangles in device units as Win32 keeps them. The clip calls
// take logical coordinates and return the resulting region type.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, LPRECT rect);

// Bitmaps. A DIB section's bits (24 or 32 bits per pixel, either row
// order) are the surface of the memory DC it is selected into; they hold
// what was drawn when a drawing call returns.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop);
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);
// Copies rows of a bitmap (top-down from row `start` of the picture, in the
// row order info asks for) as 24 or 32 bits; returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
BOOL GdiFlush();

// Enhanced metafiles. CreateEnhMetaFileA records on a DC that measures and
// answers GetDeviceCaps exactly like its reference (the screen when null);
// frame is in 0.01 mm. The file is written by CloseEnhMetaFile (null file:
// in memory); a file that cannot be written whole gives null and no file.
// GetEnhMetaFileA reads and checks a file (signature, sizes, every record)
// and gives null for a damaged one. DeleteEnhMetaFile frees the handle; the
// file stays.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
HENHMETAFILE GetEnhMetaFileA(LPCSTR file);
// The same checks over bytes in memory (for readers of embedded pictures).
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data);
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// Printer device contexts. driver is "WINSPOOL" or null; device a printer
// name (Qt's CUPS printers, and "PDF"); output and the DEVMODE optional.
// Outside a document a printer DC measures but outputs nothing.
// Every job goes to PDF at the file WIN.INI [PRINT] FILE names, when set;
// a DOCINFO output path sends one job there. "PDF" without either writes
// "<job>-N.pdf" in the documents folder. The PDF is written beside its
// name and renamed into place at EndDoc; AbortDoc or a failed write leaves
// no file, and EndDoc then returns <= 0.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

namespace gdi_printing {

// The printers: Qt's system printers, then "PDF".
std::vector<std::string> PrinterNames();
// The system's default printer, else "PDF".
std::string DefaultPrinterName();
// A paper a printer offers: its name, DMPAPER_* code (DMPAPER_USER for
// others) and size in 0.1 mm, portrait.
struct PaperInfo {
  std::string name;
  short code = DMPAPER_A4;
  int widthTenthMm = 2100;
  int lengthTenthMm = 2970;
};
// The papers of a printer (Qt's page sizes of a system printer; A4, A3, A5,
// Letter and Legal for "PDF" and printers that name none).
std::vector<PaperInfo> PrinterPapers(const std::string& printer);
// For tests: unprintable strips (device pixels: left, top, right, bottom)
// that the "PDF" printer reports and keeps free; all 0 by default.
void SetPdfPrinterStrips(int left, int top, int right, int bottom);
// For tests: the resolution of the "PDF" printer (600 by default).
void SetPdfPrinterResolution(int dpi);
// How a PDF job's file is made beside its target and put in place. The
// default makes it with mkstemp, then fsyncs, renames and fsyncs the folder
// at EndDoc; a library that has its own file-system interface installs it
// here. Paths are native. begin returns a token (null on failure) and the
// temporary file's path; commit puts the written file in place (false:
// the target is unchanged and the temporary file gone); abandon removes it.
struct OutputFileHooks {
  void* (*begin)(const std::string& target, std::string* temporary);
  bool (*commit)(void* token);
  void (*abandon)(void* token);
};
// Installs hooks (null: the default again); they must outlive every job.
void SetOutputFileHooks(const OutputFileHooks* hooks);

// The path the last successful EndDoc of this process wrote (PDF jobs), or
// the queue's name for a system printer.
std::string LastJobOutput();

}  // namespace gdi_printing
