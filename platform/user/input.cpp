// Qt input becomes WM_* messages: a filter on every window's widget takes
// mouse and key events, queues them as messages, and the standard control
// procedures replay them into Qt when the messages are dispatched. Input
// that a loop removes with PeekMessageA therefore never takes effect.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVariant>

#include "platform/user/internal.h"

namespace user_internal {
namespace {

// How many replays are running on this thread. Above zero, the filter lets mouse and key events
// through to Qt instead of queueing them again. It is a count because a replay can start another.
thread_local int t_replaying = 0;

struct ReplayScope {
  ReplayScope() { ++t_replaying; }
  ~ReplayScope() { --t_replaying; }
};

}  // namespace

// While a pause lives, new input is queued even though a replay is running further up the stack.
// The destructor puts the old depth back, so pauses must end in reverse order.
ReplayPause::ReplayPause() : saved_(t_replaying) { t_replaying = 0; }
ReplayPause::~ReplayPause() { t_replaying = saved_; }

namespace {

struct KeyMap {
  int qt;
  UINT vk;
};
// Searched in both directions, and the first match wins. Order therefore matters for doubled
// codes: VK_TAB gives Key_Tab rather than Key_Backtab, and VK_RETURN gives Key_Return rather than
// Key_Enter.
const KeyMap kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},        {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},      {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Help, VK_HELP},      {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Comma, 0xBC},        {Qt::Key_Period, 0xBE},
};

