// Text output in boxes: word wrap, text blocks, clipped lines, vertical
// text and cells. Liberation Mono at 20 pixels: every character 12 wide.
#include <gtest/gtest.h>

#include <QTextLayout>

#include <string>
#include <vector>

#include "tests/vorlan/dormant/draw_canvas.h"
#include "vorlan/dormant/draw/draw_text.h"
#include "vorlan/print/print_units.h"

using namespace draw;
using draw_test::Canvas;
using draw_test::kBlack;
using draw_test::kRed;
using draw_test::kWhite;

namespace {

constexpr int kAdvance = 12;

// A style in Liberation Mono -20 with a box whose inner width is `chars`
// characters (no text offsets).
struct MonoStyle : DrawStyle {
  explicit MonoStyle(int chars, float height = 200) {
    LOGFONTA lf = draw_test::Face("Liberation Mono", -20);
    font = new TFont(&lf);
    textColour = new COLORREF(kBlack);
    UpdateMetrics();
    textOffsetX = textOffsetY = 0;
    box = {10, 10, 10.0f + chars * kAdvance, 10 + height};
    wordWrap = 1;
  }
};

// The lines WrapText lays out, one call per line.
std::vector<std::string> Lines(TDC& dc, const char* text, DrawStyle& s) {
  std::vector<std::string> out;
  const char* p = text;
  for (int guard = 0; guard < 50; ++guard) {
    const char* cursor = nullptr;
    int n = 0;
    const char* next = WrapText(dc, p, cursor, s, n, 1, false, false);
    EXPECT_EQ(n, 1);
    EXPECT_GE(cursor, p);
    out.emplace_back(p, cursor);
    if (!*next) break;
    p = next;
  }
  return out;
}

TEST(Whitespace, Normalize) {
  char text[] = "a\t\t b\r\n";
  EXPECT_STREQ(NormalizeWhitespace(text), "a b ");
  char edges[] = "  x\f\fy ";
  EXPECT_STREQ(NormalizeWhitespace(edges), " x y ");
  const char* cursor = "ab\r\ncd";
  EXPECT_EQ(TakeLineLength(cursor), 3);
  EXPECT_STREQ(cursor, "cd");
  EXPECT_EQ(TakeLineLength(cursor), 2);
  EXPECT_EQ(*cursor, 0);
}

TEST(WrapText, LineTable) {
  Canvas c(10, 10);
  struct Case {
    const char* name;
    const char* text;
    int chars;
    int wordWrap, dropCutWord;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"cut word dropped", "abcdefghij klm", 5, 1, 1, {"abcde", "klm"}},
      {"cut word kept", "abcdefghij klm", 5, 1, 0, {"abcde", "fghij", "klm"}},
      {"words", "ab cd ef gh", 5, 1, 1, {"ab cd", "ef gh"}},
      {"exact fit", "abcde", 5, 1, 1, {"abcde"}},
      {"line feeds", "ab\ncd\r\n\r\nef", 5, 1, 1, {"ab", "cd", "", "ef"}},
      {"lone carriage return", "ab\rcd", 5, 1, 1, {"ab", "cd"}},
      {"leading blanks", "   ab cd", 5, 1, 1, {"   ab", "cd"}},
      // Trailing blanks wider than the box: cut inside the blanks, never
      // before the line's start.
      {"blanks alone", "ab cd          ", 5, 1, 1, {"ab cd", "     ", "   "}},
      {"only blanks", "            ", 5, 1, 1, {"     ", "     "}},
  };
  for (const Case& k : cases) {
    MonoStyle s(k.chars);
    s.wordWrap = k.wordWrap;
    s.dropCutWord = k.dropCutWord;
    EXPECT_EQ(Lines(*c.dc, k.text, s), k.lines) << k.name;
  }
}

