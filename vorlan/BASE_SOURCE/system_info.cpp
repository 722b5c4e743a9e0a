// TSystemInfo, the system language and the Windows version tests.
#include "vorlan/BASE_SOURCE/system_info.h"

#include <string.h>

#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Keeps only the first character of the setting, so a longer separator is cut to one; an empty
// setting gives NUL.
void ReadSeparator(const char* key, const char* fallback, char (&out)[2]) {
  char value[16] = "";
  GetProfileStringA("intl", key, fallback, value, sizeof value);
  out[0] = value[0];
  out[1] = '\0';
}

}  // namespace

TSystemInfo::TSystemInfo() { Refresh(); }

void TSystemInfo::Refresh() {
  ReadSeparator("sDate", ".", dateSeparator_);
  ReadSeparator("sDecimal", ",", decimalSeparator_);
  ReadSeparator("sTime", ",", timeSeparator_);
  // Emptied first, as the query below assigns it only on success.
  systemFolder_.clear();

  char program[MAX_PATH] = "";
  ::GetProgramFolder(program);
  lstrcpynA(programFolderBuffer_, program, MAX_PATH);
  programFolder_ = program;

  // Makes the next screen getter read the metrics afresh through Screen().
  screenRead_ = false;

  char folder[MAX_PATH] = "";
  UINT length = GetSystemDirectoryA(folder, 256);
  // A return of 256 or more is the size the buffer would have needed, not a text length, so folder
  // holds no usable path then.
  systemFolderKnown_ = length > 0 && length < 256;
  if (systemFolderKnown_) {
    systemFolder_ = folder;
    AddTrailingBackslash(systemFolder_);
  }
  folder[0] = '\0';
  length = GetWindowsDirectoryA(folder, 256);
  if (length > 0 && length < 256) {
    windowsFolder_ = folder;
    AddTrailingBackslash(windowsFolder_);
  }
}

void TSystemInfo::GetProgramFolder(char* buffer) const {
  if (!buffer) return;
  const char* commandLine = GetCommandLineA();
  std::string program;
  if (commandLine && *commandLine == '"') {
    const char* end = strchr(commandLine + 1, '"');
    program = end ? std::string(commandLine + 1, end) : std::string(commandLine + 1);
  } else if (commandLine) {
    program = commandLine;
    program = program.substr(0, program.find_first_of(" \t"));
  }
  size_t last = program.find_last_of("/\\");
  if (last != std::string::npos) program = last == 0 ? "" : program.substr(0, last + 1);
  lstrcpynA(buffer, program.c_str(), MAX_PATH);
}

bool TSystemInfo::HasCtl3d() const {
  if (!systemFolderKnown_) return false;
  std::string path = systemFolder_ + "CTL3DV2.DLL";
  return FileExists(path.c_str());
}

bool IsGermanSystemLanguage() {
  switch (GetSystemDefaultLangID()) {
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
      return true;
    default:
      return false;
  }
}

bool ReadOSVersion(OSVERSIONINFOA& info) {
  memset(&info, 0, sizeof info);
  // GetVersionExA recognises the structure by this size and fails without it, so it is set after
  // the memset and before the call.
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) != FALSE;
}

namespace {

bool Version(DWORD platform, DWORD major, DWORD minor) {
  OSVERSIONINFOA info;
  return ReadOSVersion(info) && info.dwPlatformId == platform && info.dwMajorVersion == major &&
         info.dwMinorVersion == minor;
}

}  // namespace

bool IsWindowsNT4OrOlder() {
  OSVERSIONINFOA info;
  // The platform test is needed because Windows 95, 98 and Me also report a major version below 5.
  return ReadOSVersion(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         info.dwMajorVersion < 5;
}

bool IsWindowsXP() { return Version(VER_PLATFORM_WIN32_NT, 5, 1); }
bool IsWindows95() { return Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0); }
bool IsWindows98() { return Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10); }
bool IsWindowsMe() { return Version(VER_PLATFORM_WIN32_WINDOWS, 4, 90); }

bool IsOldWindows() {
  return IsWindowsNT4OrOlder() || IsWindows95() || IsWindows98() || IsWindowsMe();
}

std::string& DefaultHelpFileName() {
  // Created on the first call and shared by all callers, who can change it through the returned
  // reference.
  static std::string name;
  return name;
}
