// The common dialogs of the foundation library over the common-dialog
// layer.
#include "vorlan/BASE_SOURCE/common_dialogs.h"

#include <string.h>

#include <string>
#include <vector>

#include "platform/comdlg/comdlg.h"
#include "platform/owl/owl.h"
#include "platform/shell/shell.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace {

// Runs the system's colour, font, file and folder dialogs: each function fills the dialog's
// structure, shows it and hands the choice back once the user confirms. The file dialogs get their
// filter from FilterText and write names into a local buffer that is then unpacked. The folder
// functions tidy a copy of the starting path and meet in BrowseForFolder. The custom colours are
// the one state kept between calls.
HWND Handle(TWindow* window) { return window ? window->HWindow : nullptr; }

// A filter in the Win32 form: "|" separators become NULs, two NULs end it.
std::string FilterText(const char* filter) {
  if (!filter) return "";
  std::string text;
  const char* p = filter;
  // One bar anywhere selects the bar form. Otherwise the strings are copied one by one up to an
  // empty one, so a filter without bars must itself end in two NULs.
  if (strchr(filter, '|')) {
    text = filter;
    for (char& c : text)
      if (c == '|') c = '\0';
  } else {
    while (*p) {
      size_t length = strlen(p);
      text.append(p, length + 1);
      p += length + 1;
    }
  }
  // "Text|*.txt" gains two NULs here; a filter that ended in a bar already has one and gains one
  // more.
  while (text.size() < 2 || text[text.size() - 1] != '\0' || text[text.size() - 2] != '\0')
    text.push_back('\0');
  return text;
}

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
  // The folder can be preselected only once the dialog exists, hence the wait for this message.
  // TRUE says that data points to a path, not to an item list.
  if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

bool BrowseForFolder(HWND owner, const std::string& start, const char* title, std::string& path) {
  char display[MAX_PATH] = "";
  BROWSEINFOA browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = display;
  browse.lpszTitle = title && *title ? title : "W\xE4hlen Sie ein Verzeichnis aus:";
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = SelectStartFolder;
  browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
  LPITEMIDLIST list = SHBrowseForFolderA(&browse);
  if (!list) return false;
  char chosen[MAX_PATH] = "";
  bool ok = SHGetPathFromIDListA(list, chosen) != FALSE;
  LPMALLOC allocator = nullptr;
  // The item list belongs to the caller and goes back to the shell's allocator, whether or not it
  // could be turned into a path.
  if (SHGetMalloc(&allocator) == S_OK && allocator) allocator->Free(list);
  if (ok) path = chosen;
  return ok;
}

}  // namespace

COLORREF* CustomColors() {
  static COLORREF colors[16];
  static bool made = false;
  // Filled on the first call only, so that later calls keep what the user changed.
  if (!made) {
    colors[0] = 0x010101;
    for (int k = 1; k < 16; ++k) colors[k] = static_cast<COLORREF>(k) * 0x101010;
    made = true;
  }
  return colors;
}

bool PickColor(TWindow* window, COLORREF& color) {
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = Handle(window);
  choose.rgbResult = color;
  // The dialog stores edited custom colours straight into this shared array.
  choose.lpCustColors = CustomColors();
  choose.Flags = CC_RGBINIT;
  if (!ChooseColorA(&choose)) return false;
  color = choose.rgbResult;
  return true;
}

bool PickFont(TWindow* window, TChooseFontData& record) {
  // Working on a copy leaves the record as it was after a cancel, without the added flag.
  TChooseFontData copy = record;
  copy.Flags |= CF_INITTOLOGFONTSTRUCT;
  TChooseFontDialog dialog(window, copy);
  if (dialog.Execute() != IDOK) return false;
  record = copy;
  return true;
}

