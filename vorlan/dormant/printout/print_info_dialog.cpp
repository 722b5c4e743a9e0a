// The print settings dialog and its template.
#include "vorlan/dormant/printout/print_info_dialog.h"

#include <cstring>
#include <mutex>

#include "platform/user/dialog_template.h"
#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/number_text.h"

namespace {

using D = TBasePrintInfoDialog;

// Runs once per process, however many dialogs are made. The name must match the one the
// constructor passes to TDialog.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_BMP_PRINT";
    t.caption = "Druckeinstellungen";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.cx = 250;
    t.cy = 234;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD v = WS_VISIBLE;
    const DWORD label = SS_LEFT | v;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | v;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | v;
    const DWORD radio = BS_AUTORADIOBUTTON | v;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | v;
    const DWORD group = BS_GROUPBOX | v;
    // WS_GROUP decides which radio buttons exclude each other: a group runs up to the next control
    // with that style, so moving an item or dropping the style joins or splits the choices. The
    // three alignment buttons need consecutive ids, because the constructor adds 0 to 2 to the
    // first. Items with id -1 are not addressed by code; the bitmap frame and label have ids
    // because SetupWindow hides them.
    t.items = {
        {-1, "BUTTON", "Kopfzeile", group, 7, 4, 236, 58},
        {D::kHeaderOn, "BUTTON", "Titel drucken", check | WS_GROUP, 14, 15, 100, 10},
        {D::kHeaderFont, "BUTTON", "Schriftart...", push, 180, 13, 56, 14},
        {-1, "STATIC", "Text:", label, 14, 31, 24, 9},
        {D::kHeaderText, "EDIT", "", edit, 40, 29, 196, 12},
        {D::kHeaderLeft + 0, "BUTTON", "links", radio | WS_GROUP | WS_TABSTOP, 14, 46, 50, 10},
        {D::kHeaderLeft + 1, "BUTTON", "zentriert", radio, 70, 46, 50, 10},
        {D::kHeaderLeft + 2, "BUTTON", "rechts", radio, 126, 46, 50, 10},
        {-1, "BUTTON", "Fußzeile", group | WS_GROUP, 7, 64, 236, 40},
        {D::kFooterOn, "BUTTON", "Seitenzahl drucken", check | WS_GROUP, 14, 75, 100, 10},
        {D::kFooterFont, "BUTTON", "Schriftart...", push, 180, 73, 56, 14},
        {D::kFooterLeft + 0, "BUTTON", "links", radio | WS_GROUP | WS_TABSTOP, 14, 89, 50, 10},
        {D::kFooterLeft + 1, "BUTTON", "zentriert", radio, 70, 89, 50, 10},
        {D::kFooterLeft + 2, "BUTTON", "rechts", radio, 126, 89, 50, 10},
        {-1, "BUTTON", "Ränder (mm)", group | WS_GROUP, 7, 106, 140, 44},
        {-1, "STATIC", "Links:", label, 14, 119, 28, 9},
        {D::kLeftMargin, "EDIT", "", edit | WS_GROUP, 44, 117, 30, 12},
        {-1, "STATIC", "Oben:", label, 80, 119, 28, 9},
        {D::kTopMargin, "EDIT", "", edit, 110, 117, 30, 12},
        {-1, "STATIC", "Rechts:", label, 14, 134, 28, 9},
        {D::kRightMargin, "EDIT", "", edit, 44, 132, 30, 12},
        {-1, "STATIC", "Unten:", label, 80, 134, 28, 9},
        {D::kBottomMargin, "EDIT", "", edit, 110, 132, 30, 12},
        {-1, "BUTTON", "Format", group | WS_GROUP, 153, 106, 90, 44},
        {D::kPortrait, "BUTTON", "Hochformat", radio | WS_GROUP | WS_TABSTOP, 160, 118, 76, 10},
        {D::kLandscape, "BUTTON", "Querformat", radio, 160, 133, 76, 10},
        {D::kBitmapGroup, "BUTTON", "Grafik", group | WS_GROUP, 7, 152, 236, 56},
        {D::kFitBitmap, "BUTTON", "An den Druckbereich anpassen", radio | WS_GROUP | WS_TABSTOP, 14, 163,
         140, 10},
        {D::kExplicitSize, "BUTTON", "Feste Größe", radio, 14, 176, 80, 10},
        {D::kKeepProportions, "BUTTON", "Seitenverhältnis beibehalten", check | WS_GROUP, 100, 176, 136,
         10},
        {D::kBitmapLabel, "STATIC", "Breite x Höhe (mm):", label, 14, 191, 72, 9},
        {D::kBitmapWidth, "EDIT", "", edit, 88, 189, 40, 12},
        {D::kBitmapHeight, "EDIT", "", edit, 136, 189, 40, 12},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | v, 137, 214, 50, 14},
        {IDCANCEL, "BUTTON", "Abbrechen", push, 193, 214, 50, 14},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

// The filter admits digits and the point but no minus sign, so typed margins and sizes cannot be
// negative. The comma is refused too, in line with the C-locale parsing in Number.
TEdit* NumberEdit(TWindow* dialog, int id, UINT limit) {
  auto* edit = new TEdit(dialog, id, limit);
  edit->SetValidator(new TFilterValidator("0-9."));
  return edit;
}

bool Checked(const TCheckBox* box) { return box->GetCheck() == BST_CHECKED; }
void SetChecked(TCheckBox* box, bool on) { box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace

// EN_CHANGE comes from SetWindowText as well as from typing, so WidthChanged and HeightChanged
// also run when this code fills the edits. Cancel has no entry and is left to TDialog; the
// caller's settings are written in CmOk alone.
DEFINE_RESPONSE_TABLE1(TBasePrintInfoDialog, TDialog)
  EV_BN_CLICKED(IDOK, CmOk),
  EV_BN_CLICKED(kHeaderFont, CmHeaderFont),
  EV_BN_CLICKED(kFooterFont, CmFooterFont),
  EV_BN_CLICKED(kExplicitSize, UpdateSizeControls),
  EV_BN_CLICKED(kFitBitmap, EnableSizeEdits),
  EV_BN_CLICKED(kKeepProportions, UpdateKeepProportions),
  EV_EN_CHANGE(kBitmapWidth, WidthChanged),
  EV_EN_CHANGE(kBitmapHeight, HeightChanged),
END_RESPONSE_TABLE;

TBasePrintInfoDialog::TBasePrintInfoDialog(TWindow* parent, TBasePrintOutInfo& info,
                                           const TDib* bitmap, TPrinter* printer)
    : TDialog(parent, "IDD_BMP_PRINT"),
      Printer(printer),
      WorkingCopy(new TBasePrintOutInfo),
      Target(info) {
  // Must happen before the dialog window is created, which looks the template up by name. Target
  // stays a reference to the caller's settings, so these have to outlive the dialog; all editing
  // goes to WorkingCopy.
  RegisterTemplate();
  *WorkingCopy = info;
  HeaderText = new TEdit(this, kHeaderText, 64);
  LeftMargin = NumberEdit(this, kLeftMargin, 7);
  TopMargin = NumberEdit(this, kTopMargin, 7);
  RightMargin = NumberEdit(this, kRightMargin, 7);
  BottomMargin = NumberEdit(this, kBottomMargin, 7);
  HeaderFontButton = new TButton(this, kHeaderFont);
  FooterFontButton = new TButton(this, kFooterFont);
  HeaderOn = new TCheckBox(this, kHeaderOn);
  FooterOn = new TCheckBox(this, kFooterOn);
  FitBitmap = new TRadioButton(this, kFitBitmap);
  ExplicitSize = new TRadioButton(this, kExplicitSize);
  KeepProportions = new TCheckBox(this, kKeepProportions);
  BitmapWidth = NumberEdit(this, kBitmapWidth, 8);
  BitmapHeight = NumberEdit(this, kBitmapHeight, 8);
  BitmapLabel = new TStatic(this, kBitmapLabel);
  Landscape = new TRadioButton(this, kLandscape);
  Portrait = new TRadioButton(this, kPortrait);
  BitmapGroup = new TGroupBox(this, kBitmapGroup);
  // The template makes these radio buttons; the check box objects only read and set their marks,
  // and the exclusion within each row comes from the button style.
  for (int i = 0; i < 3; ++i) {
    HeaderAlignment[i] = new TCheckBox(this, kHeaderLeft + i);
    FooterAlignment[i] = new TCheckBox(this, kFooterLeft + i);
  }
  // Width over height: 300 x 200 gives 1.5. A height of 0 is skipped to avoid the division. A
  // ratio of 0 switches off the coupling of the two size edits.
  const BITMAPINFOHEADER* header = bitmap ? bitmap->GetInfoHeader() : nullptr;
  if (header && header->biHeight != 0)
    AspectRatio = static_cast<double>(header->biWidth) / header->biHeight;
}

TBasePrintInfoDialog::~TBasePrintInfoDialog() {
  delete WorkingCopy;
  // Has to name every control the constructor allocates, apart from the alignment buttons deleted
  // below.
  TWindow* controls[] = {HeaderText,   LeftMargin,   TopMargin,      RightMargin,     BottomMargin,
                         HeaderFontButton, FooterFontButton, HeaderOn, FooterOn,   FitBitmap,
                         ExplicitSize, KeepProportions, BitmapWidth, BitmapHeight, BitmapLabel,
                         Landscape,    Portrait,     BitmapGroup};
  for (TWindow* control : controls) delete control;
  for (int i = 0; i < 3; ++i) {
    delete HeaderAlignment[i];
    delete FooterAlignment[i];
  }
}

// An edit without a window is read as empty text. Text beyond 63 characters is cut off.
double TBasePrintInfoDialog::Number(TEdit* edit) {
  char text[64] = {};
  if (edit && edit->HWindow) edit->GetWindowText(text, sizeof text);
  return static_cast<double>(vorlan_number::ParseInCLocale(text));
}

std::string TBasePrintInfoDialog::Formatted(double value) {
  char text[64];
  FormatNumber(text, sizeof text, value, 2, false);
  return text;
}

// The base call comes first because the controls have no usable windows before it.
void TBasePrintInfoDialog::SetupWindow() {
  TDialog::SetupWindow();
  if (WorkingCopy->Flags & TBasePrintOutInfo::kHideBitmapControls) {
    TWindow* group[] = {FitBitmap, ExplicitSize, KeepProportions, BitmapWidth, BitmapHeight,
                        BitmapLabel, BitmapGroup};
    for (TWindow* control : group) control->ShowWindow(SW_HIDE);
    // With the bitmap group hidden, OK and Cancel move up into its place and the window loses the
    // freed height. If the client area is 400 pixels high, the group starts at 250 and a button is
    // 25 high, the buttons go to 255 and d is 110: the client area shrinks to 290, leaving 10
    // pixels below them.
    RECT box{};
    BitmapGroup->GetWindowRect(box);
    POINT top{box.left, box.top};
    ScreenToClient(HWindow, &top);
    const int y = top.y + 5;
    RECT client{};
    GetClientRect(client);
    int d = 0;
    // Keeps the button's horizontal position and size and returns its height. GetWindowRect gives
    // screen coordinates while a child is positioned in client coordinates, hence the conversion.
    auto moveTo = [&](HWND button) {
      RECT r{};
      ::GetWindowRect(button, &r);
      POINT corner{r.left, r.top};
      ScreenToClient(HWindow, &corner);
      ::SetWindowPos(button, nullptr, corner.x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return r.bottom - r.top;
    };
    if (HWND ok = GetDlgItem(IDOK)) {
      const int okHeight = moveTo(ok);
      d = (client.bottom - client.top) - okHeight - y - 10;
    }
    if (HWND cancel = GetDlgItem(IDCANCEL)) moveTo(cancel);
    RECT window{};
    GetWindowRect(window);
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top - d,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
  HeaderText->SetWindowText(WorkingCopy->HeaderText.c_str());
  LeftMargin->SetWindowText(Formatted(WorkingCopy->LeftMargin).c_str());
  TopMargin->SetWindowText(Formatted(WorkingCopy->TopMargin).c_str());
  BottomMargin->SetWindowText(Formatted(WorkingCopy->BottomMargin).c_str());
  RightMargin->SetWindowText(Formatted(WorkingCopy->RightMargin).c_str());
  // The sizes are filled in before KeepProportions gets its mark, so the change handlers these
  // calls trigger return at once. Marking it earlier would let the first text overwrite the other
  // while the edits are half filled.
  BitmapWidth->SetWindowText(Formatted(WorkingCopy->BitmapWidth).c_str());
  BitmapHeight->SetWindowText(Formatted(WorkingCopy->BitmapHeight).c_str());
  SetChecked(HeaderOn, WorkingCopy->HeaderOn);
  SetChecked(FooterOn, WorkingCopy->FooterOn);
  // Only kFitBitmap is read; the explicit-size button shows its opposite, so one of the two is
  // marked even if the stored flags contradict each other.
  const bool fit = (WorkingCopy->Flags & TBasePrintOutInfo::kFitBitmap) != 0;
  SetChecked(FitBitmap, fit);
  SetChecked(ExplicitSize, !fit);
  SetChecked(Landscape, WorkingCopy->Landscape != 0);
  SetChecked(Portrait, WorkingCopy->Landscape == 0);
  SetChecked(KeepProportions, (WorkingCopy->Flags & TBasePrintOutInfo::kKeepProportions) != 0);
  // A stored alignment outside 0 to 2 marks none of its buttons, and CmOk then keeps that value
  // unless the user picks one.
  for (int i = 0; i < 3; ++i) {
    SetChecked(HeaderAlignment[i], i == WorkingCopy->HeaderAlignment);
    SetChecked(FooterAlignment[i], i == WorkingCopy->FooterAlignment);
  }
  // Comes after the marks are set, because the enabling and the coupling of the edits are worked
  // out from them.
  UpdateSizeControls();
  UpdateKeepProportions();
}

void TBasePrintInfoDialog::CmOk() {
  // Every number field holds digits and points only (pasted text may not);
  // otherwise the dialog stays open and nothing is written.
  if (!CanClose()) return;
  WorkingCopy->HeaderText = HeaderText->GetWindowText();
  WorkingCopy->LeftMargin = Number(LeftMargin);
  WorkingCopy->TopMargin = Number(TopMargin);
  WorkingCopy->BottomMargin = Number(BottomMargin);
  WorkingCopy->RightMargin = Number(RightMargin);
  WorkingCopy->HeaderOn = Checked(HeaderOn);
  WorkingCopy->FooterOn = Checked(FooterOn);
  for (int i = 0; i < 3; ++i) {
    if (Checked(HeaderAlignment[i])) WorkingCopy->HeaderAlignment = i;
    if (Checked(FooterAlignment[i])) WorkingCopy->FooterAlignment = i;
  }
  // A size of 0 is raised to 0.1 mm, so the settings hold a positive width and height.
  WorkingCopy->BitmapWidth = std::max(Number(BitmapWidth), 0.1);
  WorkingCopy->BitmapHeight = std::max(Number(BitmapHeight), 0.1);
  // The two flags are written as opposites. kHideBitmapControls is left alone, so settings that
  // hid the bitmap group hide it again next time.
  if (Checked(FitBitmap)) {
    WorkingCopy->Flags |= TBasePrintOutInfo::kFitBitmap;
    WorkingCopy->Flags &= ~TBasePrintOutInfo::kExplicitSize;
  } else {
    WorkingCopy->Flags &= ~TBasePrintOutInfo::kFitBitmap;
    WorkingCopy->Flags |= TBasePrintOutInfo::kExplicitSize;
  }
  if (Checked(KeepProportions)) WorkingCopy->Flags |= TBasePrintOutInfo::kKeepProportions;
  else WorkingCopy->Flags &= ~TBasePrintOutInfo::kKeepProportions;
  WorkingCopy->Landscape = Checked(Landscape) ? 1 : 0;
  try {
    // Printer may be null, and without a device mode there is nothing to adjust. The reference
    // reaches into the printer's own setup, so the new orientation stays there after the dialog
    // closes.
    if (Printer && Printer->GetSetup().HasDevMode) {
      DEVMODEA& mode = Printer->GetSetup().DevMode;
      const short orientation = WorkingCopy->Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      if (mode.dmOrientation != orientation) mode.dmOrientation = orientation;
    }
  } catch (...) {
    // The orientation is a wish; the settings are written all the same.
  }
  // The one place where the caller's settings change. The assignment also remakes Target's font
  // objects, so font pointers taken from it before the dialog are invalid.
  Target = *WorkingCopy;
  CloseWindow(IDOK);
}

// Works on the copy's record, so Cancel drops the choice; a font object is made from it when CmOk
// assigns to Target.
void TBasePrintInfoDialog::CmHeaderFont() { PickFont(this, WorkingCopy->HeaderFont); }

void TBasePrintInfoDialog::CmFooterFont() { PickFont(this, WorkingCopy->FooterFont); }

// Automatic radio buttons have already changed their marks when the click arrives, so the new
// choice is read here.
void TBasePrintInfoDialog::EnableSizeEdits() {
  const bool explicitSize = Checked(ExplicitSize);
  ::EnableWindow(BitmapWidth->HWindow, explicitSize);
  ::EnableWindow(BitmapHeight->HWindow, explicitSize);
}

// The order matters: EnableSizeEdits enables the height edit by the explicit-size button alone,
// and UpdateKeepProportions then narrows that.
void TBasePrintInfoDialog::UpdateSizeControls() {
  EnableSizeEdits();
  UpdateKeepProportions();
}

// The height edit is usable for an explicit size unless proportions are to be kept and no ratio is
// known. When they are kept, the width is applied first, so it wins over a height that does not
// fit: at ratio 2, a width of 100 with a height of 80 changes the height to 50.
void TBasePrintInfoDialog::UpdateKeepProportions() {
  const bool keep = Checked(KeepProportions);
  ::EnableWindow(BitmapHeight->HWindow, Checked(ExplicitSize) && (AspectRatio > 0 || !keep));
  if (keep) {
    WidthChanged();
    HeightChanged();
  }
}

// Each rewrite raises the other edit's EN_CHANGE; the exchange ends when
// both texts agree (and after a few rounds at most).
void TBasePrintInfoDialog::WidthChanged() {
  // SetWindowText sends EN_CHANGE before it returns, so HeightChanged runs inside this call. At
  // ratio 2 a width of 100 sets the height to 50, which leads back to 100 and ends there. Where
  // rounding keeps the texts apart, the nesting counter shared by both handlers stops the
  // exchange.
  if (AspectRatio == 0 || !Checked(KeepProportions) || exchangeDepth_ > 8) return;
  const std::string text = Formatted(Number(BitmapWidth) / AspectRatio);
  if (text == BitmapHeight->GetWindowText()) return;
  ++exchangeDepth_;
  BitmapHeight->SetWindowText(text.c_str());
  --exchangeDepth_;
}

// The reverse of WidthChanged, multiplying by the ratio: at ratio 1.5 a height of 40 gives a width
// of 60. Comparing texts rather than numbers ends the exchange as soon as a rewrite would change
// nothing visible.
void TBasePrintInfoDialog::HeightChanged() {
  if (AspectRatio == 0 || !Checked(KeepProportions) || exchangeDepth_ > 8) return;
  const std::string text = Formatted(AspectRatio * Number(BitmapHeight));
  if (text == BitmapWidth->GetWindowText()) return;
  ++exchangeDepth_;
  BitmapWidth->SetWindowText(text.c_str());
  --exchangeDepth_;
}
