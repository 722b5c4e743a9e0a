// MFC's window classes: message maps, CWnd, CDialog with dialog data
// exchange, and the control classes. Windows made from templates of the
// window layer; a CWnd is attached to its window by subclassing, so its
// message map sees every message first and the window's own procedure
// gets what the map does not handle (Default()).
//
// Message maps: in the class declaration DECLARE_MESSAGE_MAP(); in the
// source file BEGIN_MESSAGE_MAP(CMyDlg, CDialog) ... entries ...
// END_MESSAGE_MAP(). Handlers have MFC's signatures (afx_msg void
// OnPaint(); afx_msg void OnSysCommand(UINT nID, LPARAM lParam); ...).
// All on the GUI thread.
#pragma once

#include <functional>

#include "platform/mfc/mfc_gdi.h"

#define afx_msg
#ifndef ASSERT
// The argument disappears from the program, so an expression with side effects must not stand
// here; VERIFY is the form for those.
#define ASSERT(x) ((void)0)
#endif
#ifndef VERIFY
// Still evaluates its argument and only discards the value, so a call inside it runs.
#define VERIFY(x) ((void)(x))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif

// Routes window messages to C++ member functions and wraps windows, dialogs and common controls as
// objects around an HWND. The map macros build one static table per class, linked to the base
// class's table; DispatchFromMap searches that chain and calls the handler through a small lambda.
// CWnd holds the handle and the procedure it replaced, and Default() hands a message on to that
// procedure. CDialog adds templates and data exchange, in which a single DoDataExchange function
// moves values both ways. The control classes mainly turn method calls into control messages, so a
// window must be attached before they are of use.
class CCmdTarget;

// One message map entry: the message (WM_COMMAND and WM_NOTIFY with the
// notification code and a control id range) and the handler, which calls
// the member function and stores the message's result.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  // Zero for menu commands and plain window messages. BN_CLICKED is zero as well, so ON_COMMAND
  // and ON_BN_CLICKED build equal entries for the same id.
  UINT nCode;
  // First id of an inclusive range that ends at nLastID. Single-control macros store the same id
  // in both; window message entries store 0 in both.
  UINT nID;
  UINT nLastID;
  // A plain function pointer suffices because the macro lambdas capture nothing; the object comes
  // in as `target`. Null marks the end of the table.
  bool (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

struct AFX_MSGMAP {
  // A function, not a pointer to the table: the base's table is a local static that is built on
  // its first call, so tables in different source files do not depend on initialization order.
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  // Has no stored length; the entry with a null handler that END_MESSAGE_MAP appends stops the
  // search.
  const AFX_MSGMAP_ENTRY* lpEntries;
};

class CObject {
 public:
  // Virtual so that deleting through a base pointer runs the derived destructor.
  virtual ~CObject() = default;
};

class CCmdTarget : public CObject {
 public:
  // Finds the handler of a message in the map chain and runs it.
  BOOL DispatchFromMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);

 protected:
  // Static, so a derived map can name its base's table without an object. The virtual
  // GetMessageMap below supplies the starting point, the table of the object's actual class.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Leaves the access level at protected, so members declared after it need their own access
// specifier.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that only END_MESSAGE_MAP closes, so the two must come as a
// pair with nothing but entries between them. The handler lambdas rely on the ThisClass typedef;
// since they sit inside a member function, they may call protected and private handlers. The cast
// to void keeps ThisClass in use when a map has no entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    typedef theClass ThisClass;                                                   \
    typedef baseClass TheBaseClass;                                               \
    (void)static_cast<ThisClass*>(nullptr);                                       \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the null-handler terminator, then links this table to the base's. Both are static, so the
// returned address stays valid for the life of the program.
#define END_MESSAGE_MAP()                                                          \
  {0, 0, 0, 0, nullptr}};                                                          \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                              \
  }

