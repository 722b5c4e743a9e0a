// SysTabControl32 over a QTabBar: items with text and data, the current
// item, TCN_SELCHANGING (which may refuse) and TCN_SELCHANGE.
#include <QTabBar>
#include <cstring>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Implements the tab control window class over a QTabBar. The item list and current index in
// TabData are the reference, and TabProc changes them in step with the bar so that both use the
// same indexes. Changes that TabProc makes itself are wrapped in quiet, which raises a counter.
// The signal handler in MakeTab ignores what arrives while that counter is above zero, so
// notifications to the parent come from the user's own tab changes.
struct TabItem {
  std::string text;
  LPARAM param = 0;
};

struct TabData : ControlData {
  std::vector<TabItem> items;
  // Index into items, or -1 when no tab is current.
  int current = -1;
  // A depth count and not a flag, so that one guarded change inside another does not end the outer
  // guard early.
  int programmatic = 0;
};

TabData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<TabData>();
  return static_cast<TabData*>(w->control.get());
}

QWidget* MakeTab(HWND handle, const CREATESTRUCTA&) {
  auto* bar = new Hosted<QTabBar>();
  bar->hwnd = handle;
  bar->setDrawBase(true);
  bar->setExpanding(false);
  // Captures the handle and not the record, so the record and widget are looked up anew on each
  // signal and a window that is gone ends the handler.
  QObject::connect(bar, &QTabBar::currentChanged, [handle](int now) {
    TabData* d = DataOf(handle);
    auto* b = qobject_cast<QTabBar*>(WidgetOf(handle));
    if (!d || !b || d->programmatic || now == d->current) return;
    NMHDR nm{};
    // Qt has already switched tabs at this point, so a nonzero answer is honoured by switching
    // back to d->current, which still holds the old tab. The counter keeps that switch from asking
    // the parent again.
    if (SendNotify(handle, TCN_SELCHANGING, &nm)) {
      ++d->programmatic;
      b->setCurrentIndex(d->current);
      --d->programmatic;
      return;
    }
    // Stored before TCN_SELCHANGE goes out, so a parent that sends TCM_GETCURSEL from its handler
    // gets the new tab.
    d->current = now;
    NMHDR changed{};
    SendNotify(handle, TCN_SELCHANGE, &changed);
  });
  return bar;
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TabData* d = DataOf(window);
  auto* bar = qobject_cast<QTabBar*>(WidgetOf(window));
  if (!d || !bar) return DefWindowProcA(window, message, wParam, lParam);
  // Taken before the message is handled: in the insert case below it is still the old number of
  // tabs.
  int count = static_cast<int>(d->items.size());
  int index = static_cast<int>(static_cast<int32_t>(wParam));
  auto quiet = [&](auto f) {
    ++d->programmatic;
    f();
    --d->programmatic;
  };
  switch (message) {
    case TCM_INSERTITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item || index < 0) return -1;
      // An index past the end appends: with 3 tabs, a request for 10 inserts at 3.
      int at = std::min(index, count);
      TabItem t;
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      d->items.insert(d->items.begin() + at, t);
      // QTabBar picks a current tab by itself when the first one is added, and that signal must
      // not reach the parent.
      quiet([&] { bar->insertTab(at, ToQString(t.text)); });
      // The first tab becomes current. Later, a tab inserted at or before the current one pushes
      // it along: with current 1, inserting at 0 makes it 2, which is the same tab as before.
      if (d->current < 0) d->current = 0;
      else if (at <= d->current && count > 0) ++d->current;
      quiet([&] { bar->setCurrentIndex(d->current); });
      return at;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      d->items.erase(d->items.begin() + index);
      quiet([&] { bar->removeTab(index); });
      // Deleting the current tab leaves none current in the record. Deleting an earlier one shifts
      // the index down: with current 3, deleting 1 gives 2.
      if (index == d->current) d->current = -1;
      else if (index < d->current) --d->current;
      quiet([&] { bar->setCurrentIndex(d->current); });
      return TRUE;
    case TCM_DELETEALLITEMS:
      d->items.clear();
      quiet([&] { while (bar->count()) bar->removeTab(0); });
      d->current = -1;
      return TRUE;
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETCURSEL:
      return d->current;
    case TCM_SETCURSEL: {
      if (index < 0 || index >= count) return -1;
      int old = d->current;
      d->current = index;
      // Quiet, so a selection made by message sends neither TCN_SELCHANGING nor TCN_SELCHANGE.
      quiet([&] { bar->setCurrentIndex(index); });
      return old;
    }
    case TCM_GETITEMA:
    case TCM_SETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (!item || index < 0 || index >= count) return FALSE;
      TabItem& t = d->items[static_cast<size_t>(index)];
      if (message == TCM_SETITEMA) {
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText, bar->setTabText(index, ToQString(t.text));
        if (item->mask & TCIF_PARAM) t.param = item->lParam;
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // One place is kept for the terminator: a buffer of 8 receives at most 7 characters. The
        // cchTextMax > 0 test above keeps this subtraction from going negative.
        size_t n = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, t.text.data(), n);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || index < 0 || index >= count) return FALSE;
      // QRect's right and bottom are the last pixels inside, while a RECT's lie one past them. A
      // tab at left 0 and 50 wide has right() 49 and is reported as 50.
      QRect q = bar->tabRect(index);
      *r = {q.left(), q.top(), q.right() + 1, q.bottom() + 1};
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int tabHeight = bar->sizeHint().height();
      // A nonzero wParam grows a display area to the control's size, and zero shrinks the control
      // to its display area. With tabs 20 high, (0, 0, 200, 100) shrinks to (2, 20, 198, 98).
      if (wParam) r->top -= tabHeight, r->left -= 2, r->right += 2, r->bottom += 2;
      else r->top += tabHeight, r->left += 2, r->right -= 2, r->bottom -= 2;
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_MOUSEMOVE: case WM_KEYDOWN: case WM_KEYUP:
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterTabClass(State& state) { AddClass(state, WC_TABCONTROLA, TabProc, MakeTab); }

}  // namespace user_internal
