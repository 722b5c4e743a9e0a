/*
 * Builds a small database of six fields, the last of them excluded, and gives tests short calls
 * that press, read and fill the controls of a running settings sheet. The helpers send window
 * messages straight to the controls, so they need a live sheet and are meant to run from a modal
 * responder's callback, while the call that opened the sheet is still waiting.
 */
#include "tests/vorlan/print/print_settings_fixture.h"

#include <vector>

#include "vorlan/settings/embedded_settings.h"

// The fixture declares hooks ahead of environment and db, so member order runs this before the
// database is constructed.
PrintSettingsHooks::PrintSettingsHooks() {
  InstallPrintHooks();
  InstallSettingsHooks();
}

PrintSettingsFixture::PrintSettingsFixture() {
  GetCurrentWindowThreadId();
  struct Field {
    const char* name;
    const char* caption;
    int16_t type;
    bool excluded;
  };
  for (const Field& f : {Field{"Name", "Nachname", kDataTypeText, false}, Field{"Betrag", "", kDataTypeNumber, false},
                         Field{"Bezahlt", "", kDataTypeYesNo, false}, Field{"Dauer", "", kDataTypeTime, false},
                         Field{"Datum", "", kDataTypeDate, false}, Field{"Intern", "", kDataTypeNumber, true}}) {
    TDBFieldInfo field;
    field.name = f.name;
    field.caption = f.caption;
    field.type.dataType = f.type;
    field.type.reservedByteC = f.excluded ? 1 : 0;
    db.InsertField(field, -1);
  }
}

TPrintData* PrintSettingsFixture::Layout(const std::string& name) {
  return Layouts().At(Layouts().IndexOfName(name.c_str()));
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

HWND ShowPage(HWND sheet, int index) {
  SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return CurrentPage(sheet);
}

std::string ItemText(HWND dialog, int id) {
  char text[512] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void SetItemText(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

void Click(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  // BM_CLICK returns after the button's handler has run; what that handler posted is still queued
  // until this call.
  ProcessPendingMessages();
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

std::vector<std::string> ListTexts(HWND dialog, int id) {
  std::vector<std::string> texts;
  HWND list = GetDlgItem(dialog, id);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

void SelectListItem(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // LB_SETCURSEL sends no notification, so the dialog is told of the new selection by hand, as a
  // user's click would do.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void PressSheet(HWND sheet, int button) { SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }
