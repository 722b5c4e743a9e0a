// The engines, the batch import dialog and the wizards that the exported
// calls run.
#pragma once

#include "platform/kernel/win_types.h"
#include "platform/mfc/mfc_string.h"

namespace kelmora {

// The import engine: writes the import exchange file of the definition.
bool RunImport();
// The export engine: reads the export exchange file into the target.
bool RunExport();
// The batch import dialog with its output path; its result (1 = OK).
int RunBatchImport(const CString& outputPath);
// The wizards: the property sheet's result (IDCANCEL, 1 = OK, 12325 =
// Finish).
INT_PTR RunImportWizard();
INT_PTR RunExportWizard();

}  // namespace kelmora
