// Shared parts of the common dialogs: the per-thread error, texts and
// folder listings.
#include <string.h>

#include <string>
#include <vector>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// Holds the last dialog error of each thread and the text and path helpers that the dialogs share.
// SetExtendedError stores the value and CommDlgExtendedError reads it without clearing it, so a
// dialog has to reset it at its start. The path helpers accept both slashes and report failure
// through plain results such as empty lists or false.
thread_local DWORD t_error = 0;

}  // namespace

void SetExtendedError(DWORD error) { t_error = error; }

bool GermanUi() { return PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_GERMAN; }

// A missing control and an empty one both give an empty string.
std::string ItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return "";
  int length = GetWindowTextLengthA(control);
  // One more byte for the closing zero, which GetWindowTextA counts in the size it is given.
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(control, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

void ListFolder(const std::string& folder, std::vector<std::string>& folders,
                std::vector<std::string>& files) {
  // Cleared before the search, so a folder that cannot be read gives two empty lists and not old
  // entries.
  folders.clear();
  files.clear();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Skips "." and "..", and with them every name that starts with a dot.
    if (found.cFileName[0] == '.') continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.push_back(found.cFileName);
    else
      files.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Adds a slash where none is there: "/a" and "b" give "/a/b", as do "/a/" and "b".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string CurrentFolder() {
  char buffer[MAX_PATH] = "";
  DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
  // A length of MAX_PATH or more means the path did not fit the buffer; that and a failure both
  // give "/".
  return length > 0 && length < MAX_PATH ? buffer : "/";
}

// Trailing slashes go first: "/a/b/" gives "/a" and "/a" gives "/". The root and a name without a
// slash come back as they are, so a loop going upwards must stop when the result no longer
// changes.
std::string ParentFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  size_t last = folder.find_last_of("/\\");
  if (last == std::string::npos) return folder;
  return last == 0 ? "/" : folder.substr(0, last);
}

}  // namespace platform_comdlg

DWORD CommDlgExtendedError() { return platform_comdlg::t_error; }
