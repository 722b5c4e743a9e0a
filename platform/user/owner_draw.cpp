// Owner-drawn list boxes and tabbed text.
#include "platform/user/owner_draw.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/internal.h"
#include "platform/user/owner_draw_list.h"

namespace {

// Writes and measures text with tab stops, and lets a list box's parent draw its items.
// TabbedTextOutA and GetTabbedTextExtentA share the walk in WalkTabs. MakeOwnerDrawList joins a
// list view to a delegate whose paint goes through SendDrawItem to the parent as WM_DRAWITEM, on a
// DC over the view's own painter. Row heights come from WM_MEASUREITEM, asked at creation or, for
// a dialog whose procedure is not set yet, later by MeasureDialogOwnerDrawItems. The capacity here
// is a process-wide test setting.
int g_listCapacity = 0;

// Walks the text, calling `segment` for each run between tabs at its x
// position; returns the width reached and the line height.
template <class Segment>
SIZE WalkTabs(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabs, int origin, int x, Segment segment) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // At least 8, so the division by `step` below is never by zero.
  int fallback = 8 * std::max<int>(1, tm.tmAveCharWidth);
  // Past the last of several stops the fallback step takes over as well.
  int step = tabCount == 1 && tabs && tabs[0] > 0 ? tabs[0] : fallback;
  int pos = x;
  int start = 0;
  if (count < 0) count = text ? static_cast<int>(std::strlen(text)) : 0;
  // Runs one past the end, so that the last run is flushed without a closing tab.
  for (int i = 0; i <= count; ++i) {
    if (i < count && text[i] != '\t') continue;
    SIZE size{};
    // Two tabs in a row leave an empty run, which is neither drawn nor measured but still moves to
    // the next stop.
    if (i > start) {
      segment(pos, text + start, i - start);
      GetTextExtentPoint32A(dc, text + start, i - start, &size);
    }
    pos += size.cx;
    if (i < count) {
      int relative = pos - origin;
      int next = -1;
      if (tabCount > 1 && tabs) {
        // Takes the first stop strictly beyond the position, so the stops have to be in ascending
        // order. With stops 30 and 60, text ending exactly at 30 goes on at 60.
        for (int t = 0; t < tabCount; ++t)
          if (tabs[t] > relative) {
            next = tabs[t];
            break;
          }
      }
      // The next multiple of the step: with step 40, position 55 gives (1 + 1) * 40 = 80, and
      // position 80 gives 120.
      if (next < 0) next = (relative / step + 1) * step;
      pos = origin + next;
    }
    start = i + 1;
  }
  return {pos - x, tm.tmHeight};
}

}  // namespace

LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin) {
  if (!dc || !text) return 0;
  SIZE s = WalkTabs(dc, text, count, tabCount, tabs, tabOrigin, x,
                    [&](int at, LPCSTR part, int length) { TextOutA(dc, at, y, part, length); });
  return MAKELONG(s.cx, s.cy);
}

DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabs) {
  if (!dc || !text) return 0;
  // With origin and start both 0 the stops fall as they do in TabbedTextOutA when its tabOrigin
  // equals x, so the widths agree.
  SIZE s = WalkTabs(dc, text, count, tabCount, tabs, 0, 0, [](int, LPCSTR, int) {});
  return MAKELONG(s.cx, s.cy);
}

namespace user_test {
// A negative count becomes 0, which means no limit.
void SetListBoxCapacity(int items) { g_listCapacity = std::max(0, items); }
}  // namespace user_test

