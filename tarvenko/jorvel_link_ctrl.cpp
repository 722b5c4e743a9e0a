// CJorvelLinkCtrl: painting, mouse and keys, notifications, opening.
#include "tarvenko/jorvel_link_ctrl.h"

#include <cstring>

#include "platform/shell/shell.h"
#include "tarvenko/browser_command.h"

namespace {

// The system's hand cursor, loaded once and shared by every link.
HCURSOR HandCursor() {
  // A system cursor loaded with a null module is shared, so nobody has to destroy it; a failed
  // load stays null for the whole run, which OnSetCursor allows for.
  static HCURSOR cursor = ::LoadCursorA(nullptr, IDC_HAND);
  return cursor;
}

// The clipboard format of a dragged address.
UINT UrlClipboardFormat() {
  // Registering the same name gives the same number in each program of the session, which is how a
  // drop target recognises the format.
  static UINT format = ::RegisterClipboardFormatA("UniformResourceLocator");
  return format;
}

// Characters kept of an address handed to a left-button drag; StartDrag cuts off the rest.
constexpr size_t kLargestDraggedAddress = 4096;

// The high bit means held down. GetKeyState answers for the moment of the message being handled,
// so the bits match the event reported and not a later key change.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Sided and general bits are set together: with just the left Ctrl key held, the result is 0x2 |
// 0x40 = 0x42.
DWORD KeyState() {
  DWORD state = 0;
  if (KeyDown(VK_RCONTROL)) state |= kLinkKeyRightCtrl;
  if (KeyDown(VK_LCONTROL)) state |= kLinkKeyLeftCtrl;
  if (KeyDown(VK_RSHIFT)) state |= kLinkKeyRightShift;
  if (KeyDown(VK_LSHIFT)) state |= kLinkKeyLeftShift;
  if (KeyDown(VK_RMENU)) state |= kLinkKeyRightAlt;
  if (KeyDown(VK_LMENU)) state |= kLinkKeyLeftAlt;
  if (KeyDown(VK_CONTROL)) state |= kLinkKeyCtrl;
  if (KeyDown(VK_SHIFT)) state |= kLinkKeyShift;
  if (KeyDown(VK_MENU)) state |= kLinkKeyAlt;
  return state;
}

}  // namespace

std::string BrowserOpenCommand() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return {};
  }
  char value[MAX_PATH * 2] = {};
  // One byte is held back so that a value stored without a terminator still ends in a zero. The
  // buffer has 520 bytes, so up to 519 are read; a longer value makes the query fail and yields an
  // empty command.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG status =
      ::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return {};
  value[sizeof value - 1] = '\0';
  return value;
}

BEGIN_MESSAGE_MAP(CJorvelLinkCtrl, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_MOUSEMOVE()
ON_WM_KILLFOCUS()
ON_WM_SETCURSOR()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDBLCLK()
ON_WM_MBUTTONDBLCLK()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
ON_WM_TIMER()
END_MESSAGE_MAP()

CJorvelLinkCtrl::CJorvelLinkCtrl()
    : m_background_colour(::GetSysColor(COLOR_BTNFACE)),
      m_disabled_colour(::GetSysColor(COLOR_GRAYTEXT)),
      m_link_colour(::GetSysColor(COLOR_HIGHLIGHT)),
      m_hover_colour(::GetSysColor(COLOR_HOTLIGHT)),
      m_visited_colour(RGB(128, 0, 128)),
      m_press_point(0, 0),
      m_text_rect(0, 0, 0, 0) {}

// Openers still being watched own their process handles. Closing a handle ends the watch and
// leaves the browser running.
CJorvelLinkCtrl::~CJorvelLinkCtrl() {
  for (const Opener& opener : m_openers) ::CloseHandle(opener.process);
}

void CJorvelLinkCtrl::SetURL(const char* url) {
  m_url = url ? url : "";
  m_state |= kTargetSet;
  if (m_hWnd) {
    UpdateToolTip();
    Invalidate();
    UpdateWindow();
  }
}

// The tooltip is refreshed too, because the link text serves as the tip when neither a tooltip
// text nor an address is set.
void CJorvelLinkCtrl::SetText(const char* text) {
  m_text = text ? text : "";
  if (m_hWnd) {
    UpdateToolTip();
    Invalidate();
    // Paints at once instead of waiting for the message queue to run dry.
    UpdateWindow();
  }
}

void CJorvelLinkCtrl::SetToolTip(const char* text) {
  m_tooltip_text = text ? text : "";
  if (m_hWnd) UpdateToolTip();
}

BOOL CJorvelLinkCtrl::SubclassDlgItem(UINT id, CWnd* parent) {
  return CWnd::SubclassDlgItem(id, parent);
}

// MFC calls this once the handle is attached, both for a subclassed dialog control and for a newly
// created window, so either way runs SetUp.
void CJorvelLinkCtrl::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  SetUp();
}