TEST(WrapText, WithoutWordWrapOneLine) {
  Canvas c(10, 10);
  MonoStyle s(5);
  s.wordWrap = 0;
  const char* text = "ab cd ef gh";
  const char* cursor = nullptr;
  int n = 0;
  const char* rest = WrapText(*c.dc, text, cursor, s, n, 10, false, false);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(*rest, 0);
  EXPECT_EQ(std::string(text, cursor), "ab cd");
  // A style without font lays out nothing.
  DrawStyle empty;
  n = 7;
  EXPECT_EQ(*WrapText(*c.dc, text, cursor, empty, n, 10, true, false), 0);
  EXPECT_EQ(n, 7);
}

TEST(WrapText, CountsBaselinesAndStops) {
  Canvas c(10, 10);
  MonoStyle s(5);
  EXPECT_EQ(CountWrappedLines(nullptr, "ab", s), 0);
  EXPECT_EQ(CountWrappedLines(c.dc, "", s), 1);
  EXPECT_EQ(CountWrappedLines(c.dc, "ab cd ef gh ij", s), 3);
  // The first baseline is the inner top plus the ascent, each further
  // line one line height lower; storeEndY keeps the last.
  const char* cursor = nullptr;
  int n = 0;
  s.storeEndY = 1;
  s.textOffsetY = 5;
  WrapText(*c.dc, "ab", cursor, s, n, 100, false, false);
  EXPECT_FLOAT_EQ(s.box.top, 10 + 5 + s.ascent);
  s.box.top = 10;
  WrapText(*c.dc, "ab cd ef gh ij", cursor, s, n, 100, false, false);
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(s.box.top, 10 + 5 + s.ascent + 2 * s.lineHeight);
  // stopAtBottom ends once a baseline passes the inner bottom.
  MonoStyle low(5);
  low.box.bottom = low.box.top + low.ascent + low.lineHeight + 1;
  const char* rest = WrapText(*c.dc, "ab cd ef gh ij", cursor, low, n, 100, false, true);
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(rest, "ij");
  EXPECT_STREQ(WrapText(*c.dc, "ab cd ef gh ij", cursor, low, n, 1, false, false), "ef gh ij");
}

int InkRight(const Canvas& c) { return c.InkBox().right; }

TEST(WrapText, AlignmentAndJustification) {
  // Box 10..130 (10 characters).
  auto draw = [](const char* text, int hAlign, int line = 0) {
    auto c = std::make_unique<Canvas>(200, 100);
    MonoStyle s(10);
    s.hAlign = static_cast<int16_t>(hAlign);
    DrawWrappedLine(c->dc, text, s, line);
    return c;
  };
  // 9 of 10 characters: more than 80 % full, the blank takes the rest.
  auto plain = draw("abcd efgh ijklmnopqrstu", 0);
  auto justified = draw("abcd efgh ijklmnopqrstu", 0x20);
  EXPECT_EQ(InkRight(*justified), InkRight(*plain) + kAdvance);
  EXPECT_EQ(justified->InkBox().left, plain->InkBox().left);
  // 8 of 10 (exactly 80 %) and 5 of 10 stay as they are.
  EXPECT_EQ(InkRight(*draw("abc efgh ijklmnopqrstu", 0x20)), InkRight(*draw("abc efgh ijklmnopqrstu", 0)));
  EXPECT_EQ(InkRight(*draw("ab cd", 0x20)), InkRight(*draw("ab cd", 0)));
  // Right: ends at the inner right edge; centred: on the middle.
  auto right = draw("ab", 2);
  EXPECT_NEAR(InkRight(*right), 130, 2);
  auto centred = draw("ab", 6);
  RECT box = centred->InkBox();
  EXPECT_NEAR((box.left + box.right) / 2.0, 70, 2);
  // An undefined alignment lays out as left.
  EXPECT_EQ(draw("ab", 0x22)->InkBox().left, draw("ab", 0)->InkBox().left);
  EXPECT_LE(draw("ab", 0x22)->InkBox().left, 12);
  // A later line is drawn at the first baseline.
  auto second = draw("ab cd ef gh", 0, 1);
  auto first = draw("gh", 0, 0);
  EXPECT_EQ(second->InkBox().bottom, first->InkBox().bottom);
  EXPECT_EQ(second->InkBox().right, first->InkBox().right);
  MonoStyle s(10);
  Canvas c(10, 10);
  EXPECT_STREQ(DrawWrappedLineFrom(c.dc, "ab cd", s, 3, false), "");
  EXPECT_STREQ(DrawWrappedLineFrom(c.dc, "ab cd", s, 9, true), "");
  EXPECT_EQ(DrawWrappedLineFrom(nullptr, "ab", s, 0, true), nullptr);
}