// Wraps `body` in a lambda that reports the message as handled. The downcast holds because a table
// is reached only through objects of its class or of classes derived from it. A void handler
// leaves *result_ as the caller set it, and one that also wants the standard behaviour has to call
// Default() itself.
#define AFX_MSG_HANDLER(body) \
  [](CCmdTarget* target_, WPARAM wParam_, LPARAM lParam_, LRESULT* result_) -> bool { \
    ThisClass* self_ = static_cast<ThisClass*>(target_);                               \
    (void)wParam_; (void)lParam_; (void)result_; (void)self_;                          \
    body;                                                                              \
    return true;                                                                       \
  }

// Command and notification entries.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_MSG_HANDLER(self_->fn())},
// Here the notification code takes part in the match, so one control can have separate entries
// for, say, EN_CHANGE and EN_KILLFOCUS.
#define ON_CONTROL(code, id, fn) {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_MSG_HANDLER(self_->fn())},
// Hands the handler the command id from the low word of wParam, so that one function can serve the
// range: with 100 to 109, command 104 calls fn(104).
#define ON_COMMAND_RANGE(first, last, fn) \
  {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last), AFX_MSG_HANDLER(self_->fn(LOWORD(wParam_)))},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// The handler returns nothing to the macro; it receives result_ and writes the notification's
// answer through it. The NMHDR may be cast to the larger structure that belongs to the code.
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
   AFX_MSG_HANDLER(self_->fn(reinterpret_cast<NMHDR*>(lParam_), result_))},
// The handler's return value becomes the message result, so it must return something convertible
// to LRESULT even when the sender ignores it.
#define ON_MESSAGE(message, fn) \
  {static_cast<UINT>(message), 0, 0, 0, AFX_MSG_HANDLER(*result_ = self_->fn(wParam_, lParam_))},
// A registered message gets its number at run time. The table reads that number once, when it is
// first built, so registration has to come earlier.
#define ON_REGISTERED_MESSAGE(message, fn) ON_MESSAGE(message, fn)

// Window message entries.
#define AFX_WM(message, call) {message, 0, 0, 0, AFX_MSG_HANDLER(call)},
#define ON_WM_PAINT() AFX_WM(WM_PAINT, self_->OnPaint())
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(wParam_), lParam_))
// Handlers with an answer store it in *result_; handle types need the cast to LRESULT first.
#define ON_WM_QUERYDRAGICON() AFX_WM(WM_QUERYDRAGICON, *result_ = reinterpret_cast<LRESULT>(self_->OnQueryDragIcon()))
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, self_->OnDestroy())
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, self_->OnClose())
// By the Windows convention, a result of -1 from OnCreate makes the creation of the window fail.
#define ON_WM_CREATE() AFX_WM(WM_CREATE, *result_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam_)))
// The new client width and height come from the low and high words: lParam 0x01E00280 gives 640 by
// 480.
#define ON_WM_SIZE() AFX_WM(WM_SIZE, self_->OnSize(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)))
#define ON_WM_TIMER() AFX_WM(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(wParam_)))
// The kind of control does not fit in the two message parameters, so it is fetched from
// CurrentCtlColorType(). The brush that the handler returns becomes the result and paints the
// control's background.
#define ON_WM_CTLCOLOR() \
  AFX_WM(WM_CTLCOLOR, *result_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), CWnd::CurrentCtlColorType())))
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, *result_ = self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam_))))
// Passes the hit-test code and the mouse message from the two halves of lParam. A nonzero answer
// says the cursor has been set and stops further processing.
#define ON_WM_SETCURSOR() \
  AFX_WM(WM_SETCURSOR, *result_ = self_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_)), LOWORD(lParam_), HIWORD(lParam_)))
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))))
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))))
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(wParam_)))
// The low word is the repeat count; the high word carries the scan code and the key's flag bits.
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, self_->OnKeyDown(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)))
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, self_->OnKeyUp(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)))
#define ON_WM_CHAR() AFX_WM(WM_CHAR, self_->OnChar(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)))
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, *result_ = self_->OnGetDlgCode())
// The parentheses select CPoint's explicit LPARAM constructor, which keeps negative coordinates
// negative.
#define AFX_WM_MOUSE(message, fn) AFX_WM(message, self_->fn(static_cast<UINT>(wParam_), CPoint(lParam_)))
#define ON_WM_MOUSEMOVE() AFX_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_WM_MOUSE(WM_MBUTTONDBLCLK, OnMButtonDblClk)
// Windows sends hover and leave messages only after TrackMouseEvent has asked for them, and a
// leave ends that request, so a handler that wants more must ask again.
#define ON_WM_MOUSEHOVER() AFX_WM_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_WM(WM_MOUSELEAVE, self_->OnMouseLeave())

