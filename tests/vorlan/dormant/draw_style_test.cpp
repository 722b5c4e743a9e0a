// Drawing styles, slot setters, scaled and calibrated fonts, metrics.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/vorlan/dormant/draw_canvas.h"
#include "vorlan/dormant/draw/draw_style.h"

using namespace draw;
using draw_test::Canvas;
using draw_test::Face;

namespace {

// The sign matters to the tests: GDI takes a negative lfHeight as the character height and a
// positive one as the cell height.
LONG HeightOf(const TFont* font) { return font->GetObject().lfHeight; }

// Asks GDI about the handle instead of the wrapper, so the width is that of the pen really
// created. If GetObjectA fails, the zeroed record gives 0.
LONG PenWidthOf(const TPen* pen) {
  LOGPEN lp{};
  GetObjectA(pen->GetHandle(), sizeof lp, &lp);
  return lp.lopnWidth.x;
}

TEST(DrawStyles, DefaultsAndFontDialogRecord) {
  draw_test::StartQt();
  DrawStyle plain;
  EXPECT_EQ(plain.font, nullptr);
  EXPECT_EQ(plain.vAlign, 4);
  EXPECT_EQ(plain.dropCutWord, 1);
  EXPECT_EQ(plain.descent, 0);
  TChooseFontDialog::TData fd;
  fd.LogFont = Face("Arial", -13);
  fd.LogFont.lfQuality = 3;
  fd.PointSize = 100;
  fd.Color = RGB(1, 2, 3);
  DrawStyle s(fd);
  ASSERT_NE(s.font, nullptr);
  LOGFONTA lf = s.font->GetObject();
  // The height comes from PointSize, not from the -13 in the record: 100 tenths of a point are 100
  // * 254 / 720 = 35.3 tenths of a millimetre, cut to 35. In the same way 120 gives 42.
  EXPECT_EQ(lf.lfHeight, -35);
  EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
  EXPECT_EQ(lf.lfQuality, 4);
  ASSERT_NE(s.textColour, nullptr);
  EXPECT_EQ(*s.textColour, RGB(1, 2, 3));
  EXPECT_GT(s.lineHeight, 35);
  EXPECT_GT(s.ascent, 0);
  EXPECT_FLOAT_EQ(s.descent, s.lineHeight - s.ascent);
  EXPECT_FLOAT_EQ(s.textOffsetX, static_cast<float>(s.lineHeight * 0.2));
  fd.PointSize = -120;  // the magnitude counts
  DrawStyle t(fd);
  EXPECT_EQ(HeightOf(t.font), -42);
}

TEST(DrawStyles, PensAndBrushes) {
  draw_test::StartQt();
  TPen* slot = nullptr;
  // An all-zero description yields no pen and leaves the slot null.
  EXPECT_EQ(SetPenFromLogPen(slot, LOGPEN{PS_SOLID, {0, 0}, 0}, 1.0f), nullptr);
  EXPECT_EQ(slot, nullptr);
  ASSERT_NE(SetPenFromLogPen(slot, LOGPEN{PS_DASH, {1, 0}, RGB(9, 9, 9)}, 0.5f), nullptr);
  EXPECT_EQ(PenWidthOf(slot), 0);  // a one-pixel pen
  TPen wide(RGB(0, 0, 255), 7, PS_SOLID);
  // The slot already holds the dashed pen, so this call replaces it; 7 * 2.0 gives the 14 below.
  SetPenFromPen(slot, wide, 2.0f);
  EXPECT_EQ(PenWidthOf(slot), 14);
  delete slot;

  TBrush* brush = nullptr;
  ASSERT_NE(SetBrushFromColour(brush, RGB(4, 5, 6)), nullptr);
  TBrush* copy = nullptr;
  SetBrushFromBrush(copy, *brush);
  ASSERT_NE(copy, nullptr);
  // The copy has a GDI object of its own, which is why both brushes can be deleted at the end.
  EXPECT_NE(copy->GetHandle(), brush->GetHandle());
  LOGBRUSH lb{};
  GetObjectA(copy->GetHandle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(4, 5, 6));
  EXPECT_TRUE(IsBrushUsable(nullptr));
  EXPECT_TRUE(IsBrushUsable(copy));
  EXPECT_EQ(IsGdiObjectUsable(nullptr), 1);
  // An invented handle value that names no GDI object, unlike the null handle above, which counts
  // as usable.
  EXPECT_EQ(IsGdiObjectUsable(reinterpret_cast<HGDIOBJ>(uintptr_t{0x7fff0000})), 0);
  delete brush;
  delete copy;
  COLORREF* colour = nullptr;
  SetColourSlot(colour, 5);
  SetColourSlot(colour, 6);
  EXPECT_EQ(*colour, 6u);
  delete colour;
}

TEST(DrawStyles, SharedSlotsAreDeletedOnce) {
  draw_test::StartQt();
  auto* s = new DrawStyle();
  // The style's destructor deletes what its slots point to, so two slots holding one pointer must
  // lead to one delete.
  s->pen = s->pen2 = new TPen(RGB(0, 0, 0), 2);
  s->fillBrush = s->fillBrush2 = new TBrush(RGB(1, 1, 1));
  s->font = new TFont(nullptr);
  delete s;  // a double delete shows under the address sanitizer
  SUCCEED();
}

TEST(DrawStyles, MetricsGiveTheTextOffsets) {
  draw_test::StartQt();
  LOGFONTA lf = Face("Liberation Sans", -35);
  LOGPEN p1{PS_SOLID, {3, 0}, 0}, p2{PS_SOLID, {5, 0}, 0};
  COLORREF black = 0;
  DrawStyle s(&lf, &black, &p1, &p2, nullptr, nullptr, 1.0f, nullptr);
  ASSERT_NE(s.font, nullptr);
  // Pens of 3 and 5 give 5 here; a style with one pen takes that pen's width, whichever of the two
  // slots holds it. The horizontal offset adds the same amount to a fifth of the line height.
  EXPECT_EQ(s.textOffsetY, 5);
  EXPECT_FLOAT_EQ(s.textOffsetX, static_cast<float>(0.2 * s.lineHeight + 5));
  // One pen: its width.
  DrawStyle one(&lf, &black, nullptr, &p1, nullptr, nullptr, 1.0f, nullptr);
  EXPECT_EQ(one.textOffsetY, 3);
  // Copies of objects.
  TPen pen(RGB(0, 0, 0), 4);
  DrawStyle copied(s.font, &black, &pen, nullptr, nullptr, nullptr);
  ASSERT_NE(copied.font, nullptr);
  EXPECT_NE(copied.font, s.font);
  EXPECT_EQ(HeightOf(copied.font), -35);
  EXPECT_EQ(copied.textOffsetY, 4);
  EXPECT_FLOAT_EQ(copied.lineHeight, s.lineHeight);
}

TEST(Fonts, ScaledAndFromHeight) {
  draw_test::StartQt();
  LOGFONTA lf = Face("Liberation Sans", -35);
  TFont* f = CreateScaledFont(lf, 1.5f);
  ASSERT_NE(f, nullptr);
  // 35 * 1.5 = 52.5 loses its fraction.
  EXPECT_EQ(HeightOf(f), -52);
  EXPECT_EQ(f->GetObject().lfOutPrecision, OUT_TT_ONLY_PRECIS);
  SetFontFromHeight(f, lf, 20.9f, 2.0f);
  // The height is cut to 20 before scaling, so the result is 40; scaling 20.9 first would give 41.
  EXPECT_EQ(HeightOf(f), -40);
  delete f;
  LOGFONTA out;
  MakeLogFont(out, lf, -100);
  EXPECT_EQ(out.lfHeight, -35);
  EXPECT_EQ(out.lfOutPrecision, lf.lfOutPrecision);
}

TEST(Fonts, CalibratedFontTriesHeightsDownFromTheFactor) {
  EXPECT_EQ(std::strlen(kTestText), 63u);
  // The text holds one byte per character. Saved in a multi-byte encoding, it would change both
  // its length and the byte found here.
  EXPECT_EQ(static_cast<unsigned char>(kTestText[35]), 0xDC);
  Canvas canvas(10, 10);
  LOGFONTA lf = Face("Liberation Sans", -35);
  EXPECT_EQ(CreateCalibratedFont(nullptr, lf, 0.5f), nullptr);
  TFont* same = CreateCalibratedFont(canvas.dc, lf, 1.0f);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(HeightOf(same), -35);
  EXPECT_EQ(GetMapMode(canvas.hdc), MM_ANISOTROPIC);  // measured in 0.1 mm
  // The first of -17, -16, ... whose test text is at most half as wide.
  TFont* probe = nullptr;
  // The width at factor 1, the reference for the search below. The probe slot is reused by each
  // measurement and freed once after the loop.
  int ref = MeasureTestText(*canvas.dc, probe, lf);
  ASSERT_GT(ref, 0);
  LONG expected = 0;
  // Repeats the search independently: 35 * 0.5 = 17.5 starts it at 17, and the first height that
  // fits ends it. The limit is cast to int as a whole number of units.
  for (int n = 17; n >= 1 && !expected; --n) {
    LOGFONTA h = lf;
    h.lfHeight = -n;
    if (MeasureTestText(*canvas.dc, probe, h) <= static_cast<int>(ref * 0.5f)) expected = -n;
  }
  delete probe;
  TFont* half = CreateCalibratedFont(canvas.dc, lf, 0.5f);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(HeightOf(half), expected);
  EXPECT_LE(expected, -15);  // width grows with height, so near -17
  // A positive template height keeps its sign.
  lf.lfHeight = 35;
  TFont* positive = CreateCalibratedFont(canvas.dc, lf, 0.5f);
  ASSERT_NE(positive, nullptr);
  EXPECT_GT(HeightOf(positive), 0);
  delete same;
  delete half;
  delete positive;
  // Heights whose magnitude does not fit measure nothing.
  TFont* none = nullptr;
  // The magnitude of INT32_MIN is one more than a 32-bit signed integer can hold.
  lf.lfHeight = INT32_MIN;
  EXPECT_EQ(MeasureTestText(*canvas.dc, none, lf), 0);
  EXPECT_EQ(none, nullptr);
}

TEST(DrawStyles, FromDescriptionsCalibratedOnADC) {
  Canvas canvas(10, 10);
  LOGFONTA lf = Face("Liberation Sans", -35);
  LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0}, hollow{BS_NULL, 0, 0};
  LOGPEN thin{PS_SOLID, {4, 0}, 0};
  COLORREF colour = RGB(7, 8, 9);
  DrawStyle s(&lf, &colour, &thin, nullptr, &red, &hollow, 0.5f, canvas.dc);
  TFont* expected = CreateCalibratedFont(canvas.dc, lf, 0.5f);
  ASSERT_NE(s.font, nullptr);
  EXPECT_EQ(HeightOf(s.font), HeightOf(expected));
  // 4 * 0.5 = 2: the factor applies to the pens as well as the font.
  EXPECT_EQ(PenWidthOf(s.pen), 2);  // scaled
  ASSERT_NE(s.fillBrush, nullptr);
  ASSERT_NE(s.fillBrush2, nullptr);
  LOGBRUSH back{};
  GetObjectA(s.fillBrush2->GetHandle(), sizeof back, &back);
  // A hollow description still gives a brush object, so the slot is not null.
  EXPECT_EQ(back.lbStyle, UINT(BS_NULL));
  EXPECT_EQ(*s.textColour, colour);
  delete expected;
}

