// SysListView32 in report style: columns, items with subitems, item data
// and states, the LVM_* messages (find, ensure visible, extended styles,
// sorting) and the LVN_* notifications, over a QTreeWidget.
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/focus_cues.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"
#include "platform/user/list_items.h"

namespace user_internal {
namespace {

// texts[0] is the item's own text and texts[n] that of subitem n. The vector may be shorter than
// the number of columns, and missing entries count as empty.
struct Row {
  std::vector<std::string> texts;
  LPARAM param = 0;
  // Only a record for finding differences. The live state is in the tree and is read with QtState.
  UINT state = 0;  // LVIS_SELECTED | LVIS_FOCUSED as last reported
};

// The defaults hold for the fields that the mask of LVM_INSERTCOLUMNA leaves out.
struct Column {
  std::string text;
  int format = LVCFMT_LEFT;
  int width = 50;
};

// rows[i] belongs to the tree's top-level item i, and columns[i] to header section i. Each
// insertion, deletion and sort has to change both sides alike.
struct ListViewData : ControlData {
  std::vector<Row> rows;
  std::vector<Column> columns;
  DWORD extended = 0;
  int selectionMark = -1;
  // Nesting depth of the Quiet scopes. While it is above zero, the signal handlers do not report
  // state changes.
  int programmatic = 0;
};

// Gives null once the window is gone. Code that has sent a notification must call this again,
// since the parent may have destroyed the window in its handler.
ListViewData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<ListViewData>();
  return static_cast<ListViewData*>(w->control.get());
}

QTreeWidget* TreeOf(HWND window) { return qobject_cast<QTreeWidget*>(WidgetOf(window)); }

// Only the low two bits of the format hold the alignment. The other flags are ignored, and a value
// that is neither right nor centre falls back to left.
Qt::Alignment AlignmentOf(int format) {
  return ((format & 3) == LVCFMT_RIGHT ? Qt::AlignRight : (format & 3) == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
         Qt::AlignVCenter;
}

// Reads the state from Qt, so it is right even before SyncStates has reported a change. A missing
// row gives 0.
UINT QtState(QTreeWidget* tree, int row) {
  UINT state = 0;
  QTreeWidgetItem* item = tree->topLevelItem(row);
  if (item && item->isSelected()) state |= LVIS_SELECTED;
  if (item && tree->currentItem() == item) state |= LVIS_FOCUSED;
  return state;
}

void NotifyChanged(HWND window, int row, UINT oldState, UINT newState, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = row;
  nm.iSubItem = 0;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = param;
  SendNotify(window, LVN_ITEMCHANGED, &nm.hdr);
}

// Compares the Qt selection with the states last reported and sends
// LVN_ITEMCHANGED for each row that changed.
void SyncStates(HWND window) {
  ListViewData* d = DataOf(window);
  QTreeWidget* tree = TreeOf(window);
  if (!d || !tree) return;
  // Rows are reported in row order, not in the order of events. When the selection moves from row
  // 3 to row 1, the parent first hears that row 1 gained it and then that row 3 lost it.
  for (size_t i = 0; i < d->rows.size(); ++i) {
    UINT now = QtState(tree, static_cast<int>(i));
    UINT old = d->rows[i].state;
    if (now == old) continue;
    // Stored before the parent is told. A handler that changes a state runs this function again,
    // and would otherwise report the same change twice.
    d->rows[i].state = now;
    NotifyChanged(window, static_cast<int>(i), old, now, d->rows[i].param);
    // The handler may have deleted rows or destroyed the window, so the data and the row limit are
    // checked anew before going on.
    d = DataOf(window);
    if (!d || i >= d->rows.size()) return;
  }
}

// Keeps changes made by messages from being reported through the Qt signals. Both pointers are
// used again at the end of the scope, so the window must outlive it. Notifications that could
// destroy the window belong outside it.
struct Quiet {
  QTreeWidget* tree;
  ListViewData* data;
  bool old;
  Quiet(QTreeWidget* t, ListViewData* d) : tree(t), data(d), old(t->blockSignals(true)) { ++d->programmatic; }
  ~Quiet() {
    tree->blockSignals(old);
    --data->programmatic;
  }
};

// Items painted the standard way, with grid lines on their right and
// bottom edges for LVS_EX_GRIDLINES. A delegate, not a style sheet: a style
// sheet would restyle the header and change its height.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Follows LVS_EX_GRIDLINES and is set by LVM_SETEXTENDEDLISTVIEWSTYLE.
  bool grid = false;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!grid) return;
    // The painter goes on to the next cells, so the pen must not stay changed.
    painter->save();
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    const QRect& r = option.rect;
    // QRect's right and bottom lie inside the rectangle, so the lines use the cell's last pixels
    // and do not run into its neighbours.
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
  }
};

