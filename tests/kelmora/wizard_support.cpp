// The stand-in separator page of the wizard tests.
#include "tests/kelmora/wizard_support.h"

#include "kelmora/module.h"

namespace wizard_test {

// Replaces the text page by one that needs no input: the installed maker answers kTextPageId with
// StandInTextPage, whose Next sets separator type 1 and leads to the field page.
LRESULT StandInTextPage::OnWizardNext() {
  GlobalInfo().m_TextSeparatorType = 1;
  return kelmora::kExportFieldsPageId;
}

StandInPages::StandInPages() {
  kelmora::SetWizardPageMakerForTest([](UINT id) -> std::unique_ptr<CPropertyPage> {
    if (id == kelmora::kTextPageId) return std::make_unique<StandInTextPage>();
    return nullptr;
  });
}

StandInPages::~StandInPages() { kelmora::SetWizardPageMakerForTest(nullptr); }

}  // namespace wizard_test
