// The default window procedure, notifications, painting through window
// procedures, window device contexts and the system colours.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/icon_info.h"
#include "platform/user/internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/window_dc.h"

namespace user_internal {
namespace {

// Painting runs from Qt into a window procedure and back. PaintThroughProcedure puts a
// PaintContext into t_paint and calls the procedure with WM_PAINT. The procedure then either draws
// between BeginPaint and EndPaint or passes the message to DefWindowProcA, where PaintStandard
// runs the control's own Qt painting, at most once per paint. Outside a paint, GetDC hands out an
// image to draw into, which ReleaseDC frees. DefWindowProcA answers the other messages from the
// stored window data, and the system colours feed its backgrounds and control colours.
struct PaintContext {
  HWND window;
  QWidget* widget;
  QPaintEvent* event;
  // Borrowed from the caller of PaintThroughProcedure, so it is valid only while that call runs.
  const std::function<void()>* basePaint;
  // Set only between the BeginPaint that opened a painter on the widget and its EndPaint.
  QPainter* painter = nullptr;
  // Set by PaintStandard or by EndPaint. From then on this paint gives out no further widget
  // painter.
  bool basePainted = false;
};

// Null when no window procedure is painting on this thread. It points at a local variable of
// PaintThroughProcedure, so it must not be kept beyond that call.
thread_local PaintContext* t_paint = nullptr;

}  // namespace

// The window's own font wins, then the font of its own dialog data. The parent is not consulted,
// so a control in a dialog has to be given the dialog font by WM_SETFONT.
QFont FontOfWindow(HWND window) {
  Window* w = FindWindowData(window);
  if (w && w->font) return gdi_bridge::FontOf(w->font);
  if (w && w->dialog && w->dialog->font) return gdi_bridge::FontOf(w->dialog->font);
  return gdi_bridge::FontOf(nullptr);
}

// Sent, not posted, so the parent has handled the command when this returns. Id 5 with code 1
// gives the wParam 0x00010005.
void NotifyParent(HWND control, WORD code) {
  Window* w = FindWindowData(control);
  if (!w || !(w->style & WS_CHILD) || !w->parent) return;
  SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
               reinterpret_cast<LPARAM>(control));
}

// Unlike NotifyParent this needs no WS_CHILD. The header may be the start of a larger structure on
// the caller's stack, since the send returns only after the parent is done. A result of 0 can also
// mean that there is no parent.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header) {
  Window* w = FindWindowData(control);
  if (!w || !w->parent) return 0;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(w->id);
  header->code = code;
  return SendMessageA(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id),
                      reinterpret_cast<LPARAM>(header));
}

void StyleChanged(HWND window) { SendMessageA(window, WM_STYLECHANGED_INTERNAL, GWL_STYLE, 0); }

bool PaintThroughProcedure(HWND window, QWidget* widget, QPaintEvent* event,
                           const std::function<void()>& basePaint) {
  Window* w = FindWindowData(window);
  // False tells the caller that no procedure was called and basePaint has not run.
  if (!w || !w->proc) return false;
  // A dialog with a dialog procedure gets WM_PAINT through it.
  if (w->windowClass->standard && w->proc == w->windowClass->proc && !(w->dialog && w->dialog->proc)) return false;
  // The frame comes before the new context is set, so its drawing is not taken for the client
  // paint of this window.
  user_nonclient::PaintFrame(window);
  PaintContext context{window, widget, event, &basePaint};
  // Paints can nest, for example when a procedure makes another widget render. The outer context
  // is put back before this one goes out of scope.
  PaintContext* previous = t_paint;
  t_paint = &context;
  CallProcedure(window, WM_PAINT, 0, 0);
  t_paint = previous;
  return true;
}

// The standard procedures call this for WM_PAINT: the Qt painting of the
// control, when the window procedure passed the message on.
bool PaintStandard(HWND window) {
  // Qt allows one active painter per widget, so the base painting is refused while one from
  // BeginPaint is open. It is also refused for another window and for a second call.
  if (!t_paint || t_paint->window != window || t_paint->basePainted || t_paint->painter) return false;
  // Set before the call, so that a nested WM_PAINT cannot start the base painting again.
  t_paint->basePainted = true;
  (*t_paint->basePaint)();
  return true;
}

}  // namespace user_internal

