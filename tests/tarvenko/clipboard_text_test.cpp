/*
 * Checks the clipboard table byte for byte: a heading and rows of four right-aligned cells, each
 * padded to 21 characters.
 */
#include "tarvenko/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClipboardText, HeadingAndRowsByteForByte) {
  std::string text;
  AppendClipboardHeading(text);
  AppendClipboardLine(text, {"1.000,00", "0,00", "0,00", "0,00"});
  const std::string expected = std::string(7, ' ') + "Bruttolohn bis" + std::string(11, ' ') +
                               "Lohnsteuer" + std::string(1, ' ') + "Solidarit\xE4tszuschlag" +
                               std::string(8, ' ') + "Kirchensteuer\r\n" + std::string(13, ' ') +
                               "1.000,00" + std::string(17, ' ') + "0,00" + std::string(17, ' ') +
                               "0,00" + std::string(17, ' ') + "0,00\r\n";
  EXPECT_EQ(text, expected);
  // Four cells of 21 bytes plus the line end make 86; the umlaut counts as one byte.
  EXPECT_EQ(text.size(), 2u * 86u);
}

TEST(ClipboardText, LongCellsAreNotPadded) {
  std::string text;
  const std::string wide(21, '9');
  const std::string wider(25, '8');
  AppendClipboardLine(text, {wide, wider, "", "1"});
  // Cells of 21 characters or more are neither cut nor separated, so the columns after a wider one
  // shift right.
  EXPECT_EQ(text, wide + wider + std::string(21, ' ') + std::string(20, ' ') + "1\r\n");
}

}  // namespace
