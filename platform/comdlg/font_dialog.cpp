// ChooseFontA: face, style, size and the effects of a font.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <QFontDatabase>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// The faces the drawing layer maps, then the system's families.
std::vector<std::string> FaceNames() {
  // These four come first and are present whatever the system reports, so a system family of the
  // same name makes a duplicate that Initialise filters out.
  std::vector<std::string> names = {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
  for (const QString& family : QFontDatabase::families()) {
    std::string name = AnsiFromUtf8(family.toUtf8().toStdString());
    // Names with a "?" after conversion are left out, as are those that don't fit lfFaceName with
    // its closing zero, which leaves room for 31 characters.
    if (name.find('?') == std::string::npos && name.size() < LF_FACESIZE) names.push_back(name);
  }
  return names;
}

// The position in this table is the position in the colour box. Keep it in step with colorNames in
// Initialise, and keep that box unsorted.
const COLORREF kColors[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

struct FontState {
  CHOOSEFONTA* dialog;
  // Pixels per inch used to convert between points and font height; ChooseFontA replaces the
  // default with the screen's value.
  int dpi = 96;
};

void AddString(HWND window, int id, const std::string& text) {
  SendDlgItemMessageA(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Fills the boxes and selects the entries that match the caller's record. Store is its counterpart
// and relies on the same order of styles and colours.
void Initialise(HWND window, FontState& state) {
  CHOOSEFONTA* dialog = state.dialog;
  // Starting at -1 searches the whole box, so a face already there is not added twice.
  for (const std::string& face : FaceNames())
    if (SendDlgItemMessageA(window, cmb1, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(face.c_str())) < 0)
      AddString(window, cmb1, face);
  // The order encodes the style: index 2 and above means bold, an odd index means italic. Store
  // decodes it the same way.
  AddString(window, cmb2, Text("Standard", "Regular"));
  AddString(window, cmb2, Text("Kursiv", "Italic"));
  AddString(window, cmb2, Text("Fett", "Bold"));
  AddString(window, cmb2, Text("Fett Kursiv", "Bold Italic"));
  const int sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  for (int size : sizes) {
    // With a size limit, values outside the caller's range are not offered; Store checks the range
    // again because a size can also be typed.
    if ((dialog->Flags & CF_LIMITSIZE) && (size < dialog->nSizeMin || size > dialog->nSizeMax))
      continue;
    AddString(window, cmb3, std::to_string(size));
  }
  const char* colorNames[16][2] = {
      {"Schwarz", "Black"},    {"Dunkelrot", "Maroon"}, {"Gr\xFCn", "Green"},
      {"Oliv", "Olive"},       {"Marineblau", "Navy"},  {"Violett", "Purple"},
      {"Blaugr\xFCn", "Teal"}, {"Grau", "Gray"},        {"Silber", "Silver"},
      {"Rot", "Red"},          {"Hellgr\xFCn", "Lime"}, {"Gelb", "Yellow"},
      {"Blau", "Blue"},        {"Fuchsia", "Fuchsia"},  {"Aquamarin", "Aqua"},
      {"Wei\xDF", "White"}};
  for (auto& name : colorNames) AddString(window, cmb4, Text(name[0], name[1]));

  LOGFONTA font = dialog->lpLogFont ? *dialog->lpLogFont : LOGFONTA{};
  // Without this flag the contents of the caller's LOGFONTA are not used to preset the controls,
  // even if it is supplied.
  const bool fromLogFont = (dialog->Flags & CF_INITTOLOGFONTSTRUCT) && dialog->lpLogFont;
  std::string face = fromLogFont && font.lfFaceName[0] ? font.lfFaceName : "Arial";
  if (SendDlgItemMessageA(window, cmb1, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(face.c_str())) < 0) {
    // A face the box doesn't know is added and then selected, so the caller's font is still shown.
    AddString(window, cmb1, face);
    SendDlgItemMessageA(window, cmb1, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(face.c_str()));
  }
  // Bold gives 2 and italic 1, so bold italic selects entry 3.
  int style =
      (fromLogFont && font.lfWeight >= FW_BOLD ? 2 : 0) + (fromLogFont && font.lfItalic ? 1 : 0);
  SendDlgItemMessageA(window, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
  int points = 10;
  // The height in pixels is turned into points without regard to its sign: -13 at 96 dpi is 13 *
  // 72 / 96 = 9.75, rounded to 10. Failing that, iPointSize is used, which counts tenths, so 120
  // means 12. With neither, the size is 10.
  if (fromLogFont && font.lfHeight != 0)
    points = MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, 72, state.dpi);
  else if (dialog->iPointSize > 0)
    points = dialog->iPointSize / 10;
  SetDlgItemInt(window, cmb3, static_cast<UINT>(points), FALSE);
  if (dialog->Flags & CF_EFFECTS) {
    CheckDlgButton(window, chx1, fromLogFont && font.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window, chx2, fromLogFont && font.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    // A colour that isn't in the table selects entry 0, black.
    int color = 0;
    for (int i = 0; i < 16; ++i)
      if (kColors[i] == dialog->rgbColors) color = i;
    SendDlgItemMessageA(window, cmb4, CB_SETCURSEL, static_cast<WPARAM>(color), 0);
  } else {
    // Without CF_EFFECTS these controls are hidden, and Store leaves the related fields alone.
    for (int id : {chx1, chx2, cmb4, stc4}) ShowWindow(GetDlgItem(window, id), SW_HIDE);
  }
}

// Reads the controls back into the caller's record. The checks come before any write, so after
// false the record is unchanged and the dialog can stay open.
bool Store(HWND window, FontState& state) {
  CHOOSEFONTA* dialog = state.dialog;
  std::string face = ItemText(window, cmb1);
  // Text that doesn't start with a number becomes 0 and is refused below.
  int points = atoi(ItemText(window, cmb3).c_str());
  if (face.empty() || points <= 0 || points > 999) return false;
  if ((dialog->Flags & CF_LIMITSIZE) && (points < dialog->nSizeMin || points > dialog->nSizeMax))
    return false;
  int style = static_cast<int>(SendDlgItemMessageA(window, cmb2, CB_GETCURSEL, 0, 0));
  if (style < 0) style = 0;
  // Starting from the caller's structure preserves fields the dialog doesn't offer, such as the
  // character set.
  LOGFONTA font = dialog->lpLogFont ? *dialog->lpLogFont : LOGFONTA{};
  lstrcpynA(font.lfFaceName, face.c_str(), LF_FACESIZE);
  // The negative sign asks for character height rather than cell height. 10 points at 96 dpi is 10
  // * 96 / 72 = 13.33, stored as -13, which Initialise turns back into 10.
  font.lfHeight = -MulDiv(points, state.dpi, 72);
  // Width 0 lets the system pick the width that suits the new height; an old width would distort
  // the face.
  font.lfWidth = 0;
  font.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
  font.lfItalic = style % 2 ? 1 : 0;
  if (dialog->Flags & CF_EFFECTS) {
    font.lfStrikeOut = IsDlgButtonChecked(window, chx1) == BST_CHECKED ? 1 : 0;
    font.lfUnderline = IsDlgButtonChecked(window, chx2) == BST_CHECKED ? 1 : 0;
    int color = static_cast<int>(SendDlgItemMessageA(window, cmb4, CB_GETCURSEL, 0, 0));
    dialog->rgbColors = kColors[color >= 0 && color < 16 ? color : 0];
  }
  if (dialog->lpLogFont) *dialog->lpLogFont = font;
  // The record holds the size in tenths of a point.
  dialog->iPointSize = points * 10;
  dialog->nFontType =
      static_cast<WORD>(SCREEN_FONTTYPE | (style >= 2 ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                        (style % 2 ? ITALIC_FONTTYPE : 0));
  return true;
}

INT_PTR CALLBACK FontProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<FontState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    state = reinterpret_cast<FontState*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    Initialise(window, *state);
    return TRUE;
  }
  if (message != WM_COMMAND || !state) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    // The window closes when Store has accepted the input; a refusal shows a message and lets the
    // user correct it.
    if (Store(window, *state))
      EndDialog(window, IDOK);
    else
      MessageBoxA(window,
                  Text("Die Schriftgr\xF6\xDF"
                       "e ist ung\xFCltig.",
                       "The font size is not valid."),
                  Text("Schriftart", "Font"), MB_OK | MB_ICONWARNING);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(window, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace
}  // namespace platform_comdlg

BOOL ChooseFontA(LPCHOOSEFONTA dialog) {
  using namespace platform_comdlg;
  SetExtendedError(0);
  if (!dialog || dialog->lStructSize != sizeof(CHOOSEFONTA)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Contradictory limits would leave no size to accept, so they are refused before the dialog
  // opens.
  if ((dialog->Flags & CF_LIMITSIZE) && dialog->nSizeMax < dialog->nSizeMin) {
    SetExtendedError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  DialogTemplate t;
  t.name = "COMDLG_FONT";
  t.caption = Text("Schriftart", "Font");
  t.cx = 260;
  t.cy = 120;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  const DWORD combo = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
  // The size box is CBS_DROPDOWN so that sizes outside its list can be typed. The face box is
  // sorted; the style box is not, since its index carries meaning.
  t.items = {
      {stc1, "STATIC", Text("&Schriftart:", "&Font:"), SS_LEFT | WS_VISIBLE, 7, 7, 100, 9},
      {cmb1, "COMBOBOX", "", combo, 7, 18, 110, 100},
      {stc2, "STATIC", Text("Schrifts&til:", "Font st&yle:"), SS_LEFT | WS_VISIBLE, 124, 7, 70, 9},
      {cmb2, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 124, 18, 70,
       80},
      {stc3, "STATIC", Text("&Grad:", "&Size:"), SS_LEFT | WS_VISIBLE, 201, 7, 50, 9},
      {cmb3, "COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 201, 18, 50, 100},
      {chx1, "BUTTON", Text("D&urchgestrichen", "Stri&keout"),
       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 42, 100, 10},
      {chx2, "BUTTON", Text("U&nterstrichen", "&Underline"),
       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 56, 100, 10},
      {stc4, "STATIC", Text("&Farbe:", "&Color:"), SS_LEFT | WS_VISIBLE, 7, 72, 100, 9},
      {cmb4, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 7, 83, 110,
       100},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 145, 99, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
       203, 99, 50, 14},
  };
  FontState state{dialog};
  // The screen's vertical resolution is read once, so reading and storing the font use the same
  // factor. If no device context is available, 96 remains.
  HDC screen = GetDC(nullptr);
  if (screen) {
    state.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (state.dpi <= 0) state.dpi = 96;
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, dialog->hwndOwner, FontProcedure,
                                           reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // A cancel returns FALSE with the extended error still 0.
  return result == IDOK ? TRUE : FALSE;
}
