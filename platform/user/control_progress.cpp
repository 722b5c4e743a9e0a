// msctls_progress32: range, position, step.
#include <QProgressBar>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Implements the progress bar window class on top of a QProgressBar. Each window's range, position
// and step live in a record that DataOf creates on first use, and that record, not the widget, is
// what messages read and change. Messages that alter the range or position then run the show
// lambda, which brings the record into range and copies it to the widget. They reply with the
// values held before the change.
struct ProgressData : ControlData {
  int low = 0, high = 100, position = 0, step = 10;
};

ProgressData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<ProgressData>();
  // The cast is unchecked, so the window's control slot must hold this class's own record type.
  return static_cast<ProgressData*>(w->control.get());
}

QWidget* MakeProgress(HWND handle, const CREATESTRUCTA& cs) {
  auto* bar = new Hosted<QProgressBar>();
  bar->hwnd = handle;
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setOrientation((cs.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
  return bar;
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressData* d = DataOf(window);
  auto* bar = qobject_cast<QProgressBar*>(WidgetOf(window));
  if (!d || !bar) return DefWindowProcA(window, message, wParam, lParam);
  auto show = [&] {
    // The bounds go through min and max because std::clamp needs its lower bound first, and a
    // program may set low above high.
    d->position = std::clamp(d->position, std::min(d->low, d->high), std::max(d->low, d->high));
    bar->setRange(std::min(d->low, d->high), std::max(d->low, d->high));
    bar->setValue(d->position);
  };
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELRESULT(d->low, d->high);
      // PBM_SETRANGE packs both limits into lParam as signed 16-bit halves, while PBM_SETRANGE32
      // gives each its own full parameter.
      if (message == PBM_SETRANGE) d->low = static_cast<short>(LOWORD(lParam)), d->high = static_cast<short>(HIWORD(lParam));
      else d->low = static_cast<int>(wParam), d->high = static_cast<int>(lParam);
      show();
      return old;
    }
    case PBM_SETPOS: {
      int old = d->position;
      d->position = static_cast<int>(static_cast<int32_t>(wParam));
      show();
      return old;
    }
    case PBM_DELTAPOS: {
      int old = d->position;
      d->position += static_cast<int>(static_cast<int32_t>(wParam));
      show();
      return old;
    }
    case PBM_SETSTEP: {
      int old = d->step;
      d->step = static_cast<int>(static_cast<int32_t>(wParam));
      return old;
    }
    case PBM_STEPIT: {
      int old = d->position;
      d->position += d->step;
      // Stepping past the end starts again at the beginning.
      if (d->position > d->high) d->position = d->low + (d->position - d->high);
      show();
      return old;
    }
    case PBM_GETPOS:
      return d->position;
    case PBM_GETRANGE: {
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {d->low, d->high};
      return wParam ? d->low : d->high;
    }
    case PBM_SETBARCOLOR:
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterProgressClass(State& state) { AddClass(state, PROGRESS_CLASSA, ProgressProc, MakeProgress); }

}  // namespace user_internal
