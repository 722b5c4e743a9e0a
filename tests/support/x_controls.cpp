// Property sheet and dialog helpers of the real-display tests.
#include "tests/support/x_controls.h"

#include "platform/user/common_controls.h"

namespace vorlan_test {

// Works property sheets and dialogs by asking a control for its handles and item rectangles
// through messages on the GUI thread, then giving real clicks and keys through XUser. Each query
// blocks until the GUI thread has answered.
HWND CurrentPageOf(HWND sheet) {
  return OnGuiThread([&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); });
}

HWND ItemOf(HWND dialog, int id) {
  return OnGuiThread([&] { return GetDlgItem(dialog, id); });
}

void ClickTab(XUser& x, HWND sheet, int index) {
  HWND tab = OnGuiThread([&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)); });
  RECT item = OnGuiThread([&] {
    RECT r{};
    SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  });
  x.ClickWindow(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

void TypeInto(XUser& x, HWND edit, const std::string& text) {
  x.ClickWindow(edit);
  x.Key("ctrl+a");
  x.Type(text);
}

void ClickListItem(XUser& x, HWND list, int index) {
  RECT item = OnGuiThread([&] {
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  });
  // The rectangle is relative to the list, as ClickWindow expects. The entry must be in view: a
  // negative midpoint would select the list's centre instead.
  x.ClickWindow(list, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

HWND WaitForDialogOver(HWND owner, int timeoutMs) {
  HWND dialog = nullptr;
  WaitFor([&] {
    HWND active = GetActiveWindow();
    // An active window alone is not enough: keys typed before a child has the focus could be lost.
    if (active && active != owner && GetFocus() && IsChild(active, GetFocus())) dialog = active;
    return dialog != nullptr;
  }, timeoutMs);
  return dialog;
}

}  // namespace vorlan_test
