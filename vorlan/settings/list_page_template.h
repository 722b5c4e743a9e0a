// The template "IDD_CONFIGURE_PRINTOUT" shared by the two list pages (the
// settings sets' and the print layouts'), and the sort definition sheet that
// the table print page opens through a hook.
#pragma once

#include <functional>

class TDBManager;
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

// "Sortierung festlegen": a sheet over parent with the settings list page on
// the database's sort definitions; IDOK when it closed with OK. Empty until
// the settings list page exists; callers then do nothing.
std::function<int(TWindow* parent, TDBManager& database)>& SortDefinitionSheetHook();
