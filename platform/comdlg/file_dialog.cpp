// GetOpenFileNameA and GetSaveFileNameA: a folder list, a file list with
// the chosen filter, a name field and the filter box.
#include <string.h>

#include <string>
#include <vector>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// Runs the open and save dialogs along one path, with a single state record on the stack of
// RunFileDialog that the window reaches through its user data. The caller's filter list becomes
// Filter records, kept in the order of the filter box's entries. Clicks on files put names into
// the name field and Confirm reads that field back, so typed and clicked names take the same
// route. Confirm either moves to another folder and calls Refill, or checks the paths, stores them
// and ends the dialog. A storing error travels in the state and is published once the window has
// closed.
struct Filter {
  std::string text;
  std::vector<std::string> patterns;
};

struct FileDialogState {
  // The caller's own record, used for input and output; it must outlive the modal dialog.
  OPENFILENAMEA* dialog = nullptr;
  bool open = true;
  // Relative names are resolved against this folder. It changes as the user navigates, before
  // anything is confirmed.
  std::string folder;
  std::vector<Filter> filters;
  std::string typedPattern;  // a wildcard the user typed, in place of the filter
  // Stays 0 on a plain cancel, which is how a caller can tell a cancel from a failure after FALSE.
  DWORD error = 0;
};

// Cuts a list such as "*.txt; *.doc" into "*.txt" and "*.doc". The ";" added to the text flushes
// the last piece without extra code after the loop. Leading spaces are dropped, and pieces that
// are empty or blank add nothing.
std::vector<std::string> SplitPatterns(const std::string& text) {
  std::vector<std::string> patterns;
  std::string piece;
  for (char c : text + ";") {
    if (c == ';') {
      size_t first = piece.find_first_not_of(' ');
      if (first != std::string::npos) patterns.push_back(piece.substr(first));
      piece.clear();
    } else {
      piece += c;
    }
  }
  return patterns;
}

// Reads pairs of zero-terminated strings, text then patterns, until an empty string ends the list.
// For "Text\0*.txt\0\0" the pointer first skips 5 bytes to the patterns, then 6 more to the
// closing zero. A null list gives no filters.
std::vector<Filter> ReadFilters(const char* list) {
  std::vector<Filter> filters;
  while (list && *list) {
    Filter filter;
    filter.text = list;
    list += filter.text.size() + 1;
    // A text without patterns after it ends the list and is dropped; reading on would step past
    // the terminator.
    if (!*list) break;
    filter.patterns = SplitPatterns(list);
    list += strlen(list) + 1;
    filters.push_back(filter);
  }
  return filters;
}

// An empty pattern list accepts any name, so a dialog without filters shows every listed file.
// "*.*" is answered here without the matcher, so it also accepts names that have no dot.
bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  for (const std::string& pattern : patterns)
    if (pattern == "*.*" || pattern == "*" || MatchesFindPattern(name.c_str(), pattern.c_str()))
      return true;
  return false;
}

std::vector<std::string> CurrentPatterns(HWND window, const FileDialogState& state) {
  if (!state.typedPattern.empty()) return {state.typedPattern};
  // The box reports -1 when nothing is selected, as with an empty filter list; the range check
  // turns that into "no patterns".
  int index = static_cast<int>(SendDlgItemMessageA(window, cmb1, CB_GETCURSEL, 0, 0));
  if (index < 0 || index >= static_cast<int>(state.filters.size())) return {};
  return state.filters[index].patterns;
}

