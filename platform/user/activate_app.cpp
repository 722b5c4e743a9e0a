// WM_ACTIVATEAPP: when the process gains or loses activation (Qt's
// application state), every top-level window of the GUI thread is told,
// wParam TRUE or FALSE, as Win32 tells the windows of the thread that
// becomes active or inactive.
#include <QApplication>
#include <QObject>
#include <vector>

#include "platform/user/internal.h"

namespace user_internal {

void WatchApplicationActivation() {
  static bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
    bool now = state == Qt::ApplicationActive;
    if (now == active) return;
    active = now;
    std::vector<HWND> topLevel;
    {
      State& s = GetState();
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      for (const auto& [handle, window] : s.windows)
        if (!window->destroying && !window->parent && !(window->style & WS_CHILD)) topLevel.push_back(handle);
    }
    for (HWND window : topLevel)
      if (IsWindow(window)) SendMessageA(window, WM_ACTIVATEAPP, now ? TRUE : FALSE, 0);
  });
}

}  // namespace user_internal