using namespace user_internal;

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  std::memset(paint, 0, sizeof(*paint));
  QWidget* widget = WidgetOf(window);
  if (!widget) return nullptr;
  QPainter* painter = nullptr;
  // Only the first BeginPaint of the current paint gets a real painter. Otherwise the DC is made
  // without one and rcPaint stays empty.
  if (t_paint && t_paint->window == window && !t_paint->painter && !t_paint->basePainted) {
    painter = new QPainter(widget);
    t_paint->painter = painter;
    QRect r = t_paint->event->rect();
    // RECT edges are exclusive while QRect::right() is left + width - 1, hence the sums. A
    // rectangle at 10,20 of size 30x40 becomes {10, 20, 40, 60}.
    paint->rcPaint = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  } else {
    paint->rcPaint = {0, 0, 0, 0};
  }
  HDC dc = gdi_bridge::CreatePainterDC(painter, widget);
  if (painter) {
    painter->setFont(FontOfWindow(window));
    // The stock font is the fallback, so it has to be selected before the window's or dialog's
    // font replaces it.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (Window* w = FindWindowData(window)) {
      if (w->font) SelectObject(dc, w->font);
      else if (w->dialog && w->dialog->font) SelectObject(dc, w->dialog->font);
    }
    // fErase is the reverse of the answer: it is TRUE when nobody erased the background and the
    // caller still has to. Without a painter the message is not sent.
    paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  paint->hdc = dc;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  // The painter is fetched before the DC is released, because the DC is the way to it.
  QPainter* painter = gdi_bridge::PainterOf(paint->hdc);
  gdi_bridge::ReleasePainterDC(paint->hdc);
  if (painter) {
    // The painter is compared so that a nested pair cannot close the outer paint. Marking the base
    // as painted keeps a later PaintStandard from drawing over what the procedure drew.
    if (t_paint && t_paint->window == window && t_paint->painter == painter) t_paint->painter = nullptr, t_paint->basePainted = true;
    painter->end();
    delete painter;
  }
  return TRUE;
}

namespace {
void (*g_releaseObserver)(HWND, HDC) = nullptr;
// A grab renders the widget, which can run window procedures that call GetDC again. The flag stops
// that recursion.
thread_local bool t_grabbing = false;
}  // namespace

void user_test::SetReleaseDCObserver(void (*observer)(HWND, HDC)) { g_releaseObserver = observer; }

HDC GetDC(HWND window) {
  // Outside of WM_PAINT Qt cannot paint on a widget: the context measures
  // in the window's font and draws into an image of the window's size,
  // which for a shown top-level window starts as what it displays (child
  // controls, whose DCs mostly measure text, are not grabbed: a grab
  // renders the widget).
  QWidget* widget = window ? WidgetOf(window) : nullptr;
  // A null window is allowed and gets a 1x1 image, enough for measuring text. A handle without a
  // widget fails.
  if (window && !widget) return nullptr;
  QSize size = widget ? widget->size() : QSize(1, 1);
  // Qt cannot paint on an image without pixels, so each side is at least 1. The image and its
  // painter live until ReleaseDC deletes them.
  auto* image = new QImage(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32);
  image->fill(Qt::white);
  if (widget && widget->isWindow() && widget->isVisible() && !t_paint && !t_grabbing) {
    t_grabbing = true;
    QImage shown = widget->grab().toImage();
    t_grabbing = false;
    // This painter ends with the block, before the lasting one is opened on the same image.
    QPainter copy(image);
    copy.drawImage(0, 0, shown);
  }
  auto* painter = new QPainter(image);
  HDC dc = gdi_bridge::CreatePainterDC(painter, image);
  if (Window* w = FindWindowData(window)) {
    if (w->font) SelectObject(dc, w->font);
    else if (w->dialog && w->dialog->font) SelectObject(dc, w->dialog->font);
  }
  image->setText("vorlan.owned", "1");
  return dc;
}

HDC GetWindowDC(HWND window) {
  // A window without a non-client DC gets the ordinary one. ReleaseDC tries the two kinds in the
  // same order.
  if (HDC dc = user_nonclient::WindowDC(window)) return dc;
  return GetDC(window);
}

