// SHBrowseForFolderA: a path field and the list of the folder's
// sub-folders.
#include <string.h>

#include <string>
#include <vector>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// Lets the user pick a folder by typing a path or by double-clicking through sub-folders, then
// returns it as an item list. ShowFolder keeps the path field, the list and the state in step, and
// OK reads the field, so what is typed there wins over the list. The caller's callback runs once
// the first folder is shown and may send a message back to select another one. The state lives on
// the stack of SHBrowseForFolderA for as long as the modal dialog runs.
struct FolderState {
  BROWSEINFOA* browse;
  std::string folder;
  // Filled on OK after the path proved to be a folder; empty otherwise.
  std::string chosen;
};

// Moves the dialog to `folder`. The file names that ListFolder returns are not used, and the root
// gets no ".." entry.
void ShowFolder(HWND window, FolderState& state, const std::string& folder) {
  state.folder = folder;
  SetDlgItemTextA(window, edt1, folder.c_str());
  std::vector<std::string> folders, files;
  ListFolder(folder, folders, files);
  SendDlgItemMessageA(window, lst1, LB_RESETCONTENT, 0, 0);
  if (folder != "/")
    SendDlgItemMessageA(window, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  for (const std::string& name : folders)
    SendDlgItemMessageA(window, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// Brings a path to the form the dialog compares and stores: "\home\docs\" becomes "/home/docs".
// The length test keeps "/" from being stripped to nothing.
std::string Normalised(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

INT_PTR CALLBACK FolderProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<FolderState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    state = reinterpret_cast<FolderState*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    SetDlgItemTextA(window, stc1, state->browse->lpszTitle ? state->browse->lpszTitle : "");
    // The starting folder is shown before the callback runs, so a selection sent from the callback
    // replaces it and isn't overwritten.
    ShowFolder(window, *state, CurrentFolder());
    if (state->browse->lpfn)
      state->browse->lpfn(window, BFFM_INITIALIZED, 0, state->browse->lParam);
    return TRUE;
  }
  if (!state) return FALSE;
  if (message == BFFM_SETSELECTIONA) {
    // A nonzero wParam marks lParam as a path string; other forms are ignored. A path that is not
    // a folder leaves the dialog where it was.
    if (wParam && lParam) {
      std::string path = Normalised(reinterpret_cast<const char*>(lParam));
      if (IsFolder(path)) ShowFolder(window, *state, path);
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDOK) {
    std::string path = Normalised(ItemText(window, edt1));
    // A wrong path brings a message and leaves the dialog open with the text still in the field.
    if (!IsFolder(path)) {
      char title[256] = "";
      GetWindowTextA(window, title, sizeof title);
      std::string text =
          path + "\n" + Text("Der Ordner existiert nicht.", "The folder does not exist.");
      MessageBoxA(window, text.c_str(), title, MB_OK | MB_ICONWARNING);
      return TRUE;
    }
    state->chosen = path;
    EndDialog(window, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(window, IDCANCEL);
  } else if (id == lst1 && HIWORD(wParam) == LBN_DBLCLK) {
    int index = static_cast<int>(SendDlgItemMessageA(window, lst1, LB_GETCURSEL, 0, 0));
    if (index < 0) return TRUE;
    char name[MAX_PATH] = "";
    SendDlgItemMessageA(window, lst1, LB_GETTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(name));
    ShowFolder(
        window, *state,
        strcmp(name, "..") == 0 ? ParentFolder(state->folder) : JoinPath(state->folder, name));
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace platform_comdlg

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA browse) {
  using namespace platform_comdlg;
  if (!browse) return nullptr;
  DialogTemplate t;
  t.name = "COMDLG_FOLDER";
  t.caption = Text("Ordner suchen", "Browse for Folder");
  t.cx = 220;
  t.cy = 170;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  t.items = {
      {stc1, "STATIC", "", SS_LEFT | WS_VISIBLE, 7, 7, 206, 18},
      {edt1, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 28, 206, 12},
      {lst1, "LISTBOX", "",
       LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7, 44, 206, 98},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 105, 149, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
       163, 149, 50, 14},
  };
  FolderState state{browse, "", ""};
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, browse->hwndOwner, FolderProcedure,
                                           reinterpret_cast<LPARAM>(&state));
  // Cancel and a dialog that could not be created both end here with null.
  if (result != IDOK || state.chosen.empty()) return nullptr;
  if (browse->pszDisplayName) {
    size_t slash = state.chosen.find_last_of('/');
    // The display name is the last component, "docs" for "/home/docs"; the root has none and is
    // given as "/".
    std::string name = slash == std::string::npos || state.chosen == "/"
                           ? state.chosen
                           : state.chosen.substr(slash + 1);
    // The caller's buffer must hold MAX_PATH characters; a longer name is cut.
    lstrcpynA(browse->pszDisplayName, name.c_str(), MAX_PATH);
  }
  // The caller owns the returned item list and has to free it.
  return ILCreateFromPathA(state.chosen.c_str());
}
