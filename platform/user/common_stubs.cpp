// Pieces still to come: the common controls, the clipboard, drag and drop
// and MsgWaitForMultipleObjects over the kernel's handles.
#include "platform/user/internal.h"

namespace user_internal {
void RegisterCommonClasses(State&) {}
}  // namespace user_internal

DWORD DoDragDropText(HWND, UINT, const char*, DWORD) { return DROPEFFECT_NONE; }
