// Building the clipboard text of the table.
#include "tarvenko/clipboard_text.h"

// Each cell is padded on the left up to kClipboardColumnWidth before it is appended, and the
// heading goes through the same function as the rows, so titles and figures line up.
void AppendClipboardLine(std::string& text, const std::array<std::string_view, 4>& cells) {
  for (std::string_view cell : cells) {
    // The test also keeps the unsigned subtraction from wrapping when a cell is longer than the
    // column.
    if (cell.size() < kClipboardColumnWidth) text.append(kClipboardColumnWidth - cell.size(), ' ');
    text.append(cell);
  }
  text += "\r\n";
}

void AppendClipboardHeading(std::string& text) {
  AppendClipboardLine(text, {kTableColumnTitles[0], kTableColumnTitles[1], kTableColumnTitles[2],
                             kTableColumnTitles[3]});
}