// An object and a window have separate lifetimes: the CWnd may exist before its window is made,
// and m_hWnd is null while it has none. Many methods pass m_hWnd straight to the user call of the
// same name without testing it, so results and failures are those of that call.
class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The CWnd attached to the window, or a temporary one the layer keeps
  // (never delete it) of the class that matches the window's class
  // (CComboBox for COMBOBOX, CListCtrl for SysListView32 ...), so a cast of
  // GetDlgItem's result to that class is sound; null for a null or
  // destroyed handle.
  static CWnd* FromHandle(HWND window);
  static CWnd* FromHandlePermanent(HWND window);
  BOOL Attach(HWND window);
  HWND Detach();
  // Routes the window's messages through this object (its procedure
  // becomes the framework's, the old one is called by Default()).
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
  // Returns before the message is handled, so parameters must not point to locals of the caller;
  // use SendMessage for those.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam); }
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers `msg` to PreTranslateMessage of its window and the window's
  // parents up to `stop` (or the top-level window); TRUE when one took it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
  // True while input that the window layer's own loop dispatched is
  // offered to PreTranslateMessage: that loop has already given it to the
  // dialog manager of its dialog.
  static bool WalkingUnpumpedInput();
  // One message of a framework loop: `preTranslate`, then translated and
  // dispatched unless it took the message. TRUE when it did.
  static BOOL PumpTranslateAndDispatch(MSG* msg, const std::function<BOOL(MSG*)>& preTranslate);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Answers in two parts, because a handled message may well have the result 0: the return value
  // says whether it was handled, and *result carries the value.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Hands an owner-draw request to the owner-drawn list box it is for.
  BOOL ReflectOwnerDraw(UINT message, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being handled.
  LRESULT Default();
  virtual void PreSubclassWindow() {}
  // Does nothing here, so a window object allocated with new is not freed when its window goes; a
  // class that should delete itself does so in an override.
  virtual void PostNcDestroy() {}
  // The CTLCOLOR_* kind of the WM_CTLCOLOR* being handled.
  static UINT CurrentCtlColorType();

  // Window state.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void SetDlgCtrlID(int id) { ::SetWindowLongPtrA(m_hWnd, GWLP_ID, id); }
  // For a popup window the API answers with the owner rather than a parent. GetTopLevelParent
  // follows the parent chain only and does not cross to an owner.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
  void SetWindowText(LPCTSTR text) { ::SetWindowTextA(m_hWnd, text); }
  // `size` counts the terminating NUL, so a buffer of 10 receives at most 9 characters.
  // GetWindowTextLength does not count it; allocate one more than it returns.
  int GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowTextA(m_hWnd, buffer, size); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  void SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  int GetDlgItemText(int id, LPTSTR buffer, int size) const { return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, buffer, size)); }
  // Text that is not a number also gives 0, so pass `translated` to tell it from a real zero. A
  // negative number comes back in unsigned form: "-1" reads as 4294967295 until it is cast to int.
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, id, translated, isSigned); }
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  // Checks `check` and clears the other buttons from `first` to `last`, so the ids of a group have
  // to be consecutive.
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  // Returns the earlier state, not success: nonzero means that the window was disabled before the
  // call.
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
  // Converts edges to a size: {10, 20, 110, 70} moves the window to 10, 20 with width 100 and
  // height 50. A child's position is in its parent's client coordinates.
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) { MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint); }
  // A null `after` equals HWND_TOP and raises the window within its siblings, unless `flags`
  // contains SWP_NOZORDER.
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) { return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
  void ClientToScreen(LPRECT rect) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // FALSE holds back painting during bulk changes such as filling a list. Pair it with TRUE, and
  // then call Invalidate so that the changes show.
  void SetRedraw(BOOL redraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETREDRAW, redraw, 0); }
  // Returns the window that had the focus before.
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  // Returns the icon that was replaced, which the caller may still have to destroy.
  HICON SetIcon(HICON icon, BOOL bigIcon) { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon))); }
  HICON GetIcon(BOOL bigIcon) const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, bigIcon ? ICON_BIG : ICON_SMALL, 0)); }
  // With `revert` TRUE the API restores the standard menu and returns null, so ask with FALSE to
  // get a menu to edit.
  CMenu* GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
  // Without `proc` the timer arrives as WM_TIMER, which ON_WM_TIMER turns into OnTimer(id). Using
  // an id again for the same window replaces the running timer.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  // A message box owned by this window; the caption defaults to the
  // application's name.
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  // Default handlers (afx_msg): each passes the message on.
  afx_msg void OnPaint() { Default(); }
  // The parameters are unnamed because Default() works from the message being handled. Changing
  // the arguments before calling this base version therefore has no effect on the default
  // processing.
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnClose() { Default(); }
  afx_msg int OnCreate(LPCREATESTRUCTA) { return static_cast<int>(Default()); }
  // These handlers are not virtual. A derived OnSize merely hides this one and is called only if
  // the class's map contains ON_WM_SIZE.
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnTimer(UINT_PTR) { Default(); }
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnMouseHover(UINT, CPoint) { Default(); }
  afx_msg void OnMouseLeave() { Default(); }

  WNDPROC m_pfnSuper = nullptr;  // the window's procedure before subclassing
};

