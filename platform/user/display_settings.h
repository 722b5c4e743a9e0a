// Display modes: EnumDisplaySettingsA lists each screen's current mode as
// Qt reports it (depth, size, refresh rate); ChangeDisplaySettingsA
// switches nothing: it accepts the primary screen's current mode, with or
// without CDS_TEST, and answers DISP_CHANGE_BADMODE for any other. A test
// hook replaces the modes that are listed and accepted. The UI thread
// (Qt's screens); the test hook on any thread.
#pragma once

#include <cstddef>

#include "platform/gdi/gdi_device.h"

#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFLAGS 0x00200000
#define DM_DISPLAYFREQUENCY 0x00400000

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))

#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004
#define CDS_GLOBAL 0x00000008
#define CDS_SET_PRIMARY 0x00000010
#define CDS_NORESET 0x10000000
#define CDS_RESET 0x40000000

#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_NOTUPDATED (-3)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

// Mode `index` (0, 1, ...) of the display into `mode`: bits per pixel,
// width, height and frequency with their dmFields bits, dmSize 148.
// ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS give the primary
// screen's mode. `device` must be null (the whole display). FALSE past the
// last mode, for a null record or a device name.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode);

// A null mode (back to the stored mode) gives DISP_CHANGE_SUCCESSFUL. A
// mode with a dmSize below 148 gives DISP_CHANGE_BADPARAM. Otherwise the
// fields named in dmFields are compared with the accepted mode (the
// primary screen's current one): DISP_CHANGE_SUCCESSFUL when they match,
// with any flags, CDS_TEST included; else DISP_CHANGE_BADMODE. Nothing is
// ever switched.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// --- For tests (a helper of this layer, not Win32) ---

struct DisplayModeForTests {
  DWORD bitsPerPel;
  DWORD width;
  DWORD height;
  DWORD frequency;
  bool accepted;  // ChangeDisplaySettingsA accepts it
};

// From now on the display lists these modes, in this order, and accepts
// those marked; the first mode stands for the current one. A count of 0
// returns to Qt's screens.
void SetDisplayModesForTests(const DisplayModeForTests* modes, size_t count);
