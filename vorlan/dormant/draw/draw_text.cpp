// Word wrap, text blocks, clipped lines, vertical text and table cells.
#include "vorlan/dormant/draw/draw_text.h"

#include <climits>
#include <cstring>

#include "platform/gdi/gdi_paths.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/dormant/draw/draw_lines.h"
#include "vorlan/dormant/draw/draw_select.h"

namespace draw {

namespace {

// Measures and draws text through GDI with the font, colour, metrics and box of a DrawStyle, whose
// lineHeight, ascent and descent must be set beforehand. WrapText does the layout for
// CountWrappedLines, DrawWrappedLine and DrawWrappedLineFrom, which first overwrite the style's
// wrap flags and then call it to count, skip or draw lines. PlaceTextBlock stores anchor offsets
// in the style that DrawTextLines adds to the box corner, while WrapText and DrawTextInBox read
// the same two offsets as insets. DrawCell paints fills, passes its text to DrawTextInBox and
// leaves the borders to Sides.
bool Usable(const DrawStyle& s) { return s.font && s.textColour; }

bool IsBlankChar(char c) { return c == ' '; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
// The terminating zero counts as a word end, so the loops that scan over a word need no separate
// end test. A tab or form feed counts as part of a word.
bool EndsWord(char c) { return c == 0 || c == ' ' || IsLineBreak(c); }

// Measures with whatever font and justification the DC holds now, so the font has to be selected
// first. An empty range or a failed call gives 0.
int Extent(HDC dc, const char* from, const char* to) {
  SIZE size{};
  ::GetTextExtentPointA(dc, from, static_cast<int>(to - from), &size);
  return size.cx;
}

void Prepare(HDC dc, const DrawStyle& s, int mode, UINT align) {
  ::SetTextColor(dc, *s.textColour);
  ::SetBkMode(dc, mode);
  ::SetTextAlign(dc, align);
}

int Trunc(float v) { return static_cast<int>(v); }

}  // namespace

char* NormalizeWhitespace(char* text) {
  if (!text) return text;
  // Turning the other whitespace into blanks first lets the second pass look for one character
  // only: "a", tab, line feed, "b" ends as "a b".
  for (char* p = text; *p; ++p)
    if (*p == '\f' || *p == '\n' || *p == '\r' || *p == '\t') *p = ' ';
  char* out = text;
  for (const char* p = text; *p; ++p) {
    // The write position never passes the read position, so packing in place is possible. A
    // leading run is kept as one blank because nothing stands before it.
    if (*p == ' ' && out > text && out[-1] == ' ') continue;
    *out++ = *p;
  }
  *out = 0;
  return text;
}

const char* WrapText(TDC& dc, const char* text, const char*& cursor, DrawStyle& s, int& lineCount, int maxLines,
                     bool draw, bool stopAtBottom) {
  if (!text) text = "";
  // lineCount and cursor keep the caller's values on this path.
  if (!Usable(s)) return text + std::strlen(text);
  HDC hdc = dc.GetHDC();
  ScopedSelection font(hdc, s.font->GetHandle());
  // The values 0, 2 and 6 are also GDI's left, right and centre alignment flags. Justified text is
  // output left-aligned, and any other combination of these bits falls back to left.
  const int placement = s.hAlign & 0x26;
  const bool known = placement == 0 || placement == 2 || placement == 6 || placement == 0x20;
  Prepare(hdc, s, TRANSPARENT, (known ? (s.hAlign & 6) : TA_LEFT) | TA_BASELINE);
  // The text offsets shrink the box on both sides. Offsets larger than the box give an inner size
  // of 0 instead of a negative one.
  float IL = s.box.left + s.textOffsetX, IT = s.box.top + s.textOffsetY;
  float IR = s.box.right - s.textOffsetX, IB = s.box.bottom - s.textOffsetY;
  if (IR < IL) IR = IL;
  if (IB < IT) IB = IT;
  const float avail = IR - IL;
  const int room = Trunc(avail);
  lineCount = 0;
  bool done = false;
  float y = IT + s.ascent;
  const char* start = text;
  while (!done && lineCount < maxLines) {
    ::SetTextJustification(hdc, 0, 0);
    // The justification had to be cleared just before this, since GDI adds it to measured extents
    // and the previous line's stretching would falsify this line's width.
    int words = 0, width = 0;
    cursor = start;
    // Takes one word at a time and measures from the line's start, so the loop ends with the first
    // word that passes the edge already included. The branches below take it back.
    while (room >= width && *cursor && !IsLineBreak(*cursor)) {
      while (IsBlankChar(*cursor)) ++cursor;
      if (IsLineBreak(*cursor)) break;
      const char* word = cursor;
      while (!EndsWord(*cursor)) ++cursor;
      if (cursor > word) ++words;
      width = Extent(hdc, start, cursor);
    }
    const bool breakAtEnd = IsLineBreak(*cursor);
    const bool tooWide = room < width;
    const bool singleWord = words == 1;
    bool emptied = false;
    auto cutInside = [&] {
      // Removes single characters from the end until the rest fits. The line is marked as emptied
      // when not even its first character has room.
      while (width > avail && cursor > start) {
        --cursor;
        width = Extent(hdc, start, cursor);
      }
      emptied = cursor <= start;
    };
    if (tooWide && (singleWord || !s.wordWrap)) {
      cutInside();
    } else if (tooWide && s.wordWrap) {
      // Back to just behind the last word that fitted; never before the
      // line's start (a line of blanks alone is cut inside instead).
      const char* back = cursor - 1;
      while (back > start && !IsBlankChar(*back)) --back;
      while (back > start && IsBlankChar(*back)) --back;
      // With "aa bbb" too wide after "bbb", back stops on the second "a" and the line becomes
      // "aa". The second half of the test accepts a first word of one letter, as in "a bbb".
      if (back > start || (back == start && !IsBlankChar(*back))) {
        cursor = back + 1;
      } else {
        cutInside();
      }
    }
    if (draw) {
      // The cursor may have moved back since the last measurement, and justification needs the
      // width of what is really drawn.
      width = Extent(hdc, start, cursor);
      float x = IL;
      if (placement == 2) {
        x = IR;
      } else if (placement == 6) {
        x = (IL + IR) / 2;
      } else if (placement == 0x20) {
        // The line's last character is left out of the count, so a blank there gets no share of
        // the stretching.
        int blanks = 0;
        for (const char* p = start; p + 1 < cursor; ++p) blanks += IsBlankChar(*p);
        float inner = IR - IL;
        // Stretches only when the gap is under a fifth of the inner width: with 1000 units, a line
        // of 850 has its 150 spread over the blanks, while one of 700 stays left-aligned.
        if (blanks > 0 && inner * 0.2f > inner - static_cast<float>(width))
          ::SetTextJustification(hdc, Trunc(inner - static_cast<float>(width)), blanks);
      }
      ::TextOutA(hdc, Trunc(x), Trunc(y), start, static_cast<int>(cursor - start));
    }
    ++lineCount;
    const char* next = cursor;
    // After a wrap just one blank is swallowed; further blanks begin the next line and count
    // towards its width.
    if (tooWide && !singleWord && s.wordWrap) {
      if (IsBlankChar(*next)) ++next;
    } else if (s.dropCutWord || (singleWord && emptied)) {
      while (!EndsWord(*next)) ++next;
      if (IsBlankChar(*next)) ++next;
    }
    // CR LF, a lone CR and a lone LF each end one line. The characters are tested again because a
    // cut may have left next short of the break.
    if (breakAtEnd) {
      if (*next == '\r') ++next;
      if (*next == '\n') ++next;
    }
    // Without word wrap there is one line, and the remaining text is given up even if it contains
    // line breaks.
    if (!s.wordWrap || (!singleWord && emptied)) next += std::strlen(next);
    // Every line moves on by at least one character.
    if (next == start && *next) ++next;
    // Tested after the break is consumed, so "a" plus a line feed is one line and empty text still
    // counts as one.
    done = *next == 0;
    if (!done && s.wordWrap) y += s.lineHeight;
    // Checked after moving on, so the first line is laid out even in a box too low for it.
    if (y > IB && stopAtBottom) done = true;
    start = next;
  }
  ::SetTextJustification(hdc, 0, 0);
  // Stores a baseline, not a bottom edge: that of the last line when the text ran out, or of the
  // line that would follow when maxLines or the box bottom ended the run.
  if (s.storeEndY) s.box.top = y;
  return start;
}

namespace {
// The flags stay changed in the caller's style. storeEndY is cleared so that repeated calls start
// from the same box top.
void WrapSettings(DrawStyle& s) {
  s.wordWrap = 1;
  s.storeEndY = 0;
  s.dropCutWord = 1;
}
}  // namespace

int CountWrappedLines(TDC* dc, const char* text, DrawStyle& s) {
  if (!dc) return 0;
  WrapSettings(s);
  const char* cursor = nullptr;
  int lines = 0;
  WrapText(*dc, text, cursor, s, lines, INT_MAX, false, false);
  return lines;
}

const char* DrawWrappedLine(TDC* dc, const char* text, DrawStyle& s, int lineIndex) {
  if (!dc) return nullptr;
  WrapSettings(s);
  const char* cursor = nullptr;
  int lines = 0;
  // Lays out the preceding lines without drawing to find where this one starts, so each call
  // repeats their measuring. DrawWrappedLineFrom avoids that when the caller keeps the byte
  // position.
  if (lineIndex > 0) text = WrapText(*dc, text, cursor, s, lines, lineIndex, false, true);
  return WrapText(*dc, text, cursor, s, lines, 1, true, true);
}

const char* DrawWrappedLineFrom(TDC* dc, const char* text, DrawStyle& s, int pos, bool draw) {
  if (!dc) return nullptr;
  WrapSettings(s);
  if (!text) text = "";
  size_t length = std::strlen(text);
  if (pos < 0) pos = 0;
  if (static_cast<size_t>(pos) >= length) return text + length;
  const char* cursor = nullptr;
  int lines = 0;
  return WrapText(*dc, text + pos, cursor, s, lines, 1, draw, true);
}

// Adding the ascent makes the vertical offset a baseline, and the horizontal one is the anchor for
// the alignment. With height 100, line height 10, ascent 8, three lines and a margin of 1,
// textOffsetY becomes 18 for top, 43 for centred and 68 for bottom.
DrawStyle& PlaceTextBlock(DrawStyle& s, const char* text, int n, float mx, float my) {
  if (!s.font) return s;
  float W = s.box.right - s.box.left, H = s.box.bottom - s.box.top, lh = s.lineHeight;
  if (text) {
    n = *text ? 1 : 0;
    for (const char* p = text; *p; ++p) n += *p == '\n';
  }
  float block = static_cast<float>(n) * lh;
  switch (s.vAlign & 7) {
    case 2: s.textOffsetY = (H - block) - my * lh + s.ascent; break;
    case 4: s.textOffsetY = (H - block) * 0.5f + s.ascent; break;
    default: s.textOffsetY = my * lh + s.ascent; break;
  }
  switch (s.hAlign & 6) {
    case 2: s.textOffsetX = W - mx * lh; break;
    case 6: s.textOffsetX = W * 0.5f; break;
    default: s.textOffsetX = mx * lh; break;
  }
  return s;
}

void DrawTextLines(TDC& dc, const char* text, DrawStyle& s, bool clipChars, bool clipLines) {
  if (!dc.GetHDC() || !text || !Usable(s)) return;
  HDC hdc = dc.GetHDC();
  float avail = (s.box.right - s.box.left) - s.lineHeight * 0.5f;
  ScopedSelection font(hdc, s.font->GetHandle());
  Prepare(hdc, s, TRANSPARENT, static_cast<UINT>(s.hAlign & 6) | TA_BASELINE);
  float x = s.box.left + s.textOffsetX, y = s.box.top + s.textOffsetY;
  const char* p = text;
  if (clipLines) {
    // Skips whole lines whose upper edge lies above the box, moving y along so that the remaining
    // lines keep their places.
    while (*p && y - s.ascent < s.box.top) {
      while (*p && *p != '\n') ++p;
      if (*p == '\n') ++p;
      y += s.lineHeight;
    }
  }
  while (true) {
    if (clipLines && y + s.descent > s.box.bottom) break;
    const char* end = p;
    while (*end && *end != '\n') ++end;
    int n = static_cast<int>(end - p);
    if (clipChars) {
      int fit = 0;
      while (fit < n && Extent(hdc, p, p + fit + 1) <= avail) ++fit;
      n = fit;
    }
    if (n > 0) ::TextOutA(hdc, Trunc(x), Trunc(y), p, n);
    y += s.lineHeight;
    if (!*end) break;
    p = end + 1;
  }
}

void DrawTextInBox(TDC& dc, const char* text, DrawStyle& s, bool skipIfTooLow, bool clipChars, bool transparent,
                   int maxLen) {
  if (!dc.GetHDC() || !text || !Usable(s)) return;
  HDC hdc = dc.GetHDC();
  // The height left beside one line: a box of 50 with line height 12 leaves 38, so centred text
  // starts 19 below the top.
  float room = (s.box.bottom - s.box.top) - s.lineHeight;
  if (room - s.textOffsetY < 0 && skipIfTooLow) return;
  float y;
  switch (s.vAlign & 7) {
    case 2: y = s.box.bottom - s.textOffsetY; break;
    case 4: y = s.box.top + room * 0.5f; break;
    default: y = s.box.top + s.textOffsetY; break;
  }
  float x;
  switch (s.hAlign & 6) {
    case 0: x = s.box.left + s.textOffsetX; break;
    case 2: x = s.box.right - s.textOffsetX; break;
    default: x = s.box.left + (s.box.right - s.box.left) * 0.5f; break;
  }
  float avail = (s.box.right - s.box.left) - s.textOffsetX;
  int n = static_cast<int>(std::strlen(text));
  if (maxLen > 0 && maxLen < n) n = maxLen;
  // Output is a single line, so the text ends at its first form feed or line break. A maxLen of 0
  // or less sets no limit.
  for (int i = 0; i < n; ++i)
    if (text[i] == '\f' || IsLineBreak(text[i])) {
      n = i;
      break;
    }
  ScopedSelection font(hdc, s.font->GetHandle());
  // For bottom alignment y is a baseline, textOffsetY above the box bottom; otherwise y is the top
  // of the characters. The flag must match the choice of y above.
  UINT align = static_cast<UINT>(s.hAlign & 6) | ((s.vAlign & 7) == 2 ? TA_BASELINE : 0);
  Prepare(hdc, s, transparent ? TRANSPARENT : OPAQUE, align);
  if (clipChars)
    while (n > 0 && Extent(hdc, text, text + n) > Trunc(avail)) --n;
  if (n > 0) ::TextOutA(hdc, Trunc(x), Trunc(y), text, n);
}

void DrawVerticalText(TDC& dc, const char* text, DrawStyle& s) {
  if (!dc.GetHDC() || !text || !Usable(s)) return;
  HDC hdc = dc.GetHDC();
  LOGFONT lf{};
  ::GetObjectA(s.font->GetHandle(), 60, &lf);
  if (lf.lfOrientation == 90) {
    float room = (s.box.right - s.box.left) - s.lineHeight;
    if (room <= 0) return;
    float x = s.box.left + room * 0.5f;
    // The string goes out in one call, so hAlign chooses the anchor along the box height: bottom,
    // top or middle.
    float y = s.hAlign == 0 ? s.box.bottom : s.hAlign == 2 ? s.box.top : (s.box.top + s.box.bottom) / 2;
    ScopedSelection font(hdc, s.font->GetHandle());
    ::SetTextColor(hdc, *s.textColour);
    ::SetTextAlign(hdc, static_cast<UINT>(s.hAlign & 6));
    ::TextOutA(hdc, Trunc(x), Trunc(y), text, static_cast<int>(std::strlen(text)));
    return;
  }
  // The width of "W" sets the column. Characters are left-aligned in it, so narrow ones are not
  // centred one by one.
  float cw = TextWidthInFont(dc, "W", s.font, INT_MAX);
  float room = (s.box.right - s.box.left) - cw;
  if (room <= 0) return;
  float x = s.box.left + room * 0.5f;
  int n = static_cast<int>(std::strlen(text));
  // Negative when the stack is taller than the box, which then overflows at the top, the bottom or
  // both, by hAlign.
  float free = (s.box.bottom - s.box.top) - static_cast<float>(n) * s.lineHeight;
  float y = s.hAlign == 0 ? s.box.top + free : s.hAlign == 2 ? s.box.top : s.box.top + free * 0.5f;
  ScopedSelection font(hdc, s.font->GetHandle());
  ::SetTextColor(hdc, *s.textColour);
  ::SetTextAlign(hdc, TA_LEFT | TA_TOP);
  for (int i = 0; i < n; ++i)
    ::TextOutA(hdc, Trunc(x), Trunc(y + static_cast<float>(i) * s.lineHeight), text + i, 1);
}

// Returns 0 both for an empty line and at the end of the text, so a caller has to look at the
// cursor to tell them apart.
int TakeLineLength(const char*& cursor) {
  int n = 0;
  while (cursor[n] && cursor[n] != '\n') ++n;
  cursor += n;
  if (*cursor == '\n') ++cursor;
  return n;
}

namespace {

void Sides(TDC& dc, const TPen* p, const FloatRect& c, uint8_t bits, bool whole) {
  if (!p) return;
  // With whole, one set bit is enough for the full frame, but no bits still draw nothing.
  if (whole || (bits & 0x0F) == 0x0F) {
    if (bits & 0x0F) FrameFloatRect(dc, p, c);
    return;
  }
  if (bits & 0x04) DrawClippedLine(dc, p, {c.left, c.top}, {c.right, c.top}, nullptr);
  if (bits & 0x08) DrawClippedLine(dc, p, {c.left, c.bottom}, {c.right, c.bottom}, nullptr);
  if (bits & 0x01) DrawClippedLine(dc, p, {c.left, c.top}, {c.left, c.bottom}, nullptr);
  if (bits & 0x02) DrawClippedLine(dc, p, {c.right, c.top}, {c.right, c.bottom}, nullptr);
}

}  // namespace

void DrawCell(TDC& dc, const char* text, const uint8_t flags[2], DrawStyle& s, const FloatRect& cell, int textStart,
              bool clipChars, int maxLen) {
  if (!dc.GetHDC() || !flags || (flags[0] == 0 && flags[1] == 0)) return;
  RECT box{RoundToInt(cell.left), RoundToInt(cell.top), RoundToInt(cell.right), RoundToInt(cell.bottom)};
  // Fills come before text and text before borders, because each step paints over the one before
  // it.
  if ((flags[0] & 0x01) && s.fillBrush) ::FillRect(dc, &box, s.fillBrush->GetHandle());
  if ((flags[0] & 0x02) && s.fillBrush2) ::FillRect(dc, &box, s.fillBrush2->GetHandle());
  if ((flags[0] & 0x04) && Usable(s) && text) {
    size_t length = std::strlen(text);
    // A start beyond the text is clamped to its end and gives empty text.
    size_t from = textStart > 0 ? std::min<size_t>(static_cast<size_t>(textStart), length) : 0;
    DrawTextInBox(dc, text + from, s, false, clipChars, true, maxLen);
  }
  Sides(dc, s.pen, cell, flags[1] & 0x0F, s.frameWhole != 0);
  Sides(dc, s.pen2, cell, static_cast<uint8_t>(flags[1] >> 4), false);
}

}  // namespace draw
