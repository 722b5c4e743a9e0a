// The coloured list box.
#include "kelmora/xlistbox.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kelmora {
namespace {

// Keeps each entry's colours as two bytes in front of its text inside the list's own strings, so
// they move and disappear with the entry. AddColouredEntry writes that prefix, RawText reads the
// whole string back and Visible cuts the prefix off for searching, drawing and copying. DrawItem
// also measures what it paints and widens the horizontal scroll range through widest_, which
// ResetContent and SetFont put back to zero.
constexpr COLORREF kColours[16] = {
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(128, 0, 0),   RGB(0, 128, 0),
    RGB(128, 128, 0),   RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255)};

std::string RawText(HWND list, int index) {
  LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // One byte more than the reported length, because LB_GETTEXT also writes a terminating null; the
  // resize below cuts it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

// A string of two bytes or fewer holds no visible text and gives an empty result.
std::string Visible(const std::string& raw) { return raw.size() > 2 ? raw.substr(2) : std::string(); }

std::string Lower(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CXListBox, CListBox)
  ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
  ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
  ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
END_MESSAGE_MAP()

COLORREF CXListBox::ColourOf(int index) { return index >= 0 && index < 16 ? kColours[index] : kColours[0]; }

CXListBox::CXListBox()
    : window_(::GetSysColor(COLOR_WINDOW)),
      highlight_(::GetSysColor(COLOR_HIGHLIGHT)),
      windowText_(::GetSysColor(COLOR_WINDOWTEXT)),
      highlightText_(::GetSysColor(COLOR_HIGHLIGHTTEXT)) {}

void CXListBox::ComputeTabs(int referenceWidth) {
  referenceWidth_ = referenceWidth;
  // Tab stops are pixel distances from the start of the text: with a tab size of 8 and a reference
  // width of 7 they lie at 56, 112, 168 and so on up to 5600.
  for (int i = 0; i < 100; ++i) tabs_[i] = (i + 1) * tabSize_ * referenceWidth_;
}

void CXListBox::SetTabSize(int characters) {
  // At least 1, so that the stops keep rising once a character width is known.
  tabSize_ = std::max(1, characters);
  ComputeTabs(referenceWidth_);
}

int CXListBox::AddColouredEntry(int textColour, int backColour, LPCTSTR text, int index) {
  if (!m_hWnd) return LB_ERR;  // the window's end detaches it
  // The colours are fixed in the entry when it is added; switching them off leaves the entries
  // already in the list as they are.
  if (!coloursEnabled_) textColour = Black, backColour = White;
  if (textColour < 0 || textColour > 15) textColour = Black;
  if (backColour < 0 || backColour > 15) backColour = White;
  std::string item;
  // The + 1 keeps both bytes non-zero, as the item is passed on as a null-terminated string and
  // Black (0) would end it at once. Red on White is stored as the bytes 11 and 2.
  item += static_cast<char>(textColour + 1);
  item += static_cast<char>(backColour + 1);
  for (const char* p = text ? text : ""; *p; ++p) item += (*p == '\r' || *p == '\n') ? ' ' : *p;
  // Filling a list adds many entries: their messages go straight to the
  // list's own procedure (this object is its only subclass).
  auto call = [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return static_cast<int>(m_pfnSuper ? ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                                       : ::SendMessageA(m_hWnd, message, wParam, lParam));
  };
  const LPARAM entry = reinterpret_cast<LPARAM>(item.c_str());
  // LB_ADDSTRING respects a sorted list's order, while LB_INSERTSTRING puts the entry exactly at
  // the index.
  int at = index == -1 ? call(LB_ADDSTRING, 0, entry) : call(LB_INSERTSTRING, static_cast<WPARAM>(index), entry);
  if (at == LB_ERRSPACE) {
    int count = GetCount();
    if (count < 2) return at;
    SetRedraw(FALSE);
    // Deleting index 0 repeatedly removes entries from the top. At least one stays: a list of 5
    // loses 4, a list of 100 loses 20. The retry goes through LB_ADDSTRING whatever index was
    // asked for.
    for (int i = std::min(20, count - 1); i > 0; --i) DeleteString(0);
    at = call(LB_ADDSTRING, 0, entry);
    SetRedraw(TRUE);
    // Turning redraw on again does not repaint what changed meanwhile, so the whole list is
    // invalidated.
    Invalidate();
  }
  if (at >= 0) {
    call(LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
    // The two kinds of list need different messages: LB_GETSELCOUNT fails on a single-selection
    // list, and LB_SETSEL with -1 clears all entries of a multiple-selection one. Either way the
    // new entry leaves nothing selected.
    if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      if (call(LB_GETSELCOUNT, 0, 0) > 0) call(LB_SETSEL, FALSE, -1);
    } else if (call(LB_GETCURSEL, 0, 0) != LB_ERR) {
      call(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
  }
  return at;
}

void CXListBox::GetText(int index, CString& text) const {
  // Emptied first, so a missing window or a bad index leaves an empty text and not the caller's
  // old one.
  text.Empty();
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  text = Visible(RawText(m_hWnd, index)).c_str();
}

int CXListBox::Find(int start, LPCTSTR text, bool exact) const {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return -1;
  int count = GetCount();
  if (count < 0) return -1;
  std::string wanted = Lower(text ? text : "");
  auto matches = [&](int i) {
    std::string entry = Lower(Visible(RawText(m_hWnd, i)));
    // Without exact, the entry need only begin with the wanted text, so an empty search text
    // matches the first entry tried.
    return exact ? entry == wanted : entry.compare(0, wanted.size(), wanted) == 0;
  };
  // With 5 entries and start 2 the order is 3, 4, then 0, 1, 2: the start entry comes last and is
  // found again if it is the only match. With start -1 this loop covers the whole list and the
  // second is skipped.
  for (int i = start + 1; i < count; ++i)
    if (i >= 0 && matches(i)) return i;
  if (start >= 0)
    for (int i = 0; i <= std::min(start, count - 1); ++i)
      if (matches(i)) return i;
  return -1;
}

void CXListBox::ResetContent() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  CListBox::ResetContent();
  // DrawItem only sets the extent for a line wider than widest_, so the old maximum would keep
  // shorter new entries from setting their own.
  widest_ = 0;
  SetHorizontalExtent(0);
}

void CXListBox::SetFont(CFont* font, BOOL redraw) {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  CListBox::SetFont(font, redraw);
  CClientDC dc(this);
  // The new font must be in the device context before the measuring below; for a null font the
  // context's own font is measured.
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc.GetSafeHdc(), &tm);
  SetItemHeight(0, static_cast<UINT>(std::max<LONG>(1, tm.tmHeight)));
  blankWidth_ = dc.GetTextExtent(" ", 1).cx;
  ComputeTabs(dc.GetTextExtent("9", 1).cx);
  if (old) dc.SelectObject(old);
  // Widths measured in the old font no longer count; the next line drawn sets the scroll range
  // anew.
  widest_ = 0;
}

void CXListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  HDC dc = item->hDC;
  SIZE size{};
  ::GetTextExtentPoint32A(dc, " ", 1, &size);
  blankWidth_ = size.cx;
  ::GetTextExtentPoint32A(dc, "c", 1, &size);
  // Recomputed at each draw from the font in the drawing context, so a changed tab size or font
  // takes effect with the next painting.
  ComputeTabs(size.cx);
  // An item id of -1 comes with an empty list that has the focus: there is no text to read, only a
  // focus rectangle to draw.
  bool real = item->itemID != static_cast<UINT>(-1);
  if (real && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    std::string raw = RawText(m_hWnd, static_cast<int>(item->itemID));
    bool selected = item->itemState & ODS_SELECTED;
    // Undoes the + 1 of AddColouredEntry; an entry without its prefix bytes falls back to black on
    // white.
    int fore = raw.size() > 0 ? static_cast<unsigned char>(raw[0]) - 1 : Black;
    int back = raw.size() > 1 ? static_cast<unsigned char>(raw[1]) - 1 : White;
    COLORREF text = selected ? highlightText_ : ColourOf(fore);
    COLORREF background = selected ? highlight_ : (back >= 0 && back < 16 ? kColours[back] : window_);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(dc, &item->rcItem, brush);
    ::DeleteObject(brush);
    COLORREF oldText = ::SetTextColor(dc, text);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    std::string visible = Visible(raw);
    ::TabbedTextOutA(dc, item->rcItem.left, item->rcItem.top, visible.c_str(), static_cast<int>(visible.size()), 100,
                     tabs_, item->rcItem.left);
    // Measured with the same tab stops as the drawing; the low word of the result is the width in
    // pixels.
    DWORD extent = ::GetTabbedTextExtentA(dc, visible.c_str(), static_cast<int>(visible.size()), 100, tabs_);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
    // A text 623 wide and a scroll bar of 17 give 640, which is kept in widest_; the extent
    // becomes 640 + 640 / 32 = 660.
    int width = LOWORD(extent) + ::GetSystemMetrics(SM_CXVSCROLL);
    if (width > widest_) {
      widest_ = width;
      SetHorizontalExtent(width + width / 32);
    }
  }
  // DrawFocusRect inverts pixels, so a second call at the same place removes the rectangle. A pure
  // focus change therefore draws whether the focus comes or goes, while a full repaint, which has
  // just painted over it, draws only when the item has the focus.
  bool focus = (item->itemAction & ODA_FOCUS) ||
               (real && (item->itemAction & ODA_DRAWENTIRE) && (item->itemState & ODS_FOCUS));
  if (focus) ::DrawFocusRect(dc, &item->rcItem);
}

