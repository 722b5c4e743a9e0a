// Window device contexts outside WM_PAINT: GetDC of a shown top-level
// window starts from what the window shows (so GetPixel reads back what it
// painted); drawing on it goes to that copy. A test can look at the copy before ReleaseDC lets it
// go.
#pragma once

#include "platform/user/user.h"

namespace user_test {
// Called by ReleaseDC with the window and its DC before the DC goes; null
// removes the observer. UI thread.
void SetReleaseDCObserver(void (*observer)(HWND window, HDC dc));
}  // namespace user_test
