// The preview's print settings sheet.
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/print/print_settings.h"

// Runs both settings pages on the caller's layout itself, not on a copy, and returns what the
// sheet's Execute gives.
int RunPrintSettingsSheet(TWindow* parent, TDBManager* database, const std::string& layoutName,
                          TPrintData* layout, HPROPSHEETPAGE extraPage) {
  TExPropertySheet sheet(parent, "Druckeinstellungen", extraPage ? 2 : 0, false,
                         PSH_NOAPPLYNOW | PSH_HASHELP);
  // Leaving TDruckDialog already stores its controls in the layout, with no earlier state kept to
  // go back to.
  sheet.HideCancel = true;
  sheet.ExtraPage = extraPage;
  sheet.AddPage(new TTablePrintDialog(&sheet, database, layoutName, layout));
  sheet.AddPage(new TDruckDialog(&sheet, layout));
  return sheet.Execute();
}
