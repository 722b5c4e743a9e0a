// Layer-framed windows: a frameless Qt window whose frame ring and caption
// strip are drawn on a window image through WM_NCPAINT.
#include "platform/user/nonclient.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/user/draw_frame.h"
#include "platform/user/internal.h"

using namespace user_internal;

namespace {

// Keeps a record per window in a static map, with the image its frame and caption are drawn on.
// SetLayerFrame makes the record and turns the Qt window frameless. WM_NCPAINT and WM_NCACTIVATE
// come to DefaultNonClient, which draws through a window DC onto that image; releasing the last
// open DC asks the widget for a repaint, and PaintFrame then copies the frame part of the image to
// the widget. Handlers run in between may change the map, so a record pointer has to be looked up
// again after a message is sent.
struct Frame {
  bool layer = false;
  bool active = false;
  // Made on first use by EnsureImage and dropped when the layer frame is switched off.
  std::unique_ptr<QImage> image;
  // Turns null when Qt destroys the widget, which is how FindFrame recognises a stale record.
  QPointer<QWidget> widget;
  // The window DCs open now share one painter on the image.
  QPainter* painter = nullptr;
  // Window DCs not yet released; the shared painter is ended when this falls to zero.
  int open = 0;
};

std::map<HWND, Frame>& Frames() {
  static std::map<HWND, Frame> frames;
  return frames;
}
// The DCs handed out by WindowDC, so that ReleaseWindowDC can tell them from other DCs and decline
// those.
std::set<HDC>& OpenDCs() {
  static std::set<HDC> dcs;
  return dcs;
}

// Looks the record up and erases it when its widget is gone, so a reused handle does not inherit
// old state. The pointer is valid until the record is erased.
Frame* FindFrame(HWND window) {
  auto it = Frames().find(window);
  if (it == Frames().end()) return nullptr;
  if (!it->second.widget) {
    Frames().erase(it);
    return nullptr;
  }
  return &it->second;
}

// Sends WM_NCACTIVATE when Qt's activation of the window changes.
class ActivationWatch : public QObject {
 public:
  // The widget is the parent, so the filter is destroyed with it.
  ActivationWatch(HWND window, QObject* parent) : QObject(parent), window_(window) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) {
      auto* widget = static_cast<QWidget*>(object);
      SendMessageA(window_, WM_NCACTIVATE, widget->isActiveWindow() ? TRUE : FALSE, 0);
    }
    // False lets the widget handle the event as well.
    return false;
  }

 private:
  HWND window_;
};

