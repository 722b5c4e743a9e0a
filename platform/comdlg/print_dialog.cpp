// PrintDlgA: the print dialog and the printer set-up dialog over the
// drawing layer's printers, with DEVMODE and DEVNAMES blocks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/comdlg_internal.h"

namespace platform_comdlg {
namespace {

// Runs the print and the set-up dialog on one state record, and can also return the default
// printer without showing a window. The caller's memory blocks are read into the state first, the
// dialog procedure edits the state, and WriteBlocks builds new blocks from it after OK. Page
// range, copies and flags go straight into the caller's record when Accept runs. The two dialogs
// reuse the same control numbers for different purposes, so the set-up flag decides how a control
// is read.
struct PrintState {
  PRINTDLGA* dialog = nullptr;
  // Belongs to `device`: when the device changes, this is rebuilt from DefaultMode.
  DEVMODEA mode{};
  std::string device;
  // Output port name; "FILE:" stands for printing to a file.
  std::string output;
  // In the order of the printer box, so a box index is an index here.
  std::vector<std::string> printers;
  // The papers of the current device, in the order of the paper box; FillPapers replaces both
  // together.
  std::vector<gdi_printing::PaperInfo> papers;
  bool setup = false;
};

// The printer list has a different control number in each template: cmb1 for set-up, cmb4 for
// print.
int PrinterBox(const PrintState& state) { return state.setup ? cmb1 : cmb4; }

// Builds a minimal mode for a device. dmFields names the members that count; paper size isn't
// among them, so FillPapers starts at the first paper. The structure begins zeroed and the copy
// stops one short of the array, so the name ends in a zero.
DEVMODEA DefaultMode(const std::string& device) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  std::strncpy(reinterpret_cast<char*>(mode.dmDeviceName), device.c_str(), CCHDEVICENAME - 1);
  mode.dmFields = DM_ORIENTATION | DM_COPIES;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmCopies = 1;
  return mode;
}

// The blocks the caller handed in: device, output and mode.
void ReadBlocks(const PRINTDLGA& dialog, PrintState& state) {
  // The default printer stays in place if there is no block, it can't be locked, or its device
  // name is empty.
  state.device = gdi_printing::DefaultPrinterName();
  if (dialog.hDevNames) {
    if (const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames))) {
      const char* base = reinterpret_cast<const char*>(names);
      SIZE_T size = GlobalSize(dialog.hDevNames);
      // Offsets count from the start of the block. Zero or one beyond the block yields "", and
      // strnlen stops a string without a closing zero at the block's end.
      auto text = [&](WORD offset) -> std::string {
        if (offset == 0 || offset >= size) return "";
        return std::string(base + offset, strnlen(base + offset, size - offset));
      };
      std::string device = text(names->wDeviceOffset);
      if (!device.empty()) state.device = device;
      state.output = text(names->wOutputOffset);
      GlobalUnlock(dialog.hDevNames);
    }
  }
  // This needs the final device name, so it comes after the names block. The caller's mode then
  // replaces it if there is one.
  state.mode = DefaultMode(state.device);
  // A block smaller than the structure is ignored. From a larger one the fixed part is copied and
  // any driver data after it is left behind.
  if (dialog.hDevMode && GlobalSize(dialog.hDevMode) >= sizeof(DEVMODEA)) {
    if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(dialog.hDevMode))) {
      state.mode = *mode;
      GlobalUnlock(dialog.hDevMode);
    }
  }
}

