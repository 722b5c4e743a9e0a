/*
 * Checks the registered dialog resources both as template data and as live windows, strings and
 * icons obtained through Win32 calls. Each test registers the resources first, since the lookups
 * by id that follow depend on it. The dialogs run with a plain dialog procedure in place of the
 * application's classes, so captions and texts come from the templates alone. A responder
 * installed before the modal call inspects the window and gets it closed, and a flag it sets
 * proves that its checks were reached.
 */
#include "tarvenko/dialog_resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvenko/resource.h"

namespace {

// Ends the dialog with the id of the pressed button as its result. TRUE for WM_INITDIALOG leaves
// the initial focus to the dialog manager.
INT_PTR CALLBACK PlainDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::string ItemText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

TEST(DialogResources, MainDialogAsTabulated) {
  RegisterCalculatorResources(nullptr);
  const DialogTemplate& main = MainDialogTemplate();
  EXPECT_EQ(main.id, 102);
  EXPECT_EQ(main.caption, "Tarvenko 2007");
  EXPECT_EQ(main.fontName, "MS Sans Serif");
  EXPECT_EQ(main.fontPointSize, 8);
  EXPECT_EQ(main.cx, 606);
  EXPECT_EQ(main.cy, 372);
  // The controls with an id, in template order.
  std::vector<int> order;
  for (const DialogItemTemplate& item : main.items) {
    // Skips items with id -1 and those from 2010 up. The order of the rest matters because the Tab
    // key follows the template order.
    if (item.id != -1 && item.id < 2010) order.push_back(item.id);
  }
  const std::vector<int> expected = {1006, 1007, 1002, 1014, 1015, 1011, 1010, 1012, 1019, 1016,
                                     1017, 1020, 1021, 1022, 1023, 1024, 2,    1000, 1001, 1003,
                                     1005, 1008, 1004, 1013, 1018, 1,    2000, 2001};
  EXPECT_EQ(order, expected);

  // Expected state of one control. The flags are compared with the style bits WS_VISIBLE and
  // WS_DISABLED in the template, the text with the live window.
  struct Shown {
    int id;
    bool visible;
    bool enabled;
    const char* text;
  } controls[] = {
      {IDC_BERECHNEN, true, true, "Berechnen"},
      {IDC_ZWISCHENABLAGE, true, false, "Zwischenablage"},
      {IDC_DRUCKEN, true, false, "Drucken"},
      {IDC_EXPORTIEREN, true, false, "Exportieren"},
      {IDCANCEL, true, true, "Beenden"},
      {IDOK, false, true, "Button6"},
      {IDC_FORTSCHRITT, false, true, nullptr},
      {IDC_ABFINDUNG_STEUER, false, true, ""},
      {IDC_ABFINDUNG_SOLI, false, true, ""},
      {IDC_ABFINDUNG_KIRCHE, false, true, ""},
      {IDC_NETTO_ABFINDUNG, false, true, ""},
      {IDC_VOLLBESTEUERUNG, false, true, "Volle Besteuerung"},
      {IDC_FUENFTELREGELUNG, false, true, "F\xFCnftelregelung"},
      {IDC_LABEL_METHODE, false, true, "Methode:"},
      {IDC_LABEL_ABFINDUNG_SOLI, false, true, "zzgl. Solidarit\xE4tsbeitrag in EUR:"},
      {IDC_VENDOR_TEXT, false, true, "Informationen f\xFCr Softwarehersteller"},
      {IDC_LINK_VENDORS, false, true, "hier..."},
      {IDC_LISTE, true, true, nullptr},
      {IDC_LINK_TAXINFO, true, true, nullptr},
      {IDC_JAHR, true, true, nullptr},
  };
  for (const Shown& control : controls) {
    const DialogItemTemplate* item = nullptr;
    for (const DialogItemTemplate& candidate : main.items) {
      // There is no break, so the last item with the id would win if an id occurred twice.
      if (candidate.id == control.id) item = &candidate;
    }
    ASSERT_NE(item, nullptr) << control.id;
    EXPECT_EQ((item->style & WS_VISIBLE) != 0, control.visible) << control.id;
    EXPECT_EQ((item->style & WS_DISABLED) == 0, control.enabled) << control.id;
  }

  bool ran = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ran = true;
    HWND dialog = context.window;
    EXPECT_EQ(context.templateId, 102);
    EXPECT_EQ(context.caption, "Tarvenko 2007");
    for (const Shown& control : controls) {
      // A null text means that the control is not looked up in the window at all, while an empty
      // string is an expectation of its own.
      if (!control.text) continue;
      EXPECT_NE(GetDlgItem(dialog, control.id), nullptr) << control.id;
      EXPECT_EQ(ItemText(dialog, control.id), control.text) << control.id;
    }
    EndDialog(dialog, IDCANCEL);
  });
  // The result is the value given to EndDialog, here the IDCANCEL from the responder.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, PlainDialogProc, 0), IDCANCEL);
  EXPECT_TRUE(ran);
}

TEST(DialogResources, AboutBoxStringAndIcon) {
  RegisterCalculatorResources(nullptr);
  char text[64] = {};
  EXPECT_GT(LoadStringA(nullptr, IDS_ABOUTBOX, text, sizeof text), 0);
  // The literal is split after \xFC because a hex escape takes in all hex digits that follow, and
  // the b and e of the next word are such digits.
  EXPECT_STREQ(text,
               "Inf&o \xFC"
               "ber Tarvenko...");
  EXPECT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(IDR_MAINFRAME)), nullptr);
  bool ran = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ran = true;
    EXPECT_EQ(context.caption,
              "Info \xFC"
              "ber Einkommensteuer");
    // Unlike in the test above, the responder does not end the dialog: the click has to reach
    // PlainDialogProc as WM_COMMAND, which then gives IDOK as the result.
    SimulateClick(GetDlgItem(context.window, IDOK));
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, PlainDialogProc, 0), IDOK);
  EXPECT_TRUE(ran);
}

}  // namespace
