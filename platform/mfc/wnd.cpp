// CCmdTarget's message maps, CWnd and the framework's window procedure.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/mfc/mfc.h"

namespace {

// Carries Win32 messages to the C++ object attached to a window and on to the handlers in its
// class's message maps. AfxWndProc finds the object in the permanent map, offers stray input to
// PreTranslateMessage, then calls WindowProc; what no handler takes goes to the procedure that
// subclassing replaced. FromHandle hands out wrappers, owned by a second map, for windows without
// an attached object. One non-recursive mutex guards both maps, so code holding it must not call
// Attach, Detach or FromHandlePermanent. The message in progress is kept per thread and restored
// after nested dispatch.
struct CurrentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Default() forwards this message. It is all zero, which is WM_NULL, while the thread is in no
// AfxWndProc call.
thread_local CurrentMessage t_current{};
thread_local UINT t_ctlColorType = 0;
thread_local bool t_pumpTranslated = false;  // the framework's loop offered the message
// Above zero while PreTranslateUnpumped walks the parents; it keeps a PreTranslateMessage that
// sends input itself from starting a second walk.
thread_local int t_walking = 0;

// Hover and leave are tested by themselves because their numbers lie outside the WM_MOUSEFIRST to
// WM_MOUSELAST range.
bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSEHOVER ||
         message == WM_MOUSELEAVE;
}

// Input that reached a child window without the framework's loop (the
// window layer's own loops, a test's ProcessPendingMessages) is offered to
// PreTranslateMessage of the child and its parents here; the top-level
// window is left out, since those loops give the message to
// IsDialogMessageA themselves. TRUE when one of them took it.
bool PreTranslateUnpumped(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // InSendMessage is true for a message sent by another thread; such a message did not come from a
  // queue, so it is not offered.
  if (t_pumpTranslated || t_walking || !IsInputMessage(message) || ::InSendMessage()) return false;
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = static_cast<DWORD>(::GetMessageTime());
  DWORD pos = ::GetMessagePos();
  msg.pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  ++t_walking;
  bool taken = false;
  // The walk ends at the first window without WS_CHILD. A parent without an attached object is
  // passed over, but its own parents are still asked.
  for (HWND h = window; h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) && !taken; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h)) taken = w->PreTranslateMessage(&msg);
  }
  --t_walking;
  return taken;
}

std::mutex& MapMutex() {
  static std::mutex m;
  return m;
}

std::unordered_map<HWND, CWnd*>& Permanent() {
  // The map is allocated once and not freed, so an object destroyed during static destruction can
  // still look itself up.
  static auto* map = new std::unordered_map<HWND, CWnd*>();
  return *map;
}

// Owns the wrappers FromHandle returns. An entry leaves only in that function's sweep, so a
// wrapper's address stays the same until its window is gone.
std::map<HWND, std::unique_ptr<CWnd>>& Temporary() {
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>();
  return *map;
}

// A temporary object of the class that matches the window's class, so
// that casting GetDlgItem's result to CComboBox* and the like is sound.
std::unique_ptr<CWnd> MakeTemporary(HWND window) {
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  std::string cls = name;
  if (cls == "BUTTON") return std::make_unique<CButton>();
  if (cls == "EDIT") return std::make_unique<CEdit>();
  if (cls == "STATIC") return std::make_unique<CStatic>();
  if (cls == "COMBOBOX") return std::make_unique<CComboBox>();
  if (cls == "LISTBOX") return std::make_unique<CListBox>();
  if (cls == "SYSLISTVIEW32") return std::make_unique<CListCtrl>();
  if (cls == "MSCTLS_PROGRESS32") return std::make_unique<CProgressCtrl>();
  if (cls == "TOOLTIPS_CLASS32") return std::make_unique<CToolTipCtrl>();
  if (cls == "#32770") return std::make_unique<CDialog>();
  // Any other class gets a plain CWnd, so a caller may cast the result to a control type only for
  // the classes listed above.
  return std::make_unique<CWnd>();
}

}  // namespace

namespace mfc_internal {
// Lets code elsewhere tell a PreTranslateMessage call made by PreTranslateUnpumped on this thread
// from one made by a message loop.
bool InUnpumpedWalk() { return t_walking > 0; }
}  // namespace mfc_internal

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root of every map chain: its single entry has a null handler, which ends the entry loop,
  // and the null base getter ends the walk in DispatchFromMap.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the object's own map towards the base maps, so a derived class's entry is tried
