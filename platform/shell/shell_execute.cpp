// ShellExecuteExA and ShellExecuteA: open or print a file, folder or link
// through the opener setting, or run an executable file itself.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/shell/launch.h"
#include "platform/shell/shell.h"
#include "platform/shell/system_text.h"

namespace {

// Turns a shell request into an argument list and starts it. ShellExecuteExA settles the verb,
// then separates links from paths; a path is located and checked on disk before it is run or
// handed to the configured opener or printer. Texts stay in Windows-1252 throughout and are
// converted only for system calls, with the list of path indexes telling StartProcess which
// arguments are file names. Failures after the first check of the structure go through Fail, which
// keeps hInstApp and the last error in step.
enum class Verb { kOpen, kPrint, kUnknown };

// A null or empty verb means open. Only ASCII letters are lowered, so the result does not depend
// on the locale.
Verb ParseVerb(const char* verb) {
  if (!verb || !*verb) return Verb::kOpen;
  std::string lower;
  for (const char* c = verb; *c; ++c)
    lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
  if (lower == "open" || lower == "explore" || lower == "edit") return Verb::kOpen;
  if (lower == "print" || lower == "printto") return Verb::kPrint;
  return Verb::kUnknown;
}

// A link has a scheme of two or more characters ("https:", "mailto:"), so
// "C:" stays a path.
bool IsLink(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(text[0])) return false;
  // A character outside the scheme set makes the text a path: "my file:1" fails at the blank,
  // while "ab:c" passes as a link.
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// A bare program name is looked for in $PATH, as the system's shell does;
// `fallback` when no executable file of that name is there.
std::string FindInSearchPath(const std::string& name, const std::string& fallback) {
  const char* search = getenv("PATH");
  std::string folders = search ? search : "";
  size_t start = 0;
  // With "/usr/bin:/bin" the start goes 0, 9, 14 and the loop ends past length 13. Empty entries
  // are skipped and do not stand for the current folder.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      // The folder comes from the environment in native form and is converted, so that the result
      // has the same encoding as the name and the fallback.
      std::string candidate = FromSystemPath(folder) + "/" + name;
      struct stat status;
      std::string native = ToSystemPath(candidate);
      if (stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          access(native.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return fallback;
}

BOOL Fail(SHELLEXECUTEINFOA* info, int shellError, DWORD lastError) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(shellError));
  SetLastError(lastError);
  return FALSE;
}

}  // namespace

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  // hInstApp is left alone here, since a structure of smaller size may not reach that far.
  if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  const Verb verb = ParseVerb(info->lpVerb);
  if (verb == Verb::kUnknown) return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  const std::string file = info->lpFile ? info->lpFile : "";
  if (file.empty()) return Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  const std::string directory = info->lpDirectory ? NativePath(info->lpDirectory) : "";

  std::vector<std::string> arguments;
  std::vector<size_t> paths;  // the arguments that name the file
  if (IsLink(file)) {
    if (verb == Verb::kPrint) return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    arguments = platform_shell::ProgramSetting("SHELL", "OPENER", "xdg-open");
    // Not entered in paths, so the link is converted as plain text.
    arguments.push_back(file);
  } else {
    std::string path = NativePath(file);
    std::string located = path;
    if (!path.empty() && path[0] != '/' && !directory.empty()) located = directory + "/" + path;
    struct stat status;
    // Only a name without a slash is searched for, and only after the plain location has failed,
    // so a file found there wins over one in PATH.
    if (stat(ToSystemPath(located).c_str(), &status) != 0 && path.find('/') == std::string::npos)
      located = FindInSearchPath(path, located);
    if (stat(ToSystemPath(located).c_str(), &status) != 0) {
      // "/d/x/a.txt" gives "/d/x/". Without a slash, npos + 1 wraps to 0 and the parent is empty,
      // which stands for the current folder.
      std::string parent = located.substr(0, located.find_last_of('/') + 1);
      struct stat parentStatus;
      bool parentThere = parent.empty() || stat(ToSystemPath(parent).c_str(), &parentStatus) == 0;
      return parentThere ? Fail(info, SE_ERR_FNF, ERROR_FILE_NOT_FOUND)
                         : Fail(info, SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    }
    // Folders usually carry the execute permission too, hence the test for a regular file.
    // Printing an executable file sends it to the printer program.
    const bool runItself = verb == Verb::kOpen && S_ISREG(status.st_mode) &&
                           access(ToSystemPath(located).c_str(), X_OK) == 0;
    if (runItself) {
      paths.push_back(0);
      // A name without a slash would be searched for in PATH by the spawn call, so "./" ties it to
      // the file that was checked.
      arguments.push_back(located.find('/') == std::string::npos ? "./" + located : located);
      for (std::string& argument :
           platform_shell::SplitArguments(info->lpParameters ? info->lpParameters : ""))
        arguments.push_back(argument);
    } else {
      arguments = verb == Verb::kPrint
                      ? platform_shell::ProgramSetting("SHELL", "PRINTER", "lp")
                      : platform_shell::ProgramSetting("SHELL", "OPENER", "xdg-open");
      // Taken before the push, so it is the index that the file is about to get, after the words
      // of the setting.
      paths.push_back(arguments.size());
      arguments.push_back(located);
    }
  }

  pid_t process = platform_shell::StartProcess(arguments, directory, paths);
  if (process < 0) {
    if (errno == ENOMEM) return Fail(info, SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY);
    // ENOENT can mean a missing program or a missing working folder; testing the folder tells the
    // two apart.
    if (errno == ENOENT && !directory.empty() && access(ToSystemPath(directory).c_str(), F_OK) != 0)
      return Fail(info, SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    return Fail(info, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  }
  // Callers take any value above 32 as success.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
    info->hProcess = OpenChildProcessHandle(process);
    // The process is already running, so the call still succeeds with a null handle, and the
    // process must be reaped here.
    if (!info->hProcess) platform_shell::DetachProcess(process);
  } else {
    platform_shell::DetachProcess(process);
  }
  return TRUE;
}

// The zeroed mask asks for no process handle, so there is nothing for the caller to close. The
// size is set correctly, so hInstApp is filled in on success and on failure alike.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = showCommand;
  ShellExecuteExA(&info);
  return info.hInstApp;
}
