// Top-level frames: the decorations the window manager draws follow the
// window styles (caption, system menu, minimise and maximise boxes, a
// sizing border), an owned window stays above its owner without being a Qt
// child of it (disabling the owner for a modal run leaves it usable), and
// closing from the frame becomes WM_SYSCOMMAND SC_CLOSE.
#include <QWidget>
#include <QWindow>

#include "platform/user/internal.h"

namespace user_internal {

Qt::WindowFlags FrameFlags(DWORD style) {
  Qt::WindowFlags flags = (style & WS_POPUP) ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint;
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  if (!caption && !(style & WS_THICKFRAME)) return flags | Qt::FramelessWindowHint;
  if (caption) flags |= Qt::WindowTitleHint;
  if (caption && (style & WS_SYSMENU)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (caption && (style & WS_MINIMIZEBOX)) flags |= Qt::WindowMinimizeButtonHint;
  if (caption && (style & WS_MAXIMIZEBOX) && (style & WS_THICKFRAME)) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

void SetWindowGeometry(HWND window, QWidget* widget, const QRect& geometry) {
  Window* w = FindWindowData(window);
  if (w && widget->isWindow() && !(w->style & WS_CHILD) && !(w->style & WS_THICKFRAME)) {
    // Without a sizing border only the program changes the size.
    widget->setFixedSize(geometry.size());
  }
  widget->setGeometry(geometry);
}

void LinkToOwner(HWND window) {
  Window* w = FindWindowData(window);
  if (!w || (w->style & WS_CHILD) || !w->widget) return;
  QWidget* owner = w->owner ? WidgetOf(w->owner) : nullptr;
  QWidget* widget = w->widget;
  if (!owner || !widget->isWindow()) return;
  owner = owner->window();
  owner->winId();
  widget->winId();
  if (QWindow* handle = widget->windowHandle()) handle->setTransientParent(owner->windowHandle());
}

}  // namespace user_internal
