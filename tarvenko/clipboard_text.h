// The table as clipboard text: fixed-width, right-aligned columns.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Width of one clipboard column.
inline constexpr size_t kClipboardColumnWidth = 21;

// The four list titles, in column order 1 to 4.
inline constexpr std::array<const char*, 4> kTableColumnTitles = {
    "Bruttolohn bis", "Lohnsteuer", "Solidaritätszuschlag", "Kirchensteuer"};

// Appends one line: each cell right-aligned in 21 characters (a cell of 21
// characters or more unpadded), no other separator, then "\r\n". Texts are
// Windows-1252.
void AppendClipboardLine(std::string& text, const std::array<std::string_view, 4>& cells);

// Appends the heading line of the four titles.
void AppendClipboardHeading(std::string& text);