void CXListBox::OnEditCopy() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  std::string all;
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (GetSel(i) <= 0) continue;
    std::string text = Visible(RawText(m_hWnd, i));
    size_t first = text.find_first_not_of("\r\n");
    size_t last = text.find_last_not_of("\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // Entries are separated by this line feed; a selected entry without visible text still gives
    // an empty line.
    if (text.find('\n') == std::string::npos) text += '\n';
    std::replace(text.begin(), text.end(), '\t', ' ');
    all += text;
  }
  // With nothing selected the clipboard keeps its former content.
  if (all.empty() || !::OpenClipboard(nullptr)) return;
  ::EmptyClipboard();
  // The clipboard wants a movable block, and CF_TEXT must end in a null, which the extra zeroed
  // byte provides.
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, all.size() + 1)) {
    if (void* p = ::GlobalLock(block)) {
      std::memcpy(p, all.data(), all.size());
      ::GlobalUnlock(block);
      // Once SetClipboardData succeeds the block belongs to the system; it is freed here only on
      // failure.
      if (!::SetClipboardData(CF_TEXT, block)) ::GlobalFree(block);
    } else {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

LRESULT CXListBox::OnContextMenu(WPARAM, LPARAM) {
  if (contextMenuId_ == -1 || !m_hWnd || !::IsWindow(m_hWnd)) return Default();
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(contextMenuId_));
  if (!menu) return 0;
  // TrackPopupMenu needs a popup, not the menu bar that LoadMenu returns. This window is the
  // popup's owner, so the chosen commands arrive in its own message map. DestroyMenu on the bar
  // also frees the submenu.
  if (HMENU popup = ::GetSubMenu(menu, 0)) {
    POINT at{};
    ::GetCursorPos(&at);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
  return 0;
}

void CXListBox::OnEditSelectAll() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  // Index -1 means every entry; LB_SETSEL works only in a multiple-selection list.
  SetSel(-1, TRUE);
}

}  // namespace kelmora
