// ChooseColorA: red, green and blue fields and the 16 custom colours.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// Shows a modal dialog for one colour and works directly on the caller's CHOOSECOLORA.
// ChooseColorA checks the record, builds the template and passes a ColorState to ColorProcedure,
// which keeps the pointer in the window's user data. The three number fields hold the current
// colour: picking a list entry loads them, and the add button or OK reads them back. rgbResult
// changes on OK alone, while custom colours are written at once and stay changed after a cancel.
struct ColorState {
  CHOOSECOLORA* dialog;
  // The slot that the add button fills when no list entry is selected, from 0 to 15. It starts at
  // 0 each time the dialog opens.
  int nextCustom = 0;
};

// Clamps to a byte, as RGB would cut off higher bits: 300 becomes 255, and an empty field becomes
// 0.
int Channel(HWND window, int id) {
  int value = atoi(ItemText(window, id).c_str());
  return value < 0 ? 0 : value > 255 ? 255 : value;
}

void ShowColor(HWND window, COLORREF color) {
  SetDlgItemInt(window, COLOR_RED, GetRValue(color), FALSE);
  SetDlgItemInt(window, COLOR_GREEN, GetGValue(color), FALSE);
  SetDlgItemInt(window, COLOR_BLUE, GetBValue(color), FALSE);
}

// Written red first, unlike the COLORREF number itself, which has red in its lowest byte: RGB(255,
// 128, 0) gives "#FF8000".
std::string ColorText(COLORREF color) {
  char text[16];
  snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color),
           GetBValue(color));
  return text;
}

// List positions double as indexes into lpCustColors, so all 16 entries are added in order and the
// list box must not be sorted. The reset also clears the selection.
void FillCustom(HWND window, const ColorState& state) {
  SendDlgItemMessageA(window, COLOR_CUSTOM1, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 16; ++i) {
    std::string text = ColorText(state.dialog->lpCustColors[i]);
    SendDlgItemMessageA(window, COLOR_CUSTOM1, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(text.c_str()));
  }
}

INT_PTR CALLBACK ColorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ColorState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    state = reinterpret_cast<ColorState*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    // Without CC_RGBINIT the caller's rgbResult is not read and the fields start at black.
    ShowColor(window, state->dialog->Flags & CC_RGBINIT ? state->dialog->rgbResult : 0);
    FillCustom(window, *state);
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the state, hence the null check.
  if (message != WM_COMMAND || !state) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDOK) {
    state->dialog->rgbResult =
        RGB(Channel(window, COLOR_RED), Channel(window, COLOR_GREEN), Channel(window, COLOR_BLUE));
    EndDialog(window, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(window, IDCANCEL);
  } else if (id == COLOR_ADD) {
    int slot = static_cast<int>(SendDlgItemMessageA(window, COLOR_CUSTOM1, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives a negative value when nothing is selected.
    if (slot < 0) slot = state->nextCustom;
    state->dialog->lpCustColors[slot] =
        RGB(Channel(window, COLOR_RED), Channel(window, COLOR_GREEN), Channel(window, COLOR_BLUE));
    // The next add goes to the following slot, wrapping from 15 to 0. As the refill clears the
    // selection, pressing the button again after filling slot 3 fills slot 4.
    state->nextCustom = (slot + 1) % 16;
    FillCustom(window, *state);
  } else if (id == COLOR_CUSTOM1 && HIWORD(wParam) == LBN_SELCHANGE) {
    int slot = static_cast<int>(SendDlgItemMessageA(window, COLOR_CUSTOM1, LB_GETCURSEL, 0, 0));
    if (slot >= 0) ShowColor(window, state->dialog->lpCustColors[slot]);
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace platform_comdlg

BOOL ChooseColorA(LPCHOOSECOLORA dialog) {
  using namespace platform_comdlg;
  // Cleared first, so that a cancel is told from a failure by an error of 0.
  SetExtendedError(0);
  if (!dialog || dialog->lStructSize != sizeof(CHOOSECOLORA)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // The array is required because the dialog reads and writes its 16 entries without further
  // checks.
  if (!dialog->lpCustColors) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  DialogTemplate t;
  t.name = "COMDLG_COLOR";
  t.caption = Text("Farbe", "Color");
  t.cx = 200;
  t.cy = 130;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  const DWORD edit = ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
  // Each label stands right before its field, since its & letter moves the focus to the next
  // control that can take it.
  t.items = {
      {-1, "STATIC", Text("&Rot:", "&Red:"), SS_LEFT | WS_VISIBLE, 7, 9, 40, 9},
      {COLOR_RED, "EDIT", "", edit, 50, 7, 30, 12},
      {-1, "STATIC", Text("&Gr\xFCn:", "&Green:"), SS_LEFT | WS_VISIBLE, 7, 25, 40, 9},
      {COLOR_GREEN, "EDIT", "", edit, 50, 23, 30, 12},
      {-1, "STATIC", Text("&Blau:", "&Blue:"), SS_LEFT | WS_VISIBLE, 7, 41, 40, 9},
      {COLOR_BLUE, "EDIT", "", edit, 50, 39, 30, 12},
      {COLOR_CUSTOM1, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
       95, 7, 98, 70},
      {COLOR_ADD, "BUTTON", Text("Zu &benutzerdefinierten Farben", "&Add to Custom Colors"),
       BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 95, 82, 98, 14},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 85, 108, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
       143, 108, 50, 14},
  };
  // May live on the stack because the call below returns after the dialog has ended.
  ColorState state{dialog};
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, dialog->hwndOwner, ColorProcedure,
                                           reinterpret_cast<LPARAM>(&state));
  // -1 means the dialog could not be run; a cancel returns IDCANCEL and leaves the error at 0.
  if (result == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return result == IDOK ? TRUE : FALSE;
}
