// Helpers around packed DIBs (header, colour table and bottom-up rows in
// one moveable global block) and TDib pixels. Blocks handed out are
// unlocked and belong to the caller.
#pragma once

#include <cstdint>

#include "platform/owl/dib.h"

// A copy of all GlobalSize bytes of a block; null for a null block or when
// memory runs out.
HGLOBAL DuplicateGlobalBlock(HGLOBAL block);

// A DIB section (24 bits, or the given depth) of the size on the DC; at 8
// bits or fewer its colour table holds 2^bits black entries.
HBITMAP CreateDibSection24(HDC dc, int width, int height);
HBITMAP CreateDibSectionOfDepth(HDC dc, uint16_t bitsPerPixel, int width, int height);

// The byte that holds the first bit of pixel (x, y), y counted from the
// picture's top line; null outside the DIB.
uint8_t* DibPixelAddress(TDib* dib, int x, int y);

// Colour entries a header declares: biClrUsed when set, else 2, 16 or 256
// for 1, 4 and 8 bits, else 0. A header starting with 12 is a core header.
uint16_t DibNumColors(const BITMAPINFOHEADER* header);
// The table's bytes: entries x 3 (core header) or x 4.
uint16_t DibColorTableSize(const BITMAPINFOHEADER* header);
// Swaps blue and red of count 4-byte entries and clears the fourth byte:
// table entries to palette entries and back.
void RgbQuadsToPaletteEntries(const uint8_t* source, uint8_t* destination, uint16_t count);
int SumOfSquares(int a, int b, int c);
// biClrUsed when set; 0 for a null header and for 16, 24 and 32 bits;
// else 2^bits.
uint32_t DibHeaderColorCount(const BITMAPINFOHEADER* header);

// The piece (x, y: first column and first stored row; width x height) of
// an uncompressed packed DIB as a new packed DIB; null when the block is
// damaged or the piece does not lie inside the picture.
HGLOBAL CropPackedDib(HGLOBAL block, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// The first icon of an executable or icon file drawn on the button-face
// colour, as a 24-bit packed DIB of the icon's size; null without one.
HGLOBAL ExecutableIconToDib(const char* path);

// The colour of pixel (x, y) (from the top line); false outside the DIB
// and for 16-bit DIBs.
bool GetDibPixelColor(TDib* dib, int x, int y, TColor* out);
