// Registers the standard window classes.
#include "platform/user/internal.h"

namespace user_internal {

// Registers the button, static, edit, dialog and common control classes in one pass over the
// shared State; the declarations here stand in for a header.
void RegisterButtonClass(State& state);
void RegisterStaticClass(State& state);
void RegisterEditClass(State& state);
void RegisterCommonClasses(State& state);
QWidget* MakeDialogClassWidget(HWND handle, const CREATESTRUCTA& cs);

void RegisterStandardClasses(State& state) {
  RegisterButtonClass(state);
  RegisterStaticClass(state);
  RegisterEditClass(state);
  WindowClass* dialog = AddClass(state, "#32770", DialogWindowProc, MakeDialogClassWidget);
  // AddClass returns the class record, so the extra bytes are set afterwards.
  dialog->windowExtra = 30;
  RegisterCommonClasses(state);
}

}  // namespace user_internal

// Empty because RegisterStandardClasses does the registering.
void InitCommonControls() {}
