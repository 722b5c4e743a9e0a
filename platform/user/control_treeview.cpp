// SysTreeView32: items with texts, item data and children, expanding,
// selection and the TVN_* notifications, over a QTreeWidget.
#include <QHeaderView>
#include <QTreeWidget>
#include <cstring>
#include <map>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"
#include "platform/user/list_items.h"

namespace user_internal {
namespace {

// Implements the tree view window class over a QTreeWidget. Programs hold numeric handles, which
// TreeData maps to widget items, while each item carries its handle, item data and original text
// under these roles. TreeProc looks items up through the map and edits the tree, with a Quiet
// object in place where Qt's signals should not be reported. The signals connected in MakeTree
// pass the user's own actions to the parent as notifications. The map must follow the tree:
// insertion adds an entry, and Forget removes entries before the items are destroyed.
constexpr int kParamRole = Qt::UserRole;
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kTextRole = Qt::UserRole + 2;

struct TreeData : ControlData {
  std::map<uintptr_t, QTreeWidgetItem*> items;
  // Handles are counted up from here and not reused, so one kept after its item was deleted fails
  // the lookup in ItemOf instead of reaching a newer item. The values also stay far from the
  // special TVI_ constants, which lie at the top of the address range.
  uintptr_t next = 0x1000;
  // Above zero while TreeProc itself changes the tree. The selection and expansion signals are
  // then dropped.
  int programmatic = 0;
  HTREEITEM lastSelected = nullptr;
};

TreeData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<TreeData>();
  return static_cast<TreeData*>(w->control.get());
}

QTreeWidget* TreeOf(HWND window) { return qobject_cast<QTreeWidget*>(WidgetOf(window)); }

HTREEITEM HandleOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<HTREEITEM>(item->data(0, kHandleRole).value<quintptr>()) : nullptr;
}

// A handle is only looked up, not dereferenced, so null, stale and special values all come back as
// a null item.
QTreeWidgetItem* ItemOf(TreeData* d, HTREEITEM handle) {
  auto it = d->items.find(reinterpret_cast<uintptr_t>(handle));
  return it == d->items.end() ? nullptr : it->second;
}

// Serves both TVM_GETITEMA and the notifications. Apart from hItem, it writes only the fields that
// the mask asks for.
void Fill(TVITEMA* out, QTreeWidgetItem* item, QTreeWidget* tree) {
  out->hItem = HandleOf(item);
  if (out->mask & TVIF_PARAM) out->lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
  if (out->mask & TVIF_TEXT && out->pszText && out->cchTextMax > 0) {
    // Read from the bytes stored by SetText and not from the displayed QString, so the program
    // gets back exactly what it passed in.
    std::string text = item->data(0, kTextRole).toByteArray().toStdString();
    // Longer text is cut to leave room for the terminator: with cchTextMax 10, 9 bytes are copied.
    size_t n = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, text.data(), n);
    out->pszText[n] = 0;
  }
  if (out->mask & TVIF_STATE) {
    UINT state = 0;
    if (item->isExpanded()) state |= TVIS_EXPANDED;
    if (tree->currentItem() == item) state |= TVIS_SELECTED;
    // A zero stateMask counts as no filter. Notify relies on this, as it leaves the mask at zero
    // and still wants the full state.
    out->state = state & (out->stateMask ? out->stateMask : 0xFFFF);
  }
  if (out->mask & TVIF_CHILDREN) out->cChildren = item->childCount() > 0 ? 1 : 0;
}

LRESULT Notify(HWND window, UINT code, UINT action, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem) {
  NMTREEVIEWA nm{};
  nm.action = action;
  QTreeWidget* tree = TreeOf(window);
  // Text is not requested, since these structures offer no buffer for it. An absent item keeps a
  // null handle and zero values.
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  if (oldItem) Fill(&nm.itemOld, oldItem, tree);
  if (newItem) Fill(&nm.itemNew, newItem, tree);
  return SendNotify(window, code, &nm.hdr);
}

// Keeps the text twice: the raw bytes for reading back and comparing, and the converted string for
// display. Both must change together. A null pointer and the callback value -1 are stored as empty
// text.
void SetText(QTreeWidgetItem* item, const char* text) {
  std::string s = text && text != reinterpret_cast<const char*>(-1) ? text : "";
  item->setData(0, kTextRole, QByteArray(s.data(), static_cast<int>(s.size())));
  item->setText(0, ToQString(s));
}

