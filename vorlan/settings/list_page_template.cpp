// IDD_CONFIGURE_PRINTOUT and the sort definition sheet's hook.
#include "vorlan/settings/list_page_template.h"

#include <mutex>

#include "platform/user/user.h"

void RegisterConfigurePrintoutTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_CONFIGURE_PRINTOUT";
    t.caption = "Verf\xFCgbare Einstellungen";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.cx = 350;
    t.cy = 306;
    t.style = WS_CHILD | DS_CONTROL;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    t.items = {
        {-1, "STATIC", "Verf\xFCgbare Einstellungen:", label, 12, 8, 190, 8},
        {kListPageNameId, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 11, 18, 266, 12},
        {kListPageListId, "LISTBOX", "",
         WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VISIBLE, 11, 31, 266, 81},
        {-1, "STATIC", "Beschreibung der Einstellung:", label, 11, 118, 237, 8},
        {kListPageDescriptionId, "EDIT", "",
         WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VISIBLE, 11, 128,
         266, 172},
        {kListPageNewId, "BUTTON", "&Neu", button, 281, 18, 63, 14},
        {kListPageCopyId, "BUTTON", "&Kopieren", button, 281, 34, 63, 14},
        {kListPageDeleteId, "BUTTON", "&L\xF6schen", button, 281, 50, 63, 14},
        {kListPageRenameId, "BUTTON", "&Umbenennen", button, 281, 66, 63, 14},
        {kListPageImportId, "BUTTON", "&Import", button, 281, 82, 63, 14},
        {kListPageExportId, "BUTTON", "&Export", button, 281, 98, 63, 14},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

std::function<int(TWindow* parent, TDBManager& database)>& SortDefinitionSheetHook() {
  static std::function<int(TWindow*, TDBManager&)> hook;
  return hook;
}
