// Dialog templates, strings and the icon of the calculator.
#include "tarvenko/dialog_resources.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "tarvenko/resource.h"

namespace {

// Builds the two dialog templates and the icon in memory and hands them to the window layer,
// together with the menu text for the about box. The templates are made on first use and kept for
// the rest of the program, as are the icon's pixels, so references and pointers to them stay
// valid. RegisterCalculatorResources is the step that makes them available under their ids, which
// is how the dialog classes refer to them. The style constants here are shared by the controls of
// the main dialog.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | kVisible;
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible;
constexpr DWORD kNumberEdit = ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
// Visibility is left out on purpose of the shared style: the severance fields exist and receive
// their figures, but start hidden.
constexpr DWORD kResultEdit = ES_RIGHT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;

// Two columns of inputs inside "Berechnung:", a hidden third column of
// severance results, the list, and the credits and buttons at the bottom.
DialogTemplate BuildMainDialog() {
  DialogTemplate dialog;
  dialog.id = IDD_EINKOMMENSTEUER_DIALOG;
  dialog.caption = "Tarvenko 2007";
  dialog.fontName = "MS Sans Serif";
  dialog.fontPointSize = 8;
  dialog.cx = 606;
  dialog.cy = 372;
  // DS_SETFONT makes the font name and size above count. WS_MINIMIZEBOX allows the dialog to be
  // minimized, the state for which the dialog's OnPaint has a branch of its own.
  dialog.style = DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_VISIBLE |
                 WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Gives the dialog its own taskbar button while it is visible.
  dialog.exStyle = WS_EX_APPWINDOW;
  // Rows of the input block.
  const short row[] = {34, 50, 66, 82, 98, 114};
  // The order of the entries is the tab order, so a new control belongs next to its neighbours on
  // the screen. The id -1 marks controls that no code looks up. Labels are 8 units high and edit
  // fields 12, so row + 2 centres a label beside its field; the sum is an int and needs the cast
  // back to short inside braces. The height of a combo box includes its dropped list. The progress
  // bar has no WS_VISIBLE and appears only when code shows it; the three output buttons start
  // disabled.
  dialog.items = {
      {-1, "BUTTON", "Berechnung:", BS_GROUPBOX | kVisible, 7, 20, 592, 112},
      {-1, "STATIC", "Berechnungsjahr:", kLabel, 16, static_cast<short>(row[0] + 2), 110, 8},
      {IDC_JAHR, "COMBOBOX", "", kDropList | WS_GROUP, 130, row[0], 80, 80},
      {-1, "STATIC", "Lohnzahlungszeitraum:", kLabel, 16, static_cast<short>(row[1] + 2), 110, 8},
      {IDC_LZZ, "COMBOBOX", "", kDropList, 130, row[1], 80, 80},
      {-1, "STATIC", "Bruttolohn Startwert in EUR:", kLabel, 16, static_cast<short>(row[2] + 2),
       110, 8},
      {IDC_ZVK, "EDIT", "", kNumberEdit, 130, row[2], 80, 12},
      {-1, "STATIC", "Bruttolohn Endwert in EUR:", kLabel, 16, static_cast<short>(row[3] + 2), 110,
       8},
      {IDC_ENDWERT, "EDIT", "", kNumberEdit, 130, row[3], 80, 12},
      {-1, "STATIC", "Bruttolohn Intervall in EUR", kLabel, 16, static_cast<short>(row[4] + 2), 110,
       8},
      {IDC_INTERVALL, "EDIT", "", kNumberEdit, 130, row[4], 80, 12},
      {-1, "STATIC", "Steuerklasse:", kLabel, 226, static_cast<short>(row[0] + 2), 110, 8},
      {IDC_STEUERKLASSE, "COMBOBOX", "",
       CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP | kVisible, 340, row[0], 60, 80},
      {-1, "STATIC", "Kirchensteuer:", kLabel, 226, static_cast<short>(row[1] + 2), 110, 8},
      {IDC_KIRCHENSTEUER, "COMBOBOX", "", kDropList, 340, row[1], 60, 60},
      {-1, "STATIC", "Sozialversicherungspflichtig:", kLabel, 226, static_cast<short>(row[2] + 2),
       110, 8},
      {IDC_SOZIALPFLICHTIG, "COMBOBOX", "", kDropList, 340, row[2], 60, 50},
      {-1, "STATIC", "Zahl der Kinderfreibeträge:", kLabel, 226, static_cast<short>(row[3] + 2),
       110, 8},
      {IDC_KINDERFREIBETRAEGE, "COMBOBOX", "", kDropList, 340, row[3], 60, 120},
      {-1, "STATIC", "Geburtsdatum (TT.MM.JJJJ):", kLabel, 16, static_cast<short>(row[5] + 2), 110,
       8},
      {IDC_GEBURTSDATUM, "EDIT", "", kNumberEdit, 130, row[5], 80, 12},
      {IDC_LISTE, "SysListView32", "",
       LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP |
           kVisible,
       7, 138, 592, 182},
      {IDC_BERECHNEN, "BUTTON", "Berechnen", kButton, 340, 112, 60, 14},
      {IDC_FORTSCHRITT, "msctls_progress32", "", WS_BORDER, 7, 323, 592, 8},
      {IDC_ZWISCHENABLAGE, "BUTTON", "Zwischenablage", kButton | WS_DISABLED, 330, 351, 64, 14},
      {IDC_DRUCKEN, "BUTTON", "Drucken", kButton | WS_DISABLED, 398, 351, 64, 14},
      {IDC_EXPORTIEREN, "BUTTON", "Exportieren", kButton | WS_DISABLED, 466, 351, 64, 14},
      {IDCANCEL, "BUTTON", "Beenden", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 535, 351, 64, 14},
      {IDC_LINK_TAXINFO, "BUTTON", "", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 7, 5, 250, 11},
      {-1, "BUTTON", "", BS_GROUPBOX | kVisible, 7, 333, 300, 34},
      {-1, "STATIC", "Ein Angebot der", kLabel, 14, 343, 56, 8},
      {-1, "STATIC", "Brennvik GmbH.", kLabel, 72, 343, 56, 8},
      {IDC_LINK_MAKER, "BUTTON", "", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 130, 341, 90, 11},
      {-1, "STATIC", "Alle Angaben ohne Gewährleistung.", kLabel, 14, 355, 200, 8},
      {IDC_LABEL_ABFINDUNG_STEUER, "STATIC", "Lohnsteuer auf Abfindungsbetrag in EUR:", SS_LEFT,
       412, static_cast<short>(row[2] + 2), 122, 8},
      {IDC_ABFINDUNG_STEUER, "EDIT", "", kResultEdit, 536, row[2], 56, 12},
      {IDC_LABEL_ABFINDUNG_SOLI, "STATIC", "zzgl. Solidaritätsbeitrag in EUR:", SS_LEFT, 412,
       static_cast<short>(row[3] + 2), 122, 8},
      {IDC_ABFINDUNG_SOLI, "EDIT", "", kResultEdit, 536, row[3], 56, 12},
      {IDC_LABEL_ABFINDUNG_KIRCHE, "STATIC", "zzgl. Kirchensteuer in EUR:", SS_LEFT, 412,
       static_cast<short>(row[4] + 2), 122, 8},
      {IDC_ABFINDUNG_KIRCHE, "EDIT", "", kResultEdit, 536, row[4], 56, 12},
      {IDC_LABEL_NETTO_ABFINDUNG, "STATIC", "Nettoabfindungsbetrag in EUR:", SS_LEFT, 412,
       static_cast<short>(row[5] + 2), 122, 8},
      {IDC_NETTO_ABFINDUNG, "EDIT", "", kResultEdit, 536, row[5], 56, 12},
      {IDC_LABEL_METHODE, "STATIC", "Methode:", SS_LEFT, 412, static_cast<short>(row[0] + 2), 50,
       8},
      {IDC_VOLLBESTEUERUNG, "BUTTON", "Volle Besteuerung",
       BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 470, row[0], 110, 10},
      {IDC_FUENFTELREGELUNG, "BUTTON", "Fünftelregelung", BS_AUTORADIOBUTTON, 470, row[1], 110, 10},
      {IDOK, "BUTTON", "Button6", BS_DEFPUSHBUTTON | WS_TABSTOP, 535, 333, 20, 10},
      {IDC_VENDOR_TEXT, "STATIC", "Informationen für Softwarehersteller", SS_LEFT, 316, 343, 130,
       8},
      {IDC_LINK_VENDORS, "BUTTON", "hier...", BS_PUSHBUTTON | WS_TABSTOP, 448, 341, 30, 11},
  };
  return dialog;
}

DialogTemplate BuildAboutDialog() {
  DialogTemplate dialog;
  dialog.id = IDD_ABOUTBOX;
  dialog.caption = "Info über Einkommensteuer";
  dialog.fontName = "MS Sans Serif";
  dialog.fontPointSize = 8;
  dialog.cx = 235;
  dialog.cy = 62;
  dialog.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // The text "#128" names the icon by its resource number, so it must stay in step with the id
  // under which the icon is registered.
  dialog.items = {
      {-1, "STATIC", "#128", SS_ICON | kVisible, 11, 17, 20, 20},
      {-1, "STATIC", "Tarvenko Version 2007", SS_LEFT | SS_NOPREFIX | kVisible, 40, 10, 130, 8},
      {-1, "STATIC", "Copyright (C) Brennvik GmbH", SS_LEFT | kVisible, 40, 24, 130, 8},
      {-1, "STATIC", "www.example.com", SS_LEFT | kVisible, 40, 38, 130, 8},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kVisible, 178, 7, 50, 14},
  };
  return dialog;
}