// Works from the leaves up, so children are reported before their parent. The notification goes
// out while the item still exists and its handle still resolves, so the parent can look at it. The
// widget item itself is left for the caller to delete.
void Forget(TreeData* d, QTreeWidgetItem* item, HWND window) {
  for (int i = 0; i < item->childCount(); ++i) Forget(d, item->child(i), window);
  Notify(window, TVN_DELETEITEMA, 0, item, nullptr);
  d->items.erase(reinterpret_cast<uintptr_t>(HandleOf(item)));
}

QWidget* MakeTree(HWND handle, const CREATESTRUCTA& cs) {
  auto* tree = new Hosted<QTreeWidget>();
  tree->hwnd = handle;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setRootIsDecorated(cs.style & TVS_LINESATROOT);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Reports changes made through the widget. Those made by TVM_SELECTITEM are skipped here because
  // that message sends its own pair of notifications.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, [handle](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    TreeData* d = DataOf(handle);
    if (!d || d->programmatic) return;
    Notify(handle, TVN_SELCHANGINGA, TVC_BYMOUSE, before, now);
    Notify(handle, TVN_SELCHANGEDA, TVC_BYMOUSE, before, now);
  });
  QObject::connect(tree, &QTreeWidget::itemExpanded, [handle](QTreeWidgetItem* item) {
    TreeData* d = DataOf(handle);
    if (d && !d->programmatic) Notify(handle, TVN_ITEMEXPANDEDA, TVE_EXPAND, nullptr, item);
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, [handle](QTreeWidgetItem* item) {
    TreeData* d = DataOf(handle);
    if (d && !d->programmatic) Notify(handle, TVN_ITEMEXPANDEDA, TVE_COLLAPSE, nullptr, item);
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [handle](QTreeWidgetItem*, int) {
    NMHDR nm{};
    SendNotify(handle, NM_DBLCLK, &nm);
  });
  return tree;
}

// Raises the counter for the length of a scope, so that early returns lower it again too. It
// counts instead of setting a flag because a parent may send further tree messages while handling
// a notification, such as TVN_DELETEITEMA.
struct Quiet {
  TreeData* d;
  explicit Quiet(TreeData* data) : d(data) { ++d->programmatic; }
  ~Quiet() { --d->programmatic; }
};

LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeData* d = DataOf(window);
  QTreeWidget* tree = TreeOf(window);
  if (!d || !tree) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case TVM_INSERTITEMA: {
      auto* insert = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
      if (!insert) return 0;
      QTreeWidgetItem* parent = nullptr;
      // A null parent and TVI_ROOT both mean the top level. An unknown parent fails with 0 before
      // anything is allocated.
      if (insert->hParent && insert->hParent != TVI_ROOT) {
        parent = ItemOf(d, insert->hParent);
        if (!parent) return 0;
      }
      auto* item = new QTreeWidgetItem();
      uintptr_t id = d->next++;
      item->setData(0, kHandleRole, QVariant::fromValue(static_cast<quintptr>(id)));
      SetText(item, (insert->item.mask & TVIF_TEXT) ? insert->item.pszText : "");
      item->setData(0, kParamRole, static_cast<qlonglong>((insert->item.mask & TVIF_PARAM) ? insert->item.lParam : 0));
      // Lets a program show the expand button on an item whose children it will add later.
      if ((insert->item.mask & TVIF_CHILDREN) && insert->item.cChildren)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      int count = parent ? parent->childCount() : tree->topLevelItemCount();
      // The end is the default place, and it also serves TVI_LAST and a null hInsertAfter.
      int at = count;
      if (insert->hInsertAfter == TVI_FIRST) {
        at = 0;
      } else if (insert->hInsertAfter == TVI_SORT) {
        // Scans for the first sibling that sorts after the new text, which presumes the siblings
        // are in order already. Between "a" and "c", a new "b" stops at "c" and gets position 1.
        // Equal texts do not stop the scan, so the new item follows them.
        std::string text = item->data(0, kTextRole).toByteArray().toStdString();
        at = 0;
        while (at < count) {
          QTreeWidgetItem* other = parent ? parent->child(at) : tree->topLevelItem(at);
          if (CompareNoCase(other->data(0, kTextRole).toByteArray().toStdString(), text) > 0) break;
          ++at;
        }
      } else if (insert->hInsertAfter && insert->hInsertAfter != TVI_LAST) {
        if (QTreeWidgetItem* after = ItemOf(d, insert->hInsertAfter))
          at = (parent ? parent->indexOfChild(after) : tree->indexOfTopLevelItem(after)) + 1;
        // The index lookup gives -1 for an item under another parent, which makes the position 0.
        // Following a real sibling gives at least 1, so 0 can only mean no match, and the item is
        // appended.
        if (at <= 0) at = count;
      }
      Quiet q(d);
      if (parent) parent->insertChild(at, item);
      else tree->insertTopLevelItem(at, item);
      // Done after the insertion because setExpanded has no effect on an item that is not yet in a
      // tree. The flag counts only if it is set in both state and stateMask.
      if ((insert->item.mask & TVIF_STATE) && (insert->item.stateMask & insert->item.state & TVIS_EXPANDED))
        item->setExpanded(true);
      d->items[id] = item;
      return static_cast<LRESULT>(id);
    }
    case TVM_DELETEITEM: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      // Deleting the current item makes Qt choose another, and that change should not be reported
      // as the user's selection.
      Quiet q(d);
      if (!handle || handle == TVI_ROOT) {
        // Each branch must be forgotten before clear() destroys its items, as Forget reads the
        // handle and data from them.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) Forget(d, tree->topLevelItem(i), window);
        tree->clear();
        d->items.clear();
        return TRUE;
      }
      QTreeWidgetItem* item = ItemOf(d, handle);
      if (!item) return FALSE;
      Forget(d, item, window);
      // Also deletes the children and takes the item out of the tree. Forget has already removed
      // the handles of the whole branch, so none is left pointing at freed items.
      delete item;
      return TRUE;
    }
    case TVM_EXPAND: {
      QTreeWidgetItem* item = ItemOf(d, reinterpret_cast<HTREEITEM>(lParam));
      if (!item) return FALSE;
      Quiet q(d);
      // The action sits in the two lowest bits and higher flag bits are ignored: 0x8001 gives 1,
      // which is TVE_COLLAPSE.
      UINT action = static_cast<UINT>(wParam) & 3;
      if (action == TVE_EXPAND) item->setExpanded(true);
      else if (action == TVE_COLLAPSE) item->setExpanded(false);
      else if (action == TVE_TOGGLE) item->setExpanded(!item->isExpanded());
      return TRUE;
    }
    case TVM_GETCOUNT:
      // The map holds items of all levels, so this counts the whole tree and not just the top.
      return static_cast<LRESULT>(d->items.size());
    case TVM_GETNEXTITEM: {
      // May be null: the root, caret and first visible queries do not need a starting item, and
      // the others test for it.
      QTreeWidgetItem* item = ItemOf(d, reinterpret_cast<HTREEITEM>(lParam));
      QTreeWidgetItem* found = nullptr;
      switch (wParam) {
        case TVGN_ROOT: found = tree->topLevelItem(0); break;
        case TVGN_CARET: found = tree->currentItem(); break;
        // Takes the item under a point just inside the top left corner of the viewport. The result
        // is null if no row is there.
        case TVGN_FIRSTVISIBLE: found = tree->itemAt(2, 2); break;
        case TVGN_CHILD:
          // For a null handle or TVI_ROOT the first child is the first top-level item.
          found = lParam == 0 || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT ? tree->topLevelItem(0)
                  : (item && item->childCount() ? item->child(0) : nullptr);
          break;
        case TVGN_PARENT: found = item ? item->parent() : nullptr; break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
          if (item) {
            QTreeWidgetItem* p = item->parent();
            int i = p ? p->indexOfChild(item) : tree->indexOfTopLevelItem(item);
            // Steps to the neighbour among the siblings. From index 0, TVGN_PREVIOUS gives -1,
            // which the range test below rejects, so the answer is a null handle.
            i += wParam == TVGN_NEXT ? 1 : -1;
            int n = p ? p->childCount() : tree->topLevelItemCount();
            if (i >= 0 && i < n) found = p ? p->child(i) : tree->topLevelItem(i);
          }
          break;
        case TVGN_NEXTVISIBLE: found = item ? tree->itemBelow(item) : nullptr; break;
        case TVGN_PREVIOUSVISIBLE: found = item ? tree->itemAbove(item) : nullptr; break;
      }
      return reinterpret_cast<LRESULT>(HandleOf(found));
    }
    case TVM_SELECTITEM: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      QTreeWidgetItem* item = handle ? ItemOf(d, handle) : nullptr;
      // An unknown handle is an error, but a null one is a valid request to clear the selection.
      if (handle && !item) return FALSE;
      if (wParam != TVGN_CARET) return TRUE;
      QTreeWidgetItem* before = tree->currentItem();
      // Selecting the current item again succeeds without notifying the parent.
      if (before == item) return TRUE;
      // Asked before the tree is touched, so a nonzero answer needs nothing undone.
      if (Notify(window, TVN_SELCHANGINGA, TVC_UNKNOWN, before, item)) return FALSE;
      {
        // The inner scope limits the silence to the change itself. Without it the signal handler
        // would send the notifications a second time, and ending it here means the parent is told
        // with reporting back on.
        Quiet q(d);
        tree->setCurrentItem(item);
        if (item) tree->scrollToItem(item);
      }
      Notify(window, TVN_SELCHANGEDA, TVC_UNKNOWN, before, item);
      return TRUE;
    }
    case TVM_GETITEMA: {
      auto* out = reinterpret_cast<TVITEMA*>(lParam);
      QTreeWidgetItem* item = out ? ItemOf(d, out->hItem) : nullptr;
      if (!item) return FALSE;
      Fill(out, item, tree);
      return TRUE;
    }
    case TVM_SETITEMA: {
      auto* in = reinterpret_cast<const TVITEMA*>(lParam);
      QTreeWidgetItem* item = in ? ItemOf(d, in->hItem) : nullptr;
      if (!item) return FALSE;
      Quiet q(d);
      if (in->mask & TVIF_TEXT) SetText(item, in->pszText);
      if (in->mask & TVIF_PARAM) item->setData(0, kParamRole, static_cast<qlonglong>(in->lParam));
      // Only states named in stateMask are touched: with TVIS_EXPANDED in the mask but not in
      // state, the item is collapsed, and without it in the mask the item stays as it is.
      if ((in->mask & TVIF_STATE) && (in->stateMask & TVIS_EXPANDED)) item->setExpanded(in->state & TVIS_EXPANDED);
      if ((in->mask & TVIF_STATE) && (in->stateMask & TVIS_BOLD)) {
        QFont f = item->font(0);
        f.setBold(in->state & TVIS_BOLD);
        item->setFont(0, f);
      }
      if (in->mask & TVIF_CHILDREN)
        item->setChildIndicatorPolicy(in->cChildren ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      QTreeWidgetItem* item = ItemOf(d, reinterpret_cast<HTREEITEM>(lParam));
      if (!item) return FALSE;
      Quiet q(d);
      // Opens the ancestors from the nearest up to the top level, since a row inside a collapsed
      // branch cannot be scrolled to. The item itself is not expanded.
      for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
      tree->scrollToItem(item);
      return TRUE;
    }
    case TVM_SORTCHILDREN: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      // The invisible root is the parent of the top-level items, so sorting them needs no separate
      // path.
      QTreeWidgetItem* parent = handle && handle != TVI_ROOT ? ItemOf(d, handle) : tree->invisibleRootItem();
      if (!parent) return FALSE;
      // Detaches the children without deleting them. Until addChildren puts them back, this list
      // is all that holds them.
      QList<QTreeWidgetItem*> children = parent->takeChildren();
      // Sorts one level only and leaves grandchildren in their order. Being stable, it keeps items
      // with equal texts in their previous order.
      std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CompareNoCase(a->data(0, kTextRole).toByteArray().toStdString(),
                             b->data(0, kTextRole).toByteArray().toStdString()) < 0;
      });
      parent->addChildren(children);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      // The sender places the item handle in the first bytes of the RECT that receives the answer,
      // so it has to be read before the rectangle is written.
      QTreeWidgetItem* item = ItemOf(d, *reinterpret_cast<HTREEITEM*>(r));
      if (!item) return FALSE;
      QRect q = tree->visualItemRect(item);
      // Qt returns an empty rectangle for an item that is not shown, for example one in a
      // collapsed branch.
      if (q.isEmpty()) return FALSE;
      // The item's rectangle is relative to the viewport, while the reply is relative to the whole
      // control, so the viewport's offset is added. With an offset of 1, a row from left 0 to
      // right() 99 is reported as 1 to 101, one past its last pixel.
      QPoint o = tree->viewport()->mapTo(tree, QPoint(0, 0));
      *r = {q.left() + o.x(), q.top() + o.y(), q.right() + 1 + o.x(), q.bottom() + 1 + o.y()};
      return TRUE;
    }
    case TVM_GETVISIBLECOUNT:
      // An estimate that takes a row as the font height plus 2: a viewport 200 high with a font
      // height of 18 gives 200 / 20 = 10. The inner max prevents a division by zero, and the outer
      // one makes the reply at least 1.
      return std::max(1, tree->viewport()->height() / std::max(1, tree->fontMetrics().height() + 2));
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      NMLVKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(wParam);
      // Sent before the key is replayed, so the parent hears of it while the selection is still
      // the old one.
      SendNotify(window, TVN_KEYDOWN, &nm.hdr);
      ReplayInput(window, message, wParam, lParam);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_KEYUP: case WM_CHAR:
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterTreeViewClass(State& state) { AddClass(state, WC_TREEVIEWA, TreeProc, MakeTree); }

}  // namespace user_internal
