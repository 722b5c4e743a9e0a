// Stand-ins of the engines and the wizards.
#include "kelmora/seams.h"

#include "platform/user/user.h"

namespace kelmora {

INT_PTR RunImportWizard() { return IDCANCEL; }
INT_PTR RunExportWizard() { return IDCANCEL; }

}  // namespace kelmora
