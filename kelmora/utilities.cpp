// The utilities of the exchange library.
#include "kelmora/utilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/comdlg/comdlg.h"
#include "platform/help/help.h"
#include "platform/kernel/kernel.h"

namespace {

// Supplies helpers for splitting text and paths, walking and choosing folders, list and combo
// entries, help, and strings stored with their length. They largely stand alone and report failure
// through their result. The temporary files share state: KelmoraWorkFolder makes a folder on first
// use and keeps its path in g_workFolder, CreateTempFileName puts files there, and
// RemoveKelmoraWorkFolder deletes it and clears the path, so a later request makes a new one.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Plain storage: it outlives every object that may still ask for it.
char g_workFolder[MAX_PATH + 16];

}  // namespace

// With ';' the text "a;;b" gives "a", "" and "b"; with collapse, a run of separators counts as one
// and the result is "a" and "b".
c_StringTokenizer::c_StringTokenizer(CString& text, char separator, bool trim, bool collapse) {
  // This changes the caller's string. Trim removes tabs too, so with a tab as separator empty
  // fields at either end disappear.
  if (trim) text.Trim();
  std::string work = text.str();
  if (collapse && !work.empty()) {
    std::string collapsed;
    char previous = separator;  // so separators at the very start go too
    for (char c : work) {
      if (!(c == separator && previous == separator)) collapsed.push_back(c);
      previous = c;
    }
    work = collapsed;
  }
  // An empty text gives no pieces rather than one empty piece, and work.back() below needs at
  // least one character.
  if (work.empty()) return;
  auto add = [&](std::string piece) {
    CString value(piece);
    if (trim) {
      value.TrimLeft(' ');
      value.TrimRight(' ');
    }
    m_Pieces.push_back(value);
  };
  size_t start = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i] == separator) {
      add(work.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string rest = work.substr(start);
  CString restValue(rest);
  if (trim) {
    restValue.TrimLeft(' ');
    restValue.TrimRight(' ');
  }
  // A separator at the very end still opens a field: "a;" gives "a" and an empty piece.
  if (!restValue.IsEmpty() || work.back() == separator) m_Pieces.push_back(restValue);
}

bool FileExists(LPCTSTR path) {
  // 260 is MAX_PATH, which counts the closing zero, so 259 characters is the longest path
  // accepted. A folder counts as existing too.
  if (!path || std::strlen(path) >= 260) return false;
  return _access(path, 0) == 0;
}

// Creates the folders up to the last separator; what follows it is taken for a file name.
// "C:\a\b\c.txt" makes "C:\a" and then "C:\a\b". Starting at index 3 skips the root "C:\".
bool MakePath(LPCTSTR path) {
  if (!path) return false;
  std::string text = path;
  for (size_t i = 3; i < text.size(); ++i) {
    if (!IsSeparator(text[i])) continue;
    std::string folder = text.substr(0, i);
    if (IsDirectory(folder.c_str())) continue;
    // A failed creation does not matter if the folder exists by now, for example because another
    // process has just made it.
    if (!::CreateDirectoryA(folder.c_str(), nullptr) && !IsDirectory(folder.c_str())) return false;
  }
  return true;
}

// The result keeps its closing separator: "C:\data\a.txt" gives "C:\data\". A path without a drive
// or leading "/" is refused and folder stays unchanged.
bool GetFolderOfPath(LPCTSTR path, CString& folder) {
  if (!path || !*path) return false;
  std::string text = path;
  // A leading "/" is the drive here; "x:" as well. "\\server" has none.
  bool rooted = text[0] == '/' || (text.size() >= 2 && text[1] == ':');
  if (!rooted) return false;
  size_t slash = text.find_last_of("/\\");
  if (slash == std::string::npos) {
    // Only a drive form such as "C:a.txt" gets here; it gives "C:\".
    folder = text.substr(0, 2) + "\\";
    return true;
  }
  folder = CString(text.substr(0, slash + 1));
  return true;
}

void GetExtensionOfPath(LPCTSTR path, CString& extension) {
  std::string text = path ? path : "";
  size_t slash = text.find_last_of("/\\");
  size_t dot = text.rfind('.');
  // The dot is part of the result. A dot before the last separator belongs to a folder, so
  // "C:\v1.2\data" has no extension.
  extension = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? CString() : CString(text.substr(dot));
}

bool GetFileNameOfPath(LPCTSTR path, CString& name) {
  if (!path || !*path) return false;
  std::string text = path;
  size_t slash = text.find_last_of("/\\");
  std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
  // A path that ends in a separator has no file name; name then stays unchanged.
  if (file.empty()) return false;
  name = CString(file);
  return true;
}

void AppendBackslash(CString& text) {
  if (text.IsEmpty()) return;
  // The kind is taken from the text before its closing separators are stripped, or "/" alone would
  // lose its only hint. "/tmp//" becomes "/tmp/" and "C:\a" becomes "C:\a\".
  char kind = text.Find('/') >= 0 ? '/' : '\\';
  while (!text.IsEmpty() && IsSeparator(text[text.GetLength() - 1])) text = text.Left(text.GetLength() - 1);
  text += kind;
}

// "a.txt" with either "csv" or ".csv" gives "a.csv". out is assigned last, so path may point into
// it. With an empty path or extension out stays unchanged.
void ChangeExtension(LPCTSTR path, CString& out, LPCTSTR extension) {
  if (!path || !*path || !extension || !*extension) return;
  std::string text = path;
  size_t slash = text.find_last_of("/\\");
  size_t dot = text.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.resize(dot);
  out = CString(text + (extension[0] == '.' ? "" : ".") + extension);
}

bool IsDirectory(LPCTSTR path) {
  if (!path || !*path) return false;
  DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void GetModuleFolder(char* out) {
  char buffer[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A result equal to the buffer size means the path was cut; it then counts as empty, like a
  // failure.
  std::string path(buffer, n < sizeof buffer ? n : 0);
  size_t slash = path.find_last_of("/\\");
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::strncpy(out, path.c_str(), MAX_PATH - 1);
  // strncpy writes no closing zero when the text fills the space. out must hold MAX_PATH
  // characters.
  out[MAX_PATH - 1] = '\0';
}

bool ContainsNoCase(const CString& text, const CString& part) {
  CString a = text, b = part;
  a.MakeLower();
  b.MakeLower();
  return a.Find(b) >= 0;
}

CString KelmoraWorkFolder() {
  // A remembered folder that has been deleted meanwhile is replaced by a new one.
  if (g_workFolder[0] && IsDirectory(g_workFolder)) return CString(g_workFolder);
  char base[MAX_PATH] = {};
  ::GetTempPathA(sizeof base, base);
  std::string pattern = NativePathFromAnsi(base) + "kelmora-XXXXXX";
  // mkdtemp: a new folder of mode 0700 that nobody else can have made.
  if (!mkdtemp(pattern.data())) return CString();
  std::string folder = AnsiPathFromNative(pattern) + "/";
  if (folder.size() >= sizeof g_workFolder) return CString();
  std::strcpy(g_workFolder, folder.c_str());
  return CString(g_workFolder);
}

void RemoveKelmoraWorkFolder() {
  if (!g_workFolder[0]) return;
  // The closing "/" is cut off. pFrom is a list of names ended by an extra zero: one is added
  // here, the other comes from c_str().
  std::string from(g_workFolder, std::strlen(g_workFolder) - 1);
  from.push_back('\0');
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  ::SHFileOperationA(&operation);
  g_workFolder[0] = '\0';
}

// With 0 as its number, GetTempFileNameA finds a free name and also creates the empty file, which
// reserves it. out must hold MAX_PATH characters.
bool CreateTempFileName(char* out, const CString& prefix) {
  out[0] = '\0';
  CString folder = KelmoraWorkFolder();
  if (folder.IsEmpty()) return false;
  return ::GetTempFileNameA(folder, prefix, 0, out) != 0;
}

namespace {

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  // The start folder can be selected only once the dialog exists. TRUE says that data is a path
  // and not an item list.
  if (message == BFFM_INITIALIZED && data) ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

// folder is both start and result: it must hold MAX_PATH characters and stays unchanged when the
// user cancels.
bool BrowseForFolder(HWND owner, char* folder, LPCTSTR title) {
  CString start = folder;
  if (!start.IsEmpty()) {
    ::SetCurrentDirectoryA(start);
    AppendBackslash(start);
  }
  char display[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = display;
  browse.lpszTitle = title && *title ? title : "Wählen Sie ein Verzeichnis aus:";
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = BrowseCallback;
  // Only the pointer is passed on, so start must live until the dialog closes.
  browse.lParam = start.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(start.GetString());
  LPITEMIDLIST list = ::SHBrowseForFolderA(&browse);
  if (!list) return false;
  char path[MAX_PATH] = {};
  bool ok = ::SHGetPathFromIDListA(list, path);
  ::CoTaskMemFree(list);
  if (ok) std::strcpy(folder, path);
  return ok;
}

// Matching folders are reported as well as files, apart from "." and "..".
void ForEachFile(LPCTSTR folder, LPCTSTR pattern, void* context, FileCallback callback) {
  CString base = folder;
  AppendBackslash(base);
  WIN32_FIND_DATAA data;
  HANDLE search = ::FindFirstFileA(base + pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, "..")) callback(context, base + data.cFileName);
  } while (::FindNextFileA(search, &data));
  ::FindClose(search);
}

// Each pattern makes its own pass, so a file that matches two patterns is reported twice.
// folderCallback gets the starting folder only, since the recursion passes nullptr.
void ForEachFolderFile(CString& folder, const std::vector<CString>& patterns, bool foldersMode, bool recurse,
                       void* context, FileCallback entryCallback, FileCallback folderCallback) {
  AppendBackslash(folder);
  if (folderCallback) folderCallback(context, folder);
  for (const CString& pattern : patterns) {
    if (!foldersMode) ForEachFile(folder, pattern, context, entryCallback);
    if (!foldersMode && !recurse) continue;
    WIN32_FIND_DATAA data;
    // The search uses "*" because a pattern such as "*.txt" would miss the subfolders.
    HANDLE search = ::FindFirstFileA(folder + "*", &data);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::strcmp(data.cFileName, ".") ||
          !std::strcmp(data.cFileName, ".."))
        continue;
      CString sub = folder + data.cFileName;
      if (foldersMode && entryCallback) entryCallback(context, sub);
      // Only the current pattern goes down; the outer loop brings the others, which would
      // otherwise be repeated at each level.
      if (recurse) ForEachFolderFile(sub, {pattern}, foldersMode, recurse, context, entryCallback, nullptr);
    } while (::FindNextFileA(search, &data));
    ::FindClose(search);
  }
}

namespace {

// The two items must be neighbours. Deleting twice at low removes both, as the second moves into
// the gap. Moving item 3 to 2 gives low = 2: old item 3 goes in at 2 and old item 2 at 3.
bool SwapListItems(CListBox& list, int from, int to) {
  CString fromText, toText;
  list.GetText(from, fromText);
  list.GetText(to, toText);
  DWORD_PTR fromData = list.GetItemData(from), toData = list.GetItemData(to);
  int low = std::min(from, to);
  list.DeleteString(static_cast<UINT>(low));
  list.DeleteString(static_cast<UINT>(low));
  bool fromFirst = from > to;
  list.InsertString(low, fromFirst ? fromText : toText);
  list.SetItemData(low, fromFirst ? fromData : toData);
  list.InsertString(low + 1, fromFirst ? toText : fromText);
  list.SetItemData(low + 1, fromFirst ? toData : fromData);
  list.SetCurSel(to);
  return true;
}

}  // namespace

// On success current is the moved item's new position and other its old one, now held by its
// neighbour.
bool MoveListItemUp(CListBox& list, int& current, int& other) {
  int selected = list.GetCurSel();
  if (selected < 1) return false;
  current = selected - 1;
  other = selected;
  return SwapListItems(list, selected, selected - 1);
}

bool MoveListItemDown(CListBox& list, int& current, int& other) {
  int selected = list.GetCurSel();
  if (selected < 0 || selected + 1 >= list.GetCount()) return false;
  current = selected + 1;
  other = selected;
  return SwapListItems(list, selected, selected + 1);
}

bool SelectComboItemByData(CComboBox& combo, DWORD_PTR value) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (combo.GetItemData(i) == value) {
      combo.SetCurSel(i);
      return true;
    }
  }
  return false;
}