int FrameWidth(DWORD style) { return GetSystemMetrics((style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME); }
int FrameHeight(DWORD style) { return GetSystemMetrics((style & WS_THICKFRAME) ? SM_CYFRAME : SM_CYDLGFRAME); }

// The client area inside frame and caption, in window coordinates.
QRect ClientArea(HWND window, QSize size) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  int fx = FrameWidth(style), fy = FrameHeight(style);
  // WS_CAPTION is made of two bits, so the whole mask is compared; a window with just a border has
  // one of them and gets no caption strip.
  int top = fy + ((style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
  // QRect takes its corner points inclusively, hence the -1: with a width of 200 and fx 4 the
  // client area runs from 4 to 195, which is 192 pixels.
  return QRect(QPoint(fx, top), QPoint(size.width() - fx - 1, size.height() - fy - 1));
}

QImage& EnsureImage(Frame& f) {
  QSize size = f.widget->size().expandedTo(QSize(1, 1));
  // A size change does not replace the image while a painter is open on it, because the painter
  // would be left drawing on a deleted image. The new size is taken up at a later call, once the
  // painter is gone.
  if (!f.image || (f.image->size() != size && !f.painter)) {
    f.image = std::make_unique<QImage>(size, QImage::Format_ARGB32);
    f.image->fill(gdi_bridge::ColorOf(GetSysColor(COLOR_BTNFACE)));
  }
  return *f.image;
}

void FillBox(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The default frame and caption on the window DC, within `clip` (window
// coordinates; null for all).
void PaintDefault(HWND window, const QRegion* clip) {
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  Frame* f = FindFrame(window);
  if (clip) {
    HRGN region = gdi_internal::MakeRegion(*clip);
    SelectClipRgn(dc, region);
    // SelectClipRgn works with a copy of the region, by the Win32 rule, so this one is deleted at
    // once.
    DeleteObject(region);
  }
  RECT wr;
  GetWindowRect(window, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  // A window without a record is drawn as inactive.
  const bool active = f && f->active;
  const int fx = FrameWidth(style), fy = FrameHeight(style);
  const COLORREF border = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
  FillBox(dc, {0, 0, w, fy}, border);
  FillBox(dc, {0, h - fy, w, h}, border);
  FillBox(dc, {0, 0, fx, h}, border);
  FillBox(dc, {w - fx, 0, w, h}, border);
  RECT outer{0, 0, w, h};
  DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // Stops one border width above the client area. With fy 4, a caption height of 19 and a border
    // of 1 it fills rows 4 to 21, and row 22 keeps what the image held.
    RECT caption{fx, fy, w - fx, fy + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER)};
    FillBox(dc, caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // Moved after the fill, so the title is indented while the colour still reaches the frame.
    caption.left += 4;
    DrawTextA(dc, title, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  ReleaseDC(window, dc);
}

}  // namespace

BOOL RectInRegion(HRGN region, const RECT* rect) {
  const QRegion* r = gdi_internal::RegionOf(region);
  if (!r || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  // The RECT's right and bottom are exclusive and QRect's corners inclusive: {0,0,10,10} tests
  // pixels 0 to 9. Empty rectangles were turned away above, as they would give reversed corners.
  return r->intersects(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
}

namespace user_nonclient {

void SetLayerFrame(HWND window, bool on) {
  QWidget* widget = WidgetOf(window);
  if (!widget || !widget->isWindow()) return;
  OnGuiThread([&] {
    Frame& f = Frames()[window];
    // Also true when the handle's earlier widget has died; the filter is thus installed once per
    // widget, however often the frame is switched.
    if (!f.widget) {
      f.widget = widget;
      widget->installEventFilter(new ActivationWatch(window, widget));
    }
    f.layer = on;
    if (!on) f.image.reset();
    // Read before setWindowFlags, which hides a visible widget; without the show() below the
    // window would vanish.
    const bool shown = widget->isVisible();
    // Qt drops the frameless hint while any title-bar hint is set.
    const Qt::WindowFlags titleBar = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowContextHelpButtonHint;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    widget->setWindowFlags(on ? ((widget->windowFlags() & ~titleBar) | Qt::FramelessWindowHint) : FrameFlags(style));
    if (shown) widget->show();
  });
}

bool HasLayerFrame(HWND window) {
  Frame* f = FindFrame(window);
  return f && f->layer;
}

bool IsNonClientActive(HWND window) {
  Frame* f = FindFrame(window);
  return f && f->active;
}

void SetStyleBits(HWND window, DWORD style) {
  if (Window* w = FindWindowData(window)) w->style = style;
}

BOOL GetNonClientMetrics(NONCLIENTMETRICSA* m) {
  if (!m || m->cbSize < sizeof(NONCLIENTMETRICSA)) return FALSE;
  // Saved because the memset clears the caller's cbSize too.
  UINT size = m->cbSize;
  std::memset(m, 0, sizeof *m);
  m->cbSize = size;
  m->iBorderWidth = 1;
  m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
  m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
  m->iSmCaptionWidth = m->iSmCaptionHeight = 15;
  m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
  auto font = [](LOGFONTA& lf, int weight) {
    // A negative height asks for the character height in pixels, without the internal leading.
    lf.lfHeight = -11;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Tahoma");
  };
  font(m->lfCaptionFont, FW_BOLD);
  font(m->lfSmCaptionFont, FW_BOLD);
  font(m->lfMenuFont, FW_NORMAL);
  font(m->lfStatusFont, FW_NORMAL);
  font(m->lfMessageFont, FW_NORMAL);
  return TRUE;
}

LRESULT DefaultNonClient(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_NCACTIVATE) {
    if (Frame* f = FindFrame(window)) {
      // Stored before painting, since PaintDefault picks its colours from it.
      f->active = wParam != 0;
      if (f->layer && (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE)) PaintDefault(window, nullptr);
    }
    return TRUE;
  }
  if (message != WM_NCPAINT || !HasLayerFrame(window)) return 0;
  // wParam: 1 for the whole frame, else a region in screen coordinates.
  if (wParam > 1) {
    const QRegion* region = gdi_internal::RegionOf(reinterpret_cast<HRGN>(wParam));
    if (!region) return 0;
    RECT wr;
    GetWindowRect(window, &wr);
    // From screen to window coordinates: with the window at (100,50), the point (110,60) becomes
    // (10,10).
    QRegion local = region->translated(-wr.left, -wr.top);
    PaintDefault(window, &local);
  } else {
    PaintDefault(window, nullptr);
  }
  return 0;
}

HDC WindowDC(HWND window) {
  Frame* f = FindFrame(window);
  if (!f || !f->layer) return nullptr;
  // QPainter allows one active painter per image, so DCs opened at the same time share this one.
  if (!f->painter) f->painter = new QPainter(&EnsureImage(*f));
  ++f->open;
  HDC dc = gdi_bridge::CreatePainterDC(f->painter, f->image.get());
  OpenDCs().insert(dc);
  return dc;
}

bool ReleaseWindowDC(HWND window, HDC dc) {
  auto it = OpenDCs().find(dc);
  if (it == OpenDCs().end()) return false;
  OpenDCs().erase(it);
  // Fetched before the DC is released, while the DC can still name its painter.
  QPainter* painter = gdi_bridge::PainterOf(dc);
  gdi_bridge::ReleasePainterDC(dc);
  Frame* f = FindFrame(window);
  if (f && f->painter == painter) {
    if (--f->open > 0) return true;
    // Cleared so that the next WindowDC starts a new painter and EnsureImage may resize the image
    // again.
    f->painter = nullptr;
    f->open = 0;
  }
  if (painter) {
    painter->end();
    delete painter;
  }
  // Schedules the paint event in which the fresh drawing reaches the screen.
  if (f && f->widget) f->widget->update();
  return true;
}

void PaintFrame(HWND window) {
  Frame* f = FindFrame(window);
  if (!f || !f->layer) return;
  QWidget* widget = f->widget;
  QSize size = widget->size().expandedTo(QSize(1, 1));
  // The frame is redrawn just when the size changed or no image exists. The repaint that the
  // drawing itself schedules finds a matching size and sends no further WM_NCPAINT, so painting
  // does not go round in circles.
  if (!f->image || f->image->size() != size) {
    EnsureImage(*f);
    SendMessageA(window, WM_NCPAINT, 1, 0);
    // The window procedure may have switched the frame off or destroyed the window meanwhile.
    f = FindFrame(window);
    if (!f || !f->image) return;
  }
  QPainter painter(widget);
  // Leaves the client area out, so the image does not cover what the widget shows there.
  painter.setClipRegion(QRegion(0, 0, size.width(), size.height()) - QRegion(ClientArea(window, size)));
  painter.drawImage(0, 0, *f->image);
}

}  // namespace user_nonclient
