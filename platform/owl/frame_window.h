// TFrameWindow: a top-level frame of the class layer. Either an alias of a
// window that exists (a host program's window, which the frame never
// destroys) or a new parentless frame that the frame owns. UI thread.
#pragma once

#include "platform/owl/owl.h"

class TFrameWindow : public TWindow {
 public:
  // An alias of an existing window (or of none).
  explicit TFrameWindow(HWND alias, TModule* module = nullptr);
  // A new frame: parent (may be null), title (may be null), no client
  // window (client must be null). Its window is made by Create.
  TFrameWindow(TWindow* parent, const char* title, TWindow* client = nullptr,
               TModule* module = nullptr);
  // Destroys the window when the frame made it; an alias stays.
  ~TFrameWindow() override;

  // Makes the frame's window (hidden); true when it exists. An alias has
  // nothing to create and answers whether its window exists.
  bool Create();
  bool IsAlias() const { return alias_; }

 private:
  bool alias_;
  bool owned_ = false;
};
