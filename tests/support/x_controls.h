// Helpers of the real-display tests for property sheets and dialogs: the
// sheet's current page, a dialog's controls, clicks on a tab or a list
// entry, and the common dialog that a click opens. Every call reads the
// windows on the GUI thread, so the user thread may call them.
#pragma once

#include <string>

#include "tests/support/x_display.h"

namespace vorlan_test {

// The sheet's current page (PSM_GETCURRENTPAGEHWND).
HWND CurrentPageOf(HWND sheet);
// The control `id` of a dialog.
HWND ItemOf(HWND dialog, int id);
// Clicks the sheet's tab `index`.
void ClickTab(XUser& x, HWND sheet, int index);
// Clicks an edit, selects all its text and types `text` over it.
void TypeInto(XUser& x, HWND edit, const std::string& text);
// Clicks entry `index` of a list box.
void ClickListItem(XUser& x, HWND list, int index);
// The active window other than `owner` once a control inside it has the
// focus (a common dialog that `owner` opened, ready for typing); null after
// the timeout.
HWND WaitForDialogOver(HWND owner, int timeoutMs = 15000);

}  // namespace vorlan_test
