// Window state and geometry: visibility, enabling, position and size,
// coordinates, activation, focus, capture, invalidation, system metrics.
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <algorithm>

#include "platform/user/internal.h"
#include "platform/user/nonclient.h"

using namespace user_internal;

namespace {

QWidget* Widget(HWND window) { return WidgetOf(window); }

// An unknown handle also gives false, so false means either a child or no window at all. Callers
// that need to tell them apart check Widget first.
bool IsTopLevel(HWND window) {
  Window* w = FindWindowData(window);
  return w && !(w->style & WS_CHILD);
}

// Screen position of a widget's client area: the top-level window's
// geometry plus the widget's offset in it (window rect = client rect).
QPoint ScreenOrigin(QWidget* w) {
  QWidget* top = w->window();
  // For a top-level window whose client area starts at (100, 50), a child at (10, 20) in it gives
  // (110, 70). The window itself needs no mapping.
  return top->geometry().topLeft() + (w == top ? QPoint(0, 0) : w->mapTo(top, QPoint(0, 0)));
}

QRect ScreenRect() {
  // Qt knows no screens until the application object exists, so it is made first. Without a
  // primary screen, a 1024 x 768 desktop at the origin stands in.
  EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

BOOL EnableWindow(HWND window, BOOL enable) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    bool wasDisabled = !IsWindowEnabled(window);
    // Nothing changes when the window is already in the wanted state, so no WM_ENABLE is sent.
    // Disabling a disabled window compares true with true and returns TRUE; enabling an enabled
    // one returns FALSE.
    if (wasDisabled == !enable) return wasDisabled;
    // A disabled top-level window takes no input but keeps its look, as its
    // controls keep their own state (the owner of a modal run); a control
    // shows that it is disabled.
    if (!IsTopLevel(window)) w->setEnabled(enable != FALSE);
    // IsWindowEnabled reads this bit for top-level windows. It is set before WM_ENABLE goes out,
    // so a handler that asks sees the new state.
    if (Window* data = FindWindowData(window)) {
      if (enable) data->style &= ~static_cast<DWORD>(WS_DISABLED);
      else data->style |= WS_DISABLED;
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
  });
}

BOOL IsWindowEnabled(HWND window) {
  QWidget* w = Widget(window);
  if (!w) return FALSE;
  if (IsTopLevel(window)) return !(FindWindowData(window)->style & WS_DISABLED);
  // This attribute marks a widget that was disabled itself. A control whose parent is disabled
  // still counts as enabled here, which isEnabled() would deny.
  return !w->testAttribute(Qt::WA_ForceDisabled);
}

BOOL ShowWindow(HWND window, int command) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    // isHidden tells the widget's own state, so a child shown inside a hidden parent still reports
    // TRUE as its earlier state.
    BOOL was = !w->isHidden();
    if (command != SW_HIDE && w->isWindow()) LinkToOwner(window);
    switch (command) {
      case SW_HIDE: w->hide(); break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        // Minimized, maximized and restored states exist for top-level widgets; a child is simply
        // shown.
        if (w->isWindow()) w->showMinimized(); else w->show();
        break;
      case SW_SHOWMAXIMIZED:
        if (w->isWindow()) w->showMaximized(); else w->show();
        break;
      case SW_RESTORE:
        if (w->isWindow()) w->showNormal(); else w->show();
        break;
      default:
        w->show();
        // SW_SHOWNA and SW_SHOWNOACTIVATE stop after show(), leaving stacking and activation
        // alone. SetWindowPos relies on this for SWP_NOACTIVATE.
        if (w->isWindow() && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) {
          w->raise();
          w->activateWindow();
        }
    }
    // WS_VISIBLE records the last command, for minimized windows too. Whether the window can be
    // seen, parents included, is what IsWindowVisible asks Qt.
    if (Window* data = FindWindowData(window)) {
      if (command == SW_HIDE) data->style &= ~static_cast<DWORD>(WS_VISIBLE);
      else data->style |= WS_VISIBLE;
    }
    return was;
  });
}

BOOL IsWindowVisible(HWND window) {
  QWidget* w = Widget(window);
  // Visible when the window and all its parents have the visible style.
  return w && w->isVisible();
}

BOOL IsIconic(HWND window) {
  QWidget* w = Widget(window);
  return w && w->isWindow() && w->isMinimized();
}

