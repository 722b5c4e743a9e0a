// TFrameWindow: aliases of host windows and parentless frames.
#include "platform/owl/frame_window.h"

TFrameWindow::TFrameWindow(HWND alias, TModule* module) : TWindow(alias, module), alias_(true) {}

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow*, TModule* module)
    : TWindow(parent, module), alias_(false) {
  if (title != nullptr) Title = title;
}

TFrameWindow::~TFrameWindow() {
  // An alias never sets owned_, so the host's window outlives this object.
  if (owned_) Destroy();
}

bool TFrameWindow::Create() {
  // An alias creates nothing and only reports whether the host's window exists.
  if (alias_) return IsWindow();
  if (IsWindow()) return true;
  // Without a parent window the popup is made with no owner.
  HWND parent = Parent != nullptr ? Parent->GetHandle() : nullptr;
  HWindow = ::CreateWindowExA(0, "STATIC", Title.c_str(), WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                              nullptr, nullptr);
  owned_ = HWindow != nullptr;
  return owned_;
}