// Icon 128: a sheet of a table with a blue title bar, 32 x 32 pixels.
const std::array<uint32_t, 32 * 32>& ProgramIconPixels() {
  // The static is filled once by the lambda, on the first call. It must outlive that call because
  // the registered icon is given a pointer to these pixels.
  static const std::array<uint32_t, 32 * 32> pixels = [] {
    std::array<uint32_t, 32 * 32> image{};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        uint32_t colour = 0x00000000;  // transparent
        // The sheet covers columns 3 to 28 and rows 2 to 29; what lies outside stays transparent.
        // The border is tested first in the chain below, so title bar and grid never paint over
        // it.
        const bool inside = x >= 3 && x <= 28 && y >= 2 && y <= 29;
        const bool border = inside && (x == 3 || x == 28 || y == 2 || y == 29);
        if (border) {
          colour = 0xFF0A246A;
        } else if (inside && y <= 8) {
          // The title bar fills rows 3 to 8, inside the border.
          colour = 0xFF3A6EA5;
        } else if (inside && (y % 5 == 0 || x == 12 || x == 20)) {
          // Grid lines fall on rows 10, 15, 20 and 25 and on columns 12 and 20; row 5 is divisible
          // by 5 too but was already taken by the title bar.
          colour = 0xFF808080;
        } else if (inside) {
          colour = 0xFFFFFFFF;
        }
        // Pixels are stored row by row from the top: x = 12, y = 10 goes to index 332.
        image[static_cast<size_t>(y * 32 + x)] = colour;
      }
    }
    return image;
  }();
  return pixels;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() {
  // Built on the first call; the language makes this initialization safe when several threads
  // arrive at once.
  static const DialogTemplate dialog = BuildMainDialog();
  return dialog;
}

const DialogTemplate& AboutDialogTemplate() {
  static const DialogTemplate dialog = BuildAboutDialog();
  return dialog;
}

void RegisterCalculatorResources(HINSTANCE module) {
  // Only the first completed call registers anything. A later call returns without effect, even
  // when it passes another module.
  static std::once_flag once;
  std::call_once(once, [module] {
    RegisterDialogTemplate(module, MainDialogTemplate());
    RegisterDialogTemplate(module, AboutDialogTemplate());
    // The ampersand makes "o" the access key in the menu. The count passed below must grow with
    // this array.
    static const StringResource strings[] = {{IDS_ABOUTBOX, "Inf&o über Tarvenko..."}};
    RegisterStringResources(module, strings, 1);
    // Width and height must match the pixel array, whose size is fixed at 32 by 32.
    RegisterIconResource(module, {IDR_MAINFRAME, 32, 32, ProgramIconPixels().data()});
  });
}
