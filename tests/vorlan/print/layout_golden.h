// Stored layouts and columns written out by hand, byte for byte.
#pragma once

#include <string>

#include "tests/support/hex_bytes.h"

namespace layout_golden {

using vorlan_test::Zeros;

// Font records (82 bytes): flags 0x30103, the LOGFONT (height at 96 dpi,
// weight, output precision 11, quality 6, "Arial"), point size, colour,
// font type 0x6000, size range 0 to 0.
inline std::string Font(const std::string& height, const std::string& weight,
                        const std::string& points) {
  return "03 01 03 00 " + height + Zeros(12) + weight + "00 00 00 00 0B 00 06 00 " +
         "41 72 69 61 6C " + Zeros(27) + points + "00 00 00 00 00 60 " + Zeros(8);
}
inline const std::string kFont10 = Font("F3 FF FF FF ", "00 00 00 00 ", "64 00 00 00 ");
inline const std::string kFont10Bold = Font("F3 FF FF FF ", "BC 02 00 00 ", "64 00 00 00 ");
inline const std::string kFont8 = Font("F5 FF FF FF ", "00 00 00 00 ", "50 00 00 00 ");
inline const std::string kFont12Bold = Font("F0 FF FF FF ", "BC 02 00 00 ", "78 00 00 00 ");

inline const std::string kDouble10 = "00 00 00 00 00 00 24 40 ";
inline const std::string kDouble40 = "00 00 00 00 00 00 44 40 ";
inline const std::string kDouble0_1 = "9A 99 99 99 99 99 B9 3F ";

// Fields 1-3: version, flags 0, print type 2.
inline std::string Head(const std::string& version) { return version + "00 00 00 00 02 "; }

// Fields 12-41 of a default layout (151 bytes): line colour, margins,
// extra measures and counts, alignments, show bytes, line width, cell
// space, then date alignment, reserved byte, show date, separator lines.
inline const std::string kFixedDefaults =
    "00 00 00 00 " + kDouble10 + kDouble10 + kDouble10 + kDouble10 +
    "00 00 00 00 00 80 51 40 00 00 00 00 00 00 45 40 00 00 00 00 00 40 6A 40 "
    "00 00 00 00 00 E0 72 40 " + Zeros(48) +
    "03 00 07 00 02 00 02 00 02 00 01 01 01 00 " + kDouble0_1 + kDouble0_1 +
    "00 00 00 01 00 ";

inline const std::string kFonts = kFont10Bold + kFont10 + kFont8 + kFont10 + kFont12Bold;

// A default layout of that name, version 5, no columns.
inline std::string DefaultLayout(const std::string& name) {
  return Head("05 00 00 00 ") + Zeros(8) + vorlan_test::StringHex(name) + kFonts +
         kFixedDefaults + "00 " + Zeros(12) + "00 00 00 00 ";
}

// A default column of version 4 with the two texts and no heading.
inline std::string DefaultColumn(const std::string& field, const std::string& title) {
  return "04 00 00 00 " + vorlan_test::StringHex(field) + vorlan_test::StringHex(title) +
         "00 00 00 00 " + kFont10 + kDouble40 + kDouble40 + "01 01 FF 00 00 00 00 00 00 ";
}

}  // namespace layout_golden
