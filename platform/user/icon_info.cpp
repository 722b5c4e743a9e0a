/*
 * Splits an icon's pixels into a colour bitmap and a mask of the same size. Both are filled in one
 * pass and handed to the caller, who deletes them.
 */
#include "platform/user/icon_info.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_device.h"

namespace {

HBITMAP Section(int width, int height, void** bits) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
  DeleteDC(dc);
  return b;
}

}  // namespace

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  if (!info || !user_icons::IconPixels(icon, &w, &h, &argb)) return FALSE;
  void* colorBits = nullptr;
  void* maskBits = nullptr;
  HBITMAP color = Section(w, h, &colorBits);
  HBITMAP mask = Section(w, h, &maskBits);
  // On a partial failure the bitmap that was made is deleted, and info stays untouched.
  if (!color || !mask || !colorBits || !maskBits) {
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    return FALSE;
  }
  auto* c = static_cast<uint32_t*>(colorBits);
  auto* m = static_cast<uint32_t*>(maskBits);
  // One index fits both bitmaps, because 32-bit rows have no padding and run top-down.
  for (size_t i = 0; i < argb.size(); ++i) {
    // Alpha is the top byte: 127 counts as transparent, 128 as opaque.
    bool transparent = (argb[i] >> 24) < 128;
    c[i] = transparent ? 0xFF000000u : (argb[i] | 0xFF000000u);
    m[i] = transparent ? 0xFFFFFFFFu : 0xFF000000u;
  }
  *info = {TRUE, DWORD(w / 2), DWORD(h / 2), mask, color};
  return TRUE;
}
