// System information of the foundation library: the program, Windows and
// system folders, screen metrics and the regional separators
// (TSystemInfo), the system language, and the Windows version tests.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

// Facts about the machine, gathered once by the constructor (Refresh);
// the screen metrics are read when first asked for, so a host without a
// display can use everything else. One caller at a time.
class TSystemInfo {
 public:
  TSystemInfo();

  // Reads everything again. Never fails: a value the system does not give
  // stays 0 or empty (the Windows folder keeps its previous text).
  void Refresh();

  // The folder of the running program (argv[0] as the run time has it),
  // cut after its last separator, into `buffer` (MAX_PATH); a path without
  // a separator stays whole. No caller.
  void GetProgramFolder(char* buffer) const;

  // Whether "CTL3DV2.DLL" lies in the system folder. No caller.
  bool HasCtl3d() const;

  const char* GetProgramFolderBuffer() const { return programFolderBuffer_; }
  const std::string& GetProgramFolder() const { return programFolder_; }
  const std::string& GetSystemFolder() const { return systemFolder_; }
  const std::string& GetWindowsFolder() const { return windowsFolder_; }
  bool IsSystemFolderKnown() const { return systemFolderKnown_; }
  int GetScreenWidth() const { return Screen().screenWidth_; }
  int GetScreenHeight() const { return Screen().screenHeight_; }
  const RECT& GetWorkArea() const { return Screen().workArea_; }
  POINT GetOrigin() const { return Screen().origin_; }
  int GetMaxTrackWidth() const { return Screen().maxTrackWidth_; }
  int GetMaxTrackHeight() const { return Screen().maxTrackHeight_; }
  int GetColorDepth() const { return Screen().colorDepth_; }
  char GetDateSeparator() const { return dateSeparator_[0]; }
  char GetDecimalSeparator() const { return decimalSeparator_[0]; }
  char GetTimeSeparator() const { return timeSeparator_[0]; }

 private:
  void ReadScreenMetrics();
  // This object with its screen metrics read.
  const TSystemInfo& Screen() const {
    if (!screenRead_) {
      auto* self = const_cast<TSystemInfo*>(this);
      self->screenRead_ = true;
      self->ReadScreenMetrics();
    }
    return *this;
  }

  bool screenRead_ = false;
  char programFolderBuffer_[MAX_PATH] = "";
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  RECT workArea_ = {0, 0, 0, 0};
  POINT origin_ = {0, 0};
  int maxTrackWidth_ = 0;
  int maxTrackHeight_ = 0;
  int colorDepth_ = 0;
  std::string systemFolder_;
  std::string windowsFolder_;
  std::string programFolder_;
  bool systemFolderKnown_ = false;
  char dateSeparator_[2] = "";
  char decimalSeparator_[2] = "";
  char timeSeparator_[2] = "";
};

// True when the system's default language is German of Germany (1031),
// Switzerland (2055), Austria (3079), Luxembourg (4103) or Liechtenstein
// (5127). Asks the system on every call. Thread-safe.
bool IsGermanSystemLanguage();

// The Windows version tests (no caller). ReadOSVersion fills `info` (its
// size field set first) and returns whether the system answered.
bool ReadOSVersion(OSVERSIONINFOA& info);
bool IsWindowsNT4OrOlder();
bool IsWindowsXP();
bool IsWindows95();
bool IsWindows98();
bool IsWindowsMe();
bool IsOldWindows();

// The module's default help file name: empty from load to unload.
std::string& DefaultHelpFileName();
