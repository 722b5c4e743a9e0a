// Display modes over the window layer's display settings.
#include "vorlan/dormant/system/video_modes.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

// Enumerates, tests and switches display modes through the Windows display settings calls. Tests
// and switches that name a mode pass through ChangeTo, which builds the record with FillDevMode,
// so they differ only in their flags. A search fills a list kept sorted by operator<, tests the
// entries of the wanted size and takes the last that passed, so the sort order decides which mode
// counts as best. Results travel back as raw LONG codes, which DisplayChangeText turns into text.
constexpr size_t kDevModeBytes = 148;
constexpr DWORD kSwitchFlagsWindows2000 = CDS_RESET | CDS_SET_PRIMARY | CDS_UPDATEREGISTRY;  // 0x40000011
constexpr DWORD kSwitchFlags = CDS_RESET | CDS_SET_PRIMARY | CDS_FULLSCREEN;                // 0x40000014

LONG ChangeTo(const CVideoMode& mode, DWORD flags) {
  DEVMODEA devMode;
  FillDevMode(devMode, mode.BitsPerPixel, mode.Width, mode.Height, mode.RefreshRate);
  return ChangeDisplaySettingsA(&devMode, flags);
}

}  // namespace

bool CVideoMode::operator<(const CVideoMode& other) const {
  if (Width != other.Width) return Width < other.Width;
  if (BitsPerPixel != other.BitsPerPixel) return BitsPerPixel < other.BitsPerPixel;
  return RefreshRate < other.RefreshRate;
}

bool CVideoMode::operator==(const CVideoMode& other) const {
  return BitsPerPixel == other.BitsPerPixel && Width == other.Width && RefreshRate == other.RefreshRate;
}

void TVideoModeList::Add(const CVideoMode& mode) {
  // Inserting behind equal entries keeps the list sorted at all times; FindBestVideoMode relies on
  // that when it takes the last entry. Duplicates are kept.
  Modes.insert(std::upper_bound(Modes.begin(), Modes.end(), mode), mode);
}

bool GetCurrentVideoMode(CVideoMode& mode) {
  HDC dc = GetDC(nullptr);
  // On failure mode keeps its old contents.
  if (!dc) return false;
  mode = CVideoMode(static_cast<uint32_t>(GetDeviceCaps(dc, BITSPIXEL)), static_cast<uint32_t>(GetDeviceCaps(dc, HORZRES)),
                    static_cast<uint32_t>(GetDeviceCaps(dc, VERTRES)), static_cast<uint32_t>(GetDeviceCaps(dc, VREFRESH)));
  ReleaseDC(nullptr, dc);
  return true;
}

bool EnumVideoModes(TVideoModeList& list) {
  DEVMODEA devMode;
  std::memset(&devMode, 0, sizeof devMode);
  // dmSize must be set before the first call, as it tells the system how large the record is. The
  // same record is reused for each index.
  devMode.dmSize = kDevModeBytes;
  // Indices run from 0 until the call reports no further mode. The list is not flushed first, so
  // entries added earlier stay and count towards the result.
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &devMode); ++i) {
    list.Add(CVideoMode(devMode.dmBitsPerPel, devMode.dmPelsWidth, devMode.dmPelsHeight, devMode.dmDisplayFrequency));
  }
  return !list.IsEmpty();
}

void FillDevMode(DEVMODEA& devMode, uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                 uint32_t refreshRate) {
  // Guards the memset below against writing past the end of the record.
  static_assert(sizeof(DEVMODEA) >= kDevModeBytes, "the record holds 148 bytes");
  std::memset(&devMode, 0, kDevModeBytes);
  devMode.dmSize = kDevModeBytes;
  // A zero leaves its dmFields bit off, so the system does not read it as a request. 32, 1024,
  // 768, 0 sets three bits and asks for no particular refresh rate.
  if (bitsPerPixel) {
    devMode.dmBitsPerPel = bitsPerPixel;
    devMode.dmFields |= DM_BITSPERPEL;
  }
  if (width) {
    devMode.dmPelsWidth = width;
    devMode.dmFields |= DM_PELSWIDTH;
  }
  if (height) {
    devMode.dmPelsHeight = height;
    devMode.dmFields |= DM_PELSHEIGHT;
  }
  if (refreshRate) {
    devMode.dmDisplayFrequency = refreshRate;
    devMode.dmFields |= DM_DISPLAYFREQUENCY;
  }
}

LONG TestVideoMode(const CVideoMode& mode) { return ChangeTo(mode, CDS_TEST); }

LONG SetVideoMode(const CVideoMode& mode) {
  // On Windows 2000 this takes the same flags as SetVideoModePermanent and so writes the registry;
  // elsewhere CDS_FULLSCREEN makes the switch temporary.
  return ChangeTo(mode, IsWindows2000() ? kSwitchFlagsWindows2000 : kSwitchFlags);
}

LONG SetVideoModePermanent(const CVideoMode& mode) { return ChangeTo(mode, kSwitchFlagsWindows2000); }

// A null record with flags 0 returns to the mode stored in the registry.
LONG RestoreVideoMode() { return ChangeDisplaySettingsA(nullptr, 0); }

bool FindBestVideoMode(const TVideoModeList& list, const CVideoMode& wanted, CVideoMode& best) {
  if (wanted.Width == 0 || wanted.Height == 0) return false;
  TVideoModeList passing;
  for (int i = 0; i < list.GetCount(); ++i) {
    const CVideoMode& mode = list[i];
    // The size is compared first, so the driver is asked only about modes that could be chosen.
    if (mode.Width == wanted.Width && mode.Height == wanted.Height && TestVideoMode(mode) == DISP_CHANGE_SUCCESSFUL) {
      passing.Add(mode);
    }
  }
  if (passing.IsEmpty()) return false;
  // Width is the same throughout passing, so the last entry has the greatest depth and, within it,
  // the highest rate: 32 bits at 60 Hz wins over 16 bits at 85 Hz.
  best = passing[passing.GetCount() - 1];
  return true;
}

bool FindVideoMode(const CVideoMode& wanted, CVideoMode& best) {
  TVideoModeList list;
  EnumVideoModes(list);
  return FindBestVideoMode(list, wanted, best);
}

const char* DisplayChangeText(LONG result) {
  switch (result) {
    case DISP_CHANGE_SUCCESSFUL: return "ChangeDisplaySettings: The settings change was successful\n";
    case DISP_CHANGE_RESTART:
      return "ChangeDisplaySettings: The computer must be restarted in order for the graphics mode to work\n";
    case DISP_CHANGE_FAILED: return "ChangeDisplaySettings: The display driver failed the specified graphics mode\n";
    case DISP_CHANGE_BADMODE: return "ChangeDisplaySettings: The graphics mode is not supported\n";
    case DISP_CHANGE_NOTUPDATED: return "ChangeDisplaySettings: Unable to write settings to the registry\n";
    case DISP_CHANGE_BADFLAGS: return "ChangeDisplaySettings: An invalid set of flags was passed in\n";
    default: return "ChangeDisplaySettings: Unexpected error value\n";
  }
}

void TraceDisplayChange(LONG result) { DebugTrace("%s", DisplayChangeText(result)); }

bool IsWindows2000() {
  OSVERSIONINFOA info;
  // An unreadable version counts as not Windows 2000, which leads SetVideoMode to the temporary
  // switch.
  if (!ReadOSVersion(info)) return false;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}
