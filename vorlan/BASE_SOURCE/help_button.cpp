// THelpButton: the click is handled at the button itself, by subclassing
// its window procedure.
#include "vorlan/BASE_SOURCE/help_button.h"

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"

// Makes a button open help by putting its own window procedure in front of the existing one.
// SetupWindow installs ButtonProcedure and keeps the old procedure in Previous, to which messages
// are passed on. The object is found again through the window's user data.
THelpButton::THelpButton(TWindow* parent, int resourceId, int helpContext, const char* helpFile,
                         TModule* module)
    : TButton(parent, resourceId, module),
      HelpContext(helpContext),
      HelpFile(helpFile ? helpFile : "") {}

void THelpButton::SetupWindow() {
  TButton::SetupWindow();
  if (!HWindow || Previous) return;
  // The object pointer must be stored before the procedure is swapped, because ButtonProcedure
  // looks it up on every message.
  SetWindowLongPtrA(HWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProcedure)));
}

void THelpButton::ShowContextHelp() {
  const std::string& file = HelpFile.empty() ? DefaultHelpFileName() : HelpFile;
  ShowHelp(HWindow, file.c_str(), HelpContext);
}

LRESULT CALLBACK THelpButton::ButtonProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* self = reinterpret_cast<THelpButton*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || !self->Previous) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = CallWindowProcA(self->Previous, window, message, wParam, lParam);
  if (message == WM_LBUTTONUP && GetCapture() != window) {
    RECT rect;
    ::GetClientRect(window, &rect);
    // The signed macros matter: a release left of or above the button has negative coordinates and
    // must fail the test.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (PtInRect(&rect, point)) self->ShowContextHelp();
  }
  return result;
}