TEST(TextBlocks, PlaceTextBlock) {
  draw_test::StartQt();
  MonoStyle s(10);
  s.box = {0, 0, 100, 200};
  const float L = s.lineHeight, A = s.ascent;
  s.vAlign = 2;
  s.hAlign = 2;
  PlaceTextBlock(s, "a\nb", 0, 1, 1);
  EXPECT_FLOAT_EQ(s.textOffsetY, (200 - 2 * L) - L + A);
  EXPECT_FLOAT_EQ(s.textOffsetX, 100 - L);
  s.vAlign = 4;
  s.hAlign = 6;
  PlaceTextBlock(s, "a\nb", 0, 1, 1);
  EXPECT_FLOAT_EQ(s.textOffsetY, (200 - 2 * L) * 0.5f + A);
  EXPECT_FLOAT_EQ(s.textOffsetX, 50);
  s.vAlign = 0;
  s.hAlign = 0;
  PlaceTextBlock(s, "a\nb", 0, 2, 1);
  EXPECT_FLOAT_EQ(s.textOffsetY, L + A);
  EXPECT_FLOAT_EQ(s.textOffsetX, 2 * L);
  // The text decides whenever it is given: empty is 0 lines.
  s.vAlign = 2;
  PlaceTextBlock(s, "", 5, 0, 0);
  EXPECT_FLOAT_EQ(s.textOffsetY, 200 + A);
  PlaceTextBlock(s, nullptr, 5, 0, 0);
  EXPECT_FLOAT_EQ(s.textOffsetY, 200 - 5 * L + A);
}

TEST(TextBlocks, LinesClippedToTheBox) {
  Canvas c(200, 200);
  MonoStyle s(10, 60);  // box 10..130 x 10..70
  PlaceTextBlock(s, nullptr, 0, 0, 0);
  DrawTextLines(*c.dc, "abcdefghijklmnop\nsecond\nthird\nfourth", s, true, true);
  RECT ink = c.InkBox();
  EXPECT_LE(ink.right, 130);  // characters cut to the width less half a line
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 70);
  // Lines above the top are skipped.
  c.Clear();
  s.textOffsetY = s.ascent - 2 * s.lineHeight;
  DrawTextLines(*c.dc, "one\ntwo\nthree", s, false, true);
  ink = c.InkBox();
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 10 + 5 * kAdvance);  // "three"
  EXPECT_GT(ink.right, 10 + 4 * kAdvance);
}

