// Text output into the float box of a DrawStyle: whitespace normalising,
// word-wrapped output with alignment and justification, text blocks,
// lines clipped to the box, rotated or stacked text and table cells. Text
// is Windows-1252, lengths are bytes; positions are truncated toward zero.
// A style without font or text colour draws nothing. Background mode and
// text alignment are left set on the DC.
#pragma once

#include <cstdint>

#include "vorlan/dormant/draw/draw_style.h"

namespace draw {

// In place: form feeds, line feeds, carriage returns and tabs become
// blanks, runs of blanks one blank. Returns text.
char* NormalizeWhitespace(char* text);
// Lays out (and with draw, draws) up to maxLines lines of text in the
// style's inner box; lineCount gets the lines laid out. Returns the start
// of what was not laid out (the terminating zero when all was). The first
// baseline is the inner top plus the font's ascent; with stopAtBottom the
// run ends once a baseline passes the inner bottom.
const char* WrapText(TDC& dc, const char* text, const char*& cursor, DrawStyle& s, int& lineCount, int maxLines,
                     bool draw, bool stopAtBottom);
// The lines the text wraps into (at least 1); 0 for a null DC.
int CountWrappedLines(TDC* dc, const char* text, DrawStyle& s);
// Draws the wrapped line lineIndex at the first baseline; returns the rest.
const char* DrawWrappedLine(TDC* dc, const char* text, DrawStyle& s, int lineIndex);
// One wrapped line from byte pos; returns the rest.
const char* DrawWrappedLineFrom(TDC* dc, const char* text, DrawStyle& s, int pos, bool draw);
// Sets the text offsets so that DrawTextLines puts the block (lineCount
// lines, or the text's when given) into the box by the alignment, margins
// in lines.
DrawStyle& PlaceTextBlock(DrawStyle& s, const char* text, int lineCount, float marginXLines, float marginYLines);
void DrawTextLines(TDC& dc, const char* text, DrawStyle& s, bool clipChars, bool clipLines);
void DrawTextInBox(TDC& dc, const char* text, DrawStyle& s, bool skipIfTooLow, bool clipChars, bool transparent,
                   int maxLen);
void DrawVerticalText(TDC& dc, const char* text, DrawStyle& s);
// The characters up to the next line feed; moves cursor past them and it.
int TakeLineLength(const char*& cursor);
// Fills (byte 0: 1 fillBrush, 2 fillBrush2), text (byte 0: 4, into s.box)
// and borders (byte 1: 1/2/4/8 left/right/top/bottom with pen, 0x10..0x80
// with pen2) of a cell.
void DrawCell(TDC& dc, const char* text, const uint8_t flags[2], DrawStyle& s, const FloatRect& cell, int textStart,
              bool clipChars, int maxLen);

}  // namespace draw
