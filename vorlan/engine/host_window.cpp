// AttachHostWindow and ReleaseHostWindow.
#include "vorlan/engine/host_window.h"

#include "platform/owl/frame_window.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

TWindow* g_savedMainWindow = nullptr;

}  // namespace

TFrameWindow* AttachHostWindow(HWND window) {
  TApplication* application = GetApplicationObject();
  g_savedMainWindow = application != nullptr ? application->GetMainWindow() : nullptr;
  HWND owner = GetTopLevelOwner(window);
  TFrameWindow* frame = nullptr;
  if (owner != nullptr && IsWindow(owner)) {
    frame = new TFrameWindow(owner);
  } else {
    frame = new TFrameWindow(static_cast<TWindow*>(nullptr), nullptr);
    frame->Create();
  }
  if (application != nullptr) application->SetMainWindow(frame);
  return frame;
}

void ReleaseHostWindow(TFrameWindow* frame) {
  if (TApplication* application = GetApplicationObject()) {
    application->SetMainWindow(g_savedMainWindow);
  }
  g_savedMainWindow = nullptr;
  delete frame;
}

THostWindowScope::THostWindowScope(HWND window) : frame_(AttachHostWindow(window)) {}

THostWindowScope::~THostWindowScope() { ReleaseHostWindow(frame_); }

// A frame of our own is never shown, so a dialog does not take it as its
// owner (a hidden owner would hide the dialog).
HWND THostWindowScope::GetHandle() const {
  return frame_ != nullptr && frame_->IsAlias() ? frame_->GetHandle() : nullptr;
}