// Selection colours of the system: highlight with its text while the list
// has the focus, the button face with window text otherwise.
void SetSelectionColours(QWidget* tree) {
  QPalette pal = tree->palette();
  pal.setColor(QPalette::Active, QPalette::Highlight, gdi_bridge::ColorOf(GetSysColor(COLOR_HIGHLIGHT)));
  pal.setColor(QPalette::Active, QPalette::HighlightedText, gdi_bridge::ColorOf(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  pal.setColor(QPalette::Inactive, QPalette::Highlight, gdi_bridge::ColorOf(GetSysColor(COLOR_BTNFACE)));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, gdi_bridge::ColorOf(GetSysColor(COLOR_WINDOWTEXT)));
  tree->setPalette(pal);
}

class ListView : public Hosted<QTreeWidget> {
 public:
  using Hosted<QTreeWidget>::Hosted;

 protected:
  // The focus rectangle round the focused row, over every column, while
  // the list has the focus; an empty list shows it where the first row
  // would be.
  void paintStandard(QPaintEvent* event) override {
    // The rows are painted first, so that the focus rectangle lies on top of them.
    QTreeWidget::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(viewport());
    // Negative when scrolled sideways, so the rectangle starts where the first column starts and
    // not at the visible edge.
    const int left = -horizontalOffset();
    const int width = header()->length();
    QRect row;
    if (QTreeWidgetItem* item = currentItem()) {
      QRect cell = visualItemRect(item);
      row = QRect(left, cell.top(), width, cell.height());
    } else if (topLevelItemCount() == 0) {
      // The same row height that LVM_GETCOUNTPERPAGE assumes.
      row = QRect(left, 0, width, fontMetrics().height() + 2);
    }
    // Cuts the rectangle at the right edge of the viewport. Scrolled by 30 in a viewport of 120,
    // 200 pixels of columns are cut to 150, which run from -30 to 119.
    if (row.width() > viewport()->width() - left) row.setWidth(viewport()->width() - left);
    PaintFocusRect(painter, row);
  }
};

QWidget* MakeListView(HWND handle, const CREATESTRUCTA& cs) {
  auto* tree = new ListView();
  tree->hwnd = handle;
  // The view does not take ownership of a delegate. Having the tree as its parent is what gets it
  // deleted.
  tree->setItemDelegate(new GridDelegate(tree));
  SetSelectionColours(tree);
  DWORD style = static_cast<DWORD>(cs.style);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setItemsExpandable(false);
  // QTreeWidget starts with one column, while this list has none until LVM_INSERTCOLUMNA.
  tree->setColumnCount(0);
  tree->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
  tree->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  // Without this Qt would hold narrow columns at the style's minimum, and a width of 0 could not
  // hide one.
  tree->header()->setMinimumSectionSize(0);
  // A stretched last column would not keep the width that the messages set.
  tree->header()->setStretchLastSection(false);
  tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setAllColumnsShowFocus(true);
  // A click can change both selection and focus and so raise both signals. The first to arrive
  // reports what has changed so far, and the second finds only what is left.
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, [handle] {
    ListViewData* d = DataOf(handle);
    if (d && !d->programmatic) SyncStates(handle);
  });
  QObject::connect(tree, &QTreeWidget::currentItemChanged, [handle](QTreeWidgetItem*, QTreeWidgetItem*) {
    ListViewData* d = DataOf(handle);
    if (d && !d->programmatic) SyncStates(handle);
  });
  // Shared by single and double clicks. The tree is looked up from the handle at each click, and
  // the item number is -1 when there is no item.
  auto click = [handle](QTreeWidgetItem* item, int column, UINT code) {
    QTreeWidget* t = TreeOf(handle);
    NMITEMACTIVATE nm{};
    nm.iItem = t && item ? t->indexOfTopLevelItem(item) : -1;
    nm.iSubItem = column;
    SendNotify(handle, code, &nm.hdr);
  };
  QObject::connect(tree, &QTreeWidget::itemClicked, [click](QTreeWidgetItem* i, int c) { click(i, c, NM_CLICK); });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [click](QTreeWidgetItem* i, int c) { click(i, c, NM_DBLCLK); });
  QObject::connect(tree->header(), &QHeaderView::sectionClicked, [handle](int section) {
    NMLISTVIEW nm{};
    // A click on the header concerns no item, so only the column number is given.
    nm.iItem = -1;
    nm.iSubItem = section;
    SendNotify(handle, LVN_COLUMNCLICK, &nm.hdr);
  });
  return tree;
}

