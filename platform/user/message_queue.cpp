// Message queues with Win32's rules: one queue per thread, posted and input
// messages in order, WM_TIMER and WM_QUIT made when the queue is empty,
// sent messages served while the thread waits in any message function.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Gives each thread a message queue and drains it in a fixed order: posted messages, due timers,
// then quit. GetMessageA and PeekMessageA first serve sent messages and, on the GUI thread, let Qt
// run, which turns its events into queued input through PostInput. TakeMessage then picks a match,
// and DispatchMessageA passes it to the window procedure. Input messages carry an id in lPrivate
// that links them to a stored Qt event until dispatch or ageing removes it. Queue contents are
// guarded by the queue's mutex, which is not recursive, so it must be released before Qt or a
// window procedure runs.
thread_local const MSG* t_dispatching = nullptr;

bool Matches(const MSG& m, HWND window, UINT minimum, UINT maximum) {
  // A window filter also lets through messages for its child windows, and a null filter accepts
  // every window.
  if (window && m.hwnd != window && !IsChild(window, m.hwnd)) return false;
  if (minimum == 0 && maximum == 0) return true;
  return m.message >= minimum && m.message <= maximum;
}

DWORD CursorPos() {
  QPoint p = QCursor::pos();
  return static_cast<DWORD>(MAKELONG(static_cast<short>(p.x()), static_cast<short>(p.y())));
}

// Takes the first matching message from the queue (or a due timer, or
// WM_QUIT). Caller holds no lock.
bool TakeMessage(ThreadQueue& queue, MSG* out, HWND window, UINT minimum, UINT maximum,
                 bool remove) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    // Messages that fail the filter are skipped but keep their place for a later call with a wider
    // filter.
    if (!Matches(*it, window, minimum, maximum)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  uint64_t now = TickCount();
  for (Timer& t : queue.timers) {
    if (t.due > now) continue;
    MSG m{};
    m.hwnd = t.window;
    m.message = WM_TIMER;
    m.wParam = t.id;
    m.lParam = reinterpret_cast<LPARAM>(t.proc);
    m.time = static_cast<DWORD>(now);
    if (!Matches(m, window, minimum, maximum)) continue;
    // The next due time counts from now, not from the missed one, so a late timer does not pile up
    // messages: due at 100 with elapse 50 but taken at 180, it next fires at 230. A peek without
    // removal leaves it due.
    if (remove) t.due = now + std::max<UINT>(t.elapse, 10);
    *out = m;
    return true;
  }
  // WM_QUIT ignores the window filter, but a message range that excludes it holds it back. The
  // flag stays set until a removing call takes it.
  if (queue.quit && (minimum == 0 || (WM_QUIT >= minimum && WM_QUIT <= maximum))) {
    MSG m{};
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(queue.quitCode);
    m.time = static_cast<DWORD>(now);
    if (remove) queue.quit = false;
    *out = m;
    return true;
  }
  return false;
}

int64_t NextTimerDelay(ThreadQueue& queue) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  int64_t best = -1;
  uint64_t now = TickCount();
  for (const Timer& t : queue.timers) {
    // An overdue timer counts as 0, so -1 can only mean that there are no timers.
    int64_t d = t.due > now ? static_cast<int64_t>(t.due - now) : 0;
    if (best < 0 || d < best) best = d;
  }
  return best;
}

void ForgetOldInputs(ThreadQueue& queue, DWORD keep) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  // Keeps about the last 256 ids for input that was removed but never dispatched: with keep 300,
  // ids up to 43 go and 44 stays. Messages without input pass 0, which drops nothing.
  while (!queue.inputs.empty() && queue.inputs.begin()->first + 256 < keep)
    queue.inputs.erase(queue.inputs.begin());
}

QTimer* GuiWakeTimer() {
  static QTimer* timer = [] {
    auto* t = new QTimer();
    t->setSingleShot(true);
    // The handler is empty on purpose: the timeout only has to make the blocked Qt dispatcher
    // return.
    QObject::connect(t, &QTimer::timeout, [] {});
    return t;
  }();
  return timer;
}

