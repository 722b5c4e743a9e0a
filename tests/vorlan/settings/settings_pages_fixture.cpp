/*
 * Drives the settings sheet without a display: RunSettingsSheet shows the sheet for one container,
 * and a responder plays the user in every window that comes up. For the sheet itself it calls the
 * test's action and then presses OK or Cancel; message boxes and file dialogs are answered from
 * the SheetRun, which also collects what was seen. The other functions read and change the list
 * page and the tabs by window messages. The fixture's constructor installs the page hooks before a
 * test can open a sheet.
 */
#include "tests/vorlan/settings/settings_pages_fixture.h"

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/settings/list_page_template.h"

SettingsPagesFixture::SettingsPagesFixture() { InstallSettingsPageHooks(); }

int RunSettingsSheet(SettingsPagesFixture& f, TBaseConfigClass& container, int selector, SheetRun& run) {
  size_t nextFile = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kPropertySheet && context.caption == "Einstellungen") {
      HWND sheet = context.window;
      // The action gets the first page and is finished before the tabs are counted, so run.tabs
      // reflects what it has changed.
      if (run.user) run.user(sheet, ShowPage(sheet, 0));
      HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
      run.tabs = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
      PressSheet(sheet, run.cancel ? PSBTN_CANCEL : PSBTN_OK);
    } else if (context.kind == ModalKind::kMessageBox) {
      run.boxes.push_back({context.text, context.caption, context.type});
      EndDialog(context.window, run.boxAnswer);
    } else {
      char name[1024] = "";
      GetDlgItemTextA(context.window, edt1, name, sizeof name);
      run.fileDialogNames.emplace_back(name);
      // Each file dialog uses up one name, in order. Once they are used up, further dialogs are
      // cancelled.
      if (nextFile < run.files.size()) {
        SetDlgItemTextA(context.window, edt1, run.files[nextFile++].c_str());
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
      } else {
        EndDialog(context.window, IDCANCEL);
      }
    }
  });
  TExPropertySheet sheet(nullptr, "Einstellungen", 0, false, PSH_HASHELP);
  sheet.HideCancel = false;
  sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, &f.db, &container, selector));
  return sheet.Execute();
}

std::string Selected(HWND page) {
  HWND list = GetDlgItem(page, kListPageListId);
  const int index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return "";
  char text[512] = "";
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

void SelectName(HWND page, const std::string& name) {
  HWND list = GetDlgItem(page, kListPageListId);
  // Starting at -1 searches the whole list from the top. LB_FINDSTRINGEXACT compares whole texts
  // but ignores case; without a match, -1 is passed on as the index.
  const int index = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(name.c_str())));
  SelectListItem(page, kListPageListId, index);
}

Texts TabTexts(HWND sheet) {
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const int count = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  Texts texts;
  for (int i = 0; i < count; ++i) {
    char text[128] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    texts.emplace_back(text);
  }
  return texts;
}
