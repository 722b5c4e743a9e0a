// The wizard pages that the text and field-selection files provide.
#include "kelmora/field_page.h"
#include "kelmora/text_page.h"
#include "kelmora/wizard.h"

namespace kelmora {

std::unique_ptr<CPropertyPage> MakeWizardPage(UINT dialogId) {
  switch (dialogId) {
    case kTextPageId: return std::make_unique<CTextImport3>();
    case kFieldSelectPageId:
    case kFieldSelectCategoriesPageId: return std::make_unique<CFieldSelect>();
  }
  return nullptr;
}

}  // namespace kelmora