UINT VirtualKeyOf(int qtKey) {
  // Digits, letters and function keys run in sequence in both sets, so an offset is enough: Key_F3
  // is VK_F1 + 2. Other keys come from the table, and 0 means no virtual key.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<UINT>('0' + qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<UINT>('A' + qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + qtKey - Qt::Key_F1);
  for (const KeyMap& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

int QtKeyOf(UINT vk) {
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  for (const KeyMap& k : kKeys)
    if (k.vk == vk) return k.qt;
  // ReplayInput takes 0 as a key it cannot replay and reports the message as not handled.
  return 0;
}

WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM state = 0;
  if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) state |= MK_SHIFT;
  if (mods & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button) {
  // Down, up and double-click messages follow one another for each button, so a release is base +
  // 1 and a double-click base + 2. ReplayInput undoes this with its rel.
  int base = button == Qt::RightButton ? WM_RBUTTONDOWN
             : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                          : WM_LBUTTONDOWN;
  switch (type) {
    case QEvent::MouseButtonPress: return static_cast<UINT>(base);
    case QEvent::MouseButtonRelease: return static_cast<UINT>(base + 1);
    case QEvent::MouseButtonDblClick: return static_cast<UINT>(base + 2);
    default: return WM_MOUSEMOVE;
  }
}

class InputFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        // A replayed event must pass, or it would be queued again and never reach the widget.
        // Otherwise true is returned for queued input and for input to a disabled window, which
        // keeps the event from Qt.
        if (t_replaying) return false;
        return InDisabledWindow(object) || QueueMouse(object, static_cast<QMouseEvent*>(event));
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (t_replaying) return false;
        return InDisabledWindow(object) || QueueKey(object, static_cast<QKeyEvent*>(event));
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        // These are not queued: they go straight to Qt, unless the window is disabled.
        return !t_replaying && InDisabledWindow(object);
      case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut (a button's mnemonic) fires either.
        if (t_replaying || !InDisabledWindow(object)) return false;
        event->accept();
        return true;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        Focus(object, event->type() == QEvent::FocusIn);
        // Qt still handles the focus change itself; the message just goes out first.
        return false;
      case QEvent::Leave:
        Leave(object);
        return false;
      case QEvent::Close:
        return Close(object, event);
      case QEvent::WindowActivate:
        ActivatedWhileDisabled(object);
        return false;
      default:
        return false;
    }
  }

 private:
  static bool QueueMouse(QObject* object, QMouseEvent* event) {
    HWND window = HandleOfWidget(object);
    if (!window) return false;
    State& state = GetState();
    // Captured input goes to the capturing window, and the coordinates below are relative to it.
    // The stored target remains the object that Qt hit.
    if (state.capture && FindWindowData(state.capture)) window = state.capture;
    QWidget* widget = WidgetOf(window);
    if (!widget) return false;
    QPoint p = widget->mapFromGlobal(event->globalPosition().toPoint());
    MSG m{};
    m.hwnd = window;
    m.message = MouseMessage(event->type(), event->button());
    // The casts to short keep negative coordinates, which occur when a captured pointer leaves the
    // window: x = -5 is stored as 0xFFFB and read back as -5 by GET_X_LPARAM.
    m.wParam = MouseKeyState(event->buttons(), event->modifiers());
    m.lParam = MAKELPARAM(static_cast<short>(p.x()), static_cast<short>(p.y()));
    if (m.message == WM_MOUSEMOVE) {
      // Win32 asks the window for its cursor before each mouse move.
      SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      StartHover(window);
    }
    // Qt destroys its event after the filter returns, so a clone is stored with the message.
    // ReplayInput sends it to the same object later.
    PostInput(m, object, std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

  static bool QueueKey(QObject* object, QKeyEvent* event) {
    HWND window = HandleOfWidget(object);
    if (!window) return false;
    UINT vk = VirtualKeyOf(event->key());
    // + and - of the main keyboard are VK_OEM_PLUS and VK_OEM_MINUS; only the
    // numeric pad's are VK_ADD and VK_SUBTRACT.
    if ((vk == VK_ADD || vk == VK_SUBTRACT) && !(event->modifiers() & Qt::KeypadModifier))
      vk = vk == VK_ADD ? 0xBB : 0xBD;
    // A key with neither a virtual key nor a single character is still queued with wParam 0; its
    // stored event brings it back to Qt on replay.
    if (!vk && event->text().size() == 1) {
      // A key without a virtual key of its own (an umlaut): it still
      // yields its character through TranslateMessage.
      vk = 0xE5;  // VK_PROCESSKEY
    }
    bool alt = event->modifiers() & Qt::AltModifier;
    MSG m{};
    m.hwnd = window;
    bool down = event->type() == QEvent::KeyPress;
    // With Alt held the key becomes a WM_SYS message, which ReplayInput can still replay from the
    // stored event.
    m.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = vk;
    // The low word is a repeat count of 1. A release also sets bits 30 and 31: the key was down
    // before and is now going up.
    m.lParam = 1 | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
    PostInput(m, object, std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

  static void Focus(QObject* object, bool in) {
    HWND window = HandleOfWidget(object);
    // HandleOfWidget can also answer for inner widgets, such as a viewport. Only the window's own
    // widget reports focus, so that one change does not send the message twice.
    if (!window || WidgetOf(window) != object) return;
    SendMessageA(window, in ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
  }

  // Input for a window whose top-level window is disabled goes nowhere.
  static bool InDisabledWindow(QObject* object) {
    HWND window = HandleOfWidget(object);
    if (!window) return false;
    HWND root = GetAncestor(window, GA_ROOT);
    return root && !IsWindowEnabled(root);
  }

  // Closing from the frame (the title bar, the window manager) is the
  // window's SC_CLOSE; a disabled window, the owner of a modal run, stays.
  static bool Close(QObject* object, QEvent* event) {
    HWND window = HandleOfWidget(object);
    if (!window || WidgetOf(window) != object) return false;
    // Qt's close is refused and the event swallowed, so whether the window closes is up to the
    // handling of SC_CLOSE.
    event->ignore();
    if (IsWindowEnabled(window)) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }

  // A disabled window (the owner of a modal run) that the user activates
  // hands the activation on to its enabled owned window, as Win32 gives it
  // to the last active popup: the modal window keeps the keyboard.
  static void ActivatedWhileDisabled(QObject* object) {
    HWND window = HandleOfWidget(object);
    if (!window || WidgetOf(window) != object || IsWindowEnabled(window)) return;
    HWND popup = EnabledPopupOf(window);
    if (!popup) return;
    // Put off until the event loop runs again, so that the present activation finishes first. The
    // handle is looked up again then, since the popup may be gone by that time.
    QTimer::singleShot(0, [popup] {
      if (QWidget* w = WidgetOf(popup)) {
        w->raise();
        w->activateWindow();
      }
    });
  }

  static HWND EnabledPopupOf(HWND owner) {
    State& state = GetState();
    HWND newest = nullptr;
    {
      // The lock covers just the search and is released before the calls below. The highest handle
      // value counts as the newest window.
      std::lock_guard<std::recursive_mutex> lock(state.mutex);
      for (auto& [h, w] : state.windows)
        if (w->owner == owner && !(w->style & WS_CHILD) && w->widget && w->widget->isVisible() &&
            reinterpret_cast<uintptr_t>(h) > reinterpret_cast<uintptr_t>(newest))
          newest = h;
    }
    if (!newest) return nullptr;
    // Follows a chain of modal windows: if A owns the disabled B and B owns the enabled C, A gets
    // C. The result is null when the chain ends without an enabled window.
    return IsWindowEnabled(newest) ? newest : EnabledPopupOf(newest);
  }

  static void Leave(QObject* object) {
    HWND window = HandleOfWidget(object);
    Window* w = FindWindowData(window);
    if (!w || WidgetOf(window) != object || !w->trackLeave) return;
    // A leave request works once: the flags are cleared here, and the program has to call
    // TrackMouseEvent again for the next WM_MOUSELEAVE. A pending hover ends as well.
    w->trackLeave = false;
    w->trackHover = false;
    PostMessageA(window, WM_MOUSELEAVE, 0, 0);
  }

  static void StartHover(HWND window) {
    Window* w = FindWindowData(window);
    if (!w || !w->trackHover) return;
    // Mouse moves start timers of their own while hover is wanted. The first to fire clears
    // trackHover, so the others find nothing to do unless tracking was armed again. The window is
    // looked up anew because it may be destroyed meanwhile.
    QTimer::singleShot(400, [window] {
      Window* again = FindWindowData(window);
      if (!again || !again->trackHover) return;
      again->trackHover = false;
      PostMessageA(window, WM_MOUSEHOVER, 0, 0);
    });
  }
};

InputFilter* Filter() {
  // Shared by all watched widgets and never deleted, so it outlasts widgets destroyed late.
  static InputFilter* filter = new InputFilter();
  return filter;
}

QWidget* ReplayTarget(QWidget* widget) {
  // A scroll area takes mouse events on its viewport; sent to the area itself, they would miss the
  // content.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) return area->viewport();
  return widget;
}

}  // namespace

void WatchWidget(QWidget* widget, HWND) {
  widget->installEventFilter(Filter());
  // Without tracking Qt reports moves only while a button is held, and WM_MOUSEMOVE, WM_SETCURSOR
  // and hover would be missing the rest of the time.
  widget->setMouseTracking(true);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    // The viewport is a widget of its own and gets the mouse events, so it needs the filter too.
    area->viewport()->installEventFilter(Filter());
    area->viewport()->setMouseTracking(true);
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // An editable combo box has its keyboard focus in the line edit, so keys arrive there.
    if (combo->lineEdit()) combo->lineEdit()->installEventFilter(Filter());
  }
}

bool ReplayInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return false;
  const MSG* current = CurrentDispatchedMessage();
  // Real input is replayed from its stored event, but only for the very message being dispatched.
  // A message that a program sends itself, even during that dispatch, normally differs in window
  // or number and is rebuilt below from its parameters.
  if (current && current->hwnd == window && current->message == message && current->lPrivate) {
    StoredInput* stored = FindStoredInput(current->lPrivate);
    if (stored && stored->event && stored->target) {
      // Sending may change an event, so a copy goes out and the stored one stays as it was.
      std::unique_ptr<QEvent> event(stored->event->clone());
      if (event->type() == QEvent::KeyPress) {
        // The character comes with WM_CHAR (TranslateMessage); the key
        // itself goes without its text.
        auto* key = static_cast<QKeyEvent*>(event.get());
        QKeyEvent bare(QEvent::KeyPress, key->key(), key->modifiers(), QString(),
                       key->isAutoRepeat(), static_cast<ushort>(key->count()));
        ReplayScope scope;
        QCoreApplication::sendEvent(stored->target, &bare);
        return true;
      }
      // The object that Qt first hit gets the event, which under capture may belong to another
      // window than the message's.
      QObject* target = stored->target;
      ReplayScope scope;
      QCoreApplication::sendEvent(target, event.get());
      return true;
    }
  }
  ReplayScope scope;
  if (message == WM_CHAR) {
    std::string c(1, static_cast<char>(wParam));
    QString text = ToQString(c);
    // Control characters such as backspace (8) or return (13) count as handled without being sent,
    // since their key press has already done the work.
    if (!text.at(0).isPrint()) return true;
    // Key code 0 with a text: Qt's editors insert the text and need no key for it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
    return true;
  }
  if (message == WM_KEYDOWN || message == WM_KEYUP) {
    int key = QtKeyOf(static_cast<UINT>(wParam));
    if (!key) return false;
    // The message carries no modifiers, so those held at this moment are used.
    QKeyEvent event(message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key,
                    QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(widget, &event);
    return true;
  }
  if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
    QWidget* target = ReplayTarget(widget);
    QPoint local(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The coordinates in lParam are relative to the window's widget and have to be moved into the
    // viewport's when that is the target.
    QPoint inTarget = target->mapFrom(widget, local);
    QPoint global = widget->mapToGlobal(local);
    Qt::MouseButton button = Qt::NoButton;
    QEvent::Type type = QEvent::MouseMove;
    // The distance from the button's down message tells the kind: WM_RBUTTONUP gives rel = 1, a
    // release of the right button. WM_MOUSEMOVE matches none of the ranges and stays a move
    // without a button.
    int rel = 0;
    if (message >= WM_LBUTTONDOWN && message <= WM_LBUTTONDBLCLK) button = Qt::LeftButton, rel = message - WM_LBUTTONDOWN;
    if (message >= WM_RBUTTONDOWN && message <= WM_RBUTTONDBLCLK) button = Qt::RightButton, rel = message - WM_RBUTTONDOWN;
    if (message >= WM_MBUTTONDOWN && message <= WM_MBUTTONDBLCLK) button = Qt::MiddleButton, rel = message - WM_MBUTTONDOWN;
    if (button != Qt::NoButton)
      type = rel == 0 ? QEvent::MouseButtonPress : rel == 1 ? QEvent::MouseButtonRelease : QEvent::MouseButtonDblClick;
    // Qt's button state is the one after the event, so a released button is no longer in it.
    Qt::MouseButtons buttons = (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(inTarget), QPointF(inTarget), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return true;
  }
  return false;
}

}  // namespace user_internal

using namespace user_internal;

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track) return FALSE;
  Window* w = FindWindowData(track->hwndTrack);
  if (!w) return FALSE;
  bool cancel = track->dwFlags & TME_CANCEL;
  // This only arms or, with TME_CANCEL, disarms the flags. Leave uses up the first, and the hover
  // timer starts with the next mouse move in StartHover. Flags not named keep their state.
  if (track->dwFlags & TME_LEAVE) w->trackLeave = !cancel;
  if (track->dwFlags & TME_HOVER) w->trackHover = !cancel;
  return TRUE;
}

