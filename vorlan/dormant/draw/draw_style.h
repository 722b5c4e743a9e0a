// The drawing style every text and shape routine of the drawing library
// takes (font, text colour, two brushes, two pens, font metrics, text
// offsets, a float box with alignment and layout flags), the slot setters,
// fonts scaled by a factor or calibrated against a test text, and font
// metrics on a device context. UI thread only.
#pragma once

#include <cstdint>

#include "platform/owl/owl.h"
#include "platform/owl/owl_gdi.h"
#include "vorlan/dormant/draw/draw_geometry.h"

namespace draw {

// The calibration text: 63 characters in Windows-1252.
extern const char kTestText[];

// Owns every object its slots hold; the two brush slots (and the two pen
// slots) may hold one object, which is then deleted once.
struct DrawStyle {
  TFont* font;
  COLORREF* textColour;
  TBrush* fillBrush;
  TBrush* fillBrush2;
  TPen* pen;
  TPen* pen2;
  float lineHeight;
  float ascent;
  float descent;
  float textOffsetX;
  float textOffsetY;
  FloatRect box;
  int16_t hAlign;  // 0 left, 2 right, 6 centred, 0x20 justified
  int16_t vAlign;  // 2 bottom, 4 centred, else top
  int32_t wordWrap;
  int32_t storeEndY;
  int32_t dropCutWord;
  int32_t frameWhole;

  DrawStyle();
  // From a font-dialog record: its font at its point size in 0.1 mm, its
  // colour.
  explicit DrawStyle(const TChooseFontDialog::TData& fd);
  // Copies of the given objects (null leaves a slot empty).
  DrawStyle(const TFont* font, const COLORREF* colour, const TPen* p1, const TPen* p2, const TBrush* b1,
            const TBrush* b2);
  // Objects made from descriptions; the font calibrated on dc when given,
  // else scaled.
  DrawStyle(const LOGFONT* lf, const COLORREF* colour, const LOGPEN* p1, const LOGPEN* p2, const LOGBRUSH* b1,
            const LOGBRUSH* b2, float scale, TDC* dc);
  ~DrawStyle();
  DrawStyle(const DrawStyle&) = delete;
  DrawStyle& operator=(const DrawStyle&) = delete;

  // Every field to its default (slots emptied without deleting).
  void Reset();
  // Metrics of the font on the screen, text offsets from the pens' width.
  void UpdateMetrics();
};

// Slot setters: each deletes what the slot holds first.
COLORREF* SetColourSlot(COLORREF*& slot, COLORREF value);
TBrush* SetBrushFromColour(TBrush*& slot, COLORREF value);
TBrush* SetBrushFromBrush(TBrush*& slot, const TBrush& source);
TBrush* SetBrushFromLogBrush(TBrush*& slot, const LOGBRUSH& brush);
bool IsBrushUsable(const TBrush* brush);
// 1 for null, else the bytes GetObject reads (16 at most) from the handle.
int IsGdiObjectUsable(HGDIOBJ object);
TPen* SetPenFromPen(TPen*& slot, const TPen& source, float scale);
// A width of 0 makes no pen (the slot stays null).
TPen* SetPenFromLogPen(TPen*& slot, const LOGPEN& pen, float scale);

// Fonts. Heights are in the DC's logical units (0.1 mm on the mapped DCs).
LOGFONT MakeLogFont(LOGFONT& out, LOGFONT lf, int sizeTenthPoints);
TFont* CreateScaledFont(LOGFONT lf, float scale);
void SetStyleFont(DrawStyle& s, LOGFONT lf, float scale);
void SetFontFromHeight(TFont*& slot, LOGFONT lf, float height, float scale);
// The largest font (down from the template's height times factor) whose
// test-text width is at most factor times the template's; null when none
// fits or dc is null. Puts dc into 0.1-mm units.
TFont* CreateCalibratedFont(TDC* dc, LOGFONT lf, float factor);
void SetCalibratedFont(TDC* dc, TFont*& slot, LOGFONT lf, float factor);
void SetCalibratedFontFromHeight(TDC* dc, TFont*& slot, LOGFONT lf, float height, float factor);
// Makes the slot's font from lf and returns the test text's width in it;
// 0 (slot null) when no font can be made.
int MeasureTestText(TDC& dc, TFont*& slot, LOGFONT lf);

// Metrics; 0 for a null DC or font. The LogFont forms make a temporary
// font of the size in tenths of a point.
float FontLineHeight(const TDC& dc, const TFont* f, bool withLeading);
float FontAscent(const TDC& dc, const TFont* f);
float FontDescent(const TDC& dc, const TFont* f);
float TextWidthInFont(const TDC& dc, const char* text, const TFont* f, int maxLen);
float LogFontLineHeight(const TDC& dc, const LOGFONT* lf, int size, bool withLeading);
float LogFontAscent(const TDC& dc, const LOGFONT* lf, int size);
float LogFontDescent(const TDC& dc, const LOGFONT* lf, int size);
float LogFontTextWidth(const TDC& dc, const char* text, const LOGFONT* lf, int size, int maxLen);

}  // namespace draw
