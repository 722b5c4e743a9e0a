/*
 * Paints a window's caption bar itself and leaves the rest of the frame to the system. Messages
 * arrive in Procedure, which finds the object through the window's user data and hands them to
 * DispatchResponse. Painting ends in DrawCaption, which copies a bitmap that GetCaptionBitmap
 * builds when first needed for the active or inactive state. CaptionRect is the key to both
 * bitmaps: handlers reset it when the title, colours or settings change, and the next paint then
 * rebuilds them.
 */
#include "vorlan/dormant/system/caption_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/user/draw_frame.h"
#include "platform/user/nonclient.h"

namespace {

constexpr char kClassName[] = "VorlanCaptionFrame";
constexpr char kCredit[] = "Brennvik development";
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;  // 0x8024

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TRect GetCaptionRect(TWindow& window) {
  const LONG_PTR style = window.GetStyle();
  const bool thick = (style & WS_THICKFRAME) != 0;
  const int cx = GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME);
  const int cy = GetSystemMetrics(thick ? SM_CYFRAME : SM_CYDLGFRAME);
  RECT wr{};
  window.GetWindowRect(wr);
  TRect r(0, 0, wr.right - wr.left, wr.bottom - wr.top);
  r.left += cx;
  r.right -= cx;
  r.top += cy;
  // The caption metric includes one border line, which is taken off. With a 4-pixel frame, caption
  // 19 and border 1, a 400-pixel-wide window gives left 4, top 4, right 396, bottom 22.
  r.bottom = r.top + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  return r;
}

void FillSolid(TMemoryDC& dc, int x, int y, int w, int h, TColor color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  // The old brush must go back before the deletion, as GDI does not delete an object still
  // selected into a DC.
  HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, x, y, w, h, PATCOPY);
  ::SelectObject(dc, old);
  ::DeleteObject(brush);
}

int GetLightness(TColor color) {
  const int r = color.Red(), g = color.Green(), b = color.Blue();
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  // Adding half the divisor rounds to nearest: (0, 0, 128) gives (128 * 240 + 255) / 510 = 60, and
  // white gives 240.
  return ((high + low) * 240 + 255) / 510;
}

TCaptionFrame::TCaptionFrame(TWindow* parent, const char* title, TModule* module)
    : TFrameWindow(parent, title, nullptr, module) {}

TCaptionFrame::~TCaptionFrame() {
  FreeCaptionObjects();
  delete InactiveCaption;
  delete ActiveCaption;
  // Clearing the user data first sends the messages raised by DestroyWindow to the default
  // procedure instead of to a half-destroyed object.
  if (made_ && HWindow && ::IsWindow(HWindow)) {
    ::SetWindowLongPtrA(HWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(HWindow);
  }
  HWindow = nullptr;
}

bool TCaptionFrame::Create(DWORD style, int width, int height) {
  if (HWindow) return true;
  static std::once_flag once;
  // The window class is shared by all instances, so it is registered once per process.
  std::call_once(once, [] {
    WNDCLASSA c{};
    c.lpfnWndProc = Procedure;
    c.lpszClassName = kClassName;
    c.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassA(&c);
  });
  HWND parent = Parent ? Parent->GetHandle() : nullptr;
  ::CreateWindowExA(0, kClassName, Title.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE), 0, 0, width, height,
                    parent, nullptr, nullptr, this);
  // HWindow was filled in by Procedure during WM_NCCREATE, while CreateWindowExA was still
  // running.
  made_ = HWindow != nullptr;
  if (made_) user_nonclient::SetLayerFrame(HWindow, true);
  return made_;
}

LRESULT CALLBACK TCaptionFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = cs ? static_cast<TCaptionFrame*>(cs->lpCreateParams) : nullptr;
    if (self) {
      self->HWindow = window;
      ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<TCaptionFrame*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE find no object here and get default handling.
  if (self && self->HWindow == window) {
    self->Result = 0;
    if (self->DispatchResponse(message, wParam, lParam)) return self->Result;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool TCaptionFrame::DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
      EvNCPaint();
      return true;
    case WM_NCACTIVATE:
      // Result is assigned after the handler returns, because the handler sends WM_NCPAINT, and
      // that nested pass through Procedure resets Result to 0.
      Result = EvNCActivate(wParam != 0) ? TRUE : FALSE;
      return true;
    case WM_SETTEXT:
      EvSetText(reinterpret_cast<const char*>(lParam));
      Result = TRUE;
      return true;
    case WM_WININICHANGE:
      EvWinIniChange(reinterpret_cast<const char*>(lParam));
      return true;
    case WM_SYSCOLORCHANGE:
      FreeCaptionObjects();
      return true;
  }
  return TFrameWindow::DispatchResponse(message, wParam, lParam);
}