// Lets Qt deliver what is pending (input becomes queued messages, windows
// repaint) without blocking.
void PumpQt() {
  ReplayPause pause;
  // Deferred deletes are sent explicitly, because processEvents does not deliver them by itself in
  // a hand-written loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Blocks until something may have arrived for this thread.
void WaitForInput(ThreadQueue& queue, int64_t maxWaitMs) {
  int64_t timer = NextTimerDelay(queue);
  int64_t wait = timer;
  // Takes the shorter of the two limits, where a negative value means none: a timer due in 200 ms
  // with a maximum of 50 waits 50.
  if (maxWaitMs >= 0 && (wait < 0 || maxWaitMs < wait)) wait = maxWaitMs;
  if (queue.gui) {
    {
      // The lock covers only this check. Qt handlers run below may call PostInput, which locks the
      // same mutex and would deadlock.
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (!queue.posted.empty() || !queue.sent.empty()) return;
    }
    if (wait == 0) return;
    // The cap keeps the 64-bit delay within the int that QTimer takes; after an early wake the
    // caller simply looks again.
    if (wait > 0) GuiWakeTimer()->start(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
    ReplayPause pause;
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents |
                                                        QEventLoop::AllEvents);
    return;
  }
  std::unique_lock<std::mutex> lock(queue.mutex);
  // Checked under the same lock that the wait releases, so a message posted just before the wait
  // is not missed.
  if (!queue.posted.empty() || !queue.sent.empty() || queue.quit) return;
  if (wait < 0)
    queue.wake.wait(lock);
  else
    queue.wake.wait_for(lock, std::chrono::milliseconds(wait));
}

bool PostTo(ThreadQueue& queue, const MSG& m, bool front = false) {
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (front)
      queue.posted.push_front(m);
    else
      queue.posted.push_back(m);
    queue.wake.notify_all();
  }
  // The GUI thread blocks in Qt's dispatcher and not on the condition variable, so notify_all
  // alone would not wake it.
  if (queue.gui) WakeGuiThread();
  return true;
}

}  // namespace

const MSG* CurrentDispatchedMessage() { return t_dispatching; }

ThreadQueue& GuiQueue() { return *QueueOf(GetState().guiThread); }

DWORD PostInput(MSG m, QObject* target, std::unique_ptr<QEvent> event) {
  ThreadQueue& queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    m.lPrivate = queue.nextInput++;
    StoredInput stored;
    stored.target = target;
    stored.event = std::move(event);
    // The event is stored before its message is queued, so whoever retrieves the message can find
    // it by its id.
    queue.inputs[m.lPrivate] = std::move(stored);
  }
  m.time = static_cast<DWORD>(TickCount());
  QPoint p = QCursor::pos();
  m.pt = {p.x(), p.y()};
  PostTo(queue, m);
  return m.lPrivate;
}

StoredInput* FindStoredInput(DWORD id) {
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  auto it = queue.inputs.find(id);
  // Adding other inputs does not move a map entry, so the pointer holds until this id is erased by
  // DispatchMessageA or ForgetOldInputs. Don't keep it across either.
  return it == queue.inputs.end() ? nullptr : &it->second;
}

void KillTimersOf(HWND window) {
  // Looks only in the calling thread's queue. SetTimer puts window timers in the GUI queue, so
  // call this on the GUI thread.
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  auto& t = queue.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == window; }),
          t.end());
}

}  // namespace user_internal

