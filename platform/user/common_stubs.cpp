// Pieces still to come: the common controls, the clipboard, drag and drop
// and MsgWaitForMultipleObjects over the kernel's handles.
#include "platform/user/internal.h"

namespace user_internal {
void RegisterComboClass(State& state);
void RegisterListBoxClass(State& state);
void RegisterListViewClass(State& state);
void RegisterProgressClass(State& state);

void RegisterCommonClasses(State& state) {
  RegisterComboClass(state);
  RegisterListBoxClass(state);
  RegisterListViewClass(state);
  RegisterProgressClass(state);
}
}  // namespace user_internal

DWORD DoDragDropText(HWND, UINT, const char*, DWORD) { return DROPEFFECT_NONE; }