// before an inherited one. A handler that returns false declines the message and the search goes
// on.
BOOL CCmdTarget::DispatchFromMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->handler; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        // The id range is inclusive. An entry for ids 100 to 110 takes id 110 and skips 111, and
        // in both cases the notification code has to match as well.
        if (e->nCode != code || id < e->nID || id > e->nLastID) continue;
      }
      LRESULT r = 0;
      if (e->handler(this, wParam, lParam, &r)) {
        // The result is copied only from the handler that accepted, so a declining one leaves no
        // trace. OnCommand passes null because it has no use for the value.
        if (result) *result = r;
        return TRUE;
      }
    }
    if (!map->pfnGetBaseMap) break;
  }
  return FALSE;
}

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  // Reached for messages that arrive after the object was detached while this procedure is still
  // installed.
  if (!wnd) return ::DefWindowProcA(window, message, wParam, lParam);
  if (PreTranslateUnpumped(window, message, wParam, lParam)) return 0;
  // A handler may send further messages that re-enter this procedure. Saving the outer message
  // lets Default() still forward the right one when the inner call returns.
  CurrentMessage previous = t_current;
  t_current = {message, wParam, lParam};
  bool pumped = t_pumpTranslated;
  t_pumpTranslated = false;  // loops run by a handler offer their own messages
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  t_pumpTranslated = pumped;
  t_current = previous;
  // WM_NCDESTROY is the last message a window gets. The second lookup shows whether the object is
  // still attached; a handler may have deleted it, and then wnd must not be touched.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == wnd) {
    // The old procedure is read before the object's link is cleared. PostNcDestroy comes last
    // because an override may delete the object.
    WNDPROC super = wnd->m_pfnSuper;
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    if (super && ::IsWindow(window)) ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    wnd->PostNcDestroy();
  }
  return result;
}

CWnd::~CWnd() {
  // Only the object in the permanent map destroys the window. A temporary wrapper carries a handle
  // too, but fails this test and just lets go of it.
  if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) {
    HWND window = m_hWnd;
    // A window that outlives its object goes back to its own procedure.
    if (m_pfnSuper) ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    // Detaching first keeps the messages sent during destruction away from an object whose derived
    // parts are already gone.
    Detach();
    ::DestroyWindow(window);
  } else if (m_hWnd) {
    Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  // The lock covers the lookup only; it does not keep the returned object alive.
  std::lock_guard<std::mutex> lock(MapMutex());
  auto it = Permanent().find(window);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window) {
  if (!window || !::IsWindow(window)) return nullptr;
  // Done before taking the lock below, since FromHandlePermanent locks the same mutex.
  if (CWnd* w = FromHandlePermanent(window)) return w;
  std::lock_guard<std::mutex> lock(MapMutex());
  auto& temps = Temporary();
  // Past 512 wrappers, those whose windows no longer exist are dropped, and pointers to them
  // become invalid. Callers should therefore not store what FromHandle returns.
  if (temps.size() > 512) {
    for (auto it = temps.begin(); it != temps.end();) {
      // The handle is cleared before the erase because ~CWnd would otherwise call Detach, which
      // would lock the mutex already held here and hang.
      if (!::IsWindow(it->first)) it->second->m_hWnd = nullptr, it = temps.erase(it);
      else ++it;
    }
  }
  auto& slot = temps[window];
  if (!slot) slot = MakeTemporary(window);
  slot->m_hWnd = window;
  return slot.get();
}

BOOL CWnd::Attach(HWND window) {
  if (!window) return FALSE;
  std::lock_guard<std::mutex> lock(MapMutex());
  m_hWnd = window;
  // Replaces any object registered for this handle. Attaching does not change the window
  // procedure; SubclassWindow does that.
  Permanent()[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto it = Permanent().find(window);
    // The entry is removed only if it is this object's own, so detaching a temporary wrapper
    // cannot unregister the permanent object of the same window.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  if (!window || !::IsWindow(window) || FromHandlePermanent(window)) return FALSE;
  // The object must be in the map before AfxWndProc is installed, or the first messages would
  // bypass it. PreSubclassWindow therefore runs with m_hWnd set but the old procedure still in
  // place.
  Attach(window);
  PreSubclassWindow();
  m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // The object is attached only after creation returns, so WM_NCCREATE and WM_CREATE do not reach
  // its message map. The rectangle's edges become a size: left 10 and right 110 give width 100.
  HWND window = ::CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), AfxGetInstanceHandle(), param);
  if (!window) return FALSE;
  if (parent && (style & WS_CHILD)) {
    // A new child takes over its parent's font, if the parent reports one.
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageA(parent->m_hWnd, WM_GETFONT, 0, 0)))
      ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return SubclassWindow(window);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

