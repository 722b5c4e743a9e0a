// Internal state of the window layer: the window table, window classes,
// per-thread queues and the GUI thread. Not part of the public interface.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <vector>

#include "platform/user/user.h"

class QEvent;

namespace user_internal {

// Windows-1252 <-> QString.
QString ToQString(const char* text);
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

struct WindowClass {
  std::string name;  // upper case
  WNDPROC proc = nullptr;
  UINT style = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // For the standard classes: makes the Qt widget of a new window.
  std::function<QWidget*(HWND, const CREATESTRUCTA&)> makeWidget;
  bool standard = false;
};

// Per-control data of the standard classes.
struct ControlData {
  virtual ~ControlData() = default;
};

struct DialogData {
  DLGPROC proc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR user = 0;
  INT_PTR result = 0;
  bool ended = false;
  bool modal = false;
  int defaultId = IDOK;
  int templateId = 0;
  std::string templateName;
  int baseUnitX = 6;
  int baseUnitY = 13;
  HFONT font = nullptr;
};

struct Window {
  HWND handle = nullptr;
  WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::string text;
  QPointer<QWidget> widget;
  HFONT font = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HMENU systemMenu = nullptr;
  bool redraw = true;
  bool destroying = false;
  bool trackLeave = false;
  bool trackHover = false;
  std::vector<LONG_PTR> extra;
  std::vector<HWND> children;  // creation (z) order
  std::unique_ptr<ControlData> control;
  std::unique_ptr<DialogData> dialog;
};

struct ThreadQueue;

struct SentMessage {
  std::function<LRESULT()> work;
  std::shared_ptr<ThreadQueue> sender;  // result and done are set under its mutex
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;
};

struct StoredInput {
  QPointer<QObject> target;
  std::unique_ptr<QEvent> event;
};

struct ThreadQueue {
  DWORD threadId = 0;
  bool gui = false;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  MSG last{};          // the last message retrieved (GetMessagePos / GetMessageTime)
  int inSend = 0;      // > 0 while serving another thread's SendMessageA
  // Qt input events behind the queued input messages (GUI thread only).
  std::map<DWORD, StoredInput> inputs;
  DWORD nextInput = 1;
};

struct State {
  std::recursive_mutex mutex;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  uintptr_t nextHandle = 0x10000;
  std::map<std::string, std::unique_ptr<WindowClass>> classes;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  DWORD guiThread = 0;
  HWND capture = nullptr;
  std::map<std::string, UINT> registeredMessages;
  std::vector<std::unique_ptr<Window>> destroyed;  // kept so stale pointers stay harmless
  UINT nextRegistered = 0xC000;
};

// The layer's state; starts Qt when needed. Thread-safe.
State& GetState();
void EnsureApplication();
// Sends WM_ACTIVATEAPP to the top-level windows when Qt's application
// state turns active or inactive (once, from the state's start).
void WatchApplicationActivation();
DWORD CurrentThreadId();
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);

// Looks a window up; null for a handle that is not (or no longer) a window.
// The pointer is valid on the GUI thread until the window is destroyed.
Window* FindWindowData(HWND window);
HWND HandleOfWidget(const QObject* widget);
QWidget* WidgetOf(HWND window);

// Runs `work` on the GUI thread and returns its result; on the GUI thread
// directly. While waiting, the calling thread serves messages sent to it.
LRESULT RunOnGuiThread(const std::function<LRESULT()>& work);

// Runs `work` on the thread `threadId` (SendMessageA across threads).
LRESULT SendToThread(DWORD threadId, const std::function<LRESULT()>& work);

// Runs f on the GUI thread and returns its result.
bool OnGuiThreadNow();
template <class F>
auto OnGuiThread(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (OnGuiThreadNow()) return f();
  if constexpr (std::is_void_v<R>) {
    RunOnGuiThread([&]() -> LRESULT { f(); return 0; });
  } else {
    R result{};
    RunOnGuiThread([&]() -> LRESULT { result = f(); return 0; });
    return result;
  }
}

// Wakes the GUI thread's event loop.
void WakeGuiThread();
// Serves the SendMessageA calls of other threads waiting on this thread.
bool ServeSentMessages(ThreadQueue& queue);

ThreadQueue& GuiQueue();
// Queues an input message made from a Qt event (kept for replay); returns its id.
DWORD PostInput(MSG message, QObject* target, std::unique_ptr<QEvent> event);
StoredInput* FindStoredInput(DWORD id);
bool WaitForQueue(DWORD ms, DWORD mask);

// The message being dispatched on this thread (null outside dispatch).
const MSG* CurrentDispatchedMessage();

// Input replay: the standard control procedures give a dispatched input
// message to their Qt widget. Returns false when the message had no input.
bool ReplayInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Installs the input filter on a widget (and on its viewport or line edit).
void WatchWidget(QWidget* widget, HWND window);
// While Qt delivers new events (a message loop waits or pumps), input is
// queued as messages even when the loop runs inside a replay (a modal run
// that a replayed click started).
class ReplayPause {
 public:
  ReplayPause();
  ~ReplayPause();
  ReplayPause(const ReplayPause&) = delete;
  ReplayPause& operator=(const ReplayPause&) = delete;

 private:
  int saved_;
};

// Notification helpers.
void NotifyParent(HWND control, WORD code);
LRESULT SendNotify(HWND control, UINT code, NMHDR* header);

// A window's Qt font from its HFONT, or the default dialog font.
QFont FontOfWindow(HWND window);

// Window classes and procedures.
WindowClass* FindClass(LPCSTR name);
WindowClass* AddClass(State& state, const std::string& name, WNDPROC proc,
                      std::function<QWidget*(HWND, const CREATESTRUCTA&)> make);
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void KillTimersOf(HWND window);
// Tells a window that its style changed (WM_STYLECHANGED to its procedure).
void StyleChanged(HWND window);
#define WM_STYLECHANGED_INTERNAL 0x007D

// Standard classes, registered on start.
void RegisterStandardClasses(State& state);
LRESULT CALLBACK DialogWindowProc(HWND, UINT, WPARAM, LPARAM);

// Top-level frames (frame.cpp): the Qt window flags of a style; a
// geometry change that keeps a frame without WS_THICKFRAME fixed; the link
// of an owned window to its owner's window, made before it shows.
Qt::WindowFlags FrameFlags(DWORD style);
void SetWindowGeometry(HWND window, QWidget* widget, const QRect& geometry);
void LinkToOwner(HWND window);

// Shows the system menu of `window` as a popup at `screen` and sends the
// WM_SYSCOMMAND of the chosen item. False when the window has none.
bool TrackSystemMenu(HWND window, POINT screen);
// Runs the test responder for a popup menu; false when there is none.
bool InvokeMenuResponder(const ModalContext& context);

// A modal loop: runs until *ended. Serves IsDialogMessageA for `dialog`.
void RunModalLoop(HWND dialog, const std::function<bool()>& ended);

// True when the system language is German: the layer's own button labels.
bool GermanLabels();
// The program's title: its file name without folder and extension.
std::string ProgramTitle();

// Window scroll bars (scroll_bars.cpp): made for a window of its own class
// with WS_HSCROLL/WS_VSCROLL; the strips they take off the client area.
void AttachScrollBars(HWND window, DWORD style);
void ScrollBarStrips(HWND window, int* right, int* bottom);
void ForgetScrollBars(HWND window);

// Milliseconds of the monotonic clock.
uint64_t TickCount();

}  // namespace user_internal
