// The list pages' shared template, texts and commands, and the sort
// definition sheet's hook.
#include "vorlan/settings/list_page_template.h"

#include <mutex>

#include "platform/owl/property_sheet.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/engine/seams.h"

// Supplies the steps that two list pages have in common, with no list data of its own: names,
// contents and selection stay with the calling page. The template is registered under a name, so
// that has to happen before a page is created from it. For a new entry FirstFreeName finds a name
// through the caller's callback, and AddAndSelect can then show it. The once flag and the hook are
// the only state kept between calls.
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

const char* ListPageTitle(bool german) { return german ? "Verf\xFCgbare Einstellungen" : "Available Configurations"; }

void SelectCurrentName(TListBox& list, const std::string& current) {
  if (current.empty()) return;
  // FindString matches beginnings, so the exact search has to come first. With only "Liste" in the
  // list, current "List" gives exact = -1 and the second search selects "Liste". The -1 starts
  // both searches at the top.
  const int exact = list.FindExactString(current.c_str(), -1);
  const int prefix = exact >= 0 ? exact : list.FindString(current.c_str(), -1);
  if (prefix >= 0) list.SetSelIndex(prefix);
}

// AddString returns the index at which the item landed after sorting, so no search by name is
// needed.
void AddAndSelect(TListBox& list, const std::string& name) { list.SetSelIndex(list.AddString(name.c_str())); }

void RemovePagesBehindListPage(TPropertySheet* sheet) {
  // Pages go from the end: the index is at least 1 in each round, so page 0 stays.
  if (!sheet) return;
  while (sheet->GetPageCount() > 1) sheet->RemovePage(sheet->GetPage(sheet->GetPageCount() - 1));
}

void EnableSelectionCommands(TWindow& page, bool selected) {
  for (int id : {kListPageDeleteId, kListPageRenameId, kListPageCopyId, kListPageExportId})
    EnableWindow(page.GetDlgItem(id), selected ? TRUE : FALSE);
}

std::string FirstFreeName(const std::string& stem, bool stemFirst, int firstNumber,
                          const std::function<bool(const std::string& name)>& taken) {
  constexpr int kCandidates = 32767;
  if (stemFirst && !taken(stem)) return stem;
  // The stem counts as one candidate. With stemFirst and firstNumber 2, n runs from 2 to 32767,
  // which makes 32,767 names together with the stem; without stemFirst and from 1, n runs from 1
  // to 32767.
  for (int n = firstNumber; n < firstNumber + kCandidates - (stemFirst ? 1 : 0); ++n) {
    std::string candidate = stem + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
  return "";
}

bool ConfirmDelete(HWND owner, bool german, UINT extraType) {
  // A result of 0, when the box can't be shown, counts as No. extraType must not hold button or
  // icon values, as these are numbers and not single bits: MB_YESNO (4) | MB_OKCANCEL (1) would
  // give 5, MB_RETRYCANCEL.
  return MessageBoxA(owner,
                     german ? "Soll dieser Eintrag wirklich gel\xF6scht werden?"
                            : "Are you sure you want to delete the selected entry?",
                     EngineProductCaption().c_str(), MB_YESNO | MB_ICONQUESTION | extraType) == IDYES;
}

void ShowSettingsHelp(HWND owner, int topic) {
  const std::string path = TSystemInfo().GetProgramFolder() + "zuvudo.chm";
  ShowHelp(owner, path.c_str(), topic);
}

std::function<int(TWindow* parent, TDBManager& database)>& SortDefinitionSheetHook() {
  // Created at the first call, so the hook can be set even during static initialization. Test it
  // before use: calling an empty std::function throws.
  static std::function<int(TWindow*, TDBManager&)> hook;
  return hook;
}