BOOL IsZoomed(HWND window) {
  QWidget* w = Widget(window);
  return w && w->isWindow() && w->isMaximized();
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    // Starting from the present geometry lets SWP_NOMOVE and SWP_NOSIZE keep their half. A 200 x
    // 100 window moved to (50, 60) with SWP_NOSIZE stays 200 x 100. A child's x and y are relative
    // to its parent, a top-level window's to the screen.
    QRect g = w->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(0, cx), std::max(0, cy)));
    if (g != w->geometry()) {
      // Compared before SetWindowGeometry, since afterwards the widget may already have the new
      // size. A pure move sends no WM_SIZE from here.
      bool resized = g.size() != w->size();
      SetWindowGeometry(window, w, g);
      if (resized)
        SendMessageA(window, WM_SIZE, 0, MAKELPARAM(static_cast<short>(g.width()), static_cast<short>(g.height())));
    }
    // HWND_TOP is the null handle, so a null insertAfter raises the window unless SWP_NOZORDER is
    // set. That is why MoveWindow can pass null together with that flag. Another window's handle
    // puts this one directly beneath it.
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_BOTTOM) w->lower();
      else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) w->raise();
      else if (QWidget* after = Widget(insertAfter)) w->stackUnder(after);
    }
    // Shown last, so that the window appears at its new place and size rather than jumping there.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
  });
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  QWidget* w = Widget(window);
  if (!w || !rect) return FALSE;
  int right = 0, bottom = 0;
  // The strips taken by scroll bars are not client area. A 200 pixel wide window with a 16 pixel
  // strip at the right gives right = 184; GetWindowRect still counts the full 200.
  ScrollBarStrips(window, &right, &bottom);
  *rect = {0, 0, std::max(0, w->width() - right), std::max(0, w->height() - bottom)};
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  QWidget* w = Widget(window);
  if (!w || !rect) return FALSE;
  // Right and bottom lie one past the last pixel, as Win32 has them: an 80 x 25 widget at (110,
  // 70) gives {110, 70, 190, 95}. QRect::right() would be one less.
  QPoint p = ScreenOrigin(w);
  *rect = {p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  QWidget* w = Widget(window);
  if (!w || !point) return FALSE;
  // The reverse of ClientToScreen: with the client origin at (110, 70), the screen point (115, 72)
  // becomes (5, 2).
  QPoint p = QPoint(point->x, point->y) - ScreenOrigin(w);
  *point = {p.x(), p.y()};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  QWidget* w = Widget(window);
  if (!w || !point) return FALSE;
  QPoint p = QPoint(point->x, point->y) + ScreenOrigin(w);
  *point = {p.x(), p.y()};
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT origin{0, 0};
  if (from) ClientToScreen(from, &origin);
  POINT target{0, 0};
  if (to) ClientToScreen(to, &target);
  // A null handle stands for the screen and leaves its origin at (0, 0). From a client area at
  // (110, 70) to one at (100, 50) the offset is (10, 20), so the point (5, 5) becomes (15, 25).
  // The offset is also the result, x in the low word and y in the high word.
  int dx = origin.x - target.x, dy = origin.y - target.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  return MAKELONG(static_cast<short>(dx), static_cast<short>(dy));
}

HWND WindowFromPoint(POINT point) {
  QWidget* w = QApplication::widgetAt(point.x, point.y);
  return w ? HandleOfWidget(w) : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* w = FindWindowData(parent);
  if (!w) return nullptr;
  // Walked from the end of the list, so of overlapping children the later one wins. Hidden
  // children match too. The point is in the parent's client coordinates, as is each child's
  // geometry.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    QWidget* c = Widget(*it);
    if (c && c->geometry().contains(point.x, point.y)) return *it;
  }
  QWidget* pw = Widget(parent);
  return pw && pw->rect().contains(point.x, point.y) ? parent : nullptr;
}

HWND GetActiveWindow() {
  return OnGuiThread([]() -> HWND {
    QWidget* w = QApplication::activeWindow();
    if (!w) w = QApplication::activeModalWidget();
    return w ? HandleOfWidget(w) : nullptr;
  });
}

