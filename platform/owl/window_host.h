// Windows of the class layer's own making: an object creates its window of
// the layer's class "OwlWindow" and receives every message of it in
// WindowProc. Controls the layer makes as children register their objects
// too, so that a child's notification reaches its object first. UI thread.
#pragma once

#include "platform/owl/owl.h"

// OWL's creation attributes.
struct TWindowAttr {
  DWORD Style = WS_CHILD | WS_VISIBLE;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, W = 0, H = 0;
  int Id = 0;
};

// The object behind a window the layer made or bound (null when none).
TWindow* WindowObjectOf(HWND window);
void RegisterWindowObject(HWND window, TWindow* object);
void UnregisterWindowObject(HWND window);

// An object that receives its window's messages.
class TWindowProcedure {
 public:
  virtual ~TWindowProcedure() = default;
  // One message of the window: by default the response table, then
  // DefaultProcessing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // What is not handled: WM_HSCROLL/WM_VSCROLL to the scroller, a child's
  // WM_COMMAND to the child's object (else on to the parent window),
  // WM_CLOSE destroys, then DefWindowProcA.
  LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  explicit TWindowProcedure(TWindow& self) : self_(self) {}
  // Makes the window (class "OwlWindow"); messages arrive from WM_NCCREATE
  // on. False when it could not be made.
  bool CreateHostedWindow(const char* title, const TWindowAttr& attr, HWND parent);
  // Destroys the window when it exists.
  void DestroyHostedWindow();

 private:
  TWindow& self_;
};

// A child or pop-up window of its own class with an OWL-style attribute
// record; Create makes it and then runs SetupWindow.
class THostedWindow : public TWindow, public TWindowProcedure {
 public:
  THostedWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  ~THostedWindow() override;

  virtual bool Create();
  TWindowAttr Attr;
};
