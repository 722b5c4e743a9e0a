// TTouchWindow and its dialog template "IDD_TOUCH".
#include "vorlan/dormant/bitmaps/touch_window.h"

#include <mutex>

#include "platform/user/dialog_template.h"
#include "platform/user/icon_info.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/dormant/bitmaps/packed_dib.h"

TPoint TTouchWindow::PickedPoint;
TColor TTouchWindow::PickedColor;
bool TTouchWindow::PointPicked = false;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_TOUCH";
    t.caption = "Bildpunkt aufnehmen";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.cx = 200;
    t.cy = 150;
    // No controls: the window set-up sizes it to the screen.
    t.style = WS_POPUP | WS_SYSMENU;
    RegisterDialogTemplate(nullptr, t);
  });
}

}  // namespace

TTouchWindow::TTouchWindow(TWindow* parent, TDib* picture) : TDialog(parent, "IDD_TOUCH"), dib(picture) {
  RegisterTemplate();
  // Cleared so that a caller can tell a cancelled dialog from a pick; the point and colour keep
  // their earlier values until the next click inside a picture.
  PointPicked = false;
}

TTouchWindow::~TTouchWindow() = default;

void TTouchWindow::SetupWindow() {
  TDialog::SetupWindow();
  TSystemInfo screen;
  // Covers the screen in pixels, replacing the template's size, which is in dialog units.
  SetWindowPos(nullptr, 0, 0, screen.GetScreenWidth(), screen.GetScreenHeight(),
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  ShowWindow(SW_SHOW);
  user_icons::SetWindowCursor(HWindow, ::LoadCursorA(nullptr, IDC_CROSS));
}

bool TTouchWindow::DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      EvPaint();
      return true;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign: FFFF hex becomes -1, not 65535, and the range test in
      // EvLButtonDown refuses it.
      EvLButtonDown(static_cast<UINT>(wParam),
                    TPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      return true;
  }
  return TDialog::DispatchResponse(message, wParam, lParam);
}

void TTouchWindow::EvPaint() {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint run even without a picture: they validate the window, and WM_PAINT
  // would otherwise keep coming back.
  HDC dc = ::BeginPaint(HWindow, &paint);
  if (dc && dib && dib->IsOK()) {
    const int h = dib->Height() < 0 ? -dib->Height() : dib->Height();
    ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(dib->Width()), static_cast<DWORD>(h), 0, 0, 0,
                        static_cast<UINT>(h), dib->GetBits(), dib->GetInfo(), dib->Usage());
  }
  ::EndPaint(HWindow, &paint);
}

void TTouchWindow::EvLButtonDown(UINT, const TPoint& point) {
  if (!dib || !dib->IsOK()) return;
  const int h = dib->Height() < 0 ? -dib->Height() : dib->Height();
  // A click beside the picture is ignored and leaves the dialog open.
  if (point.x < 0 || point.y < 0 || point.x >= dib->Width() || point.y >= h) return;
  PickedPoint = point;
  PointPicked = true;
  {
    TClientDC dc(HWindow);
    // The colour on the screen is the fallback and also the input to the palette search below. The
    // braces release the DC before the window closes.
    PickedColor = TColor(::GetPixel(dc, point.x, point.y));
  }
  const uint8_t* p = DibPixelAddress(dib, point.x, point.y);
  const uint32_t colors = dib->NumColors();
  if (p && colors == 0) {
    // 24 and 32 bits: blue, green, red. A 16-bit picture without a table
    // keeps the screen's colour.
    if (dib->BitsPixel() >= 24) PickedColor = TColor(p[2], p[1], p[0]);
  } else if (p && colors == 256) {
    // With 256 entries the pixel's byte is taken as the index itself.
    const RGBQUAD& q = dib->GetColors()[*p];
    PickedColor = TColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
  } else if (p) {
    // Other table sizes are matched by colour, not by index: the palette entry nearest to the
    // screen's colour replaces it.
    TPalette palette(*dib);
    PALETTEENTRY entry{};
    if (palette.GetHandle() && palette.GetPaletteEntries(palette.GetNearestPaletteIndex(PickedColor), 1, &entry))
      PickedColor = TColor(entry.peRed, entry.peGreen, entry.peBlue);
  }
  CloseWindow(IDOK);
}