// Rewrites text and alignment for each column, and blanks those the row has no text for. This is
// why it can be used after columns have moved as well as for a single new text.
void ShowRow(QTreeWidgetItem* item, const Row& row, const std::vector<Column>& columns) {
  for (size_t c = 0; c < columns.size(); ++c) {
    item->setText(static_cast<int>(c), c < row.texts.size() ? ToQString(row.texts[c]) : QString());
    item->setTextAlignment(static_cast<int>(c), AlignmentOf(columns[c].format));
  }
}

// Grows the row as needed: setting subitem 3 of a row with one text makes four entries, with 1 and
// 2 empty. A negative subitem is ignored and a null text stores an empty one. Text beyond the last
// column is kept, but not shown.
void SetText(Row& row, int sub, const char* text) {
  if (sub < 0) return;
  if (row.texts.size() <= static_cast<size_t>(sub)) row.texts.resize(static_cast<size_t>(sub) + 1);
  row.texts[static_cast<size_t>(sub)] = text ? text : "";
}

// Cuts the text to the buffer and always ends it: "Readme" with room for 4 gives "Rea" and returns
// 3. Without a buffer or room nothing is written and the result is 0.
LRESULT CopyOut(const std::string& s, LVITEMA* item) {
  if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
  size_t n = std::min(s.size(), static_cast<size_t>(item->cchTextMax - 1));
  std::memcpy(item->pszText, s.data(), n);
  item->pszText[n] = 0;
  return static_cast<LRESULT>(n);
}

