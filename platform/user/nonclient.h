// Windows whose frame and caption the layer draws. On Linux the window
// manager owns title bars; a window made "layer-framed" becomes a
// frameless Qt window, and its non-client area (frame ring and caption
// strip, by the frame and caption metrics) is painted through WM_NCPAINT
// on a persistent window image that GetWindowDC draws on and that is
// shown under the client area. WM_NCACTIVATE follows Qt's activation.
// Every other window keeps the window manager's frame. UI thread.
#pragma once

#include "platform/gdi/gdi_device.h"
#include "platform/user/user.h"

#ifndef WM_NCPAINT
#define WM_NCPAINT 0x0085
#endif
#ifndef WM_NCACTIVATE
#define WM_NCACTIVATE 0x0086
#endif
#ifndef WM_WININICHANGE
#define WM_WININICHANGE 0x001A
#endif
#ifndef SM_CXSIZE
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#endif

typedef struct tagNONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
} NONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
static_assert(sizeof(NONCLIENTMETRICSA) == 340, "the stored layout");

// Whether any part of the rectangle lies in the region.
BOOL RectInRegion(HRGN region, const RECT* rect);

namespace user_nonclient {

// Makes a top-level window layer-framed (before it is first shown) or
// gives it back to the window manager.
void SetLayerFrame(HWND window, bool on);
bool HasLayerFrame(HWND window);
// The non-client state DefWindowProc keeps for WM_NCACTIVATE.
bool IsNonClientActive(HWND window);
// Sets the window's style bits without showing or hiding it (as setting
// GWL_STYLE does on the system this layer models).
void SetStyleBits(HWND window, DWORD style);

// SPI_GETNONCLIENTMETRICS: cbSize must be 340 (or larger).
BOOL GetNonClientMetrics(NONCLIENTMETRICSA* metrics);

// Layer internals: the default procedure's WM_NCPAINT and WM_NCACTIVATE;
// the window DC of a layer-framed window (null for other windows) and its
// release (false for other DCs); the non-client painting of a paint event.
LRESULT DefaultNonClient(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC WindowDC(HWND window);
bool ReleaseWindowDC(HWND window, HDC dc);
void PaintFrame(HWND window);

}  // namespace user_nonclient
