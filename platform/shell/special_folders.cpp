// Item lists, the shell allocator and the special folders on the user's
// XDG folders.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "platform/shell/shell.h"
#include "platform/shell/system_text.h"

// Models a shell item list as a single heap block that holds nothing but a path, and finds special
// folders from the environment. SpecialFolder maps a folder id to a UTF-8 path. The two
// SHGetSpecialFolder functions convert that to Windows-1252 and hand it out as an item list or in
// the caller's buffer. Item lists, the CoTaskMem functions and the shared IMalloc all use malloc
// and free, so a block from one can be released through another.
struct _ITEMIDLIST {
  char path[1];  // the Windows-1252 path, NUL-terminated; allocated longer
};

// A request for 0 bytes becomes 1, because malloc(0) may return null and callers take null as
// failure.
LPVOID CoTaskMemAlloc(SIZE_T size) { return malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { free(block); }

LPITEMIDLIST ILCreateFromPathA(LPCSTR path) {
  if (!path) return nullptr;
  size_t length = strlen(path);
  auto* list = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(length + 1));
  if (list) memcpy(list->path, path, length + 1);
  return list;
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

// The buffer must hold MAX_PATH bytes, terminator included, so the longest path that fits has
// MAX_PATH - 1 characters. A longer one empties the buffer instead of being cut; a null list
// leaves it untouched.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path) return FALSE;
  size_t length = strlen(list->path);
  if (length >= MAX_PATH) {
    path[0] = '\0';
    return FALSE;
  }
  memcpy(path, list->path, length + 1);
  return TRUE;
}

namespace {

// One static object serves all callers, so the reference counts are constant and Release destroys
// nothing.
struct ShellAllocator final : IMalloc {
  LPVOID Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void Free(LPVOID block) override { CoTaskMemFree(block); }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

// An unset variable and one set to nothing both give an empty string, which makes the callers take
// their defaults.
std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

std::string Home() {
  std::string home = Environment("HOME");
  return home.empty() ? "/" : home;
}

std::string ConfigHome() {
  std::string config = Environment("XDG_CONFIG_HOME");
  return config.empty() ? Home() + "/.config" : config;
}

std::string DataHome() {
  std::string data = Environment("XDG_DATA_HOME");
  return data.empty() ? Home() + "/.local/share" : data;
}

// The native path of a special folder; empty for an unknown CSIDL.
std::string SpecialFolder(int csidl) {
  // Only the low byte names the folder, so flags in higher bits are dropped: 0x801A selects the
  // same folder as 0x1A.
  switch (csidl & 0xff) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: {
      std::string desktop = Environment("XDG_DESKTOP_DIR");
      return desktop.empty() ? Home() + "/Desktop" : desktop;
    }
    case CSIDL_PERSONAL:
      return Home();
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
      return DataHome() + "/applications";
    case CSIDL_STARTUP:
      return ConfigHome() + "/autostart";
    case CSIDL_FONTS:
      return DataHome() + "/fonts";
    case CSIDL_APPDATA:
      return ConfigHome();
    case CSIDL_WINDOWS:
    case CSIDL_SYSTEM:
      // Converted so that this case yields UTF-8 like the others; the callers convert the result
      // back.
      return ToSystemText(WindowsFolderPath());
    case CSIDL_PROGRAM_FILES:
      return "/usr/local";
    case CSIDL_PROGRAM_FILES_COMMON:
      return "/usr/local/share";
    default:
      return "";
  }
}

}  // namespace

HRESULT SHGetMalloc(LPMALLOC* allocator) {
  static ShellAllocator shared;
  if (!allocator) return E_INVALIDARG;
  *allocator = &shared;
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  std::string folder = SpecialFolder(csidl);
  // An unknown folder gives E_INVALIDARG and a failed allocation E_FAIL; *list is null in both
  // cases.
  if (folder.empty()) return E_INVALIDARG;
  *list = ILCreateFromPathA(FromSystemText(folder).c_str());
  return *list ? S_OK : E_FAIL;
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  if (!path) return FALSE;
  path[0] = '\0';
  std::string folder = SpecialFolder(csidl);
  if (folder.empty()) return FALSE;
  if (create) {
    std::error_code error;
    // Runs on the native path, before the conversion to Windows-1252. A folder that already exists
    // is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return FALSE;
  }
  std::string text = FromSystemText(folder);
  // Equality fails too, since the terminator needs the last byte.
  if (text.size() >= MAX_PATH) return FALSE;
  memcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}
