// tooltips_class32: tools are windows or rectangles of windows with a
// text; the text becomes the Qt tool tip of the tool's widget while the
// tool tip control is active.
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Implements the tool tip window class by lending its texts to Qt. TipData keeps the registered
// tools, and TipProc edits that list in answer to messages. Apply then copies the texts to the
// tools' widgets, or empty strings while the control is inactive. Apart from the removal of a
// tool, changes reach the widgets through Apply, so a handler that alters a text or the active
// flag has to call it.
struct Tool {
  HWND window;
  UINT_PTR id;
  UINT flags;
  std::string text;
};

struct TipData : ControlData {
  std::vector<Tool> tools;
  bool active = true;
};

TipData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<TipData>();
  return static_cast<TipData*>(w->control.get());
}

// With TTF_IDISHWND the id is itself the tool's window handle, and t.window is only part of the
// key that Find compares.
HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.window; }

// Goes over the whole list each time. A widget has one tool tip, so if several tools lead to the
// same window, the last in the list wins.
void Apply(TipData* d) {
  for (const Tool& t : d->tools)
    if (QWidget* w = WidgetOf(ToolWindow(t))) w->setToolTip(d->active ? ToQString(t.text) : QString());
}

// A tool is identified by window and id together, and the first match is returned. The info
// pointer is read unchecked, so callers test it for null first.
Tool* Find(TipData* d, const TOOLINFOA* info) {
  for (Tool& t : d->tools)
    if (t.window == info->hwnd && t.id == info->uId) return &t;
  return nullptr;
}

QWidget* MakeTip(HWND handle, const CREATESTRUCTA&) {
  auto* w = new Hosted<QWidget>();
  w->hwnd = handle;
  w->setWindowFlags(Qt::ToolTip);
  return w;
}

LRESULT CALLBACK TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TipData* d = DataOf(window);
  if (!d) return 0;
  auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
  auto textOf = [](const TOOLINFOA* i) {
    // A null pointer, a string resource id and the value -1, which asks for the text by callback,
    // are not readable strings. They yield an empty text.
    return i->lpszText && !IS_INTRESOURCE(i->lpszText) && i->lpszText != reinterpret_cast<LPSTR>(-1)
               ? std::string(i->lpszText) : std::string();
  };
  switch (message) {
    case TTM_ADDTOOLA:
      if (!info) return FALSE;
      d->tools.push_back({info->hwnd, info->uId, info->uFlags, textOf(info)});
      Apply(d);
      return TRUE;
    case TTM_DELTOOLA:
      if (!info) return 0;
      for (auto it = d->tools.begin(); it != d->tools.end(); ++it)
        if (it->window == info->hwnd && it->id == info->uId) {
          // Must come before the erase: afterwards Apply no longer reaches this widget, and its
          // old tip would stay.
          if (QWidget* w = WidgetOf(ToolWindow(*it))) w->setToolTip(QString());
          d->tools.erase(it);
          // erase invalidates the iterator, so the loop has to stop here.
          break;
        }
      return 0;
    case TTM_UPDATETIPTEXTA:
    case TTM_SETTOOLINFOA:
      if (Tool* t = info ? Find(d, info) : nullptr) t->text = textOf(info);
      Apply(d);
      return 0;
    case TTM_GETTEXTA:
    case TTM_GETTOOLINFOA:
      if (Tool* t = info ? Find(d, info) : nullptr) {
        if (info->lpszText) {
          // wParam is the buffer's size in characters; without it the
          // buffer holds 80, the documented minimum.
          size_t size = wParam ? static_cast<size_t>(wParam) : 80;
          // With wParam 0 at most 79 characters are copied, which leaves the last of the 80 for
          // the terminator.
          size_t n = std::min(t->text.size(), size - 1);
          std::memcpy(info->lpszText, t->text.data(), n);
          info->lpszText[n] = '\0';
        }
        info->uFlags = t->flags;
        return TRUE;
      }
      return FALSE;
    case TTM_ACTIVATE:
      d->active = wParam != 0;
      // Switching off blanks the tips on the widgets but keeps the texts in the list, so switching
      // on again restores them.
      Apply(d);
      return 0;
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(d->tools.size());
    case TTM_RELAYEVENT: case TTM_SETDELAYTIME: case TTM_NEWTOOLRECTA: case TTM_SETMAXTIPWIDTH:
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterToolTipClass(State& state) { AddClass(state, TOOLTIPS_CLASSA, TipProc, MakeTip); }

}  // namespace user_internal