using namespace user_internal;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowData(window)) return 0;
  // On the GUI thread this is a plain call that bypasses the queue, so it overtakes messages
  // already posted.
  if (OnGuiThreadNow()) return CallProcedure(window, message, wParam, lParam);
  return SendToThread(GetState().guiThread,
                      [=] { return CallProcedure(window, message, wParam, lParam); });
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(TickCount());
  // Without a window the message goes to the caller's own queue; with one it goes to the GUI
  // queue, whichever thread posts it.
  if (!window) return PostTo(CurrentQueue(), m);
  if (!FindWindowData(window)) return FALSE;
  return PostTo(GuiQueue(), m);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q = QueueOf(threadId);
  if (!q) return FALSE;
  MSG m{};
  // The message has no window, so DispatchMessageA ignores it and the receiving loop must handle
  // it itself.
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(TickCount());
  return PostTo(*q, m);
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT minimum, UINT maximum, UINT flags) {
  ThreadQueue& queue = CurrentQueue();
  ServeSentMessages(queue);
  if (queue.gui) PumpQt();
  // Served again because other threads may have sent messages while Qt was running.
  ServeSentMessages(queue);
  MSG m{};
  if (!TakeMessage(queue, &m, window, minimum, maximum, (flags & PM_REMOVE) != 0)) return FALSE;
  // A peek that leaves the message queued must not change what GetMessagePos, GetMessageTime and
  // GetKeyState report.
  if (flags & PM_REMOVE) {
    queue.last = m;
    ForgetOldInputs(queue, m.lPrivate);
  }
  if (msg) *msg = m;
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT minimum, UINT maximum) {
  ThreadQueue& queue = CurrentQueue();
  for (;;) {
    ServeSentMessages(queue);
    if (queue.gui) PumpQt();
    ServeSentMessages(queue);
    MSG m{};
    if (TakeMessage(queue, &m, window, minimum, maximum, true)) {
      queue.last = m;
      ForgetOldInputs(queue, m.lPrivate);
      if (msg) *msg = m;
      // FALSE for WM_QUIT is what ends the usual message loop; the exit code is in wParam.
      return m.message != WM_QUIT;
    }
    WaitForInput(queue, -1);
  }
}

BOOL WaitMessage() {
  ThreadQueue& queue = CurrentQueue();
  if (ServeSentMessages(queue)) return TRUE;
  WaitForInput(queue, -1);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  QString text;
  // Real key presses use Qt's text, which follows the keyboard layout. Messages without a stored
  // event fall back to a small table: virtual key 65 gives "a", or "A" with Shift.
  if (StoredInput* s = msg->lPrivate ? FindStoredInput(msg->lPrivate) : nullptr) {
    if (s->event && (s->event->type() == QEvent::KeyPress))
      text = static_cast<QKeyEvent*>(s->event.get())->text();
  } else {
    UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_RETURN) text = "\r";
    else if (vk == VK_ESCAPE) text = "\x1b";
    else if (vk == VK_BACK) text = "\b";
    else if (vk == VK_TAB) text = "\t";
    else if (vk == VK_SPACE || (vk >= '0' && vk <= '9')) text = QChar(static_cast<char16_t>(vk));
    else if (vk >= 'A' && vk <= 'Z') text = QChar(static_cast<char16_t>(GetKeyState(VK_SHIFT) < 0 ? vk : vk + 32));
  }
  // Keys that yield no character, such as arrows, or more than one produce no WM_CHAR.
  if (text.size() != 1) return FALSE;
  std::string c = FromQString(text);
  MSG m = *msg;
  m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.wParam = static_cast<unsigned char>(c[0]);
  // The character message must not share the id, or dispatching it would replay or erase the key
  // press's stored event.
  m.lPrivate = 0;
  // Posted at the front so that the character precedes keys already waiting; at the back, fast
  // typing would give key, key, char, char.
  PostTo(CurrentQueue(), m, true);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure, so it works without a window too.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  // Dispatch can nest when a handler runs its own message loop, so the outer message is put back
  // afterwards.
  const MSG* previous = t_dispatching;
  t_dispatching = msg;
  LRESULT result = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  t_dispatching = previous;
  // The stored event has to outlive the window procedure, which may replay it, and is freed only
  // once that returns.
  if (msg->lPrivate) {
    ThreadQueue& queue = CurrentQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.inputs.erase(msg->lPrivate);
  }
  return result;
}

void PostQuitMessage(int exitCode) {
  ThreadQueue& queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  // Sets a flag instead of queuing a message, so matching posted messages and due timers are still
  // delivered before WM_QUIT.
  queue.quit = true;
  queue.quitCode = exitCode;
  queue.wake.notify_all();
}