// Handles the messages already waiting and returns without waiting for more. Handlers run inside
// this call, so the caller's state can change during it.
void PumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

// The library stays loaded between calls, and a failed load is tried again next time. Topic -1
// opens the index or contents instead of a single topic.
void ShowHelp(HWND window, LPCTSTR helpFile, int topic) {
  if (!helpFile || !*helpFile) return;
  if (ContainsNoCase(helpFile, ".chm")) {
    static HMODULE library = nullptr;
    static LPHTMLHELPA htmlHelp = nullptr;
    if (!htmlHelp) {
      RegisterHtmlHelpModule();
      library = ::LoadLibraryA("hhctrl.ocx");
      if (library) htmlHelp = reinterpret_cast<LPHTMLHELPA>(::GetProcAddress(library, "HtmlHelpA"));
      if (library && !htmlHelp) {
        ::FreeLibrary(library);
        library = nullptr;
      }
    }
    if (!htmlHelp) return;
    CWnd* main = AfxGetMainWnd();
    htmlHelp(main ? main->m_hWnd : window, helpFile, topic == -1 ? HH_DISPLAY_INDEX : HH_HELP_CONTEXT,
             static_cast<DWORD_PTR>(topic));
    return;
  }
  ::WinHelpA(window, helpFile, topic == -1 ? HELP_CONTENTS : HELP_CONTEXT, static_cast<ULONG_PTR>(topic));
}