namespace user_internal {

int ListBoxCapacity() { return g_listCapacity; }

namespace {

void SendDrawItem(HWND list, QPainter* painter, int row, UINT action, UINT state, const QRect& rect) {
  HWND parent = GetParent(list);
  if (!parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
  dis.itemID = static_cast<UINT>(row);
  dis.itemAction = action;
  dis.itemState = state | (IsWindowEnabled(list) ? 0 : ODS_DISABLED);
  dis.hwndItem = list;
  // QRect's right and bottom are inclusive, RECT's are exclusive: columns 0 to 99 give right =
  // 100.
  dis.rcItem = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
  // Row -1 stands for no item; asking for its data is skipped and itemData stays 0.
  if (row >= 0) dis.itemData = static_cast<ULONG_PTR>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  // Pairs with the restore below, so that pens, clips or fonts the parent sets do not carry over
  // to the next row.
  painter->save();
  HDC dc = gdi_bridge::CreatePainterDC(painter, painter->device());
  painter->setFont(FontOfWindow(list));
  if (Window* w = FindWindowData(list))
    if (w->font) SelectObject(dc, w->font);
  dis.hDC = dc;
  SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  gdi_bridge::ReleasePainterDC(dc);
  painter->restore();
}

class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // The list is the parent and so destroys the delegate.
  OwnerDrawDelegate(HWND list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    UINT state = 0;
    if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
    if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
    // Selection and focus changes also arrive as a full redraw; the parent tells them from the
    // state bits, not from the action.
    SendDrawItem(list_, painter, index.row(), ODA_DRAWENTIRE, state, option.rect);
  }
  // Rows as high as the list's item height and as wide as its horizontal
  // extent, which so becomes the horizontal scroll range.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The height of item 0 serves for each row, so rows are equally high.
    int height = static_cast<int>(SendMessageA(list_, LB_GETITEMHEIGHT, 0, 0));
    int extent = static_cast<int>(SendMessageA(list_, LB_GETHORIZONTALEXTENT, 0, 0));
    return {std::max(extent, 1), std::max(height, 1)};
  }

 private:
  HWND list_;
};

class OwnerDrawList : public Hosted<QListWidget> {
 protected:
  void paintEvent(QPaintEvent* event) override {
    Hosted<QListWidget>::paintEvent(event);
    // An empty list still shows where its focus is.
    if (count() == 0 && hasFocus()) {
      // Opened after the base class has finished its own painting of the viewport.
      QPainter painter(viewport());
      int height = static_cast<int>(SendMessageA(hwnd, LB_GETITEMHEIGHT, 0, 0));
      SendDrawItem(hwnd, &painter, -1, ODA_FOCUS, ODS_FOCUS, QRect(0, 0, viewport()->width(), height));
    }
  }
};

}  // namespace

Hosted<QListWidget>* MakeOwnerDrawList(HWND handle) {
  auto* list = new OwnerDrawList();
  // Set before the list can paint, because paintEvent sends its messages to this handle.
  list->hwnd = handle;
  list->setItemDelegate(new OwnerDrawDelegate(handle, list));
  return list;
}

namespace {

int Measure(HWND parent, UINT id, int width, int fallbackHeight) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = id;
  mis.itemWidth = static_cast<UINT>(std::max(0, width));
  // Filled in beforehand, so a parent that ignores the message hands the fallback back.
  mis.itemHeight = static_cast<UINT>(fallbackHeight);
  if (parent) SendMessageA(parent, WM_MEASUREITEM, id, reinterpret_cast<LPARAM>(&mis));
  return static_cast<int>(mis.itemHeight);
}

bool OwnerDrawnList(HWND window) {
  // A longer class name is cut to 15 characters and still cannot equal LISTBOX.
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  return std::strcmp(name, "LISTBOX") == 0 &&
         (GetWindowLongPtrA(window, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}

}  // namespace

// For a child window hMenu carries the control id. When the parent dialog has no procedure yet,
// `*height` is left as the caller set it.
void MeasureOwnerDrawItems(HWND, const CREATESTRUCTA& cs, int fallbackHeight, int* height) {
  // A dialog being made hears it once its procedure is set (below).
  Window* parent = FindWindowData(cs.hwndParent);
  if (parent && parent->dialog && !parent->dialog->proc) return;
  *height = Measure(cs.hwndParent, static_cast<UINT>(reinterpret_cast<uintptr_t>(cs.hMenu)), cs.cx, fallbackHeight);
}

void MeasureDialogOwnerDrawItems(HWND dialog) {
  Window* w = FindWindowData(dialog);
  if (!w) return;
  // A copy, since the parent's handler may create or destroy children during the loop; IsWindow
  // then skips those that have gone.
  std::vector<HWND> children = w->children;
  for (HWND child : children) {
    if (!IsWindow(child) || !OwnerDrawnList(child)) continue;
    RECT r{};
    GetClientRect(child, &r);
    // The present height is the fallback, so an unanswered question changes nothing.
    int fallback = static_cast<int>(SendMessageA(child, LB_GETITEMHEIGHT, 0, 0));
    int height = Measure(dialog, static_cast<UINT>(GetDlgCtrlID(child)), r.right - r.left, fallback);
    if (height != fallback) SendMessageA(child, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
  }
}

}  // namespace user_internal