// Rebuilds both lists from state.folder. Call it after any change to the folder, the typed pattern
// or the filter selection, since the lists don't follow by themselves.
void Refill(HWND window, FileDialogState& state) {
  std::vector<std::string> folders, files;
  ListFolder(state.folder, folders, files);
  SetDlgItemTextA(window, stc1, state.folder.c_str());
  SendDlgItemMessageA(window, lst2, LB_RESETCONTENT, 0, 0);
  // The root has no folder above it, so it gets no ".." entry. Confirm recognises this exact text
  // as the way up.
  if (state.folder != "/")
    SendDlgItemMessageA(window, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  for (const std::string& name : folders)
    SendDlgItemMessageA(window, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendDlgItemMessageA(window, lst1, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> patterns = CurrentPatterns(window, state);
  for (const std::string& name : files)
    if (MatchesAny(name, patterns))
      SendDlgItemMessageA(window, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// Turns a typed name into a full path with "/" separators. A name that starts with either slash
// counts as absolute; anything else is joined to the current folder.
std::string Absolute(const FileDialogState& state, std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path[0] == '/') return path;
  return JoinPath(state.folder, path);
}

// The names typed into the field: one, or several in double quotes.
std::vector<std::string> TypedNames(const std::string& text, bool several) {
  std::vector<std::string> names;
  // Quotes separate names only when several are allowed. In "a.txt" "b.txt" the first pair of
  // quotes sits at 0 and 6 and gives a.txt, then the search resumes at 7. Text outside quotes is
  // ignored, and an unclosed quote ends the scan with the names found so far.
  if (several && text.find('"') != std::string::npos) {
    size_t position = 0;
    while ((position = text.find('"', position)) != std::string::npos) {
      size_t end = text.find('"', position + 1);
      if (end == std::string::npos) break;
      names.push_back(text.substr(position + 1, end - position - 1));
      position = end + 1;
    }
    return names;
  }
  // Without quoting the whole field is one name: outer spaces go, inner ones stay. Blank text
  // returns no names, which Confirm takes as a request to open the selected folder.
  size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos)
    names.push_back(text.substr(first, text.find_last_not_of(' ') - first + 1));
  return names;
}

std::string WithDefaultExtension(const FileDialogState& state, const std::string& path) {
  const char* ext = state.dialog->lpstrDefExt;
  // With no default extension, or with "*", the name stays as typed.
  if (!ext || !*ext || strcmp(ext, "*") == 0) return path;
  size_t slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // The dot is looked for in the last component, so "/a.b/report" with "txt" still becomes
  // "/a.b/report.txt". A file that already exists under the bare name is kept, so it can be chosen
  // although it has no extension.
  if (name.find('.') != std::string::npos || Exists(path)) return path;
  return path + "." + ext;
}

// Checks the chosen paths as the flags ask; false (after telling the user)
// when the dialog must stay open.
bool Acceptable(HWND window, const FileDialogState& state, const std::vector<std::string>& paths) {
  const DWORD flags = state.dialog->Flags;
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  // Checks run path by path and stop at the first refusal, so the user sees one message at a time.
  // The folder is tested before the file so that the message names the real cause.
  for (const std::string& path : paths) {
    std::string folder = ParentFolder(path);
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
      std::string text =
          path + "\n" + Text("Der Pfad existiert nicht.", "The path does not exist.");
      MessageBoxA(window, text.c_str(), title, MB_OK | MB_ICONWARNING);
      return false;
    }
    if ((flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
      std::string text =
          path + "\n" + Text("Die Datei wurde nicht gefunden.", "The file was not found.");
      MessageBoxA(window, text.c_str(), title, MB_OK | MB_ICONWARNING);
      return false;
    }
    // The replace question belongs to the save dialog; an answer other than Yes keeps the dialog
    // open for another name.
    if (!state.open && (flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
      std::string text = path + "\n" +
                         Text(
                             "Die Datei existiert bereits. M\xF6"
                             "chten Sie sie ersetzen?",
                             "The file already exists. Do you want to replace it?");
      if (MessageBoxA(window, text.c_str(), title, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    }
  }
  return true;
}

// Writes the result into the caller's buffer; false with
// FNERR_BUFFERTOOSMALL when it does not fit.
bool StoreResult(FileDialogState& state, const std::vector<std::string>& paths) {
  OPENFILENAMEA* dialog = state.dialog;
  std::string result;
  if (paths.size() == 1) {
    result = paths[0];
    result.push_back('\0');
  } else {
    // Several files are stored as folder, names and an extra zero. The names lose their folder
    // here, so state.folder must already be the one that holds them; Confirm sets it beforehand.
    result = state.folder;
    result.push_back('\0');
    for (const std::string& path : paths) {
      result += path.substr(path.find_last_of('/') + 1);
      result.push_back('\0');
    }
  }
  result.push_back('\0');
  // A single path doesn't need the second closing zero: "/tmp/a.txt" takes 10 + 1 = 11 bytes.
  // "/tmp" with a.txt and b.txt takes 5 + 6 + 6 + 1 = 18.
  const size_t needed = paths.size() == 1 ? result.size() - 1 : result.size();
  if (!dialog->lpstrFile || needed > dialog->nMaxFile) {
    if (dialog->lpstrFile && dialog->nMaxFile >= 2) {
      // The needed size goes into the first two bytes, low byte first, so that the caller can
      // retry with a larger buffer: 300 is stored as 0x2C, 0x01. With no buffer, or one under two
      // bytes, just the error is reported.
      dialog->lpstrFile[0] = static_cast<char>(needed & 0xff);
      dialog->lpstrFile[1] = static_cast<char>((needed >> 8) & 0xff);
    }
    state.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  memcpy(dialog->lpstrFile, result.data(), needed);
  if (paths.size() == 1) {
    size_t slash = paths[0].find_last_of('/');
    size_t dot = paths[0].find_last_of('.');
    // Offsets count from the start of the buffer. In "/tmp/a.txt" the slash is at 4 and the dot at
    // 6, giving 5 for the name and 7 for the extension. A dot inside a folder name doesn't count;
    // without an extension the offset points at the closing zero.
    dialog->nFileOffset = static_cast<WORD>(slash + 1);
    dialog->nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot > slash ? dot + 1 : paths[0].size());
    if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0)
      lstrcpynA(dialog->lpstrFileTitle, paths[0].c_str() + slash + 1,
                static_cast<int>(dialog->nMaxFileTitle));
  } else {
    // The first name starts right after the folder's zero, at 5 for "/tmp".
    dialog->nFileOffset = static_cast<WORD>(state.folder.size() + 1);
    dialog->nFileExtension = 0;
  }
  return true;
}

// Handles OK and double clicks by what the name field holds: nothing opens the selected folder, a
// wildcard sets a pattern, a folder name goes there, and anything else is taken as the result. The
// first three refill the lists and leave the dialog open.
void Confirm(HWND window, FileDialogState& state) {
  const bool several = (state.dialog->Flags & OFN_ALLOWMULTISELECT) != 0;
  std::vector<std::string> names = TypedNames(ItemText(window, edt1), several);
  if (names.empty()) {
    int index = static_cast<int>(SendDlgItemMessageA(window, lst2, LB_GETCURSEL, 0, 0));
    if (index >= 0) {
      char name[MAX_PATH] = "";
      SendDlgItemMessageA(window, lst2, LB_GETTEXT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(name));
      state.folder =
          strcmp(name, "..") == 0 ? ParentFolder(state.folder) : JoinPath(state.folder, name);
      Refill(window, state);
    }
    return;
  }
  if (names.size() == 1) {
    std::string path = Absolute(state, names[0]);
    if (path.find_first_of("*?") != std::string::npos) {
      state.folder = ParentFolder(path);
      state.typedPattern = path.substr(path.find_last_of('/') + 1);
      SetDlgItemTextA(window, edt1, "");
      Refill(window, state);
      return;
    }
    // This test comes before the default extension is added; otherwise typing the folder name
    // "docs" would look for "docs.txt".
    if (IsFolder(path)) {
      state.folder = path;
      SetDlgItemTextA(window, edt1, "");
      Refill(window, state);
      return;
    }
  }
  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back(WithDefaultExtension(state, Absolute(state, name)));
  if (!Acceptable(window, state, paths)) return;
  // StoreResult writes state.folder in front of the names, so it has to be the folder of the
  // chosen files even if they were typed with a path.
  if (paths.size() > 1) state.folder = ParentFolder(paths[0]);
  int filter = static_cast<int>(SendDlgItemMessageA(window, cmb1, CB_GETCURSEL, 0, 0));
  // The record counts filters from 1, the box from 0.
  if (filter >= 0) state.dialog->nFilterIndex = static_cast<DWORD>(filter + 1);
  if (!StoreResult(state, paths)) {
    // The dialog closes although the user pressed OK, because the caller must supply a larger
    // buffer. RunFileDialog then returns FALSE and publishes state.error.
    EndDialog(window, IDCANCEL);
    return;
  }
  // The process's current folder moves to that of the first file unless the caller forbade it.
  if (!(state.dialog->Flags & OFN_NOCHANGEDIR))
    SetCurrentDirectoryA(ParentFolder(paths[0]).c_str());
  EndDialog(window, IDOK);
}

void ShowSelectedFiles(HWND window) {
  HWND list = GetDlgItem(window, lst1);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  std::vector<std::string> chosen;
  // The two list kinds need different queries: LB_GETSEL per row for extended selection,
  // LB_GETCURSEL for a single choice.
  const bool multiple = (GetWindowLongPtrA(list, GWL_STYLE) & LBS_EXTENDEDSEL) != 0;
  for (int i = 0; i < count; ++i) {
    bool selected = multiple ? SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0
                             : SendMessageA(list, LB_GETCURSEL, 0, 0) == i;
    if (!selected) continue;
    char name[MAX_PATH] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    chosen.push_back(name);
  }
  std::string text;
  // One name is written bare, because TypedNames doesn't interpret quotes in a single-choice
  // dialog. Several are written as "a.txt" "b.txt", the form it splits again. No selection clears
  // the field.
  if (chosen.size() == 1) {
    text = chosen[0];
  } else {
    for (const std::string& name : chosen) text += (text.empty() ? "\"" : " \"") + name + "\"";
  }
  SetDlgItemTextA(window, edt1, text.c_str());
}

INT_PTR CALLBACK FileDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until WM_INITDIALOG stores it, so handlers for earlier messages must not
  // use it.
  auto* state = reinterpret_cast<FileDialogState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<FileDialogState*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
      OPENFILENAMEA* dialog = state->dialog;
      if (dialog->lpstrTitle) SetWindowTextA(window, dialog->lpstrTitle);
      for (const Filter& filter : state->filters)
        SendDlgItemMessageA(window, cmb1, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(filter.text.c_str()));
      // Filter index 0 or one past the end falls back to the first entry. The selection must be
      // set before Refill below, which reads it to choose the patterns.
      int index = dialog->nFilterIndex > 0 ? static_cast<int>(dialog->nFilterIndex) - 1 : 0;
      if (index >= static_cast<int>(state->filters.size())) index = 0;
      SendDlgItemMessageA(window, cmb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      std::string start = dialog->lpstrFile ? dialog->lpstrFile : "";
      for (char& c : start)
        if (c == '\\') c = '/';
      size_t slash = start.find_last_of('/');
      if (slash != std::string::npos && IsFolder(Absolute(*state, start.substr(0, slash + 1)))) {
        // The added "x" gives ParentFolder a last component to remove, leaving the folder without
        // its trailing slash: "/tmp/" becomes "/tmp/x" and then "/tmp", while "/" becomes "/x" and
        // stays "/".
        state->folder = ParentFolder(Absolute(*state, start.substr(0, slash + 1)) + "x");
        start = start.substr(slash + 1);
      }
      SetDlgItemTextA(window, edt1, start.c_str());
      Refill(window, *state);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!state) return FALSE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == IDOK) {
        Confirm(window, *state);
      } else if (id == IDCANCEL) {
        EndDialog(window, IDCANCEL);
      } else if (id == lst1 && code == LBN_SELCHANGE) {
        ShowSelectedFiles(window);
      } else if (id == lst1 && code == LBN_DBLCLK) {
        ShowSelectedFiles(window);
        Confirm(window, *state);
      } else if (id == lst2 && code == LBN_DBLCLK) {
        // An empty name field makes Confirm take its folder branch; a leftover file name would be
        // confirmed instead.
        SetDlgItemTextA(window, edt1, "");
        Confirm(window, *state);
      } else if (id == cmb1 && code == CBN_SELCHANGE) {
        // Choosing a filter cancels a typed wildcard, which would otherwise keep precedence in
        // CurrentPatterns.
        state->typedPattern.clear();
        Refill(window, *state);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

DialogTemplate MakeTemplate(bool open, bool multiple) {
  DialogTemplate t;
  t.name = "COMDLG_FILE";
  // The literal is split after \xD6 because a hex escape takes in as many hex digits as follow,
  // and the "ff" would become part of it.
  t.caption = open ? Text(
                         "\xD6"
                         "ffnen",
                         "Open")
                   : Text("Speichern unter", "Save As");
  t.cx = 280;
  t.cy = 170;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  // LBS_NOTIFY is what makes the lists send the selection and double-click codes the procedure
  // acts on.
  const DWORD listStyle = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
  t.items = {
      {stc3, "STATIC", Text("Dateiname:", "File name:"), SS_LEFT | WS_VISIBLE, 7, 7, 120, 9},
      {edt1, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 18, 130, 12},
      {lst1, "LISTBOX", "", static_cast<DWORD>(listStyle | (multiple ? LBS_EXTENDEDSEL : 0)), 7, 34,
       130, 94},
      {stc4, "STATIC", Text("Ordner:", "Folders:"), SS_LEFT | WS_VISIBLE, 145, 7, 120, 9},
      {stc1, "STATIC", "", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 145, 18, 128, 12},
      {lst2, "LISTBOX", "", listStyle, 145, 34, 128, 94},
      {stc2, "STATIC", Text("Dateityp:", "File type:"), SS_LEFT | WS_VISIBLE, 7, 134, 130, 9},
      {cmb1, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 7, 145, 130,
       80},
      {IDOK, "BUTTON",
       open ? Text("\xD6"
                   "ffnen",
                   "Open")
            : Text("Speichern", "Save"),
       BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 160, 145, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
       218, 145, 50, 14},
  };
  return t;
}

BOOL RunFileDialog(LPOPENFILENAMEA dialog, bool open) {
  // Clearing the error first keeps one from an earlier call from being read as the result of this
  // one.
  SetExtendedError(0);
  if (!dialog || dialog->lStructSize != sizeof(OPENFILENAMEA)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // A starting name with one of these characters is refused before a window appears.
  if (dialog->lpstrFile && strpbrk(dialog->lpstrFile, "*?\"<>|")) {
    SetExtendedError(FNERR_INVALIDFILENAME);
    return FALSE;
  }
  FileDialogState state;
  state.dialog = dialog;
  state.open = open;
  state.filters = ReadFilters(dialog->lpstrFilter);
  state.folder = dialog->lpstrInitialDir && IsFolder(dialog->lpstrInitialDir)
                     ? std::string(dialog->lpstrInitialDir)
                     : CurrentFolder();
  for (char& c : state.folder)
    if (c == '\\') c = '/';
  DialogTemplate t = MakeTemplate(open, (dialog->Flags & OFN_ALLOWMULTISELECT) != 0);
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, dialog->hwndOwner, FileDialogProcedure,
                                           reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  SetExtendedError(state.error);
  return result == IDOK ? TRUE : FALSE;
}

}  // namespace
}  // namespace platform_comdlg

BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog) {
  return platform_comdlg::RunFileDialog(dialog, true);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog) {
  return platform_comdlg::RunFileDialog(dialog, false);
}