DWORD GetMessagePos() {
  ThreadQueue& queue = CurrentQueue();
  // A zero time means that no message has been retrieved yet, so the live cursor position is used.
  if (queue.last.time == 0) return CursorPos();
  return static_cast<DWORD>(
      MAKELONG(static_cast<short>(queue.last.pt.x), static_cast<short>(queue.last.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue().last.time); }

DWORD GetQueueStatus(UINT flags) {
  ThreadQueue& queue = CurrentQueue();
  // Must come before the lock, since Qt may queue input while it runs.
  if (queue.gui) PumpQt();
  std::lock_guard<std::mutex> lock(queue.mutex);
  DWORD status = 0;
  for (const MSG& m : queue.posted) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE) status |= QS_MOUSEMOVE;
    else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) status |= QS_MOUSEBUTTON;
    else status |= QS_POSTMESSAGE;
  }
  if (!queue.sent.empty()) status |= QS_SENDMESSAGE;
  // Both words carry the same bits: a waiting key with QS_KEY asked for gives 0x00010001.
  return (status & flags) << 16 | (status & flags);
}

BOOL InSendMessage() { return CurrentQueue().inSend > 0; }

SHORT GetKeyState(int key) {
  EnsureApplication();
  Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
  // As Win32's: the state at the input message retrieved last.
  if (DWORD input = CurrentQueue().last.lPrivate)
    if (StoredInput* stored = FindStoredInput(input))
      if (auto* event = dynamic_cast<QInputEvent*>(stored->event.get())) mods = event->modifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
  }
  // The set high bit makes the SHORT negative, which is why callers test for < 0.
  return static_cast<SHORT>(down ? 0x8000 : 0);
}

SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window && !FindWindowData(window)) return 0;
  ThreadQueue& queue = window ? GuiQueue() : CurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  static std::atomic<UINT_PTR> nextId{0x7F00};
  // Timers without a window ignore the caller's id and get a fresh one, which the caller needs for
  // KillTimer.
  if (!window) id = nextId++;
  uint64_t due = TickCount() + std::max<UINT>(elapse, 10);
  for (Timer& t : queue.timers) {
    // Setting an existing window timer again restarts it with the new interval and callback
    // instead of adding a second one.
    if (t.window == window && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      return window ? 1 : id;
    }
  }
  queue.timers.push_back({window, id, elapse, proc, due});
  queue.wake.notify_all();
  if (queue.gui) WakeGuiThread();
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  // Has to choose the queue as SetTimer does. A window timer can thus be killed from any thread,
  // one without a window only from the thread that set it.
  ThreadQueue& queue = window ? GuiQueue() : CurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  auto& t = queue.timers;
  auto it = std::find_if(t.begin(), t.end(),
                         [&](const Timer& x) { return x.window == window && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  // A WM_TIMER already queued for it is dropped as well.
  auto& p = queue.posted;
  p.erase(std::remove_if(p.begin(), p.end(),
                         [&](const MSG& m) {
                           return m.message == WM_TIMER && m.hwnd == window && m.wParam == id;
                         }),
          p.end());
  return TRUE;
}

namespace user_internal {
// Waits up to `ms` for queue input of `mask` (or a sent message); true
// when some arrived. Serves sent messages meanwhile.
bool WaitForQueue(DWORD ms, DWORD mask) {
  ThreadQueue& queue = CurrentQueue();
  uint64_t end = ms == INFINITE ? 0 : TickCount() + ms;
  for (;;) {
    ServeSentMessages(queue);
    if (queue.gui) PumpQt();
    if (GetQueueStatus(mask) & 0xFFFF) return true;
    uint64_t now = TickCount();
    // Tested after the queue, so 0 ms still polls once before giving up.
    if (ms != INFINITE && now >= end) return false;
    // Waits in slices of at most 50 ms and then checks everything again: 120 ms is split into
    // roughly 50, 50 and 20.
    WaitForInput(queue, ms == INFINITE ? 50 : static_cast<int64_t>(std::min<uint64_t>(end - now, 50)));
  }
}
}  // namespace user_internal