// The procedure of windows that belong to a CWnd.
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog data exchange: each DDX_* moves one value between a control and a
// member, into the control while !m_bSaveAndValidate, out of it
// otherwise. A value that does not convert is reported in a message box;
// Fail then ends the exchange (UpdateData returns FALSE, the control gets
// the focus, nothing after it is exchanged).
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // A DDX function tests this to choose its direction; checks on the user's input belong in the
  // TRUE direction.
  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;
  // The dialog's control `id` (null when there is none), remembered for Fail.
  HWND PrepareCtrl(int id) { return last_ = ::GetDlgItem(m_pDlgWnd->m_hWnd, id); }
  // Same work as PrepareCtrl; edit controls need no extra state here.
  HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
  // Never returns to the caller, so a DDX function needs no code after it. Show the message to the
  // user before calling it.
  [[noreturn]] void Fail();

 private:
  // The control prepared most recently, which is the one Fail puts the focus on. A DDX function
  // must therefore prepare its control before it converts anything.
  HWND last_ = nullptr;
};

// `control` is usually a member of the dialog; it is taken by reference and gets attached to the
// window, so it must stay at its address while the window exists.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
// An int rather than a bool because a three-state box has a third value: 0 unchecked, 1 checked, 2
// indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Exchanges a position within the group, not an id: 0 for the button `firstId`, 1 for the next,
// and -1 when none is checked. The group is bounded by WS_GROUP styles, so the first button needs
// that style.
void DDX_Radio(CDataExchange* dx, int firstId, int& value);
// The index is -1 when nothing is selected, so test it before using it as an array position.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);

