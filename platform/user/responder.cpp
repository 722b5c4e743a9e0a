// The test responder for modal runs, message pumping helpers, and the
// window grab to PNG.
#include <QApplication>
#include <QPixmap>
#include <mutex>
#include <vector>

#include "platform/user/internal.h"

namespace {

// Holds one process-wide callback that answers modal windows and menus in place of a user. Code
// opening one calls the matching Invoke function, which pumps Qt's events and then runs the
// callback; the scoped class swaps a callback in and back out. g_mutex guards the callback slot
// but not the window stack.
std::mutex g_mutex;
ModalResponder* g_responder = nullptr;
std::vector<HWND> g_modalWindows;  // GUI thread

// Callers hold g_mutex, because the first call creates the slot without locking.
ModalResponder& Slot() {
  if (!g_responder) g_responder = new ModalResponder();
  return *g_responder;
}

}  // namespace

using namespace user_internal;

ModalResponder SetModalResponder(ModalResponder responder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ModalResponder previous = std::move(Slot());
  Slot() = std::move(responder);
  return previous;
}

ScopedModalResponder::ScopedModalResponder(ModalResponder responder)
    : previous_(SetModalResponder(std::move(responder))) {}

ScopedModalResponder::~ScopedModalResponder() { SetModalResponder(std::move(previous_)); }

bool ModalRunsUnattended() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Slot()) return false;
  }
  EnsureApplication();
  return QGuiApplication::platformName() == "offscreen";
}

// Entries leave the stack only here: destroyed or ended windows are dropped from the top, so a
// finished inner box uncovers the dialog still running beneath it.
HWND CurrentModalWindow() {
  while (!g_modalWindows.empty()) {
    HWND w = g_modalWindows.back();
    if (IsWindow(w) && !GetDialogResult(w, nullptr)) return w;
    g_modalWindows.pop_back();
  }
  return nullptr;
}

bool InvokeModalResponder(const ModalContext& context) {
  if (OnGuiThreadNow()) g_modalWindows.push_back(context.window);
  ModalResponder responder;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied out so the callback runs unlocked; g_mutex is not recursive, and a callback that
    // swaps responders or opens another box would deadlock.
    responder = Slot();
  }
  // With no responder the result is false only on the offscreen platform.
  if (!responder) return !ModalRunsUnattended();
  // Let the window settle (shown, painted) before the responder sees it.
  QCoreApplication::processEvents();
  responder(context);
  return true;
}

bool user_internal::InvokeMenuResponder(const ModalContext& context) {
  ModalResponder responder;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    responder = Slot();
  }
  if (!responder) return false;
  QCoreApplication::processEvents();
  responder(context);
  return true;
}

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    Window* w = FindWindowData(root);
    if (w && w->dialog && IsDialogMessageA(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
  uint64_t end = TickCount() + static_cast<uint64_t>(timeoutMs);
  while (!done()) {
    // The condition is asked once more after the deadline, so success during the last wait still
    // counts.
    if (TickCount() > end) return done();
    ProcessPendingMessages();
    if (done()) break;
    WaitForQueue(10, QS_ALLINPUT);
  }
  return true;
}

BOOL GrabWindowToPng(HWND window, const char* path) {
  if (!path) return FALSE;
  return OnGuiThread([&]() -> BOOL {
    QWidget* widget = WidgetOf(window);
    if (!widget) return FALSE;
    QCoreApplication::processEvents();
    QPixmap pixmap = widget->grab();
    if (pixmap.isNull()) return FALSE;
    return pixmap.save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
  });
}