void CJorvelLinkCtrl::SetUp() {
  HandCursor();
  UrlClipboardFormat();
  // Texts set before the window existed were just stored; SetUp picks them up here when it
  // registers the tip.
  if (!m_tooltip.m_hWnd) m_tooltip.Create(this);
  const std::string& tip = !m_tooltip_text.empty() ? m_tooltip_text : OpenedAddress();
  CRect client;
  GetClientRect(&client);
  // Tool id 1 must match the id in UpdateToolTip, or later texts would not reach this tool.
  m_tooltip.AddTool(this, tip.c_str(), &client, 1);
  m_tooltip.Activate(TRUE);
}

void CJorvelLinkCtrl::UpdateToolTip() {
  if (!m_tooltip.m_hWnd) return;
  const std::string& tip = !m_tooltip_text.empty() ? m_tooltip_text : OpenedAddress();
  m_tooltip.UpdateTipText(tip.c_str(), this, 1);
}

BOOL CJorvelLinkCtrl::PreTranslateMessage(MSG* message) {
  if (IsWindowEnabled() && m_tooltip.m_hWnd) {
    // The tooltip control sees mouse messages only when they are relayed to it, so this has to
    // happen before the message is dispatched.
    m_tooltip.Activate((m_state & kToolTipActive) ? TRUE : FALSE);
    m_tooltip.RelayEvent(message);
  }
  // Enter on the focused link opens it; the dialog would take it as a
  // click of a push button, which the link is underneath.
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN && message->hwnd == m_hWnd) {
    // Calls the handler directly and reports the message as consumed, so Enter opens the target
    // once and goes no further.
    OnKeyDown(VK_RETURN, 1, 0);
    return TRUE;
  }
  return CWnd::PreTranslateMessage(message);
}

// Disabled wins over visited, and visited over the plain link colour. OnPaint starts from this and
// may put the hover colour in its place.
COLORREF CJorvelLinkCtrl::CurrentTextColor() const {
  if (m_hWnd && !IsWindowEnabled()) return m_disabled_colour;
  if (m_state & kVisited) return m_visited_colour;
  return m_link_colour;
}

void CJorvelLinkCtrl::OnPaint() {
  CPaintDC dc(this);
  // Both fonts are made at the first paint, from the font the control has by then, and reused
  // afterwards. They differ in the underline alone.
  if (!m_normal_font.GetSafeHandle()) {
    LOGFONT font = {};
    CFont* window_font = GetFont();
    if (window_font) {
      window_font->GetLogFont(&font);
    } else {
      ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    }
    m_normal_font.CreateFontIndirect(&font);
    font.lfUnderline = TRUE;
    m_underlined_font.CreateFontIndirect(&font);
  }
  COLORREF colour = CurrentTextColor();
  CFont* font = &m_underlined_font;
  if ((m_state & kHoverLook) && (m_state & kTracked)) {
    // The message position is in screen coordinates and may be negative on a monitor left of or
    // above the main one, hence the signed macros and the conversion before the hit test.
    DWORD position = ::GetMessagePos();
    CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
      // A disabled link keeps its grey even under the pointer.
      if (IsWindowEnabled()) colour = m_hover_colour;
    } else {
      font = &m_normal_font;
    }
  }
  CFont* old_font = dc.SelectObject(font);
  const int edge_x = ::GetSystemMetrics(SM_CXEDGE);
  const int edge_y = ::GetSystemMetrics(SM_CYEDGE);
  CSize extent = dc.GetTextExtent(m_text.c_str(), static_cast<int>(m_text.size()));
  // ButtonDown tests presses against this rectangle, and it is empty until the first paint. With
  // edges of 2 and a text of 100 by 13, it is (2, 2, 106, 19), then (1, 1, 107, 20) after growing
  // by 1 on each side.
  m_text_rect =
      CRect(edge_x, edge_y, edge_x + extent.cx + 2 * edge_x, edge_y + extent.cy + 2 * edge_y);
  m_text_rect.InflateRect(edge_x / 2, edge_y / 2);

  CRect client;
  GetClientRect(&client);
  // The whole client area is filled here because OnEraseBkgnd leaves the old pixels in place.
  dc.FillSolidRect(&client, m_background_colour);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(colour);
  dc.TextOut(edge_x, edge_y, m_text.c_str(), static_cast<int>(m_text.size()));
  if (GetFocus() == this) dc.DrawFocusRect(&m_text_rect);
  // The font must be out of the device context before that is released, since the members go on
  // owning it.
  dc.SelectObject(old_font);
}