class CDialog : public CWnd {
 public:
  CDialog() = default;
  // Only records the template and parent; no window exists until DoModal or Create, so controls
  // cannot be reached from a derived constructor. The number is kept in m_nIDHelp, while
  // m_lpszTemplateName stays null.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
  // Stores the pointer and not a copy, so the name must stay alive until the dialog has been made.
  explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr)
      : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

  // Runs the dialog modally: its own loop with PreTranslateMessage, the
  // test responder answering it. Returns the EndDialog value, -1 when the
  // template is missing.
  virtual INT_PTR DoModal();
  // Makes the dialog modeless.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // `result` becomes DoModal's return value. It is meant for modal dialogs; a modeless one ends
  // with DestroyWindow.
  void EndDialog(int result);
  // The default argument reads the controls into the members and overwrites them. After changing
  // members in code, call it with FALSE, or the new values are lost at the next read.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  // TRUE in lParam says that wParam is a window handle. Unlike a bare SetFocus, this message also
  // lets the dialog manager update the default button.
  void GotoDlgCtrl(CWnd* control) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE); }
  // Returns the raw answer: the id in the low word and DC_HASDEFID in the high word, so a default
  // button with id 1 gives 0x534B0001. Take LOWORD before comparing with an id.
  DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
  void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }

  // By the dialog convention, return TRUE to let the dialog manager set the first focus, and FALSE
  // when the override has set the focus itself.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Overrides list their DDX_* calls here, and the same list runs in both directions. Because Fail
  // stops at the first bad value, the members listed before it are already changed when UpdateData
  // returns FALSE.
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL PreTranslateMessage(MSG* msg) override;

  // Doubles as the numeric template id; 0 when the dialog was constructed from a template name.
  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

  DECLARE_MESSAGE_MAP()
};

// Controls: thin wrappers over the control messages; they add no data, so
// a CWnd* from GetDlgItem may be used as one.
class CStatic : public CWnd {
 public:
  // The default id is the conventional one for labels that are never looked up. Labels sharing it
  // cannot be told apart by GetDlgItem, so give an id of its own to one whose text will change.
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) { return CWnd::Create("STATIC", text, style, rect, parent, id); }
  // Sets the picture shown in the control and returns the previous one. It hides CWnd::SetIcon,
  // which takes two arguments and sets a window's caption icon.
  HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }
};