UINT CWnd::CurrentCtlColorType() { return t_ctlColorType; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 0;
      return TRUE;
    }
    // Falling through to the general dispatch would compare command entries with code 0 and id 0
    // instead of the real ones.
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) && ReflectOwnerDraw(message, lParam)) {
    *result = TRUE;
    return TRUE;
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    UINT previous = t_ctlColorType;
    // Turns the seven colour messages into one WM_CTLCOLOR plus a type: WM_CTLCOLORSTATIC, the
    // last, gives 6, which is CTLCOLOR_STATIC. Handlers read it through CurrentCtlColorType, and
    // it is restored for nested colour messages.
    t_ctlColorType = message - WM_CTLCOLORMSGBOX;
    BOOL handled = DispatchFromMap(WM_CTLCOLOR, 0, 0, wParam, lParam, result);
    t_ctlColorType = previous;
    return handled;
  }
  return DispatchFromMap(message, 0, 0, wParam, lParam, result);
}

// Hands owner drawing back to the list box object. FALSE, for other control types or a list box
// without an attached object, lets the parent's message map try.
BOOL CWnd::ReflectOwnerDraw(UINT message, LPARAM lParam) {
  if (!lParam) return FALSE;
  if (message == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    auto* list = dis->CtlType == ODT_LISTBOX ? dynamic_cast<CListBox*>(FromHandlePermanent(dis->hwndItem)) : nullptr;
    if (!list) return FALSE;
    list->DrawItem(dis);
    return TRUE;
  }
  auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
  // Unlike the draw structure, the measure structure holds no window handle, so the list box is
  // found by its control id.
  auto* list = mis->CtlType == ODT_LISTBOX
                   ? dynamic_cast<CListBox*>(FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID))))
                   : nullptr;
  if (!list) return FALSE;
  list->MeasureItem(mis);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // With wParam 0x000103E9 the high word gives code 1 and the low word id 1001.
  return DispatchFromMap(WM_COMMAND, HIWORD(wParam), LOWORD(wParam), wParam, lParam, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  return DispatchFromMap(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PumpTranslateAndDispatch(MSG* msg, const std::function<BOOL(MSG*)>& preTranslate) {
  bool pumped = t_pumpTranslated;
  // Stays set through pretranslation and dispatch, so AfxWndProc does not offer the same message a
  // second time. The earlier value is put back for nested loops.
  t_pumpTranslated = true;
  BOOL taken = preTranslate(msg);
  if (!taken) {
    ::TranslateMessage(msg);
    ::DispatchMessageA(msg);
  }
  t_pumpTranslated = pumped;
  return taken;
}

LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  int n = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
  // The copied count is used, since GetWindowTextLengthA may report more than the text really has.
  text = CString(buffer.data(), n);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  text.Empty();
  HWND item = ::GetDlgItem(m_hWnd, id);
  if (!item) return 0;
  FromHandle(item)->GetWindowText(text);
  return text.GetLength();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  // Removal comes first, so a bit named in both arguments ends up set: style 5, remove 4, add 2
  // gives 3.
  DWORD now = (style & ~remove) | add;
  if (now == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  DWORD style = GetExStyle();
  DWORD now = (style & ~remove) | add;
  if (now == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
  return TRUE;
}

// A RECT has the layout of two POINTs, so both corners are mapped in one call.
void CWnd::ScreenToClient(LPRECT rect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT r, area;
  ::GetWindowRect(m_hWnd, &r);
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
  if (owner) ::GetWindowRect(owner, &area);
  else ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // With an area from 100 to 500 and a window 200 wide, x is 100 + (400 - 200) / 2 = 200. A window
  // larger than the area starts before its edge.
  int x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
  int y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
  // SetWindowPos takes a child's position in its parent's client coordinates, while the sum above
  // is in screen coordinates.
  if (GetStyle() & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x, y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}
