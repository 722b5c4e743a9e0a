// Qt widgets that belong to a window handle: painting goes through the
// window procedure when the window is subclassed or of a class of its own.
#pragma once

#include <QPaintEvent>
#include <QWidget>
#include <functional>

#include "platform/kernel/win_types.h"

namespace user_internal {

// Runs WM_PAINT through the window procedure when it is not the class's
// standard one; `basePaint` paints the Qt way. Returns true when handled.
bool PaintThroughProcedure(HWND window, QWidget* widget, QPaintEvent* event,
                           const std::function<void()>& basePaint);

template <class Base>
class Hosted : public Base {
 public:
  using Base::Base;
  HWND hwnd = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!PaintThroughProcedure(hwnd, this, event, [&] { paintStandard(event); })) paintStandard(event);
  }
  // The control's own painting, which DefWindowProc's WM_PAINT runs too;
  // controls that add to Qt's picture (focus cues) override it.
  virtual void paintStandard(QPaintEvent* event) { Base::paintEvent(event); }
};

}  // namespace user_internal
