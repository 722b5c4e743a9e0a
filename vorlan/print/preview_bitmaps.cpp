// The preview's tool bitmaps (32 x 32): settings, print and printer, drawn
// one character a pixel and turned into 0x00RRGGBB pixels at compile time.
// Both printer buttons share the printer.
#include "vorlan/print/preview_bitmaps.h"

#include <array>
#include <cstddef>

#include "platform/user/user.h"

namespace {

// Character drawings become three constant pixel arrays that are then registered as bitmap
// resources. Draw stacks one or more row tables, sends each character through Colour and stores
// the result row by row, top row first. Because the three arrays are constexpr, a malformed
// drawing stops the build instead of showing up on screen. RegisterPreviewBitmaps then passes
// pointers to these arrays, which live as long as the module does.
constexpr int kSize = 32;
using Pixels = std::array<uint32_t, kSize * kSize>;

// The 16-colour palette the drawings use.
constexpr uint32_t Colour(char c) {
  // Case matters here: 'g' is grey and 'G' is green.
  switch (c) {
    case '.': return 0xC0C0C0;  // button face
    case '#': return 0x000000;
    case 'w': return 0xFFFFFF;
    case 'g': return 0x808080;
    case 'b': return 0x0000FF;
    case 'n': return 0x000080;
    case 'y': return 0xFFFF00;
    case 'r': return 0xFF0000;
    case 'G': return 0x00FF00;
    // A throw reached while a constexpr array is being evaluated is a compile error, so a mistyped
    // character cannot get into a built bitmap.
    default: throw "a drawing uses a character outside the palette";
  }
}

// The rows of the parts one below the other, each row kSize pixels wide.
template <std::size_t... N>
constexpr Pixels Draw(const char* const (&... parts)[N]) {
  // The row counts are deduced from the array bounds and added up: the printer's 18 rows and the
  // 14 below it give 32. A row added to one part must be taken from the other.
  static_assert((N + ...) == kSize, "a bitmap has 32 rows");
  Pixels pixels{};
  std::size_t row = 0;
  // The running row is captured by reference, so a second part continues where the first ended;
  // the rows below the printer start at row 18.
  auto add = [&](const char* const* rows, std::size_t count) {
    for (std::size_t r = 0; r < count; ++r, ++row) {
      // Row 18, column 3 lands at 18 * 32 + 3 = 579. In a row that is too short this loop meets
      // the terminating zero, which is outside the palette, so Colour rejects it.
      for (std::size_t x = 0; x < kSize; ++x) pixels[row * kSize + x] = Colour(rows[r][x]);
      // Index 32 must hold the terminator, which catches rows that are too long.
      if (rows[r][kSize] != '\0') throw "a row is wider than the bitmap";
    }
  };
  (add(parts, N), ...);
  return pixels;
}

// The settings button: a sheet of lines with a pencil.
constexpr const char* kSettingsRows[] = {
    "................................",
    "................................",
    ".....##################.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwbbbbbbbbbbbbww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwbbbbbbbbbbbbww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwbbbbbbbbbbbbww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwwwwwwwwwwwwwww#.........",
    ".....#wwbbbbbbbbbbbbww#..yr.....",
    ".....#wwwwwwwwwwwwwwww#.yry.....",
    ".....#wwwwwwwwwwwwwwww#yyy......",
    ".....#wwbbbbbbbbbbbbwwyyy.......",
    ".....#wwwwwwwwwwwwwwwyyy........",
    ".....#wwwwwwwwwwwwwwyyy.........",
    ".....#wwbbbbbbbbbbbyyy#.........",
    ".....#wwwwwwwwwwwwyyyw#.........",
    ".....#wwwwwwwwwwwyyyww#.........",
    ".....#wwbbbbbbbbyyybww#.........",
    ".....#wwwwwwwwwyyywwww#.........",
    ".....#wwwwwwwwyyywwwww#.........",
    ".....#wwwwwwwwy#wwwwww#.........",
    ".....#wwwwwwww#wwwwwww#.........",
    ".....##################.........",
    "................................",
    "................................",
};

// The printer both printer buttons show, down to its paper slot.
constexpr const char* kPrinterRows[] = {
    "................................",
    "................................",
    "................................",
    ".........##############.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    "...##########################...",
    "...#gggggggggggggggggggggggg#...",
    "...#g......................g#...",
    "...#g......................g#...",
    "...#gggggggggggggggggggggggg#...",
    "...#ggggggggggggggggggggGGGg#...",
    "...#ggggggggggggggggggggGGGg#...",
};

// Below it: the sheet coming out (print) ...
constexpr const char* kPrintOutRows[] = {
    "...#gggggggggggggggggggggggg#...",
    "...#gggggggggggggggggggggggg#...",
    "...#gggg################gggg#...",
    "...#gggg#wwwwwwwwwwwwww#gggg#...",
    "...######wwwwwwwwwwwwww######...",
    "........#wnnnnnnnnnnnnw#........",
    "........#wwwwwwwwwwwwww#........",
    "........#wnnnnnnnnnnnnw#........",
    "........#wwwwwwwwwwwwww#........",
    "........#wnnnnnnnnnnnnw#........",
    "........#wwwwwwwwwwwwww#........",
    "........################........",
    "................................",
    "................................",
};

// ... or the set-up mark over its corner (printer set-up).
constexpr const char* kPrinterSetupRows[] = {
    "...#ggggggggggggggggggggnnng#...",
    "...#ggggggggggggggggggggnnnnn...",
    "...#ggg############n#nnnnnnn#...",
    "...#ggg############nnnnnnnnnn...",
    "...###############nnnnnnwnnnn...",
    "..................nnnnnwwwnnn...",
    "..................nnnnwwwwwnnnn.",
    "....................nnnwwwnnnnn.",
    "....................nnnnwnnnnnn.",
    "....................nnnnnnnnnn..",
    ".....................nnnnnnn.n..",
    "....................nnnnn.......",
    "......................nnn.......",
    "................................",
};

constexpr Pixels kSettings = Draw(kSettingsRows);
// The order of the arguments is the order from top to bottom, so the printer has to come first.
constexpr Pixels kPrint = Draw(kPrinterRows, kPrintOutRows);
constexpr Pixels kPrinter = Draw(kPrinterRows, kPrinterSetupRows);

}  // namespace

// The initialiser of the function's static runs on the first call; later calls, one per preview
// window, do nothing.
void RegisterPreviewBitmaps() {
  static const bool done = [] {
    // The numbers 400 to 402 equal the command numbers in the preview window, which uses one
    // number for both a button's picture and its command.
    RegisterBitmapResource(nullptr, {400, kSize, kSize, kSettings.data()});
    RegisterBitmapResource(nullptr, {401, kSize, kSize, kPrint.data()});
    RegisterBitmapResource(nullptr, {402, kSize, kSize, kPrinter.data()});
    return true;
  }();
  (void)done;
}
