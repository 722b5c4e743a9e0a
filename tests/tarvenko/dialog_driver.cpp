// The main dialog under a responder.
#include "tests/tarvenko/dialog_driver.h"

#include "tarvenko/dialog_resources.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/resource.h"

namespace tarvenko_test {

DialogRun RunMainDialog(const std::function<void(HWND dialog)>& act) {
  RegisterCalculatorResources(nullptr);
  DialogRun run;
  // Fills run by reference and is declared after it, so it is destroyed first. It has to be in
  // place before DoModal, which returns only when the dialog has ended.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kMessageBox) {
      run.message_boxes.push_back(context.text);
      EndDialog(context.window, IDOK);
    } else if (context.templateId == IDD_EINKOMMENSTEUER_DIALOG) {
      act(context.window);
    } else {
      run.other_dialogs.push_back(context.templateId);
      EndDialog(context.window, IDOK);
    }
  });
  CEinkommensteuerDlg dialog;
  run.result = dialog.DoModal();
  return run;
}

std::string ItemText(HWND dialog, int id) {
  // A text of more than 511 characters comes back cut, since the last byte holds the terminator.
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void SetItemText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

void Select(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL alone sends the parent no CBN_SELCHANGE, so the notification a user's choice
  // would cause is sent by hand.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int Selection(HWND dialog, int id) {
  // Gives CB_ERR, which is -1, when no entry is selected.
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void Click(HWND dialog, int id) {
  // Goes straight to the dialog and bypasses the button, so it arrives even when the button is
  // disabled or hidden. Being sent, not posted, it returns after the handler has finished.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool WaitForCalculation() {
  // Pumps instead of sleeping, because the worker may be blocked in a message sent to the dialog,
  // which this thread has to handle.
  return PumpMessagesUntil([] { return !IsCalculationRunning(); }, 60000);
}

std::vector<std::vector<std::string>> ListRows(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_LISTE);
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::vector<std::string>> rows;
  for (int item = 0; item < count; ++item) {
    std::vector<std::string> row;
    // Column 0 is skipped, so row[0] holds list column 1 and row[3] holds column 4.
    for (int column = 1; column <= 4; ++column) {
      char text[260] = {};
      LVITEMA request = {};
      request.iSubItem = column;
      request.pszText = text;
      request.cchTextMax = sizeof text;
      // The item index travels in wparam, which is why request.iItem stays unset.
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item),
                   reinterpret_cast<LPARAM>(&request));
      row.push_back(text);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tarvenko_test
