/*
 * Copies a device-dependent bitmap into a DIB: one GetDIBits call without a buffer learns the
 * size, a second fetches the pixels into a temporary DIB, whose block then moves to the new
 * object.
 */
#include "platform/owl/owl_dc.h"

#include <cstring>

TDib::TDib(const TBitmap& bitmap, const TPalette*) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO query;
  std::memset(&query, 0, sizeof query);
  query.bmiHeader.biSize = 40;
  if (dc && ::GetDIBits(dc, bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS) > 0) {
    TDib made(query.bmiHeader.biWidth, query.bmiHeader.biHeight, 0);
    if (made.IsOK() &&
        ::GetDIBits(dc, bitmap, 0, UINT(made.Height()), made.GetBits(), made.GetInfo(), DIB_RGB_COLORS) ==
            made.Height()) {
      // Take over the block of the DIB just made.
      Handle = made.Handle;
      Owned = true;
      Info = made.Info;
      Bits = made.Bits;
      Colors = made.Colors;
      // Leaves this object as the block's one owner.
      made.Handle = nullptr;
      made.Info = nullptr;
    }
  }
  if (dc) ::DeleteDC(dc);
}