namespace {

// No ReplayScope here: outside a replay the filter takes these events like real input and queues
// them, so a simulated click takes effect when its messages are dispatched.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local) {
  QWidget* target = user_internal::ReplayTarget(widget);
  QPoint inTarget = target->mapFrom(widget, local);
  QPoint global = widget->mapToGlobal(local);
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(inTarget), QPointF(inTarget), QPointF(global), Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

QPoint ClickPoint(QWidget* widget, int x, int y) {
  // One negative coordinate is enough to mean the centre: an 80 x 25 widget is clicked at (40,
  // 12).
  if (x < 0 || y < 0) return QPoint(widget->width() / 2, widget->height() / 2);
  return QPoint(x, y);
}

QWidget* KeyTarget(HWND window) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return nullptr;
  // Keys for an editable combo box must go to its line edit, as the user's typing does.
  if (auto* combo = qobject_cast<QComboBox*>(widget))
    if (combo->lineEdit()) return combo->lineEdit();
  return widget;
}

}  // namespace

void SimulateClick(HWND window, int x, int y) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return;
  QPoint p = ClickPoint(widget, x, y);
  SendMouse(widget, QEvent::MouseButtonPress, p);
  SendMouse(widget, QEvent::MouseButtonRelease, p);
}

void SimulateDoubleClick(HWND window, int x, int y) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return;
  QPoint p = ClickPoint(widget, x, y);
  SendMouse(widget, QEvent::MouseButtonPress, p);
  SendMouse(widget, QEvent::MouseButtonRelease, p);
  // In Qt the double-click event takes the place of the second press, so a release has to follow
  // it.
  SendMouse(widget, QEvent::MouseButtonDblClick, p);
  SendMouse(widget, QEvent::MouseButtonRelease, p);
}

