// TDecoratedFrame: a top-level frame with decorations (a control bar at the
// top, a status bar at the bottom) around its client window, run modally
// by Execute. Its loop hands every message to PreProcessMsg first. UI
// thread.
#pragma once

#include <vector>

#include "platform/owl/frame_window.h"
#include "platform/owl/gadgets.h"

class TDecoratedFrame : public TFrameWindow, public TWindowProcedure {
 public:
  enum TLocation { Top, Bottom };

  // The client is not owned; decorations inserted are owned.
  TDecoratedFrame(TWindow* parent, const char* title, THostedWindow* client, TModule* module = nullptr);
  ~TDecoratedFrame() override;

  void Insert(TGadgetWindow& decoration, TLocation location);
  THostedWindow* GetClientWindow() const { return client_; }
  // Makes the frame (hidden unless its style says visible), its
  // decorations and its client, then runs SetupWindow.
  bool Create();
  // Runs the frame modally: the owner's root window is disabled, the test
  // responder (ModalKind::kWindow) is called once with the frame up, and
  // the run ends when the frame's window is destroyed (WM_CLOSE, the close
  // box). Unanswered on the offscreen platform it closes once set up.
  // Returns 0, or -1 when the window could not be made.
  int Execute();
  // True when the message was handled and must not be dispatched.
  virtual bool PreProcessMsg(MSG& msg);
  // The hint of a gadget under the mouse in the bottom message bar (null:
  // its own text again).
  void SetHintText(const char* hint);
  void Layout();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  TWindowAttr Attr;

 private:
  THostedWindow* client_;
  std::vector<std::pair<TGadgetWindow*, TLocation>> decorations_;
};