TEST(Fonts, MetricsOfFontsAndLogFonts) {
  Canvas canvas(10, 10);
  LOGFONTA lf = Face("Liberation Mono", -20);
  TFont font(&lf);
  EXPECT_EQ(FontLineHeight(*canvas.dc, nullptr, false), 0);
  float h = FontLineHeight(*canvas.dc, &font, false);
  EXPECT_GT(h, 20);
  EXPECT_GE(FontLineHeight(*canvas.dc, &font, true), h);
  EXPECT_FLOAT_EQ(FontAscent(*canvas.dc, &font) + FontDescent(*canvas.dc, &font), h);
  // The count is limited to the text's length: 9 characters of "a" measure as one. The fixed-width
  // font makes the widths exact multiples.
  EXPECT_EQ(TextWidthInFont(*canvas.dc, "abcdef", &font, 4), 4 * TextWidthInFont(*canvas.dc, "a", &font, 9));
  EXPECT_EQ(TextWidthInFont(*canvas.dc, "ab", &font, 100), 2 * TextWidthInFont(*canvas.dc, "a", &font, 1));
  // 57 tenths of a point: 20 units.
  EXPECT_FLOAT_EQ(LogFontLineHeight(*canvas.dc, &lf, 57, false), h);
  EXPECT_FLOAT_EQ(LogFontAscent(*canvas.dc, &lf, 57), FontAscent(*canvas.dc, &font));
  EXPECT_FLOAT_EQ(LogFontDescent(*canvas.dc, &lf, -57), FontDescent(*canvas.dc, &font));
  EXPECT_FLOAT_EQ(LogFontTextWidth(*canvas.dc, "abc", &lf, 57, 2), TextWidthInFont(*canvas.dc, "ab", &font, 2));
  EXPECT_EQ(LogFontLineHeight(*canvas.dc, nullptr, 57, false), 0);
  // The previous font is back.
  EXPECT_EQ(GetCurrentObject(canvas.hdc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

}  // namespace