// SendMessage returns after the parent has handled the record, so the record can live on the stack
// and its result field can be read back. Without a parent the answer is 0, which OpenTarget and
// StartDrag take as a refusal.
LONG CJorvelLinkCtrl::Notify(int code, LONG result) {
  CWnd* parent = GetParent();
  if (!parent) return 0;
  NMJORVELLINK notification = {};
  notification.hdr.hwndFrom = m_hWnd;
  notification.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notification.hdr.code = static_cast<UINT>(code);
  notification.result = result;
  notification.key_state = KeyState();
  DWORD position = ::GetMessagePos();
  notification.x = GET_X_LPARAM(position);
  notification.y = GET_Y_LPARAM(position);
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                      reinterpret_cast<LPARAM>(&notification));
  return notification.result;
}

bool CJorvelLinkCtrl::OpenTarget() {
  if (Notify(kLinkNotifyBeforeOpen, 1) == 0) return false;
  // Set before the launch is tried, so a link counts as visited even when the browser fails to
  // start.
  m_state |= kVisited;
  if (m_hWnd) Invalidate();
  // A copy, so the text stays valid if a handler changes the link while the shell call or the
  // message box is running.
  const std::string address = OpenedAddress();
  std::string program = UnquotedPath(BrowserPathFromCommand(BrowserOpenCommand()));
  if (program.empty()) {
    ReportOpenFailure(address);
    return false;
  }
  // A bare program name is looked for as Windows does: program folder,
  // current folder, then $PATH.
  char found[MAX_PATH] = {};
  // When the search finds nothing, the name stays as it was and the shell gets to resolve it.
  if (::SearchPathA(nullptr, program.c_str(), nullptr, MAX_PATH, found, nullptr) > 0)
    program = found;
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the process handle, which the caller then has to close; WatchOpener takes that over.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = address.c_str();
  info.nShow = SW_SHOWNORMAL;
  // Values up to 32 in hInstApp are error codes, so both results are checked.
  if (!::ShellExecuteExA(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32) {
    ReportOpenFailure(address);
    return false;
  }
  // The shell can succeed without giving a process, and then there is no exit code to wait for.
  if (info.hProcess) WatchOpener(info.hProcess, address);
  return true;
}

namespace {
constexpr UINT_PTR kOpenerTimer = 1;
constexpr UINT kOpenerPollMs = 100;
}  // namespace

// Takes ownership of the handle. Without a window there can be no timer, so the handle is closed
// and a later failure goes unreported.
void CJorvelLinkCtrl::WatchOpener(HANDLE process, const std::string& address) {
  if (!m_hWnd) {
    ::CloseHandle(process);
    return;
  }
  m_openers.push_back({process, address});
  // Setting the same timer id again restarts the existing timer, so one timer serves all openers.
  SetTimer(kOpenerTimer, kOpenerPollMs);
}

void CJorvelLinkCtrl::OnTimer(UINT_PTR id) {
  if (id != kOpenerTimer) {
    CWnd::OnTimer(id);
    return;
  }
  // Failures are collected first and reported after the loop: a message box dispatches messages,
  // so another tick could change m_openers in the middle of the walk.
  std::vector<std::string> failed;
  // The index moves on only past a running process. After an erase the next entry slides into the
  // same place: with three openers and the one at 1 finished, the former 2 is examined at 1 next.
  for (size_t i = 0; i < m_openers.size();) {
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(m_openers[i].process, &code);
    if (known && code == STILL_ACTIVE) {
      ++i;
      continue;
    }
    // An exit code of 0 counts as success. An opener whose code cannot be read is dropped without
    // a report.
    if (known && code != 0) failed.push_back(m_openers[i].address);
    ::CloseHandle(m_openers[i].process);
    m_openers.erase(m_openers.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Stopped before any box opens, so no ticks arrive for an empty list.
  if (m_openers.empty()) KillTimer(kOpenerTimer);
  for (const std::string& address : failed) ReportOpenFailure(address);
}

void CJorvelLinkCtrl::ReportOpenFailure(const std::string& address) {
  const std::string text = address + "\n\n" + kLinkOpenFailedMessage;
  // The top-level window is the owner, so the whole dialog is blocked while the box is open, not
  // just the link.
  HWND owner = m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
  ::MessageBoxA(owner, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

// A press on the text arms a drag through kPressed; a press beside it does not. kButtonHeld is set
// in both cases, so a left click anywhere in the control can open the link.
void CJorvelLinkCtrl::ButtonDown(CPoint point, bool right_button) {
  if (m_text_rect.PtInRect(point)) {
    m_press_point = point;
    m_state |= kPressed;
    if (right_button) m_state |= kRightDrag;
  } else {
    m_state &= ~(kPressed | kRightDrag);
  }
  m_state |= kButtonHeld;
  // Focus comes before capture: another link that loses the focus may release the capture in its
  // OnKillFocus, which would undo one taken earlier.
  SetFocus();
  SetCapture();
}

void CJorvelLinkCtrl::OnLButtonDown(UINT, CPoint point) {
  if (!IsWindowEnabled()) return;
  ButtonDown(point, false);
}

void CJorvelLinkCtrl::OnRButtonDown(UINT, CPoint point) {
  if (!IsWindowEnabled()) return;
  ButtonDown(point, true);
}

void CJorvelLinkCtrl::OnLButtonUp(UINT, CPoint point) {
  if (!IsWindowEnabled()) return;
  CRect client;
  GetClientRect(&client);
  // Needs a press that began here and a release inside the control, so dragging the pointer off
  // before letting go cancels the click. Read before the flags are cleared below.
  const bool open = (m_state & kButtonHeld) && client.PtInRect(point);
  m_state &= ~(kTracked | kPressed | kButtonHeld);
  ::ReleaseCapture();
  // Comes last, with the capture already released, because opening may show a modal message box.
  if (open) OpenTarget();
}

void CJorvelLinkCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_RETURN && IsWindowEnabled()) {
    OpenTarget();
    return;
  }
  CWnd::OnKeyDown(key, repeat, flags);
}

void CJorvelLinkCtrl::StartDrag(bool right_button) {
  const int agreed = Notify(right_button ? kLinkNotifyBeginRightDrag : kLinkNotifyBeginDrag, 1);
  if (agreed == 0) {
    // Disarms the drag so that further moves do not ask the parent again. kButtonHeld stays, so
    // releasing the left button over the link still opens it.
    m_state &= ~(kPressed | kRightDrag);
    return;
  }
  DWORD effect = DROPEFFECT_NONE;
  if (right_button) {
    effect =
        ::DoDragDropText(m_hWnd, CF_TEXT, "",
                         DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL);
    Notify(kLinkNotifyEndRightDrag, static_cast<LONG>(effect));
  } else {
    std::string address = OpenedAddress().substr(0, kLargestDraggedAddress);
    effect = ::DoDragDropText(m_hWnd, UrlClipboardFormat(), address.c_str(),
                              DROPEFFECT_LINK | DROPEFFECT_SCROLL);
    Notify(kLinkNotifyEndDrag, static_cast<LONG>(effect));
  }
  // With kButtonHeld gone, a release after the drag does not count as a click; with kTracked gone,
  // the next move starts tracking and reports an entry again.
  m_state &= ~(kRightDrag | kTracked | kPressed | kButtonHeld);
}

void CJorvelLinkCtrl::OnMouseMove(UINT, CPoint point) {
  if (!IsWindowEnabled()) return;
  // kTracked marks one stay of the pointer: the first move requests the leave and hover messages
  // and reports the entry, and later moves skip this until the flag is cleared.
  if (!(m_state & kTracked)) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = HOVER_DEFAULT;
    ::TrackMouseEvent(&track);
    m_state |= kTracked;
    Notify(kLinkNotifyMouseEntered, 0);
  }
  // Each move repaints, since OnPaint works out the hover look from the pointer position.
  Invalidate();
  if (m_state & kPressed) {
    const int drag_x = ::GetSystemMetrics(SM_CXDRAG);
    const int drag_y = ::GetSystemMetrics(SM_CYDRAG);
    // Either axis is enough. With a threshold of 4, a move of 3 by 3 is still a click, while 4 by
    // 0 starts a drag.
    if (abs(point.x - m_press_point.x) >= drag_x || abs(point.y - m_press_point.y) >= drag_y) {
      StartDrag((m_state & kRightDrag) != 0);
    }
  }
}

void CJorvelLinkCtrl::OnKillFocus(CWnd* new_focus) {
  CWnd::OnKillFocus(new_focus);
  // Losing the focus during a stay abandons the click or drag under way: the hover request is
  // cancelled, and a later button release finds kButtonHeld cleared and opens nothing.
  if (m_state & kTracked) {
    ::ReleaseCapture();
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_CANCEL | TME_LEAVE | TME_HOVER;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
    m_state &= ~(kTracked | kPressed | kButtonHeld);
    Invalidate();
  }
  Notify(kLinkNotifyFocusLost, 0);
}

BOOL CJorvelLinkCtrl::OnSetCursor(CWnd* window, UINT hit_test, UINT message) {
  // Returning TRUE stops further cursor handling, which would bring back another cursor. Borders,
  // or a hand cursor that failed to load, go to the default.
  if (hit_test == HTCLIENT && HandCursor()) {
    ::SetCursor(HandCursor());
    return TRUE;
  }
  return CWnd::OnSetCursor(window, hit_test, message);
}

// Claims the erasing is done; OnPaint fills the background itself, which avoids a flash between
// the two.
BOOL CJorvelLinkCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CJorvelLinkCtrl::OnEnable(BOOL enable) {
  if (enable) {
    ModifyStyle(WS_DISABLED, 0);
  } else {
    ModifyStyle(0, WS_DISABLED);
  }
  // The text colour depends on the enabled state.
  Invalidate();
}

void CJorvelLinkCtrl::OnSetFocus(CWnd* old_focus) {
  CWnd::OnSetFocus(old_focus);
  Notify(kLinkNotifyFocusGained, 0);
}

void CJorvelLinkCtrl::OnLButtonDblClk(UINT, CPoint) {
  if (IsWindowEnabled()) Notify(kLinkNotifyDoubleClick, 0);
}

void CJorvelLinkCtrl::OnMButtonDblClk(UINT, CPoint) {
  if (!IsWindowEnabled()) return;
  Notify(kLinkNotifyMiddleDoubleClick, 0);
  // Marks the release that ends the double click. Down, up, double click, up therefore reports one
  // middle-up and one double click, not a second middle-up.
  m_state |= kDoubleClickSeen;
}

void CJorvelLinkCtrl::OnMButtonDown(UINT, CPoint) {
  if (!IsWindowEnabled()) return;
  SetFocus();
  SetCapture();
}

void CJorvelLinkCtrl::OnMButtonUp(UINT, CPoint) {
  if (!IsWindowEnabled()) return;
  if (m_state & kDoubleClickSeen) {
    m_state &= ~kDoubleClickSeen;
  } else {
    Notify(kLinkNotifyMiddleUp, 0);
  }
  ::ReleaseCapture();
}

void CJorvelLinkCtrl::OnRButtonDblClk(UINT, CPoint) {
  if (!IsWindowEnabled()) return;
  Notify(kLinkNotifyRightDoubleClick, 0);
  // The same mark as for the middle button; OnRButtonUp consumes it.
  m_state |= kDoubleClickSeen;
  ::ReleaseCapture();
}

void CJorvelLinkCtrl::OnRButtonUp(UINT, CPoint) {
  if (!IsWindowEnabled()) return;
  if (m_state & kDoubleClickSeen) {
    m_state &= ~kDoubleClickSeen;
  } else {
    Notify(kLinkNotifyRightUp, 0);
  }
  ::ReleaseCapture();
}

LRESULT CJorvelLinkCtrl::OnMouseLeave(WPARAM, LPARAM) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof track;
  track.dwFlags = TME_CANCEL | TME_LEAVE | TME_HOVER;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
  // Ends the stay, so the next move over the link requests tracking anew and reports another
  // entry. It is cleared before the repaint, which then drops the hover colour.
  m_state &= ~kTracked;
  Notify(kLinkNotifyMouseLeft, 0);
  Invalidate();
  return 0;
}

// Windows stops hover tracking once this message is sent, and kTracked stays set, so a resting
// pointer is reported once per stay.
LRESULT CJorvelLinkCtrl::OnMouseHover(WPARAM, LPARAM) {
  Notify(kLinkNotifyMouseHover, 0);
  return 0;
}
