// Drives the calculator's main dialog in a modal run: the responder hands
// the dialog to a test function and answers the boxes it opens.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace tarvenko_test {

struct DialogRun {
  INT_PTR result = 0;
  std::vector<std::string> message_boxes;  // texts of the boxes, answered with OK
  std::vector<int> other_dialogs;          // template ids of other dialogs, closed with OK
};

// Runs CEinkommensteuerDlg modally; `act` gets the dialog window once it is
// up. Without ending the dialog itself, the run goes on until something
// ends it (a key, a click posted by `act`).
DialogRun RunMainDialog(const std::function<void(HWND dialog)>& act);

std::string ItemText(HWND dialog, int id);
// Types a text into a field: WM_SETTEXT, which sends EN_CHANGE.
void SetItemText(HWND dialog, int id, const char* text);
// Selects an entry of a combo box and notifies the dialog (CBN_SELCHANGE).
void Select(HWND dialog, int id, int index);
int Selection(HWND dialog, int id);
// Sends the dialog a click of a button (BN_CLICKED).
void Click(HWND dialog, int id);
// Serves messages until no calculation runs; false after a timeout.
bool WaitForCalculation();
// The list's rows: columns 1 to 4 of each item.
std::vector<std::vector<std::string>> ListRows(HWND dialog);

}  // namespace tarvenko_test