class CButton : public CWnd {
 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create("BUTTON", text, style, rect, parent, id); }
  int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
  // Changes only the pressed look; it neither checks the button nor sends a click.
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
  // Keeps the low byte, where the button type lies, and drops the general window styles:
  // 0x50010003 gives 3, BS_AUTOCHECKBOX.
  UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create("EDIT", nullptr, style, rect, parent, id); }
  // SetSel(0, -1) selects the whole text, and equal values only place the caret.
  void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); (void)noScroll; }
  void GetSel(int& start, int& end) const;
  // Zero asks for the control's largest limit, not for an empty field. The limit applies to what
  // the user enters; SetWindowText may still set longer text.
  void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit)); }
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  UINT GetLimitText() const { return static_cast<UINT>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
  // With nothing selected the text is inserted at the caret, so setting both ends of the selection
  // to the text length first appends to it.
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
  BOOL GetModify() const { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  int GetLineCount() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create("COMBOBOX", nullptr, style, rect, parent, id); }
  int GetCount() const { return Call(CB_GETCOUNT); }
  int GetCurSel() const { return Call(CB_GETCURSEL); }
  // Passing -1 clears the selection. The control sends no CBN_SELCHANGE for a change made this
  // way, so code that depends on that handler has to call it itself.
  int SetCurSel(int index) { return Call(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  // The buffer's size is not passed on, so it must hold GetLBTextLen(index) + 1 characters.
  int GetLBText(int index, LPTSTR buffer) const { return Call(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return Call(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
  // Returns the index the string received, which in a sorted box need not be the last. Use this
  // value for a following SetItemData.
  int AddString(LPCTSTR text) { return Call(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  // An index of -1 appends, and the position is kept even in a sorted box.
  int InsertString(int index, LPCTSTR text) { return Call(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)); }
  int DeleteString(UINT index) { return Call(CB_DELETESTRING, index); }
  void ResetContent() { Call(CB_RESETCONTENT); }
  // Matches a prefix without regard to case, where FindStringExact wants the whole string. The
  // search begins after `start` and wraps round, so -1 covers the list from the top.
  int FindString(int start, LPCTSTR text) const { return Call(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
  int FindStringExact(int start, LPCTSTR text) const { return Call(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
  int SelectString(int start, LPCTSTR text) { return Call(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
  // Sends the message directly because Call narrows to int, which would cut a 64-bit pointer
  // stored as item data.
  DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
  int SetItemData(int index, DWORD_PTR data) { return Call(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
  void ShowDropDown(BOOL show = TRUE) { Call(CB_SHOWDROPDOWN, show); }
  BOOL LimitText(int limit) { return Call(CB_LIMITTEXT, static_cast<WPARAM>(limit)); }
  // Both positions travel as 16-bit halves of lParam; an end of -1 selects through to the last
  // character.
  BOOL SetEditSel(int start, int end) { return Call(CB_SETEDITSEL, 0, MAKELPARAM(start, end)); }

 private:
  // Narrowing to int suits counts and indexes and keeps the error value -1 intact.
  int Call(UINT m, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(::SendMessageA(m_hWnd, m, w, l)); }
};

class CListBox : public CWnd {
 public:
  int GetCount() const { return Call(LB_GETCOUNT); }
  int GetCurSel() const { return Call(LB_GETCURSEL); }
  int SetCurSel(int index) { return Call(LB_SETCURSEL, static_cast<WPARAM>(index)); }
  int GetSel(int index) const { return Call(LB_GETSEL, static_cast<WPARAM>(index)); }
  // For multiple-selection lists; a single-selection list uses SetCurSel. The flag goes in wParam
  // and the index in lParam, and an index of -1 applies the flag to all items.
  int SetSel(int index, BOOL select = TRUE) { return Call(LB_SETSEL, select, index); }
  // Gives -1 on a single-selection list, so check the sign before sizing an array for GetSelItems.
  int GetSelCount() const { return Call(LB_GETSELCOUNT); }
  int GetSelItems(int max, LPINT items) const { return Call(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)); }
  int GetCaretIndex() const { return Call(LB_GETCARETINDEX); }
  int SetCaretIndex(int index, BOOL scroll = TRUE) { return Call(LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll); }
  int GetText(int index, LPTSTR buffer) const { return Call(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const { return Call(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
  int AddString(LPCTSTR text) { return Call(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  int InsertString(int index, LPCTSTR text) { return Call(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)); }
  int DeleteString(UINT index) { return Call(LB_DELETESTRING, index); }
  void ResetContent() { Call(LB_RESETCONTENT); }
  int FindString(int start, LPCTSTR text) const { return Call(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
  int FindStringExact(int start, LPCTSTR text) const { return Call(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
  // Bypasses Call for the same reason as the combo box: item data may be a full-width pointer.
  DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
  int SetItemData(int index, DWORD_PTR data) { return Call(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
  int SetItemHeight(int index, UINT height) { return Call(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)); }
  int GetItemHeight(int index) const { return Call(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
  // A list box does not work out the width of its strings. The caller measures the widest one and
  // sets it here in pixels, or no horizontal scroll bar appears.
  void SetHorizontalExtent(int extent) { Call(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
  int GetHorizontalExtent() const { return Call(LB_GETHORIZONTALEXTENT); }
  int SetTopIndex(int index) { return Call(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
  int GetTopIndex() const { return Call(LB_GETTOPINDEX); }
  int GetItemRect(int index, LPRECT rect) const { return Call(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)); }
  // First and last share one lParam, so indexes above 65535 do not fit.
  int SelItemRange(BOOL select, int first, int last) { return Call(LB_SELITEMRANGE, select, MAKELPARAM(first, last)); }

  // Owner-drawn lists: the parent's WM_DRAWITEM and WM_MEASUREITEM are
  // reflected here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Leaves the structure unchanged; a derived list sets itemHeight here when the default row
  // height does not suit.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

 private:
  int Call(UINT m, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(::SendMessageA(m_hWnd, m, w, l)); }
};

class CListCtrl : public CWnd {
 public:
  int InsertColumn(int column, const LVCOLUMN* info) { return Call(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)); }
  int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column) { return Call(LVM_DELETECOLUMN, static_cast<WPARAM>(column)); }
  // The width travels in the low 16 bits of lParam.
  BOOL SetColumnWidth(int column, int width) { return Call(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)); }
  int GetColumnWidth(int column) const { return Call(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)); }
  // Creates the row, whose own text is column 0. The other columns are filled afterwards with
  // SetItemText on the returned index, which in a sorted list may differ from the one requested.
  int InsertItem(const LVITEM* item) { return Call(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)); }
  int InsertItem(int index, LPCTSTR text);
  int InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL SetItem(const LVITEM* item) { return Call(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)); }
  BOOL GetItem(LVITEM* item) const { return Call(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)); }
  BOOL SetItemText(int index, int subItem, LPCTSTR text);
  CString GetItemText(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPTSTR buffer, int size) const;
  BOOL DeleteItem(int index) { return Call(LVM_DELETEITEM, static_cast<WPARAM>(index)); }
  BOOL DeleteAllItems() { return Call(LVM_DELETEALLITEMS); }
  int GetItemCount() const { return Call(LVM_GETITEMCOUNT); }
  // Reserves room before a large fill in an ordinary list. In a list with LVS_OWNERDATA it sets
  // the number of rows itself.
  void SetItemCount(int count) { Call(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)); }
  BOOL SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  // Only the bits in `mask` change: state 0 with mask LVIS_SELECTED deselects the row and leaves
  // its focus alone.
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const { return static_cast<UINT>(Call(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask)); }
  // Looks after `index`, not at it, so begin with -1. With rows 2 and 5 selected, LVNI_SELECTED
  // yields 2, then 5 from 2, then -1.
  int GetNextItem(int index, int flags) const { return Call(LVM_GETNEXTITEM, static_cast<WPARAM>(index), MAKELPARAM(flags, 0)); }
  UINT GetSelectedCount() const { return static_cast<UINT>(Call(LVM_GETSELECTEDCOUNT)); }
  int FindItem(LVFINDINFO* find, int start = -1) const { return Call(LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)); }
  BOOL EnsureVisible(int index, BOOL partialOK) { return Call(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOK); }
  // The zero wParam means that no mask applies, so the whole extended style is replaced. To add a
  // bit, combine it with GetExtendedStyle() first.
  DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(Call(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(Call(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  int GetTopIndex() const { return Call(LVM_GETTOPINDEX); }
  int GetCountPerPage() const { return Call(LVM_GETCOUNTPERPAGE); }
  int GetSelectionMark() const { return Call(LVM_GETSELECTIONMARK); }
  // The callback receives the lParam values of two rows, not their indexes, with `data` as its
  // third argument. Give each row its item data before sorting.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) { return Call(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)); }
  // The selected items: the position of the first (null when none), then
  // each item's index in turn, the position moving on (null after the last).
  POSITION GetFirstSelectedItemPosition() const;
  // Moves `position` on through the reference, so call it only while `position` is not null.
  int GetNextSelectedItem(POSITION& position) const;

 private:
  int Call(UINT m, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(::SendMessageA(m_hWnd, m, w, l)); }
};

class CProgressCtrl : public CWnd {
 public:
  // Limits are 16-bit here; a range such as 0 to 100000 needs SetRange32.
  void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  void GetRange(int& low, int& high) const;
  // Returns the position before the change, not the new one.
  int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
  int GetPos() const { return static_cast<int>(::SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  // Advances by the amount from SetStep and starts again from the low end once it passes the high
  // one.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool is identified by the window together with toolId, so DelTool, UpdateTipText and GetText
  // need the same pair. With the default text, the control asks for the words by notification each
  // time it is about to show them.
  BOOL AddTool(CWnd* window, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
  void DelTool(CWnd* window, UINT_PTR toolId = 0);
  void UpdateTipText(LPCTSTR text, CWnd* window, UINT_PTR toolId = 0);
  void GetText(CString& text, CWnd* window, UINT_PTR toolId = 0) const;
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
  // Lets the tip see mouse messages meant for other windows; PreTranslateMessage is the usual
  // place to call it, before the message is dispatched.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  int GetToolCount() const { return static_cast<int>(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  // The zero wParam is TTDT_AUTOMATIC, which derives three times from one: 500 gives a 500 ms
  // initial delay, 5000 ms on show and 100 ms between tools.
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, 0, static_cast<LPARAM>(delay)); }
};
