// The host's window as the library's main window while a modal dialog of
// the library runs. One saved main window at a time: the library's dialogs
// do not nest. UI thread.
#pragma once

#include "platform/kernel/win_types.h"

class TFrameWindow;

// Saves the application's main window, wraps the top-level owner of window
// (the active window's when window is null or invalid) as a frame, or makes
// a parentless frame when there is none, and makes the frame the main
// window. The caller hands the frame back to ReleaseHostWindow.
TFrameWindow* AttachHostWindow(HWND window);
// Restores the saved main window and deletes the frame (a wrapped host
// window stays).
void ReleaseHostWindow(TFrameWindow* frame);

// Attach for the lifetime of the object, released also on an exception.
class THostWindowScope {
 public:
  explicit THostWindowScope(HWND window);
  ~THostWindowScope();
  THostWindowScope(const THostWindowScope&) = delete;
  THostWindowScope& operator=(const THostWindowScope&) = delete;
  TFrameWindow* GetFrame() const { return frame_; }
  // The host's window that the frame wraps; null for a frame of our own,
  // which is never shown, so a dialog does not take it as its owner.
  HWND GetHandle() const;

 private:
  TFrameWindow* frame_;
};