void SimulateKey(HWND window, UINT virtualKey, bool withControl, bool withShift) {
  QWidget* target = KeyTarget(window);
  if (!target) return;
  Qt::KeyboardModifiers mods;
  if (withControl) mods |= Qt::ControlModifier;
  if (withShift) mods |= Qt::ShiftModifier;
  // This must come before the next line. The keypad modifier lets QueueKey keep VK_ADD and
  // VK_SUBTRACT. 0xBB and 0xBD become the same two codes afterwards, because the key table knows
  // only those, but without the modifier, and QueueKey turns them back.
  if (virtualKey == VK_ADD || virtualKey == VK_SUBTRACT) mods |= Qt::KeypadModifier;
  if (virtualKey == 0xBB || virtualKey == 0xBD) virtualKey = virtualKey == 0xBB ? VK_ADD : VK_SUBTRACT;
  int key = QtKeyOf(virtualKey);
  QString text;
  if (virtualKey == VK_RETURN) text = "\r";
  else if (virtualKey == VK_ESCAPE) text = "\x1b";
  else if (virtualKey == VK_BACK) text = "\b";
  else if (virtualKey == VK_TAB) text = "\t";
  else if (virtualKey == VK_SPACE) text = " ";
  else if (!withControl && ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')))
    text = QChar(static_cast<char16_t>(withShift || virtualKey < 'A' ? virtualKey : virtualKey + 32));
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(target, &release);
}

void SimulateText(HWND window, const char* text) {
  QWidget* target = KeyTarget(window);
  if (!target || !text) return;
  QString q = ToQString(text);
  for (QChar c : q) {
    // Characters without a key below keep 0. QueueKey then sees a single character without a
    // virtual key and sends it on as 0xE5, so '+' or an umlaut still arrives through its text.
    int key = 0;
    if (c.isLetter() && c.unicode() < 0x80) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c.isDigit()) key = Qt::Key_0 + (c.unicode() - '0');
    else if (c == ' ') key = Qt::Key_Space;
    else if (c == ',') key = Qt::Key_Comma;
    else if (c == '.') key = Qt::Key_Period;
    // Capitals are sent without a Shift modifier; the text alone carries the case, so 'b' and 'B'
    // share Key_B.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &release);
  }
}
