// What the two list pages (the settings sets' and the print layouts')
// share: the template "IDD_CONFIGURE_PRINTOUT", the page title, the
// selection, naming and delete question of their commands, and the help;
// and the sort definition sheet that the table print page opens through a
// hook. Everything here runs on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/kernel/win_types.h"

class TDBManager;
class TListBox;
class TPropertySheet;
class TWindow;

// Control ids of IDD_CONFIGURE_PRINTOUT.
enum : int {
  kListPageRenameId = 100,
  kListPageNewId = 101,
  kListPageCopyId = 102,
  kListPageDeleteId = 103,
  kListPageImportId = 104,
  kListPageExportId = 105,
  kListPageListId = 106,
  kListPageDescriptionId = 107,
  kListPageNameId = 108,
};

// Registers the template (350 x 306 dialog units) once; thread-safe.
void RegisterConfigurePrintoutTemplate();

// The page title: "Verfügbare Einstellungen", in English "Available
// Configurations".
const char* ListPageTitle(bool german);
// Selects the item named `current`: its own name wins over a longer one that
// begins with it; only without it does the first such name count. Leaves the
// selection as it is when no item fits or `current` is empty.
void SelectCurrentName(TListBox& list, const std::string& current);
// Adds `name` (the list sorts it in) and selects it.
void AddAndSelect(TListBox& list, const std::string& name);
// Removes every page of the sheet behind the list page (a null sheet: none).
void RemovePagesBehindListPage(TPropertySheet* sheet);
// Delete, Rename, Copy and Export need a selected item.
void EnableSelectionCommands(TWindow& page, bool selected);
// The first name the commands may give: `stem` itself when `stemFirst`, then
// stem followed by firstNumber, firstNumber + 1, ... (32,767 candidates in
// all), the first one that `taken` does not know; "" when all are taken.
std::string FirstFreeName(const std::string& stem, bool stemFirst, int firstNumber,
                          const std::function<bool(const std::string& name)>& taken);
// Asks whether the selected entry is to go, titled with the application
// caption; true on Yes. `extraType` adds MB_* flags to the box.
bool ConfirmDelete(HWND owner, bool german, UINT extraType);
// Shows the settings help "zuvudo.chm" in the program's folder at topic.
void ShowSettingsHelp(HWND owner, int topic);

// "Sortierung festlegen": a sheet over parent with the settings list page on
// the database's sort definitions; IDOK when it closed with OK. Empty until
// the settings list page exists; callers then do nothing.
std::function<int(TWindow* parent, TDBManager& database)>& SortDefinitionSheetHook();
