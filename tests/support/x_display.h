// Real-display tests: the program under test runs on the xcb platform
// against an X server that the test run started (scripts/services), and a
// "user" thread gives it real key presses and clicks through XTest on a
// connection of its own. No responder answers the modal runs: they run
// their own loops, as they do for a person.
//
// Registering a suite (cmake/Testing.cmake):
//
//   vorlan_add_xcb_gtest(my_dialog_xcb_test
//     SOURCES my_dialog_xcb_test.cpp
//     LIBS the_library_under_test)
//
// registers every test twice: "<Test>.bare" on the display without a
// window manager and "<Test>.wm" on the display with one. Tests of one
// display run one at a time (they share its pointer and focus); the two
// displays run in parallel with the rest of the suite. A test starts with
//
//   VORLAN_REQUIRE_TEST_DISPLAY();
//
// before it makes any window; it skips with a message when the display is
// not there (outside scripts/test) and fails when scripts/test started the
// services but the display is missing. A typical test:
//
//   vorlan_test::UserSession user;                  // the input thread
//   user.Run([&](vorlan_test::XUser& x) {           // runs on that thread
//     HWND box = vorlan_test::WaitForActiveWindow("Caption");
//     x.Key("Return");
//   });
//   int answer = MessageBoxA(owner, "Text", "Caption", MB_OKCANCEL);
//   user.Finish();                                   // joins; ends a stuck run
//
// Everything that reads windows from the user thread goes through
// OnGuiThread (the layer's windows belong to the GUI thread, which serves
// such calls while it waits in any message loop).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"

namespace vorlan_test {

// Points this process at its test display (DISPLAY, QT_QPA_PLATFORM=xcb)
// and makes the GUI-thread helper. Call on the thread that will run the
// windows, before the first window. Returns "" when ready, else why not.
std::string UseTestDisplay();
// True when scripts/test started the services: a missing display is a failure.
bool TestDisplayRequired();
// True when the test display has a window manager.
bool DisplayHasWindowManager();

#define VORLAN_REQUIRE_TEST_DISPLAY()                                      \
  do {                                                                     \
    std::string vorlan_why_ = ::vorlan_test::UseTestDisplay();             \
    if (!vorlan_why_.empty()) {                                            \
      if (::vorlan_test::TestDisplayRequired()) FAIL() << vorlan_why_;     \
      GTEST_SKIP() << vorlan_why_;                                         \
    }                                                                      \
  } while (0)

// Runs `work` on the GUI thread (from any thread) and returns when it ran.
void RunOnGuiThread(const std::function<void()>& work);
template <class F>
auto OnGuiThread(F&& f) -> decltype(f()) {
  if constexpr (std::is_void_v<decltype(f())>) {
    RunOnGuiThread([&] { f(); });
  } else {
    decltype(f()) result{};
    RunOnGuiThread([&] { result = f(); });
    return result;
  }
}

// Waits until `condition` (evaluated on the GUI thread) holds, at most
// `timeoutMs`. Re-checks after each round trip to the GUI thread; the
// bound only ends a hang, it is never what a test measures.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

// The active top-level window once its caption is `caption`; null after
// the timeout.
HWND WaitForActiveWindow(const std::string& caption, int timeoutMs = 15000);
// The active top-level window once its caption starts with `prefix` and
// the focus is inside it (ready for keys); null after the timeout.
HWND WaitForActiveCaptionPrefix(const std::string& prefix, int timeoutMs = 15000);
// The focused window (GUI thread call).
HWND FocusedWindow();
// A window's text (GUI thread call), Windows-1252.
std::string TextOf(HWND window);

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// The user: real input through XTest on a connection of its own. Not
// thread-safe; one user thread owns it.
class XUser {
 public:
  XUser();
  ~XUser();
  XUser(const XUser&) = delete;
  XUser& operator=(const XUser&) = delete;
  bool Connected() const;

  void MoveTo(int x, int y);
  // Presses and releases a mouse button at a screen position.
  void Click(int x, int y, int button = 1);
  // Clicks a window at (dx, dy) of its client area, its centre by default.
  void ClickWindow(HWND window, int dx = -1, int dy = -1, int button = 1);
  // Presses a key with modifiers: "Return", "Escape", "Tab", "shift+Tab",
  // "alt+F4", "shift+F10", "space", "Down", "ctrl+c" (X key names).
  void Key(const std::string& combo);
  // Types printable ASCII text, one key per character.
  void Type(const std::string& text);
  // The screen's pixels in a rectangle.
  Pixels Grab(int x, int y, int width, int height);
  // The pixels of a screen rectangle once two grabs in a row agree (the
  // painting done).
  Pixels GrabSettled(const RECT& area);
  // Waits until the rectangle no longer shows `before`, and returns the
  // settled new picture; `before` itself when it never changed.
  Pixels GrabChangedFrom(const RECT& area, const Pixels& before);
  // The screen rectangle of the shown X window titled `title` (UTF-8),
  // without a frame; false when there is none.
  bool WindowOf(const std::string& title, RECT* window);
  // The window manager's frame around the X window titled `title`
  // (screen coordinates); false when there is no such window or frame.
  bool FrameOf(const std::string& title, RECT* frame);
  // The window manager's _NET_WM_ALLOWED_ACTIONS of the X window titled
  // `title` ("_NET_WM_ACTION_RESIZE" ...); empty without a window manager.
  std::vector<std::string> AllowedActions(const std::string& title);
  // The decorations the program asked for in _MOTIF_WM_HINTS of the X
  // window titled `title` (MWM_DECOR_* bits); -1 when it asked for none.
  long MotifDecorations(const std::string& title);
  // The text of the CLIPBOARD selection as UTF-8; empty when there is none.
  std::string ClipboardText();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The user thread of a test: Run starts `script` on a thread with its own
// XUser; Finish waits for it, and when the GUI thread is still in a modal
// run after the script ended, ends the active modal window so that a
// failing test cannot hang.
class UserSession {
 public:
  UserSession() = default;
  ~UserSession();
  void Run(std::function<void(XUser&)> script);
  void Finish();

 private:
  std::thread thread_;
};

// The pointer's picture as the X server shows it now (XFixes: width,
// height, then the ARGB pixels); empty when it cannot be read. Any thread;
// a connection of its own.
std::vector<unsigned long> ScreenCursorImage();

// Screen rectangle of a window's client area (GUI thread call).
RECT ScreenRectOf(HWND window);

}  // namespace vorlan_test
