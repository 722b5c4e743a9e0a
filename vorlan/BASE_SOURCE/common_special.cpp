// common_utils: folder placeholders, special folders and shortcuts (no
// caller).
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/shell/shell.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/BASE_SOURCE/system_path.h"

namespace {

// Finds special folders, expands placeholders such as <TEMPDIR> in a text and prepares the folder
// for a shortcut. ExpandFolderPlaceholder picks a source by name: the environment, TSystemInfo,
// the shell through GetSpecialFolder or the registry through RegistryFolder. CreateShortcut
// expands its folder the same way before making the directory tree.
std::string WithSeparator(std::string folder) {
  AddTrailingBackslash(folder);
  return folder;
}

bool RegistryFolder(const char* value, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  char buffer[MAX_PATH] = "";
  // The buffer starts zeroed and its last byte is withheld, so the text is terminated even if the
  // stored value is not.
  DWORD size = sizeof buffer - 1;
  LONG result =
      RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  // An empty value counts as missing; out changes only on success.
  if (result != ERROR_SUCCESS || !*buffer) return false;
  out = WithSeparator(buffer);
  return true;
}

}  // namespace

bool GetSpecialFolder(std::string& out, int csidl) {
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || !list) return false;
  char path[MAX_PATH] = "";
  bool ok = SHGetPathFromIDListA(list, path) != FALSE;
  // The shell allocates the ID list and the caller must free it, whether or not the path
  // conversion worked.
  ILFree(list);
  if (ok) out = path;
  return ok;
}

// Handles just the first placeholder in the text, and names must match in exact upper case. The
// text is unchanged whenever false is returned.
bool ExpandFolderPlaceholder(std::string& text) {
  if (text.size() > 259) return false;
  size_t open = text.find('<');
  if (open == std::string::npos) return false;
  // The search starts at the '<', so an earlier '>' is ignored. The brackets stay part of name for
  // the comparisons.
  size_t close = text.find('>', open);
  if (close == std::string::npos) return false;
  const std::string name = text.substr(open, close - open + 1);
  const char* environment = nullptr;
  if (name == "<USERPROFILE>") environment = "HOME";
  if (name == "<ALLUSERSPROFILE>") environment = "ALLUSERSPROFILE";
  if (name == "<USERNAME>") environment = "USER";
  if (name == "<USERDOMAIN>") environment = "USERDOMAIN";
  if (environment) {
    const char* value = getenv(environment);
    if (!value) return false;
    text = vorlan_path::FromSystem(value);
    return true;
  }
  std::string folder;
  TSystemInfo info;
  if (name == "<WINDIR>") {
    folder = info.GetWindowsFolder();
  } else if (name == "<WINSYSDIR>") {
    folder = info.GetSystemFolder();
  } else if (name == "<TEMPDIR>") {
    char temp[MAX_PATH];
    GetTempFolder(temp);
    folder = temp;
  } else if (name == "<WINDISK>") {
    folder = "/";  // no drive letters: the root of the Windows folder
  } else if (name == "<CURRENTDIR>" || name == "<CURRENTPROJECTDIR>") {
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current)) return false;
    folder = WithSeparator(vorlan_path::FromSystem(current));
  } else if (name == "<DESKTOPDIR>" || name == "<FONTSDIR>" || name == "<PERSONALDIR>" ||
             name == "<PROGRAMFILESDIR>" || name == "<STARTMENUDIR>" || name == "<STARTUPDIR>") {
    int csidl = name == "<DESKTOPDIR>"        ? CSIDL_DESKTOPDIRECTORY
                : name == "<FONTSDIR>"        ? CSIDL_FONTS
                : name == "<PERSONALDIR>"     ? CSIDL_PERSONAL
                : name == "<PROGRAMFILESDIR>" ? CSIDL_PROGRAM_FILES
                : name == "<STARTMENUDIR>"    ? CSIDL_STARTMENU
                                              : CSIDL_STARTUP;
    if (!GetSpecialFolder(folder, csidl)) return false;
    // The shell's path is given a closing separator, so text can follow the placeholder directly.
    folder = WithSeparator(folder);
  } else if (name == "<INSTALLDIR>" || name == "<COMMONFILESDIR>") {
    if (!RegistryFolder(name == "<INSTALLDIR>" ? "ProgramFilesDir" : "CommonFilesDir", folder))
      return false;
  } else {
    return false;
  }
  // GetTempFolder reports failure as an empty string, which is caught here.
  if (folder.empty()) return false;
  // With "/tmp/" as the temporary folder, "<TEMPDIR>a.txt" becomes "/tmp/a.txt".
  text.replace(open, name.size(), folder);
  return true;
}

bool CreateShortcut(int, const char* folder, const std::string& subFolder, const char*, const char*,
                    const char* linkName) {
  std::string path = folder ? folder : "";
  // A plain folder without a placeholder makes the expansion fail, and is then used literally.
  if (!ExpandFolderPlaceholder(path)) path = folder ? folder : "";
  // Trailing spaces and leading separators are trimmed, so "\Tools " becomes "Tools". It is joined
  // to path without a separator in between, so path has to end in one.
  std::string sub = subFolder;
  while (!sub.empty() && sub.back() == ' ') sub.pop_back();
  while (!sub.empty() && (sub[0] == '\\' || sub[0] == '/')) sub.erase(0, 1);
  path = WithSeparator(path + sub);
  if (!linkName || !CreateDirectoryTree(path.c_str())) return false;
  // The folder tree exists by now, but the result is still false; the last error tells the caller
  // that links are not supported.
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}
