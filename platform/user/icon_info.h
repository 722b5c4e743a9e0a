// The bitmaps of an icon, and icons made from pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/win_types.h"

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// The icon's mask (white where transparent, black where opaque) and colour
// bitmaps (transparent pixels black), as new 32-bit DIB sections that the
// caller deletes.
BOOL GetIconInfo(HICON icon, PICONINFO info);

namespace user_icons {
// A new icon of width x height pixels (0xAARRGGBB, top line first), which
// DestroyIcon frees; null for sizes outside 1 to 1024.
HICON IconFromPixels(int width, int height, const uint32_t* argb);
// An icon's pixels; false for an unknown icon or a cursor.
bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* argb);
// The cursor shown over the window from now on (a cursor of LoadCursorA).
void SetWindowCursor(HWND window, HCURSOR cursor);
// Ends a wait cursor that SetCursor showed (the pointer met a window
// without a cursor of its own); its widgets keep their own cursors. GUI
// thread.
void EndWaitCursor();
}  // namespace user_icons
