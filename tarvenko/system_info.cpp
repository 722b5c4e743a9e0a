// TSystemInfo and GetModuleDirectory.
#include "tarvenko/system_info.h"

#include <cstring>

#include "platform/user/user.h"

char* GetModuleDirectory(char* buffer) {
  buffer[0] = '\0';
  DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, so it is dropped like a failed call and the
  // caller sees an empty text.
  if (length == 0 || length >= MAX_PATH) {
    buffer[0] = '\0';
    return buffer;
  }
  char* last = std::strrchr(buffer, '/');
  char* last_backslash = std::strrchr(buffer, '\\');
  // Paths may mix both separators; the one further right ends the folder.
  if (!last || (last_backslash && last_backslash > last)) last = last_backslash;
  if (last) {
    // Cutting one past the separator keeps it: "/opt/calc/prog" becomes "/opt/calc/".
    last[1] = '\0';
  } else {
    buffer[0] = '\0';
  }
  return buffer;
}

namespace {

char IntlCharacter(const char* key, const char* fallback) {
  // Room for one character and the terminator, so a longer setting is cut to its first character.
  char value[2] = {};
  ::GetProfileStringA("intl", key, fallback, value, sizeof value);
  value[1] = '\0';
  return value[0];
}

}  // namespace

TSystemInfo::TSystemInfo() { Refresh(); }

void TSystemInfo::Refresh() {
  date_separator = IntlCharacter("sDate", ".");
  decimal_separator = IntlCharacter("sDecimal", ",");
  time_separator = IntlCharacter("sTime", ",");

  if (HMODULE module = ::GetModuleHandleA(nullptr)) instance = module;

  char folder[MAX_PATH];
  GetModuleDirectory(folder);
  if (folder[0]) program_folder = folder;

  screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  screen_height = ::GetSystemMetrics(SM_CYSCREEN);
  if (HDC screen = ::GetDC(nullptr)) {
    // Depth is bits per plane times planes: 4 planes of 1 bit give 4.
    colour_bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
  }

  char path[MAX_PATH] = {};
  UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a path. Unlike the other folders,
  // system_folder is cleared on failure instead of keeping its old value.
  system_folder_available = length > 0 && length < MAX_PATH;
  system_folder = system_folder_available ? path : "";

  length = ::GetWindowsDirectoryA(path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    windows_folder = path;
    // Stripping all trailing separators before adding one also works for a bare root: "/" becomes
    // empty, then "/" again.
    while (!windows_folder.empty() &&
           (windows_folder.back() == '/' || windows_folder.back() == '\\')) {
      windows_folder.pop_back();
    }
    windows_folder += '/';
  }
}
