// Drawing layer, continued: Bézier curves, ellipses and rounded
// rectangles, raster operations of pens and fills, brushes from LOGBRUSH,
// paths (a figure recorded by the line calls between BeginPath and EndPath
// and then filled or stroked), polygon regions, text justification, tabbed
// extents and rotated text (lfEscapement). Coordinates are logical and go
// through the DC's mapping. On a metafile DC the shapes and paths of this
// file draw nothing. GUI thread only.
#pragma once

#include "platform/gdi/gdi.h"

// Raster operations of SetROP2.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Arc directions and polygon fill modes.
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2
#define ALTERNATE 1
#define WINDING 2

// Point kinds of path point lists.
#define PT_CLOSEFIGURE 1
#define PT_LINETO 2
#define PT_BEZIERTO 4
#define PT_MOVETO 6

// Cubic Béziers from the current position: count is a multiple of 3
// (two control points and an end point each); the last end point becomes
// the current position. FALSE for a count that is not.
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
// The ellipse inside the box (right and bottom excluded), outlined with the
// pen and filled with the brush.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// A rectangle whose corners are quarters of an ellipse of the given width
// and height, outlined with the pen and filled with the brush.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// Sets how pens and brushes combine with the surface in the calls of this
// file (R2_COPYPEN by default); returns the previous mode, 0 on failure.
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
// A brush from a LOGBRUSH (BS_SOLID, BS_NULL; a hatched brush fills in its
// colour). Null for a null input.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Paths. BeginPath opens a new path (dropping any earlier one); until
// EndPath, MoveToEx, LineTo and PolyBezierTo add to it instead of drawing.
// The fill and stroke calls use the ended path and then drop it; they give
// FALSE without one.
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
// Closes the open figure of the path being recorded; FALSE without one.
BOOL CloseFigure(HDC dc);
// Returns the previous direction (AD_COUNTERCLOCKWISE by default), 0 for
// an unknown direction.
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);

// A region of the polygon's inside (ALTERNATE or WINDING), in device units
// as given. Null for fewer than 3 points.
HRGN CreatePolygonRgn(const POINT* points, int count, int mode);

// Spreads `extra` logical units over `breaks` blanks of the next TextOutA
// on the DC (then the setting is used up). (0, 0) clears it.
BOOL SetTextJustification(HDC dc, int extra, int breaks);
// The width (low word) and height (high word) of the text with its tabs
// expanded to the tab stops (none given: every 8 average character
// widths; one given: every that many units). 0 on failure.
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int length, int tabCount, const INT* tabStops);

namespace gdi_paths {
// The hooks of the base line and text calls: true when the call was
// handled here (recorded into an open path, justified or rotated text).
bool RecordLineTo(HDC dc, int x, int y);
bool TextOutHook(HDC dc, int x, int y, LPCSTR text, int length, BOOL* result);
}  // namespace gdi_paths