HWND SetActiveWindow(HWND window) {
  return OnGuiThread([&]() -> HWND {
    // Read before the activation changes it. An unknown handle activates nothing but still returns
    // the active window.
    HWND old = GetActiveWindow();
    if (QWidget* w = Widget(window)) w->window()->activateWindow();
    return old;
  });
}

// Qt reports this application's windows, so a window of another program does not show up here.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND window) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    w->window()->raise();
    w->window()->activateWindow();
    return TRUE;
  });
}

BOOL BringWindowToTop(HWND window) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    // A child only rises above its siblings; SetForegroundWindow instead raises and activates the
    // top-level window that contains it.
    w->raise();
    if (w->isWindow()) w->activateWindow();
    return TRUE;
  });
}

HWND GetFocus() {
  return OnGuiThread([]() -> HWND {
    QWidget* w = QApplication::focusWidget();
    if (!w) {
      // Without a focus widget in the application, the active window's remembered focus child is
      // the answer.
      if (QWidget* active = QApplication::activeWindow()) w = active->focusWidget();
    }
    return w ? HandleOfWidget(w) : nullptr;
  });
}

HWND SetFocus(HWND window) {
  return OnGuiThread([&]() -> HWND {
    HWND old = GetFocus();
    QWidget* w = Widget(window);
    if (!w) return old;
    // In an inactive window setFocus merely notes the widget for later, so a visible window is
    // activated first for the keyboard to arrive there.
    if (!w->window()->isActiveWindow() && w->window()->isVisible()) w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return old;
  });
}

HWND GetCapture() {
  State& state = GetState();
  // The stored handle can outlive its window, so it is looked up again; a destroyed window counts
  // as no capture.
  return FindWindowData(state.capture) ? state.capture : nullptr;
}

HWND SetCapture(HWND window) {
  State& state = GetState();
  HWND old = GetCapture();
  state.capture = FindWindowData(window) ? window : nullptr;
  // The new capture is already stored, so a handler that calls GetCapture sees it. Capturing again
  // for the same window sends nothing.
  if (old && old != state.capture) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(state.capture));
  return old;
}

BOOL ReleaseCapture() {
  State& state = GetState();
  HWND old = GetCapture();
  // Cleared before the message, so a handler that calls ReleaseCapture again finds no capture and
  // sends no second message.
  state.capture = nullptr;
  if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    Window* data = FindWindowData(window);
    // While redraw is off the request is dropped, yet reported as done.
    if (data && !data->redraw) return TRUE;
    // RECT edges become a size: {10, 10, 50, 30} is 40 x 20 pixels. update() merely schedules
    // painting for the event loop; UpdateWindow paints at once.
    if (rect) w->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else w->update();
    return TRUE;
  });
}

// Qt keeps its own update region, which stays as it is; the result just tells whether the handle
// is valid.
BOOL ValidateRect(HWND window, const RECT*) { return IsWindow(window); }

BOOL UpdateWindow(HWND window) {
  return OnGuiThread([&]() -> BOOL {
    QWidget* w = Widget(window);
    if (!w) return FALSE;
    if (w->isVisible()) w->repaint();
    return TRUE;
  });
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT) {
  InvalidateRect(window, rect, TRUE);
  return UpdateWindow(window);
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  if (rect) *rect = {0, 0, 0, 0};
  return FALSE && IsWindow(window);
}

int GetSystemMetrics(int index) {
  // The screen sizes are measured; the other metrics are fixed numbers, and an index not listed
  // gives 0.
  QRect screen = ScreenRect();
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return screen.width();
    case SM_CYSCREEN: case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return screen.height();
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CMONITORS: return 1;
  }
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect r = screen ? screen->availableGeometry() : ScreenRect();
    *static_cast<RECT*>(data) = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
  }
  if (action == SPI_GETNONCLIENTMETRICS)
    return user_nonclient::GetNonClientMetrics(static_cast<NONCLIENTMETRICSA*>(data));
  // The same 400 ms as the timer of StartHover in input.cpp; change both together.
  if (action == SPI_GETMOUSEHOVERTIME && data) {
    *static_cast<UINT*>(data) = 400;
    return TRUE;
  }
  return FALSE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  EnsureApplication();
  QPoint p = QCursor::pos();
  *point = {p.x(), p.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  EnsureApplication();
  QCursor::setPos(x, y);
  return TRUE;
}
