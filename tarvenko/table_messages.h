// Private messages by which the worker fills the dialog's list. They are
// sent (SendMessage), so the worker waits until the dialog has handled
// each one on the user-interface thread.
#pragma once

#include "platform/mfc/mfc.h"

// Start of a run: empties the list, shows the progress bar with range
// 0..wParam, adds grid lines and full-row selection, stops list drawing.
#define WM_TABLE_BEGIN (WM_APP + 1)
// Rows appended at the end of the list: lParam a const TableRowBatch*.
#define WM_TABLE_ROWS (WM_APP + 2)
// End of a run: list drawing on, progress bar hidden, "Berechnen" again,
// the output buttons enabled when the list has rows.
#define WM_TABLE_END (WM_APP + 3)

#include <array>
#include <string>
#include <vector>

struct TableRowBatch {
  std::vector<std::array<std::string, 4>> rows;  // the four texts of each row
  int progress = 0;                              // position after the last row
};
