// Display modes from Qt's screens, or from the modes a test has set.
#include "platform/user/display_settings.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Lists display modes and checks whether a requested one would be accepted. Both entry points take
// a fresh snapshot from CurrentModes, which returns the list set by SetDisplayModesForTests unless
// it is empty, and otherwise asks Qt. The mutex guards that list, and entry 0 stands for the
// current mode. This size is both the smallest dmSize accepted and the number of bytes
// EnumDisplaySettingsA clears and reports.
constexpr WORD kDevModeSize = 148;

struct DisplayModes {
  std::mutex mutex;
  std::vector<DisplayModeForTests> modes;  // empty: Qt's screens
};

DisplayModes& Modes() {
  static DisplayModes modes;
  return modes;
}

// Qt's screens, the primary first, each with its current mode. A process
// without Qt's application object sees one 1024 x 768 screen.
std::vector<DisplayModeForTests> ScreenModes() {
  std::vector<DisplayModeForTests> result;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) {
    result.push_back({32, 1024, 768, 60, true});
    return result;
  }
  QScreen* primary = QGuiApplication::primaryScreen();
  auto add = [&](QScreen* screen, bool accepted) {
    const QSize size = screen->size();
    // Qt gives the refresh rate as a real number, so 59.94 Hz is listed as 60.
    result.push_back({static_cast<DWORD>(screen->depth()), static_cast<DWORD>(size.width()),
                      static_cast<DWORD>(size.height()), static_cast<DWORD>(qRound(screen->refreshRate())),
                      accepted});
  };
  // The primary screen must be entry 0, since EnumDisplaySettingsA maps the current and registry
  // settings to that index.
  if (primary) add(primary, true);
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) add(screen, false);
  }
  return result;
}

std::vector<DisplayModeForTests> CurrentModes() {
  DisplayModes& modes = Modes();
  std::lock_guard<std::mutex> lock(modes.mutex);
  if (!modes.modes.empty()) return modes.modes;
  return ScreenModes();
}

// Fields without their dmFields bit are ignored: a request with only DM_PELSWIDTH and 1024 matches
// a 1024 x 768 mode of any depth or rate, and one with none of the four bits matches every mode.
bool Matches(const DEVMODEA& wanted, const DisplayModeForTests& mode) {
  if ((wanted.dmFields & DM_BITSPERPEL) && wanted.dmBitsPerPel != mode.bitsPerPel) return false;
  if ((wanted.dmFields & DM_PELSWIDTH) && wanted.dmPelsWidth != mode.width) return false;
  if ((wanted.dmFields & DM_PELSHEIGHT) && wanted.dmPelsHeight != mode.height) return false;
  if ((wanted.dmFields & DM_DISPLAYFREQUENCY) && wanted.dmDisplayFrequency != mode.frequency) return false;
  return true;
}

}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode) {
  if (!mode || device) return FALSE;
  const std::vector<DisplayModeForTests> modes = CurrentModes();
  // Must come before the range check: as DWORDs, -1 and -2 are huge and would fail it.
  if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS) index = 0;
  if (index >= modes.size()) return FALSE;
  const DisplayModeForTests& m = modes[index];
  std::memset(mode, 0, kDevModeSize);
  mode->dmSize = kDevModeSize;
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = m.bitsPerPel;
  mode->dmPelsWidth = m.width;
  mode->dmPelsHeight = m.height;
  mode->dmDisplayFrequency = m.frequency;
  return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
  if (!mode) return DISP_CHANGE_SUCCESSFUL;
  if (mode->dmSize < kDevModeSize) return DISP_CHANGE_BADPARAM;
  for (const DisplayModeForTests& candidate : CurrentModes()) {
    if (candidate.accepted && Matches(*mode, candidate)) return DISP_CHANGE_SUCCESSFUL;
  }
  return DISP_CHANGE_BADMODE;
}

void SetDisplayModesForTests(const DisplayModeForTests* modes, size_t count) {
  DisplayModes& state = Modes();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The records are copied, so the caller's array need not outlive the call.
  state.modes.assign(modes, modes + count);
}
