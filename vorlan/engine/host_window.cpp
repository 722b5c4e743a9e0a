// AttachHostWindow and ReleaseHostWindow.
#include "vorlan/engine/host_window.h"

#include "platform/owl/frame_window.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {
// Puts a frame around a host's window, makes it the application's main window, and later restores
// the former one; THostWindowScope ties both steps to a scope. The former window sits in this
// single global, so each attach needs its release before the next.
TWindow* g_savedMainWindow = nullptr;
}  // namespace

TFrameWindow* AttachHostWindow(HWND window) {
  TApplication* application = GetApplicationObject();
  g_savedMainWindow = application != nullptr ? application->GetMainWindow() : nullptr;
  // A null or dead handle is passed as null; without an owner the frame is created parentless.
  HWND owner = GetTopLevelOwner(window != nullptr && ::IsWindow(window) ? window : nullptr);
  TFrameWindow* frame = owner != nullptr
                            ? new TFrameWindow(owner)
                            : new TFrameWindow(static_cast<TWindow*>(nullptr), nullptr);
  frame->Create();
  if (application != nullptr) application->SetMainWindow(frame);
  return frame;
}

void ReleaseHostWindow(TFrameWindow* frame) {
  TApplication* application = GetApplicationObject();
  // Restored before the delete, so the application never points at a destroyed frame.
  if (application != nullptr) application->SetMainWindow(g_savedMainWindow);
  g_savedMainWindow = nullptr;
  delete frame;
}

THostWindowScope::THostWindowScope(HWND window) : frame_(AttachHostWindow(window)) {}

THostWindowScope::~THostWindowScope() { ReleaseHostWindow(frame_); }

HWND THostWindowScope::GetHandle() const {
  // Only a frame that aliases an existing window gives a handle.
  return frame_ != nullptr && frame_->IsAlias() ? frame_->GetHandle() : nullptr;
}
