// Painting TDibs on device contexts: plainly or stretched with palette
// realisation on palette screens, fitted into a box, with a transparent key
// colour (a merge through a copy of the screen, or a mask pair), and into a
// device-dependent bitmap. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/owl/owl_dc.h"

struct TDibPaintOptions {
  bool stretch = false;
  bool usePalette = false;
  bool keepAspect = false;
  int32_t hAlign = 0;  // 0 left, 1 centre, 2 right
  int32_t vAlign = 0;  // 0 top, 1 centre, 2 bottom
  TRect source;
  TRect destination;  // replaced by the fitted rectangle when fitting
};

bool IsTrueColorDC(const TDC& dc);
bool PaintDib(TDC& dc, TDib* dib, const TRect& source, const TRect& destination, bool stretch, bool usePalette);
bool PaintDibWithOptions(TDC& dc, TDib* dib, TDibPaintOptions& options);
// 1 when done, 0 refused (no DIB, not 24 bits, no DC, a zero size).
// Negative sizes stand for the DIB's own.
int PaintDibKeyColor(TDib* dib, HDC dc, int x, int y, int width, int height, COLORREF key, const RECT* clip);
void PaintDibMasked(TDC& dc, const TRect& destination, TDib* dib, TColor key);
// The picture as a new bitmap of the size, compatible with the screen.
TBitmap* DibToBitmap(TDib* dib, TSize size);
HPALETTE CreateScreenHalftonePalette();
std::unique_ptr<TPalette> MakeHalftonePalette();

// Transparency through an AND mask and an OR image.
struct TMaskedDib {
  TDib* source = nullptr;
  TColor key;
  std::unique_ptr<TDib> mask;   // key pixels white, others black
  std::unique_ptr<TDib> image;  // key pixels black, others the source's

  void BuildMasks();
  // frameIndex -1 or frameWidth 0: the whole DIB; else one frame of a
  // horizontal strip.
  void Paint(TDC& dc, int left, int top, int right, int bottom, int frameIndex, int frameWidth);
};
