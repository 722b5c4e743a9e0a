// TDialog: modal dialogs from templates with response tables and data
// transfer; TChooseFontDialog over ChooseFontA.
#include "platform/owl/owl.h"

TDialog::TDialog(TWindow* parent, TResId resId, TModule* module)
    : TWindow(parent, module), resId_(resId) {
  // Falls back to the library module, then to the application; if both are null, Execute passes a
  // null instance.
  if (!Module) Module = GetLibraryModule();
  if (!Module) Module = GetApplicationObject();
}

TDialog::~TDialog() = default;

// Blocks until EndDialog is called and returns the value given there. The this pointer travels as
// the init parameter, which is how DialogProcedure finds the object.
int TDialog::Execute() {
  HWND owner = Parent ? Parent->HWindow : nullptr;
  HINSTANCE instance = Module ? Module->GetHandle() : nullptr;
  INT_PTR result =
      ::DialogBoxParamA(instance, resId_, owner, DialogProcedure, reinterpret_cast<LPARAM>(this));
  // The window is gone by now; with a null handle a late CloseWindow does nothing.
  HWindow = nullptr;
  return static_cast<int>(result);
}

void TDialog::SetupWindow() {
  TWindow::SetupWindow();
  if (!Title.empty()) ::SetWindowTextA(HWindow, Title.c_str());
  // Comes after the base call, which binds the child controls to their window handles.
  TransferData(tdSetData);
}

// Stops at the first edit whose text its validator rejects, after that validator has shown its
// message.
bool TDialog::CanClose() {
  for (TWindow* child : Children()) {
    auto* edit = dynamic_cast<TEdit*>(child);
    if (edit && !edit->IsValid(true)) return false;
  }
  return true;
}

// Only IDOK validates and reads the controls back; a rejected text keeps the dialog open with
// nothing transferred. Other results close it at once.
void TDialog::CloseWindow(int result) {
  if (!HWindow) return;
  if (result == IDOK) {
    if (!CanClose()) return;
    TransferData(tdGetData);
  }
  ::EndDialog(HWindow, result);
}

bool TDialog::DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) {
  return TWindow::DispatchResponse(message, wParam, lParam);
}

INT_PTR CALLBACK TDialog::DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<TDialog*>(lParam);
    ::SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    // Must be set before SetupWindow, since the children look up their controls through the
    // parent's HWindow.
    self->HWindow = dialog;
    self->SetupWindow();
    return TRUE;
  }
  auto* self = reinterpret_cast<TDialog*>(::GetWindowLongPtrA(dialog, GWLP_USERDATA));
  // Messages sent before WM_INITDIALOG find no stored pointer and get default handling.
  if (!self || self->HWindow != dialog) return FALSE;
  // The object's own responses come first, so one that handles IDOK or IDCANCEL replaces the
  // defaults below.
  if (self->DispatchResponse(message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        self->CmOk();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        self->CmCancel();
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      self->CmCancel();
      return TRUE;
    case WM_DESTROY:
      self->CleanupWindow();
      return FALSE;
    default:
      return FALSE;
  }
}

TChooseFontDialog::TChooseFontDialog(TWindow* parent, TData& data, TModule*)
    : parent_(parent), data_(data) {}

int TChooseFontDialog::Execute() {
  CHOOSEFONTA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = parent_ ? parent_->HWindow : nullptr;
  choose.hDC = data_.DC;
  choose.lpLogFont = &data_.LogFont;
  choose.iPointSize = data_.PointSize;
  choose.Flags = data_.Flags;
  choose.rgbColors = data_.Color;
  choose.lpszStyle = data_.Style;
  choose.nFontType = data_.FontType;
  choose.nSizeMin = data_.SizeMin;
  choose.nSizeMax = data_.SizeMax;
  BOOL chosen = ::ChooseFontA(&choose);
  // CommDlgExtendedError gives 0 when the user cancelled, so a nonzero Error means the dialog
  // itself failed.
  data_.Error = chosen ? 0 : ::CommDlgExtendedError();
  if (!chosen) return IDCANCEL;
  // LogFont needs no copying back because the dialog wrote to it through lpLogFont.
  data_.Flags = choose.Flags;
  data_.PointSize = choose.iPointSize;
  data_.Color = choose.rgbColors;
  data_.FontType = choose.nFontType;
  return IDOK;
}