// Frees the old block before allocating the new one, so the old handle is invalid even when null
// comes back. The caller has to store the result over the old handle.
HGLOBAL Replace(HGLOBAL old, const void* bytes, size_t size) {
  if (old) GlobalFree(old);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  if (void* data = GlobalLock(block)) {
    std::memcpy(data, bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

bool WriteBlocks(PRINTDLGA& dialog, const PrintState& state) {
  DEVMODEA mode = state.mode;
  // The whole array is cleared first, so nothing of a longer earlier name remains behind the new
  // one.
  std::memset(mode.dmDeviceName, 0, sizeof mode.dmDeviceName);
  std::strncpy(reinterpret_cast<char*>(mode.dmDeviceName), state.device.c_str(), CCHDEVICENAME - 1);
  dialog.hDevMode = Replace(dialog.hDevMode, &mode, sizeof mode);
  // The string starts with room for the header and the names are appended after it, so its size at
  // each step is the next offset. With an 8-byte header the driver is at 8, the device at 8 + 9 =
  // 17 and, for a device called "Laser", the output at 17 + 6 = 23.
  std::string names(sizeof(DEVNAMES), '\0');
  DEVNAMES header{};
  header.wDriverOffset = static_cast<WORD>(names.size());
  names += "WINSPOOL";
  names += '\0';
  header.wDeviceOffset = static_cast<WORD>(names.size());
  names += state.device;
  names += '\0';
  header.wOutputOffset = static_cast<WORD>(names.size());
  names += state.output;
  names += '\0';
  header.wDefault = state.device == gdi_printing::DefaultPrinterName() ? DN_DEFAULTPRN : 0;
  // The header goes in last, once the offsets are known.
  std::memcpy(names.data(), &header, sizeof header);
  dialog.hDevNames = Replace(dialog.hDevNames, names.data(), names.size());
  if (!dialog.hDevMode || !dialog.hDevNames) return false;
  if (dialog.Flags & PD_RETURNDC) {
    // The device context is made from the mode just written, so it matches the returned blocks.
    // The caller owns it and must delete it.
    dialog.hDC = CreateDCA("WINSPOOL", state.device.c_str(), nullptr, &mode);
    if (!dialog.hDC) {
      SetExtendedError(PDERR_CREATEICFAILURE);
      return false;
    }
  }
  return true;
}

// Reloads the papers for state.device and selects the one named in the mode, or the first if none
// matches. Call it again after the device changes.
void FillPapers(HWND window, PrintState& state) {
  state.papers = gdi_printing::PrinterPapers(state.device);
  SendDlgItemMessageA(window, cmb2, CB_RESETCONTENT, 0, 0);
  int selected = 0;
  for (size_t i = 0; i < state.papers.size(); ++i) {
    const auto& paper = state.papers[i];
    SendDlgItemMessageA(window, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.name.c_str()));
    // The code alone doesn't identify a custom paper, so for DMPAPER_USER width and length must
    // match too, in tenths of a millimetre: 1000 by 1500 is 100 mm by 150 mm.
    bool same = (state.mode.dmFields & DM_PAPERSIZE) && state.mode.dmPaperSize == paper.code &&
                (paper.code != DMPAPER_USER || (state.mode.dmPaperWidth == paper.widthTenthMm &&
                                                state.mode.dmPaperLength == paper.lengthTenthMm));
    if (same) selected = static_cast<int>(i);
  }
  SendDlgItemMessageA(window, cmb2, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Initialise(HWND window, PrintState& state) {
  const PRINTDLGA& d = *state.dialog;
  state.printers = gdi_printing::PrinterNames();
  int box = PrinterBox(state);
  // A device missing from the list leaves the first printer selected; Accept then notices the
  // difference and switches to it.
  int current = 0;
  for (size_t i = 0; i < state.printers.size(); ++i) {
    SendDlgItemMessageA(window, box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.printers[i].c_str()));
    if (state.printers[i] == state.device) current = static_cast<int>(i);
  }
  SendDlgItemMessageA(window, box, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  // Set-up ends here, because rad1 and rad2 mean orientation there and the controls below exist in
  // the print dialog.
  if (state.setup) {
    FillPapers(window, state);
    CheckRadioButton(window, rad1, rad2, state.mode.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    return;
  }
  // Page numbers win over a selection if both flags are set; with neither, everything is printed.
  int range = (d.Flags & PD_PAGENUMS) ? rad3 : (d.Flags & PD_SELECTION) ? rad2 : rad1;
  CheckRadioButton(window, rad1, rad3, range);
  EnableWindow(GetDlgItem(window, rad2), !(d.Flags & PD_NOSELECTION));
  EnableWindow(GetDlgItem(window, rad3), !(d.Flags & PD_NOPAGENUMS));
  // A page number of 0 counts as not given and shows the limit of the allowed range instead.
  SetDlgItemInt(window, edt1, d.nFromPage ? d.nFromPage : d.nMinPage, FALSE);
  SetDlgItemInt(window, edt2, d.nToPage ? d.nToPage : d.nMaxPage, FALSE);
  // The mode's copy count is used if the caller asks for it and the mode marks it as valid;
  // otherwise nCopies. The field shows at least 1.
  int copies = (d.Flags & PD_USEDEVMODECOPIES) && (state.mode.dmFields & DM_COPIES) ? state.mode.dmCopies : d.nCopies;
  SetDlgItemInt(window, edt3, std::max(1, copies), FALSE);
  CheckDlgButton(window, chx1, (d.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
  if (d.Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(window, chx1), SW_HIDE);
  if (d.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(window, chx1), FALSE);
}

// Returns the fallback when the text has no leading number, as with an empty field. Other values
// are held to 0..65535 so that they fit a WORD: 70000 becomes 65535.
int Number(HWND window, int id, int fallback) {
  std::string text = ItemText(window, id);
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? fallback : static_cast<int>(std::clamp(value, 0L, 65535L));
}

// The dialog's controls into the state and the record.
bool Accept(HWND window, PrintState& state) {
  PRINTDLGA& d = *state.dialog;
  int printer = static_cast<int>(SendDlgItemMessageA(window, PrinterBox(state), CB_GETCURSEL, 0, 0));
  // A new printer gets a fresh mode, because paper and other settings of the old one may not
  // apply. Orientation is carried over, with portrait in place of 0. In set-up the change handler
  // has normally done this already.
  if (printer >= 0 && printer < static_cast<int>(state.printers.size()) && state.printers[printer] != state.device) {
    state.device = state.printers[printer];
    DEVMODEA fresh = DefaultMode(state.device);
    fresh.dmOrientation = state.mode.dmOrientation ? state.mode.dmOrientation : DMORIENT_PORTRAIT;
    state.mode = fresh;
  }
  state.mode.dmFields |= DM_ORIENTATION;
  if (state.setup) {
    state.mode.dmOrientation = IsDlgButtonChecked(window, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    int paper = static_cast<int>(SendDlgItemMessageA(window, cmb2, CB_GETCURSEL, 0, 0));
    if (paper >= 0 && paper < static_cast<int>(state.papers.size())) {
      const auto& chosen = state.papers[paper];
      // A member of the mode counts once its bit in dmFields is set, so bit and value are written
      // together. The dimensions are added for a custom paper, which its code doesn't describe.
      state.mode.dmFields |= DM_PAPERSIZE;
      state.mode.dmPaperSize = chosen.code;
      if (chosen.code == DMPAPER_USER) {
        state.mode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        state.mode.dmPaperWidth = static_cast<short>(chosen.widthTenthMm);
        state.mode.dmPaperLength = static_cast<short>(chosen.lengthTenthMm);
      }
    }
    return true;
  }
  // These three bits are cleared first and then set again from the controls, so a choice from an
  // earlier call doesn't linger.
  d.Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE);
  if (IsDlgButtonChecked(window, rad3)) {
    int from = Number(window, edt1, d.nMinPage), to = Number(window, edt2, d.nMaxPage);
    // Both ends must lie within the caller's limits and be in order: with limits 1 and 5, pages 3
    // to 9 are refused and the dialog stays open. An empty field has already become the nearest
    // limit.
    if (from < d.nMinPage || to > d.nMaxPage || from > to) {
      char text[160];
      std::snprintf(text, sizeof text,
                    Text("Die Seitenzahlen m\xFCssen zwischen %d und %d liegen.", "Page numbers must be between %d and %d."),
                    d.nMinPage, d.nMaxPage);
      MessageBoxA(window, text, Text("Drucken", "Print"), MB_OK | MB_ICONWARNING);
      return false;
    }
    d.Flags |= PD_PAGENUMS;
    d.nFromPage = static_cast<WORD>(from);
    d.nToPage = static_cast<WORD>(to);
  } else if (IsDlgButtonChecked(window, rad2)) {
    d.Flags |= PD_SELECTION;
  }
  int copies = std::max(1, Number(window, edt3, 1));
  // The count goes into both the record and the mode, so a caller may read either.
  d.nCopies = static_cast<WORD>(copies);
  state.mode.dmFields |= DM_COPIES;
  state.mode.dmCopies = static_cast<short>(copies);
  // Unticking the box removes just the "FILE:" mark; another port name from the caller's block is
  // kept.
  if (IsDlgButtonChecked(window, chx1)) {
    d.Flags |= PD_PRINTTOFILE;
    state.output = "FILE:";
  } else if (state.output == "FILE:") {
    state.output.clear();
  }
  return true;
}

INT_PTR CALLBACK PrintProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<PrintState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    state = reinterpret_cast<PrintState*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    Initialise(window, *state);
    return TRUE;
  }
  if (message != WM_COMMAND || !state) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDOK) {
    // A refused page range leaves the window open after its message.
    if (Accept(window, *state)) EndDialog(window, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(window, IDCANCEL);
  } else if (state->setup && id == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
    int printer = static_cast<int>(SendDlgItemMessageA(window, cmb1, CB_GETCURSEL, 0, 0));
    if (printer >= 0 && printer < static_cast<int>(state->printers.size())) {
      state->device = state->printers[printer];
      // Orientation is saved across the mode reset, so picking another printer doesn't undo that
      // setting. The papers are reloaded because they depend on the printer.
      short orientation = state->mode.dmOrientation;
      state->mode = DefaultMode(state->device);
      state->mode.dmOrientation = orientation;
      FillPapers(window, *state);
    }
  } else if (!state->setup && (id == edt1 || id == edt2) && HIWORD(wParam) == EN_CHANGE &&
             GetFocus() == GetDlgItem(window, id)) {
    // Typing a page number selects the page range button. The focus test is needed because filling
    // the fields in Initialise also raises EN_CHANGE, which would override the range chosen there.
    CheckRadioButton(window, rad1, rad3, rad3);
  } else {
    return FALSE;
  }
  return TRUE;
}

DialogTemplate PrintTemplate() {
  DialogTemplate t;
  t.name = "COMDLG_PRINT";
  t.caption = Text("Drucken", "Print");
  t.cx = 250;
  t.cy = 150;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  const DWORD visible = WS_VISIBLE;
  // ES_NUMBER keeps typed input to digits; Number still handles an empty field.
  const DWORD edit = ES_NUMBER | WS_BORDER | WS_TABSTOP | visible;
  // Labels and frames carry -1 because no code addresses them. WS_GROUP on rad1 starts the run of
  // radio buttons.
  t.items = {
      {-1, "STATIC", Text("&Name:", "&Name:"), SS_LEFT | visible, 7, 9, 40, 9},
      {cmb4, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | visible, 50, 7, 193, 100},
      {chx1, "BUTTON", Text("Ausgabe in &Datei umleiten", "Print to fi&le"), BS_AUTOCHECKBOX | WS_TABSTOP | visible,
       50, 24, 150, 10},
      {-1, "BUTTON", Text("Druckbereich", "Print range"), BS_GROUPBOX | visible, 7, 40, 140, 78},
      {rad1, "BUTTON", Text("&Alles", "&All"), BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | visible, 14, 53, 100, 10},
      {rad2, "BUTTON", Text("Mar&kierung", "S&election"), BS_AUTORADIOBUTTON | visible, 14, 67, 100, 10},
      {rad3, "BUTTON", Text("&Seiten", "&Pages"), BS_AUTORADIOBUTTON | visible, 14, 81, 50, 10},
      {-1, "STATIC", Text("&von:", "&from:"), SS_LEFT | visible, 22, 98, 20, 9},
      {edt1, "EDIT", "", edit, 44, 96, 30, 12},
      {-1, "STATIC", Text("&bis:", "&to:"), SS_LEFT | visible, 80, 98, 16, 9},
      {edt2, "EDIT", "", edit, 98, 96, 30, 12},
      {-1, "BUTTON", Text("Exemplare", "Copies"), BS_GROUPBOX | visible, 155, 40, 88, 40},
      {-1, "STATIC", Text("Anzahl &Exemplare:", "Number of &copies:"), SS_LEFT | visible, 160, 56, 60, 9},
      {edt3, "EDIT", "", edit, 220, 54, 18, 12},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | visible, 135, 128, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | visible, 193, 128, 50, 14},
  };
  return t;
}

// Here rad1 and rad2 are portrait and landscape and cmb1 is the printer box, unlike in
// PrintTemplate; Initialise and Accept depend on these numbers.
DialogTemplate SetupTemplate() {
  DialogTemplate t;
  t.name = "COMDLG_PRINTSETUP";
  t.caption = Text("Druckereinrichtung", "Print Setup");
  t.cx = 250;
  t.cy = 120;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  const DWORD visible = WS_VISIBLE;
  t.items = {
      {-1, "STATIC", Text("&Name:", "&Name:"), SS_LEFT | visible, 7, 9, 40, 9},
      {cmb1, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | visible, 50, 7, 193, 100},
      {-1, "BUTTON", Text("Papier", "Paper"), BS_GROUPBOX | visible, 7, 28, 140, 60},
      {-1, "STATIC", Text("&Gr\xF6\xDF" "e:", "Si&ze:"), SS_LEFT | visible, 14, 44, 30, 9},
      {cmb2, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | visible, 46, 42, 94, 100},
      {-1, "BUTTON", Text("Ausrichtung", "Orientation"), BS_GROUPBOX | visible, 155, 28, 88, 60},
      {rad1, "BUTTON", Text("&Hochformat", "P&ortrait"), BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | visible, 162,
       44, 76, 10},
      {rad2, "BUTTON", Text("&Querformat", "L&andscape"), BS_AUTORADIOBUTTON | visible, 162, 60, 76, 10},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | visible, 135, 98, 50, 14},
      {IDCANCEL, "BUTTON", Text("Abbrechen", "Cancel"), BS_PUSHBUTTON | WS_TABSTOP | visible, 193, 98, 50, 14},
  };
  return t;
}

}  // namespace
}  // namespace platform_comdlg

BOOL PrintDlgA(LPPRINTDLGA dialog) {
  using namespace platform_comdlg;
  SetExtendedError(0);
  if (!dialog || dialog->lStructSize != sizeof(PRINTDLGA)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  PrintState state;
  state.dialog = dialog;
  state.setup = (dialog->Flags & PD_PRINTSETUP) != 0;
  ReadBlocks(*dialog, state);
  if (dialog->Flags & PD_RETURNDEFAULT) {
    // Asking for defaults requires both handles to be null, since the blocks are to be created
    // here.
    if (dialog->hDevMode || dialog->hDevNames) {
      SetExtendedError(CDERR_INITIALIZATION);
      return FALSE;
    }
    state.device = gdi_printing::DefaultPrinterName();
    state.mode = DefaultMode(state.device);
    state.output.clear();
    return WriteBlocks(*dialog, state) ? TRUE : FALSE;
  }
  DialogTemplate t = state.setup ? SetupTemplate() : PrintTemplate();
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, dialog->hwndOwner, PrintProcedure,
                                           reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // A cancel leaves the caller's blocks untouched and the extended error at 0.
  if (result != IDOK) return FALSE;
  // Success puts new handles into the record. Copies of the old ones are invalid, and the caller
  // owns the new blocks.
  return WriteBlocks(*dialog, state) ? TRUE : FALSE;
}
