// The drawing style, its slot setters, scaled and calibrated fonts and the
// font metrics.
#include "vorlan/dormant/draw/draw_style.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/owl/owl_dc.h"
#include "vorlan/dormant/draw/draw_select.h"
#include "vorlan/print/print_units.h"

namespace draw {

// Builds and owns the font, colour, pens and brushes of a drawing style and measures text. The
// constructors clear the fields with Reset; those with arguments then fill the slots with new
// objects and finish with UpdateMetrics, which derives line height and text offsets from font and
// pens. The slot setters delete the old object and leave a new one or null, which the destructor
// later frees. Calibrated fonts are found by measuring this text, so changing it can change which
// height is chosen.
const char kTestText[] =
    "Dies ist eine Testzeichenkette zur \xDC"
    "berpr\xFC"
    "fung der Schriftgr\xF6\xDF"
    "e";

namespace {

// Height in 0.1 mm of a size in tenths of a point.
LONG HeightOfSize(int size) {
  // A negative height asks GDI for the character height without internal leading. Size 120, which
  // is 12 points, gives 42.12 and so -42; the sign of the size is ignored.
  return -static_cast<LONG>(std::fabs(static_cast<double>(size)) * static_cast<double>(0.351f));
}

// Clears the two low bits and sets the next one, so the values 0 to 7 become 4,
// ANTIALIASED_QUALITY.
BYTE AdjustedQuality(BYTE quality) { return static_cast<BYTE>((quality & ~3) | 4); }

TFont* NewFont(const LOGFONT& lf) {
  auto* font = new TFont(&lf);
  if (!font->GetHandle()) {
    delete font;
    return nullptr;
  }
  return font;
}

LONG MinusAbsTrunc(float height) {
  double t = std::trunc(static_cast<double>(height));
  // INT32_MIN marks a height that does not fit. The negated comparison also catches NaN, which
  // would pass a plain greater-than test.
  if (!(std::fabs(t) < 2147483647.0)) return INT32_MIN;
  return -static_cast<LONG>(std::fabs(t));
}

}  // namespace

DrawStyle::DrawStyle() { Reset(); }

DrawStyle::DrawStyle(const TChooseFontDialog::TData& fd) {
  LOGFONT lf = fd.LogFont;
  lf.lfHeight = HeightOfSize(fd.PointSize);
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = AdjustedQuality(lf.lfQuality);
  // Reset overwrites the pointers without freeing them, so it has to run before the first slot is
  // filled.
  Reset();
  font = NewFont(lf);
  textColour = new COLORREF(fd.Color);
  UpdateMetrics();
}

DrawStyle::DrawStyle(const TFont* f, const COLORREF* colour, const TPen* p1, const TPen* p2, const TBrush* b1,
                     const TBrush* b2) {
  Reset();
  if (f) {
    // The style makes its own font from the description and does not take over the caller's.
    LOGFONT lf = f->GetObject();
    font = NewFont(lf);
  }
  if (colour) textColour = new COLORREF(*colour);
  if (p1) SetPenFromPen(pen, *p1, 1.0f);
  if (p2) SetPenFromPen(pen2, *p2, 1.0f);
  if (b1) SetBrushFromBrush(fillBrush, *b1);
  if (b2) SetBrushFromBrush(fillBrush2, *b2);
  UpdateMetrics();
}

DrawStyle::DrawStyle(const LOGFONT* lf, const COLORREF* colour, const LOGPEN* p1, const LOGPEN* p2,
                     const LOGBRUSH* b1, const LOGBRUSH* b2, float scale, TDC* dc) {
  Reset();
  if (lf) {
    // With a DC the font is chosen by measured text width, without one by scaling its height.
    if (dc) SetCalibratedFont(dc, font, *lf, scale);
    else SetStyleFont(*this, *lf, scale);
  }
  if (colour) textColour = new COLORREF(*colour);
  if (p1) SetPenFromLogPen(pen, *p1, scale);
  if (p2) SetPenFromLogPen(pen2, *p2, scale);
  if (b1) SetBrushFromLogBrush(fillBrush, *b1);
  if (b2) SetBrushFromLogBrush(fillBrush2, *b2);
  UpdateMetrics();
}

DrawStyle::~DrawStyle() {
  delete font;
  delete textColour;
  // Both slots may hold the same object; the comparison keeps it from being deleted twice.
  if (fillBrush2 != fillBrush) delete fillBrush2;
  delete fillBrush;
  if (pen2 != pen) delete pen2;
  delete pen;
}

void DrawStyle::Reset() {
  font = nullptr;
  textColour = nullptr;
  fillBrush = fillBrush2 = nullptr;
  pen = pen2 = nullptr;
  lineHeight = 0;
  ascent = 0;
  descent = lineHeight - ascent;
  textOffsetX = textOffsetY = 0;
  box = {0, 0, 0, 0};
  hAlign = 0;
  vAlign = 4;
  wordWrap = 0;
  storeEndY = 0;
  dropCutWord = 1;
  frameWhole = 0;
}

void DrawStyle::UpdateMetrics() {
  // Without a font the offsets stay as they were too, even when there are pens.
  if (!font) return;
  {
    TScreenDC screen;
    lineHeight = FontLineHeight(screen, font, false);
    ascent = FontAscent(screen, font);
    descent = FontDescent(screen, font);
  }
  float w = 0;
  // The wider pen decides the offsets: with a line height of 40 and widths 1 and 3, textOffsetY is
  // 3 and textOffsetX is 8 + 3 = 11.
  for (const TPen* p : {pen, pen2}) {
    if (!p) continue;
    LOGPEN lp{};
    if (::GetObjectA(p->GetHandle(), sizeof lp, &lp) > 0) w = std::max(w, static_cast<float>(lp.lopnWidth.x));
  }
  textOffsetY = w * 1.0f;
  textOffsetX = static_cast<float>(lineHeight * 0.2 + w * 1.0f);
}

// The value is passed as a copy, so it may come from the very colour that is deleted here.
COLORREF* SetColourSlot(COLORREF*& slot, COLORREF value) {
  delete slot;
  slot = new COLORREF(value);
  return slot;
}

bool IsBrushUsable(const TBrush* brush) {
  if (!brush) return true;
  LOGBRUSH lb{};
  return ::GetObjectA(brush->GetHandle(), 12, &lb) == 12;
}

int IsGdiObjectUsable(HGDIOBJ object) {
  if (!object) return 1;
  // The result is the number of bytes GDI wrote, 0 for a handle it cannot read; callers can test
  // for nonzero but not for 1.
  unsigned char buffer[16];
  return ::GetObjectA(object, 16, buffer);
}

namespace {
TBrush* Checked(TBrush*& slot, TBrush* made) {
  // A brush GDI could not create leaves the slot null, so callers need to test the pointer alone.
  if (!IsBrushUsable(made) || !made->GetHandle()) {
    delete made;
    made = nullptr;
  }
  slot = made;
  return slot;
}
}  // namespace

TBrush* SetBrushFromColour(TBrush*& slot, COLORREF value) {
  delete slot;
  slot = nullptr;
  return Checked(slot, new TBrush(value));
}

TBrush* SetBrushFromBrush(TBrush*& slot, const TBrush& source) {
  delete slot;
  slot = nullptr;
  return Checked(slot, new TBrush(source));
}

TBrush* SetBrushFromLogBrush(TBrush*& slot, const LOGBRUSH& brush) {
  delete slot;
  slot = new TBrush(&brush);
  return slot;
}

TPen* SetPenFromPen(TPen*& slot, const TPen& source, float scale) {
  LOGPEN lp{};
  // The source is read before the slot is freed, so it may be the slot's own pen. If it cannot be
  // read as a LOGPEN, the slot ends up empty.
  if (::GetObjectA(source.GetHandle(), 16, &lp) != 16) {
    delete slot;
    slot = nullptr;
    return nullptr;
  }
  return SetPenFromLogPen(slot, lp, scale);
}

TPen* SetPenFromLogPen(TPen*& slot, const LOGPEN& pen, float scale) {
  delete slot;
  slot = nullptr;
  // Width 0 means no pen here, although GDI would draw it one pixel wide.
  if (pen.lopnWidth.x == 0) return nullptr;
  // The fraction is dropped: 3 at scale 0.5 gives 1, and 1 gives 0, which GDI draws one pixel
  // wide.
  int width = static_cast<int>(static_cast<double>(pen.lopnWidth.x) * scale);
  slot = new TPen(pen.lopnColor, width, static_cast<int>(pen.lopnStyle));
  return slot;
}

LOGFONT MakeLogFont(LOGFONT& out, LOGFONT lf, int sizeTenthPoints) {
  out = lf;
  out.lfHeight = -std::abs(static_cast<LONG>(static_cast<double>(sizeTenthPoints) * static_cast<double>(0.351f)));
  out.lfQuality = AdjustedQuality(out.lfQuality);
  return out;
}

TFont* CreateScaledFont(LOGFONT lf, float scale) {
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  // The sign is kept and the fraction dropped: -42 at scale 0.8 gives -33.
  lf.lfHeight = static_cast<LONG>(static_cast<double>(lf.lfHeight) * scale);
  lf.lfQuality = AdjustedQuality(lf.lfQuality);
  return NewFont(lf);
}

void SetStyleFont(DrawStyle& s, LOGFONT lf, float scale) {
  delete s.font;
  s.font = CreateScaledFont(lf, scale);
}

void SetFontFromHeight(TFont*& slot, LOGFONT lf, float height, float scale) {
  delete slot;
  slot = nullptr;
  lf.lfHeight = MinusAbsTrunc(height);
  if (lf.lfHeight == INT32_MIN) return;
  slot = CreateScaledFont(lf, scale);
}

int MeasureTestText(TDC& dc, TFont*& slot, LOGFONT lf) {
  delete slot;
  slot = nullptr;
  if (lf.lfHeight == INT32_MIN) return 0;
  slot = NewFont(lf);
  if (!slot) return 0;
  SIZE size{};
  {
    // The scope ends the selection before the function returns, so the next call can delete this
    // font.
    ScopedSelection selected(dc.GetHDC(), slot->GetHandle());
    ::GetTextExtentPointA(dc.GetHDC(), kTestText, static_cast<int>(std::strlen(kTestText)), &size);
  }
  return size.cx;
}

TFont* CreateCalibratedFont(TDC* dc, LOGFONT lf, float factor) {
  if (!dc) return nullptr;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = AdjustedQuality(lf.lfQuality);
  // The mapping comes before the measurements, since text widths depend on it. It is not undone
  // here, so the DC keeps it.
  SetTenthMmMapping(dc->GetHDC(), 0, 0);
  LONG sign = lf.lfHeight > 0 ? 1 : -1;
  double h = std::fabs(static_cast<double>(lf.lfHeight));
  TFont* font = nullptr;
  int ref = MeasureTestText(*dc, font, lf);
  // At factor 1 the font just measured is already the result, or null if it could not be made.
  if (factor == 1.0f) return font;
  int limit = static_cast<int>(static_cast<double>(ref) * factor);
  // Text width does not follow height exactly, so the search starts at the scaled height and goes
  // down until the text fits. With height 42, reference width 1000 and factor 0.5 it starts at 21
  // and takes the first height whose text is at most 500 wide.
  for (long n = static_cast<long>(h * factor); n >= 1; --n) {
    lf.lfHeight = static_cast<LONG>(sign * n);
    int w = MeasureTestText(*dc, font, lf);
    if (!font) return nullptr;
    if (w <= limit) return font;
  }
  // No height down to 1 fitted, or the scaled height was below 1; the last font measured is
  // dropped.
  delete font;
  return nullptr;
}

void SetCalibratedFont(TDC* dc, TFont*& slot, LOGFONT lf, float factor) {
  delete slot;
  slot = CreateCalibratedFont(dc, lf, factor);
}

void SetCalibratedFontFromHeight(TDC* dc, TFont*& slot, LOGFONT lf, float height, float factor) {
  delete slot;
  slot = nullptr;
  lf.lfHeight = MinusAbsTrunc(height);
  // The slot is already null at this point, so a height out of range leaves no font.
  if (lf.lfHeight == INT32_MIN) return;
  slot = CreateCalibratedFont(dc, lf, factor);
}

namespace {

bool Metrics(const TDC& dc, const TFont* f, TEXTMETRICA& tm) {
  // On false the caller's zeroed record stays unused and its metric becomes 0.
  if (!dc.GetHDC() || !f) return false;
  ScopedSelection selected(dc.GetHDC(), f->GetHandle());
  return ::GetTextMetricsA(dc.GetHDC(), &tm) != FALSE;
}

// Runs a font form on a temporary font of the size.
template <typename Form>
float WithLogFont(const TDC& dc, const LOGFONT* lf, int size, Form form) {
  if (!dc.GetHDC() || !lf) return 0;
  LOGFONT copy = *lf;
  // The record's own height is replaced by the size, given in tenths of a point. It becomes a
  // height in 0.1 mm, so the results fit a DC mapped to that unit.
  copy.lfHeight = HeightOfSize(size);
  copy.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  TFont font(&copy);
  // The font is deleted on return, so the form must have taken it out of the DC by then; the
  // metric functions do so through ScopedSelection.
  return form(&font);
}

}  // namespace

float FontLineHeight(const TDC& dc, const TFont* f, bool withLeading) {
  TEXTMETRICA tm{};
  if (!Metrics(dc, f, tm)) return 0;
  return static_cast<float>(tm.tmHeight + (withLeading ? tm.tmExternalLeading : 0));
}

float FontAscent(const TDC& dc, const TFont* f) {
  TEXTMETRICA tm{};
  return Metrics(dc, f, tm) ? static_cast<float>(tm.tmAscent) : 0;
}

float FontDescent(const TDC& dc, const TFont* f) {
  TEXTMETRICA tm{};
  return Metrics(dc, f, tm) ? static_cast<float>(tm.tmDescent) : 0;
}

float TextWidthInFont(const TDC& dc, const char* text, const TFont* f, int maxLen) {
  if (!dc.GetHDC() || !f || !text) return 0;
  // A negative maxLen measures no characters, and one beyond the text stops at its end: "abc" with
  // 10 measures 3.
  int n = static_cast<int>(std::min<size_t>(std::strlen(text), maxLen < 0 ? 0 : static_cast<size_t>(maxLen)));
  ScopedSelection selected(dc.GetHDC(), f->GetHandle());
  SIZE size{};
  ::GetTextExtentPointA(dc.GetHDC(), text, n, &size);
  return static_cast<float>(size.cx);
}

float LogFontLineHeight(const TDC& dc, const LOGFONT* lf, int size, bool withLeading) {
  return WithLogFont(dc, lf, size, [&](const TFont* f) { return FontLineHeight(dc, f, withLeading); });
}

float LogFontAscent(const TDC& dc, const LOGFONT* lf, int size) {
  return WithLogFont(dc, lf, size, [&](const TFont* f) { return FontAscent(dc, f); });
}

float LogFontDescent(const TDC& dc, const LOGFONT* lf, int size) {
  return WithLogFont(dc, lf, size, [&](const TFont* f) { return FontDescent(dc, f); });
}

float LogFontTextWidth(const TDC& dc, const char* text, const LOGFONT* lf, int size, int maxLen) {
  return WithLogFont(dc, lf, size, [&](const TFont* f) { return TextWidthInFont(dc, text, f, maxLen); });
}

}  // namespace draw