bool PromptFileName(TWindow* window, std::string& name, bool open, const char* filter,
                    const char* defaultExt, DWORD flags, char* customFilter, const char* initialDir,
                    const char* title) {
  std::string start = name.size() >= MAX_PATH ? std::string() : name;
  RemoveInvalidPathChars(start, false);
  std::string filterText = FilterText(filter);
  std::vector<char> buffer(MAX_PATH, '\0');
  auto show = [&](const std::string& startName, const char* caption) {
    // The dialog may run twice, so text left by the first run is cleared before the name is put
    // in.
    std::fill(buffer.begin(), buffer.end(), '\0');
    lstrcpynA(buffer.data(), startName.c_str(), MAX_PATH);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle(window);
    dialog.lpstrFilter = filterText.empty() ? nullptr : filterText.c_str();
    dialog.lpstrCustomFilter = customFilter;
    // A caller's customFilter buffer must hold at least 40 characters, the size announced here.
    dialog.nMaxCustFilter = customFilter ? 40 : 0;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = initialDir;
    dialog.lpstrTitle = caption;
    dialog.lpstrDefExt = defaultExt && *defaultExt ? defaultExt : "*";
    dialog.Flags = flags | OFN_EXPLORER | (initialDir && *initialDir ? OFN_NOCHANGEDIR : 0);
    return open ? GetOpenFileNameA(&dialog) != FALSE : GetSaveFileNameA(&dialog) != FALSE;
  };
  bool confirmed = show(start, title);
  // The error code is 0 after a plain cancel, so only a real failure, such as a starting name the
  // dialog rejects, brings the second try.
  if (!confirmed && CommDlgExtendedError() != 0) confirmed = show("", nullptr);
  if (!confirmed) return false;
  name = buffer.data();
  return true;
}

bool OpenMultipleFiles(TUSStrings& list, TWindow* window, const char* filter,
                       const char* initialDir) {
  list.Clear();
  constexpr DWORD kBufferSize = 32767;
  std::vector<char> buffer(kBufferSize + 2, '\0');
  std::string filterText = FilterText(filter);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Handle(window);
  dialog.lpstrFilter = filterText.empty() ? nullptr : filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = kBufferSize;
  dialog.lpstrInitialDir = initialDir;
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&dialog)) {
    char* error = nullptr;
    if (LastErrorToText(error)) DebugTrace("Error:%s", error);
    // The text is released here; deleting has no effect while error is still null.
    delete[] error;
    return false;
  }
  // NUL-separated texts up to a double NUL, never beyond the buffer.
  std::vector<std::string> texts;
  size_t position = 0;
  while (position < kBufferSize && buffer[position] != '\0') {
    size_t end = position;
    while (end < kBufferSize && buffer[end] != '\0') ++end;
    texts.emplace_back(buffer.data() + position, end - position);
    position = end + 1;
  }
  if (texts.empty()) return true;
  // A single text is a full name. Several are the folder followed by bare names: "C:\dir", "a.txt"
  // and "b.txt" give "C:\dir/a.txt" and "C:\dir/b.txt".
  if (texts.size() == 1) {
    if (texts[0].size() < MAX_PATH) list.Add(texts[0]);
    return true;
  }
  // Trailing separators are dropped because joining adds one: "C:\" becomes "C:" and then
  // "C:/a.txt".
  std::string folder = texts[0];
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  for (size_t i = 1; i < texts.size(); ++i) {
    std::string file = texts[i];
    while (!file.empty() && (file[0] == '/' || file[0] == '\\')) file.erase(0, 1);
    // Names that are too long are left out while the others are still added, so the list can be
    // shorter than the selection although the result is true.
    if (texts[i].size() >= MAX_PATH) continue;
    std::string full = folder + "/" + file;
    if (full.size() < MAX_PATH) list.Add(full);
  }
  return true;
}

bool PickFolder(TWindow* window, std::string& path, const char* title) {
  std::string start = path;
  size_t first = start.find_first_not_of(' ');
  // For two blanks, "C:\a" and one more blank, first is 2 and the last non-blank is 5, which gives
  // 4 characters. A path of blanks alone gives an empty start.
  start = first == std::string::npos ? ""
                                     : start.substr(first, start.find_last_not_of(' ') - first + 1);
  while (start.size() > 1 && (start.back() == '/' || start.back() == '\\')) start.pop_back();
  return BrowseForFolder(Handle(window), start, title, path);
}

bool PickDirectory(TWindow* window, std::string& path, const char* title) {
  return PickFolder(window, path, title);
}

bool PickFolderEx(HWND owner, std::string& path, const char* title) {
  // This changes the current folder of the whole process, and it stays changed after a cancel.
  if (!path.empty()) _chdir(path.c_str());
  std::string start = path;
  // The separator goes onto the copy, so path keeps its form unless a folder is picked.
  AddTrailingBackslash(start);
  return BrowseForFolder(owner, start, title, path);
}
