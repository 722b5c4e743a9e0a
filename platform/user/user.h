// Public interface of the window layer: windows, messages and queues,
// dialogs from templates, controls, message boxes, clipboard, cursors,
// icons, menus and timers, with Win32's names and semantics over Qt Widgets.
//
// Starting the layer: the first window call starts Qt (a QApplication) on
// the calling thread, which becomes the GUI thread; a program may start it
// itself with InitUserLayer(argc, argv) first thing in main. Afterwards
// LC_NUMERIC is "C" again. Every window belongs to the GUI thread; calls
// made on another thread are carried out there (SendMessageA blocks until
// the GUI thread has handled the message, a box or dialog asked for on a
// worker runs on the GUI thread). Each thread that calls the message
// functions has its own queue.
//
// Text is Windows-1252 throughout.
#pragma once

#include "platform/kernel/win_types.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "platform/user/dialog_template.h"
#include "platform/user/modal_responder.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/owner_draw.h"
#include "platform/user/user_constants.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;  // the layer's own: identifies the Qt input behind the message
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// Starts the layer: makes Qt's application object on this thread (which
// becomes the GUI thread) unless one exists, and sets LC_NUMERIC back to
// "C". argc and argv must outlive the layer. Idempotent; returns TRUE.
BOOL InitUserLayer(int* argc, char** argv);

// True on the GUI thread (the thread that started the layer).
BOOL IsGuiThread();

// Window classes. The standard classes (BUTTON, EDIT, STATIC, COMBOBOX,
// LISTBOX, #32770 and the common controls) are registered by the layer.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA windowClass);
int GetClassNameA(HWND window, LPSTR buffer, int bufferSize);

// Windows. Handles are never reused, so IsWindow of a destroyed window is
// FALSE for good. Errors give null or FALSE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menuOrId,
                          HINSTANCE instance, LPVOID param) {
  return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                         instance, param);
}
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT command);
HWND GetTopWindow(HWND window);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize);
int GetWindowTextLengthA(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferSize);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL BringWindowToTop(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetCapture();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
inline LONG GetWindowLongA(HWND window, int index) {
  return static_cast<LONG>(GetWindowLongPtrA(window, index));
}
inline LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT winIni);
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// Messages and queues.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
DWORD GetMessagePos();
LONG GetMessageTime();
DWORD GetQueueStatus(UINT flags);
BOOL InSendMessage();
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
// Waits for one of the kernel handles or for queue input of `wakeMask`,
// serving other threads' SendMessageA calls meanwhile. WAIT_OBJECT_0 + i,
// WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT or WAIT_FAILED.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
UINT RegisterWindowMessageA(LPCSTR name);
// The layer's thread id of the calling thread, as PostThreadMessageA takes it.
DWORD GetCurrentWindowThreadId();
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Dialogs.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
inline INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParamA(instance, templateName, parent, proc, 0);
}
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialogTemplate,
                                HWND parent, DLGPROC proc, LPARAM initParam);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialogTemplate,
                                HWND parent, DLGPROC proc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// TRUE once EndDialog was called for the dialog; *result gets its value.
// For modal loops of their own (the class layers).
BOOL GetDialogResult(HWND dialog, INT_PTR* result);
// The resource id a dialog was made from (0 when none).
int GetDialogTemplateId(HWND dialog);

// The owner's side of a modal run, for modal loops of their own (the class
// layers): Disable() disables the owner's root window (when it was
// enabled) and remembers which control had the focus; Restore(), or the
// destructor, enables it again. Reactivate(), after the modal window is
// gone, activates the owner and gives the focus back; a run without an
// owner gives them back to the window that was active when it began (as
// the system activates another window when an ownerless one closes). GUI
// thread.
class ModalOwnerScope {
 public:
  explicit ModalOwnerScope(HWND owner);
  ~ModalOwnerScope();
  ModalOwnerScope(const ModalOwnerScope&) = delete;
  ModalOwnerScope& operator=(const ModalOwnerScope&) = delete;
  void Disable();
  void Restore();
  void Reactivate();

 private:
  HWND owner_ = nullptr;
  HWND focus_ = nullptr;
  HWND previous_ = nullptr;  // the active window at the start, without an owner
  bool disabled_ = false;
};

// Message boxes.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// MessageBoxA with a language id for the button labels; the labels follow
// the system language, so the id is taken and not used.
int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD languageId);
BOOL MessageBeep(UINT type);

// Clipboard (CF_TEXT as a GlobalAlloc block of Windows-1252 text).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormatA(LPCSTR name);

// Drag and drop of text: runs a drag with `text` in `format` (a registered
// format or CF_TEXT) and returns the drop effect; where no drag can run
// (offscreen) DROPEFFECT_NONE.
DWORD DoDragDropText(HWND source, UINT format, const char* text, DWORD allowedEffects);

// Cursors, icons, menus, strings.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
HMENU GetSystemMenu(HWND window, BOOL revert);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags);
// A new menu built from a registered menu resource (RegisterMenuResource);
// null when the module has none of that id. DestroyMenu frees it with its
// submenus.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
// The submenu at a position, null when the item there opens none.
HMENU GetSubMenu(HMENU menu, int position);
// Shows a popup menu at a screen position and runs it modally. The chosen
// command goes to `owner` as WM_COMMAND, or with TPM_RETURNCMD is returned
// (0 when none was chosen). The test responder sees it as ModalKind::kMenu
// and answers with ChooseMenuItem.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);
// A new 32-bit DIB section of a registered bitmap resource; null when the
// module has none of that id. The caller deletes it (DeleteObject).
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// System colours (the classic Windows scheme, the same everywhere).
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Painting (window device contexts; the drawing calls are in gdi.h).
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
