// Window scroll bars as Qt scroll bars laid over the window's right and
// bottom edge. The program owns the position: a bar sends WM_HSCROLL or
// WM_VSCROLL with its SB_* code and puts its thumb back where the program
// left it, as Win32's bars do.
#include "platform/user/scroll_bars.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <map>

#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Keeps the range and position of each window's bars in a table keyed by handle and copies them
// into Qt scroll bars that are children of the window's widget. A user action is sent to the
// window as a message; its handler may call SetScrollPos, which updates the table, and the thumb
// is then set from the table. The exported range and position calls run on the GUI thread, as the
// table has no lock.
struct BarState {
  QPointer<QScrollBar> bar;
  int minimum = 0, maximum = 0, position = 0;
};

struct Bars {
  BarState horizontal, vertical;
  bool hasHorizontal = false, hasVertical = false;
};

std::map<HWND, Bars>& Table() {
  static auto* table = new std::map<HWND, Bars>();
  return *table;
}

int Thickness() { return GetSystemMetrics(SM_CXVSCROLL); }

// Each bar stops short of the other, leaving the corner free. With a thickness of 17, a 300 by 200
// widget with both bars gets the horizontal one at (0, 183), 283 wide, and the vertical one at
// (283, 0), 183 high.
void Place(HWND window) {
  auto it = Table().find(window);
  QWidget* widget = WidgetOf(window);
  if (it == Table().end() || !widget) return;
  Bars& bars = it->second;
  int t = Thickness();
  int w = widget->width(), h = widget->height();
  int right = bars.hasVertical ? t : 0, bottom = bars.hasHorizontal ? t : 0;
  if (bars.horizontal.bar) bars.horizontal.bar->setGeometry(0, h - bottom, std::max(0, w - right), bottom);
  if (bars.vertical.bar) bars.vertical.bar->setGeometry(w - right, 0, right, std::max(0, h - bottom));
}

class ResizeWatch : public QObject {
 public:
  explicit ResizeWatch(HWND window, QObject* parent) : QObject(parent), window_(window) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Place(window_);
    return false;
  }

 private:
  HWND window_;
};

// Null for SB_CTL, SB_BOTH or a bar the window lacks. An entry whose window is gone or being
// destroyed is erased here, so callers must look the state up again after sending a message.
BarState* StateOf(HWND window, int bar) {
  auto it = Table().find(window);
  if (it == Table().end()) return nullptr;
  if (!FindWindowData(window)) {
    Table().erase(it);
    return nullptr;
  }
  if (bar == SB_HORZ && it->second.hasHorizontal) return &it->second.horizontal;
  if (bar == SB_VERT && it->second.hasVertical) return &it->second.vertical;
  return nullptr;
}

void Show(BarState& state) {
  if (!state.bar) return;
  QSignalBlocker block(state.bar);
  // The range goes first because Qt clamps a value to the current range: moving from 0..0 to
  // 0..100 with position 40, setting the value first would leave the thumb at 0.
  state.bar->setRange(state.minimum, state.maximum);
  state.bar->setValue(state.position);
  state.bar->setEnabled(state.maximum > state.minimum);
}

UINT CodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    // Lies outside the SB_* codes, so an action without a counterpart sends nothing.
    default: return 0xFFFF;
  }
}

QScrollBar* MakeBar(HWND window, QWidget* widget, Qt::Orientation orientation) {
  auto* bar = new QScrollBar(orientation, widget);
  UINT message = orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
  int which = orientation == Qt::Horizontal ? SB_HORZ : SB_VERT;
  auto send = [window, message](UINT code, int thumb) {
    // The code is the low word and the thumb the high word, so SB_THUMBTRACK at 40 gives
    // 0x00280005. Only 16 bits of the position travel.
    SendMessageA(window, message, MAKEWPARAM(code, static_cast<WORD>(thumb)), 0);
  };
  // Qt emits this after moving the slider position but before taking it over as the value, so
  // resetting it here decides where the thumb ends up. From 10, a line step proposes 11; a handler
  // that sets 20 leaves it at 20, and one that does nothing returns it to 10.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [=](int action) {
    UINT code = CodeOf(action);
    if (code == 0xFFFF) return;
    send(code, bar->sliderPosition());
    // The program moves the thumb (SetScrollPos); the bar keeps its own.
    if (BarState* state = StateOf(window, which)) bar->setSliderPosition(state->position);
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [=] {
    send(SB_THUMBPOSITION, bar->sliderPosition());
    send(SB_ENDSCROLL, 0);
    if (BarState* state = StateOf(window, which)) Show(*state);
  });
  bar->setFocusPolicy(Qt::NoFocus);
  // A child added to a widget that is already visible stays hidden until it is shown.
  bar->show();
  return bar;
}

}  // namespace

void AttachScrollBars(HWND window, DWORD style) {
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  QWidget* widget = WidgetOf(window);
  if (!widget) return;
  Bars& bars = Table()[window];
  bars.hasHorizontal = style & WS_HSCROLL;
  bars.hasVertical = style & WS_VSCROLL;
  if (bars.hasHorizontal) bars.horizontal.bar = MakeBar(window, widget, Qt::Horizontal);
  if (bars.hasVertical) bars.vertical.bar = MakeBar(window, widget, Qt::Vertical);
  Show(bars.horizontal);
  Show(bars.vertical);
  // The widget owns the filter, which therefore ends with it. Place is still called once below,
  // for the size the widget already has.
  widget->installEventFilter(new ResizeWatch(window, widget));
  Place(window);
}

void ScrollBarStrips(HWND window, int* right, int* bottom) {
  *right = *bottom = 0;
  auto it = Table().find(window);
  if (it == Table().end()) return;
  if (it->second.hasVertical) *right = Thickness();
  if (it->second.hasHorizontal) *bottom = Thickness();
}

void ForgetScrollBars(HWND window) { Table().erase(window); }

}  // namespace user_internal

using namespace user_internal;

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
  return OnGuiThread([&]() -> BOOL {
    BarState* state = StateOf(window, bar);
    if (!state) return FALSE;
    state->minimum = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds: 10 and 5
    // become 10..10, a position of 0 moves to 10, and the bar is disabled.
    state->maximum = std::max(minimum, maximum);
    state->position = std::clamp(state->position, state->minimum, state->maximum);
    Show(*state);
    return TRUE;
  });
}

BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
  return OnGuiThread([&]() -> BOOL {
    BarState* state = StateOf(window, bar);
    if (!state) return FALSE;
    if (minimum) *minimum = state->minimum;
    if (maximum) *maximum = state->maximum;
    return TRUE;
  });
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
  return OnGuiThread([&]() -> int {
    BarState* state = StateOf(window, bar);
    if (!state) return 0;
    int previous = state->position;
    state->position = std::clamp(position, state->minimum, state->maximum);
    Show(*state);
    return previous;
  });
}

int GetScrollPos(HWND window, int bar) {
  return OnGuiThread([&]() -> int {
    BarState* state = StateOf(window, bar);
    return state ? state->position : 0;
  });
}