void TCaptionFrame::EvNCPaint() { PaintNonClient(nullptr); }

void TCaptionFrame::PaintNonClient(HRGN region) {
  RECT wr{};
  GetWindowRect(wr);
  TRect r = GetCaptionRect(*this);
  ::OffsetRect(&r, wr.left, wr.top);
  const bool whole = region == nullptr || region == reinterpret_cast<HRGN>(1);
  // Paint regions are in screen coordinates, hence the offset above. A region that misses the
  // caption needs only the default painting.
  if (!whole && !::RectInRegion(region, &r)) {
    ::DefWindowProcA(HWindow, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
    return;
  }
  // The system paints the frame, not the caption.
  HRGN rest = ::CreateRectRgnIndirect(&wr);
  // Works on a copy, so the caller's region stays unchanged when the caption is cut out.
  if (!whole) ::CombineRgn(rest, region, nullptr, RGN_COPY);
  HRGN caption = ::CreateRectRgnIndirect(&r);
  ::CombineRgn(rest, rest, caption, RGN_DIFF);
  ::DefWindowProcA(HWindow, WM_NCPAINT, reinterpret_cast<WPARAM>(rest), 0);
  ::DeleteObject(caption);
  ::DeleteObject(rest);
  DrawCaption(Active);
}

bool TCaptionFrame::EvNCActivate(bool active) {
  if (!::IsWindowEnabled(HWindow)) active = false;
  // An unchanged state skips both the default procedure and the repaint.
  if (active == Active) return true;
  const DWORD style = static_cast<DWORD>(GetStyle());
  // Without WS_VISIBLE the default procedure paints no caption of its own.
  if (style & WS_VISIBLE) user_nonclient::SetStyleBits(HWindow, style & ~static_cast<DWORD>(WS_VISIBLE));
  ::DefWindowProcA(HWindow, WM_NCACTIVATE, active, 0);
  if (style & WS_VISIBLE) user_nonclient::SetStyleBits(HWindow, style);
  // Set before the repaint, which picks the bitmap by this flag.
  Active = active;
  SendMessage(WM_NCPAINT, 0, 0);
  return true;
}

void TCaptionFrame::EvSetText(const char* text) {
  const DWORD style = static_cast<DWORD>(GetStyle());
  if (style & WS_VISIBLE) user_nonclient::SetStyleBits(HWindow, style & ~static_cast<DWORD>(WS_VISIBLE));
  ::DefWindowProcA(HWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  if (style & WS_VISIBLE) user_nonclient::SetStyleBits(HWindow, style);
  Title = text ? text : "";
  // Both bitmaps contain the title, so the reset rectangle makes the next paint discard both.
  CaptionRect = TRect();
  SendMessage(WM_NCPAINT, 0, 0);
  DrawCaption(Active);
}

void TCaptionFrame::EvWinIniChange(const char*) { FreeCaptionObjects(); }

// Deletes the fonts at once but only invalidates the bitmaps, which GetCaptionBitmap replaces at
// the next paint.
void TCaptionFrame::FreeCaptionObjects() {
  delete CaptionFont;
  CaptionFont = nullptr;
  delete TitleFont;
  TitleFont = nullptr;
  CaptionRect = TRect();
}

void TCaptionFrame::DrawCaption(bool active) {
  if (!HWindow || ::IsIconic(HWindow)) return;
  HDC windowDC = ::GetWindowDC(HWindow);
  if (!windowDC) return;
  {
    TDC window(windowDC);
    // Must precede the copy below, since this call also brings CaptionRect up to date.
    TBitmap* bitmap = GetCaptionBitmap(active);
    TMemoryDC memory(window);
    memory.SelectObject(*bitmap);
    ::BitBlt(window, CaptionRect.left, CaptionRect.top, CaptionRect.right - CaptionRect.left,
             CaptionRect.bottom - CaptionRect.top, memory, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(HWindow, windowDC);
}

TBitmap* TCaptionFrame::GetCaptionBitmap(bool active) {
  const TRect r = GetCaptionRect(*this);
  if (!SameRect(r, CaptionRect)) {
    delete InactiveCaption;
    InactiveCaption = nullptr;
    delete ActiveCaption;
    ActiveCaption = nullptr;
    CaptionRect = r;
  }
  // A reference to the member, so the new bitmap assigned below is cached for later paints.
  TBitmap*& slot = active ? ActiveCaption : InactiveCaption;
  if (slot) return slot;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int cxSize = GetSystemMetrics(SM_CXSIZE), cySize = GetSystemMetrics(SM_CYSIZE);
  HDC windowDC = ::GetWindowDC(HWindow);
  {
    TDC window(windowDC);
    slot = new TBitmap(window, w, h);
    TMemoryDC dc(window);
    dc.SelectObject(*slot);
    if (active) {
      const TColor c(GetSysColor(COLOR_ACTIVECAPTION));
      // The right sixth is solid; to its left, bands darken with the square of the distance. For w
      // = 600, x starts at 500 with step 7; the band at 248 turns a component of 255 into 255 -
      // 255 * 252 * 252 / 250000 = 191. The loop stops at x = 3, and the rest is black.
      int x = w * 5 / 6;
      const int64_t span = x;
      const int step = std::max(1, x / 64);
      FillSolid(dc, x, 0, w - x, h, c);
      while (x > step) {
        x -= step;
        // 64-bit: a wide caption would overflow the product in 32 bits.
        const int64_t t = (span - x) * (span - x), m = span * span;
        auto fade = [&](int component) { return static_cast<int>(component - component * t / m); };
        FillSolid(dc, x, 0, step, h, TColor(fade(c.Red()), fade(c.Green()), fade(c.Blue())));
      }
      FillSolid(dc, 0, 0, x, h, TColor(0, 0, 0));
    } else {
      FillSolid(dc, 0, 0, w, h, TColor(GetSysColor(COLOR_INACTIVECAPTION)));
    }
    if (HICON icon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_SMALL, 0)))
      ::DrawIconEx(dc, 2, 1, icon, cxSize - 2, cySize - 2, 0, nullptr, DI_NORMAL);
    const LONG_PTR style = GetStyle();
    // Bitmap coordinates. With w = 392 and both sizes 18, close spans 374 to 390, maximise 356 to
    // 372 and minimise 340 to 356, so text ends at 338.
    RECT button{w - cxSize, 2, w - 2, cySize - 2};
    ::DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    if (style & WS_MAXIMIZEBOX) {
      ::OffsetRect(&button, -cxSize, 0);
      ::DrawFrameControl(dc, &button, DFC_CAPTION, ::IsZoomed(HWindow) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
    }
    if (style & WS_MINIMIZEBOX) {
      ::OffsetRect(&button, -(cxSize - 2), 0);
      ::DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONMIN);
    }
    // Both fonts are created and freed together, so testing one is enough.
    if (!CaptionFont) CreateFonts();
    RECT text{cxSize + 2, 0, button.left - 2, h};
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, TitleFont->GetHandle());
    ::SetTextColor(dc, RGB(255, 255, 255));
    const std::string title = Title + " ";
    ::DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text, kTextFormat);
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &extent);
    // The full title width is used even if the title was cut short, so a title that fills the room
    // leaves none for the credit.
    text.left += extent.cx;
    if (text.right > text.left) {
      COLORREF color = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
      // The active credit may lie on the dark part of the gradient, so dark text colours, such as
      // (0, 0, 128) with lightness 60, become white.
      if (active && GetLightness(TColor(color)) < 90) color = RGB(255, 255, 255);
      ::SelectObject(dc, CaptionFont->GetHandle());
      ::SetTextColor(dc, color);
      ::DrawTextA(dc, kCredit, -1, &text, kTextFormat);
    }
    ::SelectObject(dc, oldFont);
    ::SetBkMode(dc, oldMode);
    // A bitmap can be selected into only one DC at a time, and DrawCaption selects this one next.
    dc.RestoreBitmap();
  }
  ::ReleaseDC(HWindow, windowDC);
  return slot;
}

void TCaptionFrame::CreateFonts() {
  NONCLIENTMETRICSA metrics{};
  // The system call requires the size to be set beforehand.
  metrics.cbSize = sizeof metrics;  // 340
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  delete CaptionFont;
  CaptionFont = new TFont(&metrics.lfCaptionFont);
  LOGFONTA title{};
  // Only the height comes from the system's caption font, which keeps title and credit the same
  // size.
  title.lfHeight = metrics.lfCaptionFont.lfHeight;
  title.lfWeight = FW_BOLD;
  title.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(title.lfFaceName, "Times New Roman");
  delete TitleFont;
  TitleFont = new TFont(&title);
}
