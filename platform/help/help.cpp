// HtmlHelpA and WinHelpA: the help file goes to the desktop's opener.
#include "platform/help/help.h"
#include "platform/kernel/kernel.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "platform/shell/launch.h"
#include "platform/shell/system_text.h"
#include "platform/user/user.h"

namespace {

// Serves help requests by starting an external opener program on the help file. HtmlHelpA and
// WinHelpA filter the command and pass the file to ShowFile, which cleans the path, checks that it
// names a regular file and launches the viewer. The message for a missing file is German or
// English by the system's primary language, the low ten bits of the language ID.
bool IsGerman() { return (GetSystemDefaultLangID() & 0x3ff) == 0x07; }

// Opens the file; false (after telling the user) when it is missing.
bool ShowFile(HWND owner, const char* file) {
  std::string path = file ? file : "";
  // The topic is cut off, since only the file can be opened: "guide.chm::/intro.htm" becomes
  // "guide.chm".
  size_t topic = path.find("::");
  if (topic != std::string::npos) path.erase(topic);
  for (char& c : path)
    if (c == '\\') c = '/';
  struct stat status;
  // An empty name and a folder are reported like a missing file.
  if (path.empty() || stat(ToSystemText(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    char text[MAX_PATH + 128];
    snprintf(text, sizeof text,
             IsGerman() ? "Die Hilfedatei \"%s\" wurde nicht gefunden."
                        : "The help file \"%s\" was not found.",
             path.c_str());
    MessageBoxA(owner, text, IsGerman() ? "Hilfe" : "Help", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  std::vector<std::string> arguments =
      platform_shell::ProgramSetting("SHELL", "OPENER", "xdg-open");
  arguments.push_back(path);
  pid_t process = platform_shell::StartProcess(arguments, "");
  // A failed start returns false without a message box.
  if (process < 0) return false;
  platform_shell::DetachProcess(process);
  return true;
}

}  // namespace

HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR) {
  switch (command) {
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_SEARCH:
    case HH_HELP_CONTEXT:
      ShowFile(caller, file);
      return nullptr;
    default:
      return nullptr;
  }
}

BOOL WINAPI WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR) {
  if (command == HELP_QUIT) return TRUE;
  return ShowFile(window, file) ? TRUE : FALSE;
}
