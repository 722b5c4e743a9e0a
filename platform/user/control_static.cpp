// STATIC: text (left, centred, right), icon, frames and rectangles. The
// parent may colour it through WM_CTLCOLORSTATIC.
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {

// Implements the STATIC window class on a QLabel subclass. MakeStatic turns the style bits into a
// picture, a frame, a fill or aligned text when the window is created, and StaticProc later
// replaces the text or icon and reports clicks. On each paint the label looks its window up again
// by handle, may ask the parent for colours, and stores them in its palette before the base class
// paints. The text drawing in paintStandard then takes its colours from that palette.
HICON IconFromText(const char* text);
QPixmap PixmapOfIcon(HICON icon, int size);

namespace {

bool IsTextType(DWORD style) {
  switch (style & SS_TYPEMASK) {
    case SS_LEFT: case SS_CENTER: case SS_RIGHT: case SS_SIMPLE: case SS_LEFTNOWORDWRAP:
      return true;
    default:
      return false;
  }
}

class StaticLabel : public Hosted<QLabel> {
 public:
  using Hosted<QLabel>::Hosted;
  // Set by MakeStatic in its text branch alone. While it is false, paintStandard leaves the
  // drawing to QLabel, which handles pixmaps and frames.
  bool textType = false;

 protected:
  // Text the way the system draws it: "&x" an underlined x and "&&" one
  // "&", unless SS_NOPREFIX. (QLabel shows mnemonics only for a label with
  // a buddy and would draw the "&" otherwise.)
  void paintStandard(QPaintEvent* event) override {
    if (!textType) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    // This path bypasses QLabel::paintEvent, so the frame has to be drawn here or a sunken text
    // label would lose its border.
    drawFrame(&painter);
    int flags = static_cast<int>(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    Window* w = FindWindowData(hwnd);
    // The style is read at paint time, so a later change to SS_NOPREFIX counts from the next
    // paint. A label whose window is not found gets mnemonics.
    if (!w || !(w->style & SS_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
  }
  void paintEvent(QPaintEvent* event) override {
    Window* w = FindWindowData(hwnd);
    // A child of a standard class whose window procedure has been replaced does not take this
    // branch. Others with a parent do.
    if (w && w->parent && !(w->windowClass->standard && w->proc != w->windowClass->proc)) {
      // Ask the parent for the colours, as Win32 does before painting.
      HDC dc = gdi_bridge::CreatePainterDC(nullptr, this);
      LRESULT brush = SendMessageA(w->parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(hwnd));
      // The parent's handler leaves its choices in the DC, so the text colour and background mode
      // must be read before the DC is released.
      COLORREF text = GetTextColor(dc);
      int mode = GetBkMode(dc);
      gdi_bridge::ReleasePainterDC(dc);
      QPalette pal = palette();
      pal.setColor(QPalette::WindowText, gdi_bridge::ColorOf(text));
      // The dialog's own background shows through; only a brush of another
      // colour than the dialog's paints a box of its own.
      LOGBRUSH logBrush{};
      // The tests run left to right: logBrush is filled by GetObjectA, and its style and colour
      // are looked at only if the returned size shows that a whole LOGBRUSH was written. A hatched
      // or pattern brush therefore gives no box.
      bool own = mode != TRANSPARENT && brush != 0 && brush != reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)) &&
                 GetObjectA(reinterpret_cast<HGDIOBJ>(brush), sizeof logBrush, &logBrush) == sizeof logBrush &&
                 logBrush.lbStyle == BS_SOLID && logBrush.lbColor != GetSysColor(COLOR_BTNFACE);
      if (own) pal.setColor(QPalette::Window, gdi_bridge::ColorOf(logBrush.lbColor));
      setPalette(pal);
      setAutoFillBackground(own);
    }
    Hosted<QLabel>::paintEvent(event);
  }
};

QWidget* MakeStatic(HWND handle, const CREATESTRUCTA& cs) {
  auto* label = new StaticLabel();
  label->hwnd = handle;
  DWORD style = static_cast<DWORD>(cs.style);
  DWORD type = style & SS_TYPEMASK;
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  // A null window name is treated as empty text, since std::string must not be built from a null
  // pointer.
  std::string text = cs.lpszName ? cs.lpszName : "";
  if (type == SS_ICON) {
    // For SS_ICON the window text names the icon instead of being shown. If no icon is found, the
    // label stays blank.
    HICON icon = IconFromText(text.c_str());
    if (icon) label->setPixmap(PixmapOfIcon(icon, 32));
  } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
             type == SS_ETCHEDFRAME) {
    label->setFrameStyle(QFrame::Box | (type == SS_ETCHEDFRAME ? QFrame::Sunken : QFrame::Plain));
  } else if (type == SS_ETCHEDHORZ) {
    label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  } else if (type == SS_ETCHEDVERT) {
    label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, type == SS_BLACKRECT ? Qt::black : type == SS_GRAYRECT ? Qt::gray : Qt::white);
    label->setPalette(pal);
  } else {
    label->textType = IsTextType(style);
    label->setText(ToQString(text));
    // Types other than centred and right fall back to left. SS_SIMPLE and SS_LEFTNOWORDWRAP also
    // end up here, and differ from SS_LEFT in that the wrapping below stays off.
    Qt::Alignment align = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(align | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
  }
  // Comes last because setFrameStyle replaces the whole style: with SS_SUNKEN, a frame chosen by
  // the branches above gives way to the sunken panel.
  if (style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  auto* label = qobject_cast<QLabel*>(WidgetOf(window));
  DWORD type = w->style & SS_TYPEMASK;
  switch (message) {
    case WM_SETTEXT:
      // The default handler goes first because the code below takes the new text from w->text, not
      // from lParam.
      DefWindowProcA(window, message, wParam, lParam);
      if (label && type == SS_ICON) {
        // A text that names no icon leaves the previous picture in place.
        if (HICON icon = IconFromText(w->text.c_str())) label->setPixmap(PixmapOfIcon(icon, 32));
      } else if (label) {
        label->setText(ToQString(w->text));
      }
      return TRUE;
    case STM_SETICON:
    case STM_SETIMAGE: {
      // STM_SETICON carries the handle in wParam. STM_SETIMAGE carries it in lParam, with the
      // image type in wParam.
      HICON icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      HICON old = w->bigIcon;
      // The previous handle is returned to the sender and not destroyed here, so releasing it
      // remains the sender's business.
      w->bigIcon = icon;
      // A null handle clears the picture by setting an empty pixmap.
      if (label) label->setPixmap(icon ? PixmapOfIcon(icon, 32) : QPixmap());
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(w->bigIcon);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      // The parent hears of clicks only if the control was given SS_NOTIFY; either way the message
      // ends here.
      if (w->style & SS_NOTIFY) NotifyParent(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParent(window, STN_DBLCLK);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterStaticClass(State& state) { AddClass(state, "STATIC", StaticProc, MakeStatic); }

}  // namespace user_internal
