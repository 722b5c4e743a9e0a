// LISTBOX: sorted and unsorted lists with item data, single, multiple and
// extended selection, the caret item and the anchor. LBN_SELCHANGE follows
// the user's changes only (and only with LBS_NOTIFY), as in Win32.
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <cstring>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"
#include "platform/user/list_items.h"
#include "platform/user/owner_draw_list.h"

namespace user_internal {
namespace {

// Per-window state beside the Qt widget. Row i of the QListWidget and items[i] are the same entry,
// so code that adds or removes one must do the same to the other. Text and item data are read from
// items, while the selection and the caret live only in the widget.
struct ListData : ControlData {
  std::vector<ListItem> items;
  // Minus one means no anchor. LB_SETSEL and LB_SETANCHORINDEX set it, and LB_DELETESTRING keeps
  // it on the same entry when rows move up.
  int anchor = -1;
  int horizontalExtent = 0;
  int itemHeight = 0;  // 0: the font's height
  bool scrollPending = false;  // the current item is scrolled into view later
  int pendingTop = -1;         // the row LB_SETTOPINDEX asked for, shown later
  // True while a zero timer waits, so that many scroll requests share one flush.
  bool flushQueued = false;
};

// Creates the state on first use. The cast is unchecked, so this must be called only for windows
// whose control slot belongs to this class.
ListData* DataOf(Window* w) {
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<ListData>();
  return static_cast<ListData*>(w->control.get());
}

ListData* DataOf(HWND window) { return DataOf(FindWindowData(window)); }

bool Multiple(DWORD style) { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool OwnerDrawn(DWORD style) { return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }

// Selection changes made by messages: the view hears none of them one by
// one (each would lay out every row of a list just filled) and repaints
// once when the loop runs.
struct SilentSelection {
  QListWidget* list;
  // Blocks the selection model, not the widget, so the view itself misses the changes. That is why
  // the destructor has to ask for a repaint.
  QSignalBlocker blocker;
  explicit SilentSelection(QListWidget* l) : list(l), blocker(l->selectionModel()) {}
  ~SilentSelection() { list->viewport()->update(); }
};

// Scrolling the current item into view waits for the loop too, or for the
// first question about the list's geometry.
void FlushScroll(ListData* d, QListWidget* list) {
  // The top row is applied before the current item, so when both are pending the current item ends
  // up in view even if that moves the top.
  if (d->pendingTop >= 0) {
    const int top = d->pendingTop;
    d->pendingTop = -1;
    // The row may have been deleted since it was asked for. item() then gives null and the request
    // is dropped.
    if (QListWidgetItem* item = list->item(top)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
  }
  if (!d->scrollPending) return;
  d->scrollPending = false;
  if (QListWidgetItem* current = list->currentItem()) list->scrollToItem(current);
}

// Scrolling lays out every row: a list filled entry by entry, each
// scrolled to the top, scrolls once when the loop runs.
void QueueFlush(HWND window, ListData* d, QListWidget* list) {
  if (d->flushQueued) return;
  d->flushQueued = true;
  // The list is the timer's context object, so Qt drops the call if the widget dies first. The
  // state is looked up again from the handle instead of keeping d, which may be gone by then.
  QTimer::singleShot(0, list, [window, list] {
    if (ListData* data = FindWindowData(window) ? DataOf(window) : nullptr) {
      data->flushQueued = false;
      FlushScroll(data, list);
    }
  });
}

// Leaves pendingTop alone: after LB_SETTOPINDEX 50 and LB_SETCURSEL 3, the flush puts row 50 on
// top and then scrolls just enough to show row 3.
void ScrollLater(HWND window, ListData* d, QListWidget* list) {
  d->scrollPending = true;
  QueueFlush(window, d, list);
}

// Blocks the widget's own signals, above all itemSelectionChanged, so changes made by messages
// send no LBN_SELCHANGE. The former blocking state is put back, so scopes can nest.
struct Quiet {
  QListWidget* list;
  bool old;
  explicit Quiet(QListWidget* l) : list(l), old(l->blockSignals(true)) {}
  ~Quiet() { list->blockSignals(old); }
};

QWidget* MakeList(HWND handle, const CREATESTRUCTA& cs) {
  DWORD style = static_cast<DWORD>(cs.style);
  Hosted<QListWidget>* list = OwnerDrawn(style) ? MakeOwnerDrawList(handle) : new Hosted<QListWidget>();
  list->hwnd = handle;
  // The styles are tested in order of strength: LBS_NOSEL wins over LBS_EXTENDEDSEL, which wins
  // over LBS_MULTIPLESEL.
  list->setSelectionMode((style & LBS_NOSEL) ? QAbstractItemView::NoSelection
                         : (style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                         : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The handlers capture the handle and look the window up at each signal, so they hold no pointer
  // that could go stale.
  QObject::connect(list, &QListWidget::itemSelectionChanged, [handle] {
    Window* w = FindWindowData(handle);
    if (w && (w->style & LBS_NOTIFY)) NotifyParent(handle, LBN_SELCHANGE);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [handle](QListWidgetItem*) {
    Window* w = FindWindowData(handle);
    if (w && (w->style & LBS_NOTIFY)) NotifyParent(handle, LBN_DBLCLK);
  });
  return list;
}

LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  ListData* d = DataOf(w);
  auto* list = qobject_cast<QListWidget*>(w->widget.data());
  if (!list) return DefWindowProcA(window, message, wParam, lParam);
  auto& items = d->items;
  // Taken before the message acts. Branches that add or remove an entry must remember that count
  // is still the old number.
  int count = static_cast<int>(items.size());
  // Only the low 32 bits count and they are read as signed, so 0xFFFFFFFF arrives as -1. Messages
  // that carry their row in lParam work it out for themselves.
  int index = static_cast<int>(static_cast<int32_t>(wParam));
  bool valid = index >= 0 && index < count;
  bool multiple = Multiple(w->style);
  auto text = [](LPARAM p) { return std::string(p ? reinterpret_cast<const char*>(p) : ""); };
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // A capacity of zero means no limit.
      if (ListBoxCapacity() && count >= ListBoxCapacity()) return LB_ERRSPACE;
      std::string s = text(lParam);
      // LB_INSERTSTRING ignores LBS_SORT and appends for a negative index. A position equal to
      // count is still valid and also appends.
      int at = message == LB_ADDSTRING ? ((w->style & LBS_SORT) ? SortedPosition(items, s) : count)
                                       : (index < 0 ? count : index);
      if (at > count) return LB_ERR;
      // Converted before the next line moves s away.
      QString shown = ToQString(s);
      items.insert(items.begin() + at, ListItem{std::move(s), 0});
      Quiet q(list);
      int caret = list->currentRow();
      list->insertItem(at, shown);
      // Qt may make a row current when one is inserted. If there was no caret before, it is taken
      // away again without touching the selection.
      if (caret < 0 && list->currentRow() >= 0) list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
      return at;
    }
    case LB_DELETESTRING: {
      if (!valid) return LB_ERR;
      items.erase(items.begin() + index);
      Quiet q(list);
      // Qt may move the selection to a neighbour; Win32 does not.
      if (multiple) {
        // The flags are saved without the deleted row, so they fit the new numbering. With rows 1
        // and 3 of four selected, deleting row 1 saves false, false, true, and the old row 3 is
        // selected again as row 2.
        std::vector<bool> selected;
        for (int r = 0; r < count; ++r)
          if (r != index) selected.push_back(list->item(r)->isSelected());
        // takeItem gives up ownership, so the item must be deleted here.
        delete list->takeItem(index);
        for (int r = 0; r < count - 1; ++r) list->item(r)->setSelected(selected[static_cast<size_t>(r)]);
      } else {
        // One selected row at most: only it is put back.
        SilentSelection silent(list);
        QList<QListWidgetItem*> before = list->selectedItems();
        // Remembered by pointer, since its row number may shift. It is null if the deleted row was
        // the selected one, because that item is about to be freed.
        QListWidgetItem* kept = before.isEmpty() || list->row(before.front()) == index ? nullptr : before.front();
        delete list->takeItem(index);
        list->clearSelection();
        if (kept) kept->setSelected(true);
      }
      if (d->anchor == index) d->anchor = -1;
      else if (d->anchor > index) --d->anchor;
      return static_cast<LRESULT>(items.size());
    }
    case LB_RESETCONTENT: {
      items.clear();
      Quiet q(list);
      list->clear();
      d->anchor = -1;
      return 0;
    }
    case LB_GETCOUNT:
      return count;
    case LB_GETTEXT:
      // The message carries no buffer size. The caller must have room for the text and its
      // terminator: "abc" writes four bytes and returns 3.
      if (!valid || !lParam) return LB_ERR;
      std::memcpy(reinterpret_cast<char*>(lParam), items[static_cast<size_t>(index)].text.c_str(),
                  items[static_cast<size_t>(index)].text.size() + 1);
      return static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size());
    case LB_GETTEXTLEN:
      return valid ? static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return valid ? items[static_cast<size_t>(index)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      items[static_cast<size_t>(index)].data = lParam;
      return TRUE;
    case LB_GETCURSEL: {
      // With multiple selection the answer is the caret row, selected or not. With single
      // selection it is the selected row, because LB_SETCARETINDEX can move the caret without
      // selecting.
      if (multiple) return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
      QList<QListWidgetItem*> selected = list->selectedItems();
      return selected.isEmpty() ? LB_ERR : list->row(selected.front());
    }
    case LB_SETCURSEL: {
      if (multiple) return LB_ERR;
      Quiet q(list);
      SilentSelection silent(list);
      list->clearSelection();
      // The selection is already cleared here. An index of -1 asks for just that and succeeds,
      // while another invalid index clears it too but returns LB_ERR.
      if (!valid) {
        list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return index == -1 ? 0 : LB_ERR;
      }
      list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
      ScrollLater(window, d, list);
      return index;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(static_cast<int32_t>(lParam == 0 ? wParam : wParam));
      if (i < 0 || i >= count) return LB_ERR;
      return list->item(i)->isSelected() ? 1 : 0;
    }
    case LB_SETSEL: {
      if (!multiple) return LB_ERR;
      int i = static_cast<int>(static_cast<int32_t>(lParam));
      Quiet q(list);
      // Minus one addresses every row and leaves the anchor where it was.
      if (i == -1) {
        for (int r = 0; r < count; ++r) list->item(r)->setSelected(wParam != 0);
        return 0;
      }
      if (i < 0 || i >= count) return LB_ERR;
      list->item(i)->setSelected(wParam != 0);
      d->anchor = i;
      return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!multiple) return LB_ERR;
      int first = message == LB_SELITEMRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
      int last = message == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      // Must be decided before the swap, as the extended form tells its intent by the order: 2 to
      // 5 selects rows 2 to 5, and 5 to 2 deselects the same rows.
      bool select = message == LB_SELITEMRANGE ? wParam != 0 : first <= last;
      if (first > last) std::swap(first, last);
      Quiet q(list);
      // The range is cut to existing rows: 2 to 9 in a list of four touches rows 2 and 3.
      for (int r = std::max(0, first); r <= std::min(last, count - 1); ++r) list->item(r)->setSelected(select);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multiple) return LB_ERR;
      return list->selectedItems().size();
    }
    case LB_GETSELITEMS: {
      if (!multiple) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Here index is not a row but the number of entries the caller's array can hold.
      for (int r = 0; r < count && n < index; ++r)
        if (list->item(r)->isSelected()) out[n++] = r;
      return n;
    }
    case LB_SETCARETINDEX: {
      if (!valid) return LB_ERR;
      Quiet q(list);
      list->setCurrentRow(index, QItemSelectionModel::NoUpdate);
      return 0;
    }
    case LB_GETCARETINDEX:
      // Without a current row a filled list reports row 0, and an empty one LB_ERR.
      return list->currentRow() >= 0 ? list->currentRow() : (count ? 0 : LB_ERR);
    case LB_SETANCHORINDEX:
      if (!valid) return LB_ERR;
      d->anchor = index;
      return 0;
    case LB_GETANCHORINDEX:
      return d->anchor;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return FindItem(items, index, text(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (multiple) return LB_ERR;
      int found = FindItem(items, index, text(lParam), false);
      // Goes through LB_SETCURSEL so that selecting, silence and scrolling work the same way.
      if (found >= 0) ListProc(window, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      return found;
    }
    case LB_GETTOPINDEX: {
      // A waiting scroll must be carried out first, or the answer would describe the old position.
      FlushScroll(d, list);
      QListWidgetItem* top = list->itemAt(2, 2);
      return top ? list->row(top) : 0;
    }
    case LB_SETTOPINDEX:
      if (!valid) return LB_ERR;
      // The newer request wins over an earlier one to show the current item.
      d->scrollPending = false;
      d->pendingTop = index;
      QueueFlush(window, d, list);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return d->horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
      // An owner that sends the same extent at each draw must not cause a new layout, which would
      // make it draw again.
      if (d->horizontalExtent == std::max(0, index)) return 0;
      d->horizontalExtent = std::max(0, index);
      // The rows' width is the extent; an owner may set it while it draws,
      // so the rows are laid out again afterwards.
      if (OwnerDrawn(w->style)) QTimer::singleShot(0, list, [list] { list->doItemsLayout(); });
      return 0;
    case LB_GETITEMHEIGHT:
      return d->itemHeight > 0 ? d->itemHeight : list->fontMetrics().height();
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      d->itemHeight = LOWORD(lParam);
      list->doItemsLayout();
      return 0;
    case WM_CREATE:
      if (OwnerDrawn(w->style) && lParam)
        MeasureOwnerDrawItems(window, *reinterpret_cast<CREATESTRUCTA*>(lParam), list->fontMetrics().height(), &d->itemHeight);
      return 0;
    case LB_SETTABSTOPS: case LB_SETCOLUMNWIDTH: case LB_INITSTORAGE: case LB_SETCOUNT:
      return 0;
    case LB_GETITEMRECT: {
      FlushScroll(d, list);
      if (!valid || !lParam) return LB_ERR;
      // The rectangle is in viewport coordinates and is shifted by the frame to those of the
      // window. QRect's right and bottom are inclusive and RECT's are not: a row from 0 to 99 with
      // an offset of 1 gives left 1 and right 101.
      QRect r = list->visualItemRect(list->item(index));
      QPoint o = list->viewport()->mapTo(list, QPoint(0, 0));
      *reinterpret_cast<RECT*>(lParam) = {r.left() + o.x(), r.top() + o.y(), r.right() + 1 + o.x(), r.bottom() + 1 + o.y()};
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      FlushScroll(d, list);
      QPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      QListWidgetItem* item = list->itemAt(list->viewport()->mapFrom(list, p));
      // A high word of 1 tells the caller that the point is on no row.
      return item ? list->row(item) : MAKELRESULT(count, 1);
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (w->style & LBS_NOTIFY) NotifyParent(window, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & LBS_NOTIFY) NotifyParent(window, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
      // No Quiet is held here, so selection changes caused by this input do reach the parent.
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterListBoxClass(State& state) { AddClass(state, "LISTBOX", ListProc, MakeList); }

}  // namespace user_internal