// Changes only the bits named in the mask and tells nobody. The caller must then run SyncStates to
// report the change, or store the new state in the row to keep it silent.
void ApplyState(HWND window, int row, UINT state, UINT mask) {
  ListViewData* d = DataOf(window);
  QTreeWidget* tree = TreeOf(window);
  QTreeWidgetItem* item = tree->topLevelItem(row);
  if (!item) return;
  Quiet q(tree, d);
  if (mask & LVIS_SELECTED) {
    // The old selection is dropped first, so that a single-selection list does not end up with two
    // selected rows.
    if ((state & LVIS_SELECTED) && tree->selectionMode() == QAbstractItemView::SingleSelection) tree->clearSelection();
    item->setSelected(state & LVIS_SELECTED);
  }
  if (mask & LVIS_FOCUSED) {
    // NoUpdate keeps the focus apart from the selection, since each has its own bit in the mask.
    if (state & LVIS_FOCUSED) tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    else if (tree->currentItem() == item) tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
  }
}

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  ListViewData* d = DataOf(window);
  QTreeWidget* tree = TreeOf(window);
  if (!tree) return DefWindowProcA(window, message, wParam, lParam);
  // A reference into the window's data. After a notification it may dangle, so the deleting
  // branches go through a fresh d instead.
  auto& rows = d->rows;
  int count = static_cast<int>(rows.size());
  // Read as a signed 32-bit number, so that -1 works as "before the first" or "all" in the
  // messages that allow it.
  int index = static_cast<int>(static_cast<int32_t>(wParam));
  switch (message) {
    case LVM_INSERTCOLUMNA: {
      auto* col = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!col) return -1;
      // A position outside the range is moved to the nearest end: with two columns, 9 inserts at 2
      // and -5 at 0.
      int at = std::clamp(index, 0, static_cast<int>(d->columns.size()));
      Column c;
      if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "";
      if (col->mask & LVCF_FMT) c.format = col->fmt;
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      d->columns.insert(d->columns.begin() + at, c);
      // The texts from this position on move with their columns: a row of "a", "b" becomes "a",
      // "", "b" for an insertion at 1. Shorter rows need no change, as missing texts count as
      // empty.
      for (Row& r : rows)
        if (r.texts.size() > static_cast<size_t>(at)) r.texts.insert(r.texts.begin() + at, std::string());
      QStringList labels;
      for (const Column& x : d->columns) labels << ToQString(x.text);
      tree->setColumnCount(static_cast<int>(d->columns.size()));
      tree->setHeaderLabels(labels);
      // Qt adds the new section at the end, so each section may now stand for another column and
      // gets its width and alignment again.
      for (size_t i = 0; i < d->columns.size(); ++i) {
        tree->setColumnWidth(static_cast<int>(i), d->columns[i].width);
        tree->headerItem()->setTextAlignment(static_cast<int>(i), AlignmentOf(d->columns[i].format));
      }
      for (int r = 0; r < count; ++r) ShowRow(tree->topLevelItem(r), rows[static_cast<size_t>(r)], d->columns);
      return at;
    }
    case LVM_SETCOLUMNA:
    case LVM_GETCOLUMNA: {
      auto* col = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!col || index < 0 || index >= static_cast<int>(d->columns.size())) return FALSE;
      Column& c = d->columns[static_cast<size_t>(index)];
      if (message == LVM_GETCOLUMNA) {
        if (col->mask & LVCF_FMT) col->fmt = c.format;
        // Asked from the tree, because the user may have dragged the header since the width was
        // stored.
        if (col->mask & LVCF_WIDTH) col->cx = tree->columnWidth(index);
        if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
          size_t n = std::min(c.text.size(), static_cast<size_t>(col->cchTextMax - 1));
          std::memcpy(col->pszText, c.text.data(), n);
          col->pszText[n] = 0;
        }
        if (col->mask & LVCF_SUBITEM) col->iSubItem = index;
        return TRUE;
      }
      if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "", tree->headerItem()->setText(index, ToQString(c.text));
      if (col->mask & LVCF_FMT) c.format = col->fmt;
      if (col->mask & LVCF_WIDTH) c.width = col->cx, tree->setColumnWidth(index, col->cx);
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      if (index < 0 || index >= static_cast<int>(d->columns.size())) return FALSE;
      d->columns.erase(d->columns.begin() + index);
      // The later subitems move down by one, which keeps the texts under their columns.
      for (Row& r : rows)
        if (r.texts.size() > static_cast<size_t>(index)) r.texts.erase(r.texts.begin() + index);
      tree->setColumnCount(static_cast<int>(d->columns.size()));
      for (int r = 0; r < count; ++r) ShowRow(tree->topLevelItem(r), rows[static_cast<size_t>(r)], d->columns);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(d->columns.size()) ? tree->columnWidth(index) : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= static_cast<int>(d->columns.size())) return FALSE;
      // The low word is signed, so 0xFFFF becomes -1, which is LVSCW_AUTOSIZE. Both automatic
      // widths are handled the same way here.
      int width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) tree->resizeColumnToContents(index);
      else tree->setColumnWidth(index, width);
      // Stores the width Qt arrived at, so that the next column insertion, which sets all widths
      // again, does not undo an automatic one.
      d->columns[static_cast<size_t>(index)].width = tree->columnWidth(index);
      return TRUE;
    }
    case LVM_INSERTITEMA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      // Only whole items can be inserted. Subitem texts are set afterwards with LVM_SETITEMA or
      // LVM_SETITEMTEXTA.
      if (!item || item->iSubItem != 0) return -1;
      // A negative position or one beyond the end appends.
      int at = item->iItem < 0 || item->iItem > count ? count : item->iItem;
      Row row;
      if (item->mask & LVIF_TEXT) SetText(row, 0, item->pszText);
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      rows.insert(rows.begin() + at, row);
      {
        Quiet q(tree, d);
        auto* qi = new QTreeWidgetItem();
        ShowRow(qi, rows[static_cast<size_t>(at)], d->columns);
        // The tree takes ownership of the item. The block ends Quiet here, before the parent is
        // notified below.
        tree->insertTopLevelItem(at, qi);
      }
      // States given at insertion are applied without LVN_ITEMCHANGED. Storing them in the row
      // keeps the next SyncStates from reporting them as a change.
      if ((item->mask & LVIF_STATE) && (item->stateMask & item->state & (LVIS_SELECTED | LVIS_FOCUSED))) {
        ApplyState(window, at, item->state, item->stateMask);
        rows[static_cast<size_t>(at)].state = QtState(tree, at);
      }
      NMLISTVIEW nm{};
      nm.iItem = at;
      SendNotify(window, LVN_INSERTITEM, &nm.hdr);
      return at;
    }
    case LVM_SETITEMA:
    case LVM_GETITEMA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= count) return FALSE;
      Row& row = rows[static_cast<size_t>(item->iItem)];
      if (message == LVM_GETITEMA) {
        if (item->mask & LVIF_TEXT) {
          size_t sub = static_cast<size_t>(std::max(0, item->iSubItem));
          // A subitem without text reads as an empty string, not as an error.
          CopyOut(sub < row.texts.size() ? row.texts[sub] : std::string(), item);
        }
        if (item->mask & LVIF_PARAM) item->lParam = row.param;
        if (item->mask & LVIF_STATE) item->state = QtState(tree, item->iItem) & item->stateMask;
        return TRUE;
      }
      if (item->mask & LVIF_TEXT) {
        SetText(row, item->iSubItem, item->pszText);
        ShowRow(tree->topLevelItem(item->iItem), row, d->columns);
      }
      // The item data belongs to the whole row, so it is ignored when a subitem is addressed.
      if ((item->mask & LVIF_PARAM) && item->iSubItem == 0) row.param = item->lParam;
      if (item->mask & LVIF_STATE) {
        ApplyState(window, item->iItem, item->state, item->stateMask);
        // Must come last. The parent's handler may insert or delete rows, after which the row
        // reference is no longer valid.
        SyncStates(window);
      }
      return TRUE;
    }
    case LVM_SETITEMTEXTA: {
      // The row comes from wParam here. The structure's own iItem and mask are not looked at.
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) return FALSE;
      SetText(rows[static_cast<size_t>(index)], item->iSubItem, item->pszText);
      ShowRow(tree->topLevelItem(index), rows[static_cast<size_t>(index)], d->columns);
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) return 0;
      size_t sub = static_cast<size_t>(std::max(0, item->iSubItem));
      const Row& row = rows[static_cast<size_t>(index)];
      return CopyOut(sub < row.texts.size() ? row.texts[sub] : std::string(), item);
    }
    case LVM_DELETEITEM: {
      if (index < 0 || index >= count) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = index;
      nm.lParam = rows[static_cast<size_t>(index)].param;
      // Sent while the row still exists, so the parent can look at it and release what its item
      // data refers to.
      SendNotify(window, LVN_DELETEITEM, &nm.hdr);
      d = DataOf(window);
      // The handler may itself have deleted rows, so the index is checked against the present
      // number.
      if (!d || index >= static_cast<int>(d->rows.size())) return FALSE;
      d->rows.erase(d->rows.begin() + index);
      Quiet q(tree, d);
      delete tree->takeTopLevelItem(index);
      // Qt may hand focus or selection to a neighbour when an item goes. The new states are
      // recorded for all rows without a notification.
      for (size_t i = 0; i < d->rows.size(); ++i) d->rows[i].state = QtState(tree, static_cast<int>(i));
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW nm{};
      // One notification with item -1 stands for all rows, and no LVN_DELETEITEM follows for the
      // single ones.
      nm.iItem = -1;
      SendNotify(window, LVN_DELETEALLITEMS, &nm.hdr);
      d = DataOf(window);
      if (!d) return FALSE;
      d->rows.clear();
      Quiet q(tree, d);
      tree->clear();
      d->selectionMark = -1;
      return TRUE;
    }
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_SETITEMCOUNT:
      return TRUE;
    case LVM_GETNEXTITEM: {
      UINT flags = static_cast<UINT>(LOWORD(lParam));
      // The search starts after the given row, so -1 starts at the top. With rows 2 and 5
      // selected, repeated calls from -1 give 2, 5 and then -1. Flags add up: a row must meet each
      // one asked for, and with none set the next row is returned.
      for (int r = index + 1; r < count; ++r) {
        UINT state = QtState(tree, r);
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        return r;
      }
      return -1;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      if (index == -1) {
        for (int r = 0; r < count; ++r) ApplyState(window, r, item->state, item->stateMask);
      } else {
        if (index < 0 || index >= count) return FALSE;
        ApplyState(window, index, item->state, item->stateMask);
      }
      // Runs once after all rows are set, so the parent's handler already sees the final states.
      SyncStates(window);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return index >= 0 && index < count ? static_cast<LRESULT>(QtState(tree, index) & static_cast<UINT>(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return tree->selectedItems().size();
    case LVM_FINDITEMA: {
      auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      if (!find) return -1;
      // Starts after the given row and tests each row at most once. With LVFI_WRAP, five rows and
      // a start of 3, the order is 4, 0, 1, 2, 3, so the starting row comes last.
      for (int step = 1; step <= count; ++step) {
        int r = index + step;
        if (r >= count) {
          if (!(find->flags & LVFI_WRAP)) break;
          r -= count;
        }
        const Row& row = rows[static_cast<size_t>(r)];
        // If both item data and a string are asked for, both must match.
        if ((find->flags & LVFI_PARAM) && row.param != find->lParam) continue;
        if (find->flags & (LVFI_STRING | LVFI_PARTIAL)) {
          std::string wanted = find->psz ? find->psz : "";
          std::string have = row.texts.empty() ? std::string() : row.texts[0];
          // Cut to the length of the wanted text: "Readme" becomes "Read" and matches "read". A
          // text shorter than the wanted one cannot match.
          if (find->flags & LVFI_PARTIAL) have = have.substr(0, wanted.size());
          if (CompareNoCase(have, wanted) != 0) continue;
        }
        return r;
      }
      return -1;
    }
    case LVM_ENSUREVISIBLE:
      if (index < 0 || index >= count) return FALSE;
      tree->scrollToItem(tree->topLevelItem(index));
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = d->extended;
      // A mask of 0 means all bits. From 0x20, setting 0x1 with mask 0x1 gives 0x21, but with mask
      // 0 it gives 0x1.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      d->extended = (d->extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if (auto* delegate = dynamic_cast<GridDelegate*>(tree->itemDelegate())) {
        // Only the grid lines are acted on here. The other bits are just kept and returned when
        // asked for.
        bool grid = (d->extended & LVS_EX_GRIDLINES) != 0;
        if (delegate->grid != grid) {
          delegate->grid = grid;
          tree->viewport()->update();
        }
      }
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return d->extended;
    case LVM_GETTOPINDEX: {
      // Probes a point just inside the corner of the viewport. If no row is there, the answer is
      // 0.
      QTreeWidgetItem* top = tree->itemAt(2, 2);
      return top ? tree->indexOfTopLevelItem(top) : 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      // An estimate from the font, so it also works for an empty list. A font height of 14 gives
      // rows of 16, and a viewport of 100 then holds 6 whole ones. The result is at least 1.
      int rowHeight = std::max(1, tree->fontMetrics().height() + 2);
      return std::max(1, tree->viewport()->height() / rowHeight);
    }
    case LVM_GETSELECTIONMARK:
      return d->selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = d->selectionMark;
      d->selectionMark = static_cast<int>(lParam);
      return old;
    }
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      LPARAM sortParam = static_cast<LPARAM>(wParam);
      // Row numbers are sorted instead of the rows, so that the same order can then be applied to
      // both the rows and the tree items.
      std::vector<int> order(rows.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      // The callback gets the item data of two rows, not their numbers. It runs before anything is
      // moved, and rows it calls equal keep their order.
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(rows[static_cast<size_t>(a)].param, rows[static_cast<size_t>(b)].param, sortParam) < 0;
      });
      std::vector<Row> sorted;
      std::vector<QTreeWidgetItem*> items;
      Quiet q(tree, d);
      // Items are taken from the end and put in at the front, so taken[i] is still the item of old
      // row i.
      std::vector<QTreeWidgetItem*> taken;
      while (tree->topLevelItemCount()) taken.insert(taken.begin(), tree->takeTopLevelItem(tree->topLevelItemCount() - 1));
      // An order of 2, 0, 1 makes old row 2 the first one. Moving the row and its item in the same
      // step keeps the two lists parallel.
      for (int i : order) {
        sorted.push_back(rows[static_cast<size_t>(i)]);
        tree->addTopLevelItem(taken[static_cast<size_t>(i)]);
      }
      rows = std::move(sorted);
      return TRUE;
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || index < 0 || index >= count) return FALSE;
      // For a subitem the caller passes the column in the top field, so it must be read before the
      // rectangle is written.
      int column = message == LVM_GETSUBITEMRECT ? r->top : -1;
      QRect q = tree->visualItemRect(tree->topLevelItem(index));
      if (column >= 0) {
        // setLeft keeps the right edge and thereby changes the width, so the width has to be set
        // after it.
        q.setLeft(tree->header()->sectionViewportPosition(column));
        q.setWidth(tree->columnWidth(column));
      }
      // From viewport to window coordinates, which adds the header and the frame. One is added to
      // right and bottom below because RECT excludes those edges.
      QPoint o = tree->viewport()->mapTo(tree, QPoint(0, 0));
      *r = {q.left() + o.x(), q.top() + o.y(), q.right() + 1 + o.x(), q.bottom() + 1 + o.y()};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!hit) return -1;
      // The point comes in window coordinates, so the header's height and the frame must be taken
      // off before Qt is asked.
      QPoint p = tree->viewport()->mapFrom(tree, QPoint(hit->pt.x, hit->pt.y));
      QTreeWidgetItem* item = tree->itemAt(p);
      hit->iItem = item ? tree->indexOfTopLevelItem(item) : -1;
      hit->iSubItem = item ? tree->header()->logicalIndexAt(p.x()) : 0;
      // The whole row counts as the label, whichever part of it was hit.
      hit->flags = item ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      return hit->iItem;
    }
    case LVM_GETSTRINGWIDTHA:
      return lParam ? tree->fontMetrics().horizontalAdvance(ToQString(reinterpret_cast<const char*>(lParam))) : 0;
    case LVM_REDRAWITEMS: case LVM_UPDATE:
      tree->viewport()->update();
      return TRUE;
    case LVM_SETBKCOLOR: case LVM_SETTEXTCOLOR: case LVM_SETTEXTBKCOLOR: case LVM_SETIMAGELIST:
      return TRUE;
    case LVM_GETHEADER:
      return 0;
    case WM_SETREDRAW:
      DefWindowProcA(window, message, wParam, lParam);
      // Once drawing is allowed again, everything is repainted to show what changed in the
      // meantime.
      if (wParam) tree->viewport()->update();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      NMHDR nm{};
      SendNotify(window, NM_SETFOCUS, &nm);
      return 0;
    }
    case WM_KILLFOCUS: {
      NMHDR nm{};
      SendNotify(window, NM_KILLFOCUS, &nm);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(wParam);
      // The parent hears of the key before the tree acts on it, so it still sees the old
      // selection. Its answer is not used: the key is replayed in any case.
      SendNotify(window, LVN_KEYDOWN, &nm.hdr);
      ReplayInput(window, message, wParam, lParam);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_KEYUP: case WM_CHAR:
      // Replayed without Quiet, so the changes these inputs cause in the tree are reported through
      // SyncStates.
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterListViewClass(State& state) { AddClass(state, WC_LISTVIEWA, ListViewProc, MakeListView); }

}  // namespace user_internal