bool WriteLengthString(const CString& text, CFile& file) {
  try {
    // The length is written lowest byte first, whatever the machine's byte order: 300 becomes 2C
    // 01 00 00.
    uint32_t length = static_cast<uint32_t>(text.GetLength());
    unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                              static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    file.Write(bytes, 4);
    file.Write(text.GetString(), length);
    return true;
  } catch (CException&) {
    return false;
  }
}

bool ReadLengthString(CString& text, CFile& file) {
  try {
    unsigned char bytes[4];
    if (file.Read(bytes, 4) != 4) return false;
    int32_t length = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    if (length < 0) return false;
    ULONGLONG position = file.GetPosition();
    ULONGLONG size = file.GetLength();
    // Checked before memory is reserved, so a damaged length cannot ask for more than the file
    // holds. Testing position first keeps the subtraction from wrapping: at position 4 of 100
    // bytes, a length of 97 fails.
    if (position > size || static_cast<ULONGLONG>(length) > size - position) return false;
    std::string value(static_cast<size_t>(length), '\0');
    if (length && file.Read(value.data(), static_cast<UINT>(length)) != static_cast<UINT>(length)) return false;
    text = CString(value);
    return true;
  } catch (CException&) {
    return false;
  }
}

// The result belongs to a static string that the next call overwrites, so it must be used or
// copied before then.
LPCTSTR AbbreviateToWindow(HWND window, const CString& text) {
  static CString result;
  if (!window) return nullptr;
  RECT client{};
  ::GetClientRect(window, &client);
  const int width = client.right - client.left;
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(window, WM_GETFONT, 0, 0)));
  auto measure = [&](const std::string& s) {
    SIZE size{};
    ::GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  std::string all = text.str();
  if (measure(all) <= width || all.size() <= 1) {
    result = text;
  } else {
    const int dots = measure("...");
    size_t half = all.size() / 2;
    std::string left = all.substr(0, half), right = all.substr(all.size() - half);
    // Each round takes one character from the inner end of both halves: "abcd...efgh" becomes
    // "abc...fgh". An odd length has already lost its middle character.
    while (!(left.empty() && right.empty()) && measure(left + right) > width - dots) {
      if (!left.empty()) left.pop_back();
      if (!right.empty()) right.erase(0, 1);
    }
    result = CString(left + "..." + right);
  }
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return result;
}
