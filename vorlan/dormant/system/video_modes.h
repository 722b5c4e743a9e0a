// Display modes: the current mode, the modes the display offers, the best
// mode of a wanted resolution, testing and switching modes, and the trace
// of a switch's result. Results of the switching calls are those of
// ChangeDisplaySettingsA. UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/user/display_settings.h"

struct CVideoMode {
  CVideoMode() = default;
  CVideoMode(uint32_t bitsPerPixel, uint32_t width, uint32_t height, uint32_t refreshRate)
      : BitsPerPixel(bitsPerPixel), Width(width), Height(height), RefreshRate(refreshRate) {}

  uint32_t BitsPerPixel = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t RefreshRate = 0;
  bool Flag = false;  // not used by the operations here

  // By width, then depth, then refresh rate; the height plays no part.
  bool operator<(const CVideoMode& other) const;
  // Depth, width and refresh rate agree (not the height).
  bool operator==(const CVideoMode& other) const;
};

// A sorted list of modes; modes that sort equal keep the order in which
// they were added.
class TVideoModeList {
 public:
  TVideoModeList() { Modes.reserve(101); }
  void Add(const CVideoMode& mode);
  int GetCount() const { return static_cast<int>(Modes.size()); }
  bool IsEmpty() const { return Modes.empty(); }
  const CVideoMode& operator[](int index) const { return Modes[static_cast<size_t>(index)]; }
  void Flush() { Modes.clear(); }

 private:
  std::vector<CVideoMode> Modes;
};

// The screen's depth, size and refresh rate; false when no screen DC.
bool GetCurrentVideoMode(CVideoMode& mode);
// Adds every mode the display lists; true when the list is not empty.
bool EnumVideoModes(TVideoModeList& list);
// Zeroes 148 bytes, dmSize 148; each non-zero value with its dmFields bit.
void FillDevMode(DEVMODEA& devMode, uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                 uint32_t refreshRate);
LONG TestVideoMode(const CVideoMode& mode);
LONG SetVideoMode(const CVideoMode& mode);
LONG SetVideoModePermanent(const CVideoMode& mode);
LONG RestoreVideoMode();
// The largest mode of the list with the wanted width and height that
// passes TestVideoMode; false when the wanted width or height is 0 or none
// passes. The wanted depth and refresh rate are not consulted.
bool FindBestVideoMode(const TVideoModeList& list, const CVideoMode& wanted, CVideoMode& best);
// FindBestVideoMode over the display's modes.
bool FindVideoMode(const CVideoMode& wanted, CVideoMode& best);
// The text for a ChangeDisplaySettingsA result, given to DebugTrace.
const char* DisplayChangeText(LONG result);
void TraceDisplayChange(LONG result);
// Windows 2000 (NT platform, version 5.0).
bool IsWindows2000();