TEST(TextBlocks, OneLineInABox) {
  Canvas c(200, 100);
  MonoStyle s(10, 60);  // 10..130 x 10..70
  s.vAlign = 4;
  DrawTextInBox(*c.dc, "HHH\nxx", s, false, false, true, 0);
  RECT ink = c.InkBox();
  float top = 10 + (60 - s.lineHeight) / 2;
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.top, top + s.ascent * 0.4f);
  EXPECT_EQ(ink.right - ink.left + 1, 3 * kAdvance - 2);  // cut at the line feed
  c.Clear();
  s.vAlign = 0;
  s.box.right = 10 + 4.5f * kAdvance;
  DrawTextInBox(*c.dc, "HHHHHHH", s, false, true, true, 0);
  EXPECT_LE(c.InkBox().right, 10 + 4 * kAdvance);
  EXPECT_GT(c.InkBox().right, 10 + 3 * kAdvance);
  c.Clear();
  DrawTextInBox(*c.dc, "HHHHHHH", s, false, false, true, 2);
  EXPECT_LE(c.InkBox().right, 10 + 2 * kAdvance);
  // Too low for a line: nothing with skipIfTooLow.
  c.Clear();
  s.box.bottom = s.box.top + s.lineHeight - 1;
  DrawTextInBox(*c.dc, "HH", s, true, false, true, 0);
  EXPECT_EQ(c.CountInk(), 0);
  // Opaque: the background fills the cell.
  s.box.bottom = 70;
  SetBkColor(c.hdc, kRed);
  DrawTextInBox(*c.dc, "HH", s, false, false, false, 0);
  EXPECT_EQ(c.Pixel(11, 11), kRed);
}

TEST(TextBlocks, VerticalText) {
  Canvas c(100, 200);
  MonoStyle s(5, 150);  // 10..70 x 10..160
  s.hAlign = 2;         // at the top
  DrawVerticalText(*c.dc, "HHH", s);
  RECT ink = c.InkBox();
  EXPECT_GE(ink.top, 10);
  EXPECT_LT(ink.bottom, 10 + 3 * s.lineHeight);
  EXPECT_GT(ink.bottom, 10 + 2 * s.lineHeight);
  EXPECT_LT(ink.right - ink.left, kAdvance);  // stacked, one column
  c.Clear();
  s.hAlign = 0;  // at the bottom
  DrawVerticalText(*c.dc, "HHH", s);
  EXPECT_GT(c.InkBox().top, 160 - 3 * s.lineHeight);
  EXPECT_LE(c.InkBox().bottom, 160);
  // Rotated: the font's orientation 90 runs the line upward from the bottom.
  c.Clear();
  LOGFONTA lf = draw_test::Face("Liberation Mono", -20);
  lf.lfEscapement = 900;
  lf.lfOrientation = 90;
  delete s.font;
  s.font = new TFont(&lf);
  DrawVerticalText(*c.dc, "HHHHH", s);
  ink = c.InkBox();
  EXPECT_GT(ink.bottom - ink.top, 4 * kAdvance);
  EXPECT_LE(ink.bottom, 160);
  EXPECT_GT(ink.bottom, 150);
  EXPECT_LT(ink.right - ink.left, 20);
}

