// The control classes' members that do more than send one message.
#include <cstring>
#include <vector>

#include "platform/mfc/mfc.h"

// Wraps control messages that need a structure, a buffer or a conversion. The list view methods
// fill an LVITEM or LVCOLUMN whose mask tells the control which fields count. The text getters
// size their buffer from the length message or enlarge it until the text fits. The tooltip methods
// share Info, which builds the window and id pair that identifies a tool, so a tool is found again
// only with the same arguments as in AddTool.
void CEdit::GetSel(int& start, int& end) const {
  // The message's return value packs both ends into 16 bits each; the two pointers deliver them in
  // full width.
  DWORD s = 0, e = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CComboBox::GetLBText(int index, CString& text) const {
  int length = GetLBTextLen(index);
  // A negative length is the control's error answer, for instance for an index out of range. It
  // has to be caught before it becomes a buffer size.
  if (length < 0) {
    text.Empty();
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  GetLBText(index, buffer.data());
  text = buffer.data();
}

void CListBox::GetText(int index, CString& text) const {
  int length = GetTextLen(index);
  if (length < 0) {
    text.Empty();
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  GetText(index, buffer.data());
  text = buffer.data();
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMN col{};
  col.mask = LVCF_FMT | LVCF_TEXT;
  col.fmt = format;
  col.pszText = const_cast<LPSTR>(heading ? heading : "");
  // For width and subItem, -1 means "not given": the mask bit stays off and the control uses its
  // default. A width of 0 is passed on as a real value.
  if (width != -1) col.mask |= LVCF_WIDTH, col.cx = width;
  if (subItem != -1) col.mask |= LVCF_SUBITEM, col.iSubItem = subItem;
  return InsertColumn(column, &col);
}

int CListCtrl::InsertItem(int index, LPCTSTR text) {
  return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
  LVITEM item{};
  item.mask = mask;
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(text ? text : "");
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = param;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCTSTR text) {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<LPSTR>(text ? text : "");
  // This message takes the item index from wParam and only the column and text from the structure,
  // so iItem and mask stay zero.
  return Call(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int CListCtrl::GetItemText(int index, int subItem, LPTSTR buffer, int size) const {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  item.cchTextMax = size;
  return Call(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  std::vector<char> buffer(1024);
  for (;;) {
    int n = GetItemText(index, subItem, buffer.data(), static_cast<int>(buffer.size()));
    // A result of size - 1 may be a cut text. With 1024 bytes, 1022 characters are accepted, while
    // 1023 lead to another try with 4096.
    if (n < static_cast<int>(buffer.size()) - 1) return CString(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  // The zeroed structure makes the result 0 when GetItem fills in nothing, which cannot be told
  // from a stored 0.
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item{};
  item.state = state;
  item.stateMask = mask;
  // Only the bits set in mask change. An index of -1 applies the change to all items of the
  // control.
  return Call(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void CProgressCtrl::GetRange(int& low, int& high) const {
  PBRANGE range{0, 0};
  ::SendMessageA(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  low = range.iLow;
  high = range.iHigh;
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  RECT none{0, 0, 0, 0};
  return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, none, parent, 0);
}

namespace {

// Builds the identity of a tool. With toolId 0 the tool is the window itself: its handle serves as
// the id and its parent, if it has one, as the owner. With another toolId the tool is an area
// inside the window, which is then the owner itself.
TOOLINFOA Info(CWnd* window, UINT_PTR toolId) {
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = window ? window->m_hWnd : nullptr;
  info.uId = toolId;
  if (toolId == 0 && window) {
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = reinterpret_cast<UINT_PTR>(window->m_hWnd);
    if (HWND parent = ::GetParent(window->m_hWnd)) info.hwnd = parent;
  }
  return info;
}

}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT_PTR toolId) {
  TOOLINFOA info = Info(window, toolId);
  // TTF_SUBCLASS lets the tooltip watch the window's mouse messages by itself, so the program need
  // not relay them.
  if (toolId != 0 && window) info.uFlags = TTF_SUBCLASS, info.hwnd = window->m_hWnd;
  // Without a rectangle the tool covers the whole client area as it is now; a later resize does
  // not change it.
  if (rect) info.rect = *rect;
  else if (window) ::GetClientRect(window->m_hWnd, &info.rect);
  info.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR toolId) {
  TOOLINFOA info = Info(window, toolId);
  if (toolId != 0 && window) info.hwnd = window->m_hWnd;
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR toolId) {
  TOOLINFOA info = Info(window, toolId);
  if (toolId != 0 && window) info.hwnd = window->m_hWnd;
  info.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* window, UINT_PTR toolId) const {
  TOOLINFOA info = Info(window, toolId);
  if (toolId != 0 && window) info.hwnd = window->m_hWnd;
  // The size travels in wParam, so the control can store at most 1023 characters and the final
  // null.
  char buffer[1024] = {};
  info.lpszText = buffer;
  ::SendMessageA(m_hWnd, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  text = buffer;
}

// A position is the item's index + 1, so that null is the end.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  return reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(-1, LVNI_SELECTED) + 1));
}

// Returns the item the position stands for and moves the position on to the next selected one.
// With items 2 and 5 selected, the first position is 3; the calls return 2 and 5, leaving 6 and
// then null. The position must not be null on entry.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
  int current = static_cast<int>(reinterpret_cast<intptr_t>(position)) - 1;
  position = reinterpret_cast<POSITION>(static_cast<intptr_t>(GetNextItem(current, LVNI_SELECTED) + 1));
  return current;
}