int ReleaseDC(HWND window, HDC dc) {
  // Called first, while the DC can still be examined.
  if (g_releaseObserver && window) g_releaseObserver(window, dc);
  if (user_nonclient::ReleaseWindowDC(window, dc)) return 1;
  QPainter* painter = gdi_bridge::PainterOf(dc);
  if (!painter) {
    gdi_bridge::ReleasePainterDC(dc);
    return 0;
  }
  // The device is read while the painter exists, and the image is deleted last because a painter
  // must end before its device goes. The cast below holds for DCs from GetDC; one from BeginPaint
  // belongs to EndPaint.
  QPaintDevice* device = painter->device();
  gdi_bridge::ReleasePainterDC(dc);
  painter->end();
  delete painter;
  delete static_cast<QImage*>(device);
  return 1;
}

DWORD GetSysColor(int index) {
  // The classic scheme.
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(212, 208, 200);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: case COLOR_HIGHLIGHTTEXT: case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: case COLOR_INACTIVEBORDER: case COLOR_BTNFACE: case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_BTNSHADOW: case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(212, 208, 200);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 0, 128);
  }
  // An unknown index gives black, which callers cannot tell from a real black entry.
  return 0;
}

HBRUSH GetSysColorBrush(int index) {
  static std::mutex mutex;
  // Each brush is made on first use and then shared by all callers, so nobody may delete a
  // returned one. The lock keeps two threads from creating the same entry twice.
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
  return brushes[index];
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return user_nonclient::DefaultNonClient(window, message, wParam, lParam);
    case WM_SETTEXT: {
      // A null pointer sets an empty text. The text is kept for child windows too, though only a
      // top-level one shows it as its title.
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (QWidget* qw = w->widget)
        if (qw->isWindow()) qw->setWindowTitle(ToQString(w->text));
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminating zero. "Dialog" with a size of 5 copies "Dial", adds the zero
      // and returns 4.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (QWidget* qw = w->widget) qw->setFont(FontOfWindow(window));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font ? w->font : (w->dialog ? w->dialog->font : nullptr));
    case WM_SETICON: {
      // Any wParam other than ICON_BIG means the small icon. The old handle goes back to the
      // caller.
      HICON old = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
      (wParam == ICON_BIG ? w->bigIcon : w->smallIcon) = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its id, so 0xF063 still counts as
      // SC_CLOSE (0xF060). Closing goes through WM_CLOSE so that the window procedure can refuse
      // it.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      else if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(window, SW_MINIMIZE);
      else if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(window, SW_RESTORE);
      else if ((wParam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(window, SW_MAXIMIZE);
      return 0;
    case WM_PAINT: {
      // PaintStandard refuses in just the cases where BeginPaint opens no painter, so the pair
      // below draws nothing.
      if (PaintStandard(window)) return 0;
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->windowClass->background;
      if (!brush) return 0;
      RECT r;
      GetClientRect(window, &r);
      uintptr_t raw = reinterpret_cast<uintptr_t>(brush);
      // A class background may be a colour index plus one instead of a handle. COLOR_WINDOW + 1 is
      // 6 and becomes index 5.
      if (raw > 0 && raw <= 31) brush = GetSysColorBrush(static_cast<int>(raw - 1));
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_ICONERASEBKGND:
      return 0;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      if (QWidget* qw = w->widget) {
        qw->setUpdatesEnabled(wParam != 0);
      }
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      // The brush is the shared one from the cache. The text colours set above stay in the
      // control's DC for its drawing.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_SETCURSOR:
      // The parent is asked first, and TRUE from it ends the search before this window sets a
      // cursor of its own.
      if (w->parent && (w->style & WS_CHILD))
        if (SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (w->windowClass->cursor) SetCursor(w->windowClass->cursor);
      else user_icons::EndWaitCursor();
      return FALSE;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window.
      if (wParam == VK_F4)
        PostMessageA(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_RBUTTONUP: {
      // The position comes in client coordinates, but WM_CONTEXTMENU carries screen coordinates.
      // They are read as signed values, as a point may be negative.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &p);
      SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)));
      return 0;
    }
    case WM_CONTEXTMENU: {
      // A child passes it on; a top-level window shows its system menu.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, message, wParam, lParam);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The keyboard form has no position. It is compared as 0xFFFFFFFF, the value
      // IsDialogMessageA sends, which is not equal to -1 in a 64-bit LPARAM. The menu then opens
      // at the client origin.
      if (lParam == static_cast<LPARAM>(static_cast<DWORD>(-1))) {
        p = {0, 0};
        ClientToScreen(window, &p);
      }
      TrackSystemMenu(window, p);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_QUERYDRAGICON:
      return 0;
  }
  return 0;
}
