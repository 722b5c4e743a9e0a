// The wizard pages that the text and field-selection files provide. The
// sheet skips a page that none provides.
#include "kelmora/wizard.h"

namespace kelmora {

std::unique_ptr<CPropertyPage> MakeWizardPage(UINT) { return nullptr; }

}  // namespace kelmora
