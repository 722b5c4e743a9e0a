// TSystemInfo: the screen's size, work area, tracking limits and colour
// depth from the window and drawing layers.
#include "vorlan/BASE_SOURCE/system_info.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

#ifndef SM_CXMAXTRACK
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#endif

void TSystemInfo::ReadScreenMetrics() {
  HDC screen = GetDC(nullptr);
  if (screen) {
    screenWidth_ = GetDeviceCaps(screen, HORZRES);
    screenHeight_ = GetDeviceCaps(screen, VERTRES);
    colorDepth_ = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
  }
  RECT area = {0, 0, 0, 0};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) workArea_ = area;
  origin_ = {0, 0};
  maxTrackWidth_ = GetSystemMetrics(SM_CXMAXTRACK);
  maxTrackHeight_ = GetSystemMetrics(SM_CYMAXTRACK);
}
