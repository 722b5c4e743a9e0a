// The layer's state and its start: Qt's application object, the GUI thread,
// the window table and the per-thread queues.
#include <QApplication>
#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QThread>
#include <QVariant>
#include <clocale>
#include <cstring>
#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/user/internal.h"

namespace user_internal {
namespace {


int g_argc = 1;
char g_arg0[] = "vorlan";
char* g_argv[] = {g_arg0, nullptr};
int* g_argcPointer = &g_argc;
char** g_argvPointer = g_argv;

const char kStateProperty[] = "vorlan.user.state";

// Serves sent messages when the GUI thread runs a loop of Qt's own (a
// popup, a drag) instead of one of the layer's.
class SentMessagePump : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User + 17) {
      ServeSentMessages(CurrentQueue());
      return true;
    }
    return QObject::event(event);
  }
};

SentMessagePump* g_pump = nullptr;
State* g_keepAlive = nullptr;  // the state lives as long as the process

State* MakeState() {
  EnsureApplication();
  QVariant stored = qApp->property(kStateProperty);
  if (stored.isValid()) return reinterpret_cast<State*>(stored.value<quintptr>());
  // One state per process, even when several modules carry this layer: the
  // first one makes it and hangs it on the application object.
  auto* state = new State();
  state->guiThread = CurrentThreadId();
  auto gui = std::make_shared<ThreadQueue>();
  gui->threadId = state->guiThread;
  gui->gui = true;
  state->queues[state->guiThread] = gui;
  RegisterStandardClasses(*state);
  g_keepAlive = state;
  qApp->setProperty(kStateProperty, QVariant::fromValue(reinterpret_cast<quintptr>(state)));
  WatchApplicationActivation();
  return state;
}

}  // namespace

QString ToQString(const char* text) {
  if (!text) return QString();
  const size_t length = std::strlen(text);
  QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* to = out.data();
  for (size_t i = 0; i < length; ++i)
    to[i] = QChar(static_cast<char16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(text[i]))));
  return out;
}

QString ToQString(const std::string& text) { return ToQString(text.c_str()); }

std::string FromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar c : text) out.push_back(static_cast<char>(AnsiCharFromUnicode(c.unicode())));
  return out;
}

uint64_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD CurrentThreadId() { return GetCurrentThreadId(); }

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // Without a display the windows run offscreen instead of ending the
  // process.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(*g_argcPointer, g_argvPointer);
  // Qt sets the locale from the environment; numbers are converted without
  // it, so the C library's numeric conventions go back to "C".
  setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

State& GetState() {
  static State* state = MakeState();
  if (!g_pump && QThread::currentThread() == qApp->thread()) g_pump = new SentMessagePump();
  return *state;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto it = state.queues.find(threadId);
  return it == state.queues.end() ? nullptr : it->second;
}

ThreadQueue& CurrentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue;
  if (!queue) {
    State& state = GetState();
    DWORD id = CurrentThreadId();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    auto& slot = state.queues[id];
    if (!slot) {
      slot = std::make_shared<ThreadQueue>();
      slot->threadId = id;
      slot->gui = id == state.guiThread;
    }
    queue = slot;
  }
  return *queue;
}

Window* FindWindowData(HWND window) {
  if (!window) return nullptr;
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto it = state.windows.find(window);
  if (it == state.windows.end() || it->second->destroying) return nullptr;
  return it->second.get();
}

HWND HandleOfWidget(const QObject* widget) {
  for (const QObject* o = widget; o; o = o->parent()) {
    QVariant v = o->property("vorlan.hwnd");
    if (v.isValid()) return reinterpret_cast<HWND>(v.value<quintptr>());
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return nullptr;
}

QWidget* WidgetOf(HWND window) {
  Window* w = FindWindowData(window);
  return w ? w->widget.data() : nullptr;
}

void WakeGuiThread() {
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread())) d->wakeUp();
}

bool ServeSentMessages(ThreadQueue& queue) {
  bool served = false;
  for (;;) {
    std::shared_ptr<SentMessage> item;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (queue.sent.empty()) break;
      item = queue.sent.front();
      queue.sent.pop_front();
    }
    ++queue.inSend;
    LRESULT result = item->work();
    --queue.inSend;
    ThreadQueue& sender = *item->sender;
    {
      std::lock_guard<std::mutex> lock(sender.mutex);
      item->result = result;
      item->done = true;
    }
    sender.wake.notify_all();
    if (sender.gui) WakeGuiThread();
    served = true;
  }
  return served;
}

LRESULT SendToThread(DWORD threadId, const std::function<LRESULT()>& work) {
  ThreadQueue& own = CurrentQueue();
  if (threadId == own.threadId) return work();
  std::shared_ptr<ThreadQueue> target = QueueOf(threadId);
  if (!target) {
    // The target thread never made a queue; make it now so it serves us
    // when it next looks at its messages.
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    auto& slot = state.queues[threadId];
    if (!slot) {
      slot = std::make_shared<ThreadQueue>();
      slot->threadId = threadId;
      slot->gui = threadId == state.guiThread;
    }
    target = slot;
  }
  auto item = std::make_shared<SentMessage>();
  item->work = work;
  item->sender = QueueOf(own.threadId);
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    target->sent.push_back(item);
    target->wake.notify_all();
  }
  if (target->gui) {
    if (g_pump) QCoreApplication::postEvent(g_pump, new QEvent(static_cast<QEvent::Type>(QEvent::User + 17)));
    WakeGuiThread();
  }
  // Wait, serving what others send to this thread meanwhile.
  for (;;) {
    ServeSentMessages(own);
    std::unique_lock<std::mutex> lock(own.mutex);
    if (item->done) return item->result;
    if (own.gui) {
      lock.unlock();
      ReplayPause pause;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } else {
      own.wake.wait(lock, [&] { return item->done || !own.sent.empty(); });
    }
  }
}

LRESULT RunOnGuiThread(const std::function<LRESULT()>& work) {
  State& state = GetState();
  return SendToThread(state.guiThread, work);
}

}  // namespace user_internal

using namespace user_internal;

BOOL InitUserLayer(int* argc, char** argv) {
  if (argc && argv && !QCoreApplication::instance()) {
    g_argcPointer = argc;
    g_argvPointer = argv;
  }
  GetState();
  CurrentQueue();
  return TRUE;
}

BOOL IsGuiThread() { return CurrentThreadId() == GetState().guiThread; }

DWORD GetCurrentWindowThreadId() { return CurrentThreadId(); }

namespace user_internal {
bool OnGuiThreadNow() {
  thread_local int known = -1;
  if (known < 0) known = CurrentThreadId() == GetState().guiThread ? 1 : 0;
  return known == 1;
}
}  // namespace user_internal
