// common_utils: the message pumps of the long loops. Input that arrives
// while a loop runs is dropped (Esc and Enter cancel); paint messages are
// served; quit, close, timer and application messages stay queued for the
// normal loop.
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "platform/user/user.h"

namespace {

bool IsCancelKey(const MSG& message, bool enterToo) {
  return message.message == WM_KEYDOWN &&
         (message.wParam == VK_ESCAPE || (enterToo && message.wParam == VK_RETURN));
}

// Removes one input message (keyboard before mouse) into `message`.
bool TakeInput(MSG& message) {
  return PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
}

}  // namespace

bool PeekAbortKey(int* aborted) {
  MSG message;
  if (TakeInput(message)) {
    if (IsCancelKey(message, true)) {
      if (aborted) *aborted = 1;
      return false;
    }
    return true;  // dropped
  }
  if (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&message);
  return true;
}

bool PumpMessageCheckEscape(int* aborted) {
  MSG message;
  if (TakeInput(message)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (IsCancelKey(message, false)) {
      if (aborted) *aborted = 1;
      return false;
    }
    return true;
  }
  if (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&message);
  return true;
}

int PumpAllMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (message.message == WM_QUIT) break;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