TEST(Cells, FlagsDecideFillsTextAndBorders) {
  Canvas c(100, 100);
  MonoStyle s(5);
  s.pen = new TPen(kBlack, 1);
  s.pen2 = new TPen(RGB(0, 0, 255), 1);
  s.fillBrush = new TBrush(kRed);
  s.fillBrush2 = new TBrush(RGB(0, 255, 0));
  const FloatRect cell{20, 20, 80, 80};
  auto frame = [&](COLORREF colour) {
    return std::vector<bool>{c.Pixel(20, 50) == colour, c.Pixel(80, 50) == colour, c.Pixel(50, 20) == colour,
                             c.Pixel(50, 80) == colour};
  };
  const uint8_t none[2] = {0, 0};
  DrawCell(*c.dc, "x", none, s, cell, 0, false, 0);
  EXPECT_EQ(c.CountInk(), 0);
  const uint8_t whole[2] = {0x04, 0x0F};
  s.box = {30, 30, 70, 70};
  DrawCell(*c.dc, "HH", whole, s, cell, 0, false, 0);
  EXPECT_EQ(frame(kBlack), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(c.InkBox().left == 20);
  bool text = false;
  for (int y = 30; y < 70; ++y)
    for (int x = 30; x < 70; ++x) text |= c.Ink(x, y);
  EXPECT_TRUE(text);
  c.Clear();
  const uint8_t leftTop[2] = {0, 0x05};
  DrawCell(*c.dc, nullptr, leftTop, s, cell, 0, false, 0);
  EXPECT_EQ(frame(kBlack), (std::vector<bool>{true, false, true, false}));
  c.Clear();
  s.frameWhole = 1;
  const uint8_t left[2] = {0, 0x01};
  DrawCell(*c.dc, nullptr, left, s, cell, 0, false, 0);
  EXPECT_EQ(frame(kBlack), (std::vector<bool>{true, true, true, true}));
  c.Clear();
  const uint8_t second[2] = {0, 0x30};  // frameWhole does not apply to pen2
  DrawCell(*c.dc, nullptr, second, s, cell, 0, false, 0);
  EXPECT_EQ(frame(RGB(0, 0, 255)), (std::vector<bool>{true, true, false, false}));
  c.Clear();
  const uint8_t fills[2] = {0x01, 0};
  DrawCell(*c.dc, nullptr, fills, s, cell, 0, false, 0);
  EXPECT_EQ(c.Pixel(50, 50), kRed);
  EXPECT_EQ(c.Pixel(80, 80), kWhite);
  const uint8_t both[2] = {0x03, 0};
  DrawCell(*c.dc, nullptr, both, s, cell, 0, false, 0);
  EXPECT_EQ(c.Pixel(50, 50), RGB(0, 255, 0));
  // textStart skips characters; beyond the text nothing is drawn.
  c.Clear();
  const uint8_t textOnly[2] = {0x04, 0};
  DrawCell(*c.dc, "HHHH", textOnly, s, cell, 3, false, 0);
  RECT ink = c.InkBox();
  EXPECT_LT(ink.right - ink.left, kAdvance);
  c.Clear();
  DrawCell(*c.dc, "HHHH", textOnly, s, cell, 99, false, 0);
  EXPECT_EQ(c.CountInk(), 0);
}

// On the PDF printer's DC in 0.1-mm units a 10-pt paragraph wraps into an
// 80-mm column as Qt's own text layout breaks it at the same width.
TEST(WrapText, PrinterColumnBreaksLikeQtTextLayout) {
  draw_test::StartQt();
  TDC dc(CreateDCA(nullptr, "PDF", nullptr, nullptr), true);
  ASSERT_NE(dc.GetHDC(), nullptr);
  SetTenthMmMapping(dc, 0, 0);
  TChooseFontDialog::TData fd;
  std::strcpy(fd.LogFont.lfFaceName, "Liberation Sans");
  fd.LogFont.lfWeight = FW_NORMAL;
  fd.PointSize = 100;
  DrawStyle s(fd);
  s.textOffsetX = s.textOffsetY = 0;
  s.box = {0, 0, 800, 1e9f};
  const char* words[] = {"Lohnsteuer", "die", "Freibetrag", "f\xFCr", "Kinder", "Solidarit\xE4tszuschlag", "im",
                         "Monat", "gro\xDF", "Tabelle", "berechnet", "ein", "Arbeitnehmer", "zu"};
  std::string text;
  uint32_t seed = 7;
  while (text.size() < 6000) {
    seed = seed * 1103515245u + 12345u;
    if (!text.empty()) text += ' ';
    text += words[(seed >> 16) % std::size(words)];
  }
  int ours = CountWrappedLines(&dc, text.c_str(), s);
  int dpi = dc.GetDeviceCaps(LOGPIXELSX);
  QFont font("Liberation Sans");
  font.setPixelSize(static_cast<int>(35 * dpi / 254.0 + 0.5));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(QString::fromLatin1(text.c_str()), font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  int theirs = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(80.0 / 25.4 * dpi);
    ++theirs;
  }
  layout.endLayout();
  EXPECT_GT(ours, 40);
  EXPECT_NEAR(ours, theirs, 1);
}

}  // namespace
