// TFrameWindow over the window layer.
#include "platform/owl/frame_window.h"

namespace {

constexpr const char* kFrameClass = "OwlFrameWindow";

void RegisterFrameClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kFrameClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

TFrameWindow::TFrameWindow(HWND alias, TModule* module) : TWindow(alias, module), alias_(true) {}

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client, TModule* module)
    : TWindow(parent, module), alias_(false) {
  (void)client;
  Title = title != nullptr ? title : "";
}

TFrameWindow::~TFrameWindow() {
  if (owned_ && HWindow != nullptr && ::IsWindow(HWindow)) ::DestroyWindow(HWindow);
}

bool TFrameWindow::Create() {
  if (alias_ || HWindow != nullptr) return HWindow != nullptr && ::IsWindow(HWindow);
  RegisterFrameClass();
  HWindow =
      CreateWindowExA(0, kFrameClass, Title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      Parent != nullptr ? Parent->GetHandle() : nullptr, nullptr, nullptr, nullptr);
  owned_ = HWindow != nullptr;
  return owned_;
}
