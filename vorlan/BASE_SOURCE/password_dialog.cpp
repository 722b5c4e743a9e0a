// TInputDialogPWD and its dialog template "IDD_INPUTDIA2".
#include "vorlan/BASE_SOURCE/password_dialog.h"

#include <string.h>

#include <mutex>

namespace {

// Runs from every constructor call, but call_once registers the template a single time per
// process, even with several threads.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_INPUTDIA2";
    t.caption = "";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.x = 20;
    t.y = 24;
    t.cx = 180;
    t.cy = 64;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.items = {
        {TInputDialogPWD::kPromptId, "STATIC", "", SS_LEFT | WS_VISIBLE, 10, 8, 160, 10},
        {TInputDialogPWD::kPasswordId, "EDIT", "",
         WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL | WS_VISIBLE, 10, 20, 160, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 47, 42, 40, 14},
        {IDCANCEL, "BUTTON", "Abbruch", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 93, 42, 40, 14},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

// A null text becomes an empty string, so Prompt is never null. The caller must release the copy
// with delete[].
char* Copy(const char* text) {
  size_t length = text ? strlen(text) : 0;
  char* copy = new char[length + 1];
  if (length) memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

TInputDialogPWD::TInputDialogPWD(TWindow* parent, const char* caption, const char* prompt,
                                 char* buffer, int bufferSize, TModule* module,
                                 TValidator* validator)
    : TDialog(parent, "IDD_INPUTDIA2", module),
      Prompt(Copy(prompt)),
      Buffer(buffer),
      BufferSize(bufferSize) {
  RegisterTemplate();
  SetCaption(caption);
  // The edit object exists only to carry the validator. Without one Edit stays null, and the other
  // methods reach the field through its control id.
  if (validator) {
    Edit = new TEdit(this, kPasswordId, 0, module);
    Edit->SetValidator(validator);
  }
}

// Prompt is this dialog's own copy and is freed here; Buffer belongs to the caller and must
// outlive the dialog. Deleting a null Edit does nothing.
TInputDialogPWD::~TInputDialogPWD() {
  delete Edit;
  delete[] Prompt;
}

void TInputDialogPWD::SetupWindow() {
  TDialog::SetupWindow();
  BringWindowToTop();
  // One byte is kept for the terminator: a buffer of 21 bytes allows 20 typed characters. A size
  // of 0 or less sets no limit.
  if (BufferSize > 0)
    SendDlgItemMessageA(HWindow, kPasswordId, EM_LIMITTEXT, static_cast<WPARAM>(BufferSize - 1), 0);
}

void TInputDialogPWD::TransferData(TTransferDirection direction) {
  if (direction == tdSetData) {
    SetDlgItemTextA(HWindow, kPromptId, Prompt);
    SetDlgItemTextA(HWindow, kPasswordId, Buffer ? Buffer : "");
  } else if (direction == tdGetData) {
    // Without a buffer or with no room in it the entry is dropped. Otherwise the text is cut to
    // fit and terminated.
    if (Buffer && BufferSize > 0) GetDlgItemTextA(HWindow, kPasswordId, Buffer, BufferSize);
  }
}
