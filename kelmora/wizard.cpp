// The wizard sheet: the pages in their order, the Access preset, the help.
#include "kelmora/wizard.h"

#include <mutex>
#include <set>
#include <vector>

#include "kelmora/choice_page.h"
#include "kelmora/driver_page.h"
#include "kelmora/drivers.h"
#include "kelmora/export_fields_page.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/system_info.h"
#include "kelmora/utilities.h"

namespace kelmora {

namespace {

// Builds the wizard as one property sheet and runs it modally. RunWizard creates the pages in
// running order, taking the text and field-selection pages through PageOf, which prefers a maker
// set by a test over MakeWizardPage. The call's flags choose the field-selection page and decide
// whether the Access preset writes into the shared GlobalInfo.
WizardPageMaker& TestMaker() {
  static WizardPageMaker maker;
  return maker;
}

std::unique_ptr<CPropertyPage> PageOf(UINT dialogId) {
  if (TestMaker()) return TestMaker()(dialogId);
  return MakeWizardPage(dialogId);
}

}  // namespace

UINT FieldSelectPageId() {
  return (CallContext().m_Flags & kCategoryDialog) ? kFieldSelectCategoriesPageId : kFieldSelectPageId;
}

void SetWizardPageMakerForTest(WizardPageMaker maker) { TestMaker() = std::move(maker); }

void ApplyAccessPreset() {
  if (!ImportMode() || !(CallContext().m_Flags & kAccessImport)) return;
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = kDefaultAccessDriver;
  MapDriverName(g.m_Driver);
  g.m_IsMySql = false;
  g.m_TextImportUse = false;
}

void ShowWizardHelp(HWND page) {
  const CString file = TSystemInfo().ProgramFolder() + "zuvudo.chm";
  ShowHelp(page, file, ImportMode() ? 110 : 3700);
}

void RegisterPageTemplate(const DialogTemplate& page) {
  static std::mutex lock;
  static std::set<std::pair<HINSTANCE, int>> done;
  std::lock_guard<std::mutex> guard(lock);
  // The resource handle is part of the key, so the same page id is registered again under another
  // handle. The lock is held through the registration, so a second caller returns only once the
  // template is in place.
  if (done.insert({AfxGetResourceHandle(), page.id}).second) RegisterDialogTemplate(AfxGetResourceHandle(), page);
}

DialogTemplate WizardPageTemplate(int id, const char* caption) {
  DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.fontName = "MS Sans Serif";
  t.fontPointSize = 8;
  t.cx = 310;
  t.cy = 200;
  t.style = kPageStyle;
  return t;
}

INT_PTR RunWizard(bool import) {
  // Declared before the sheet and therefore destroyed after it: the sheet is given raw pointers,
  // while this vector owns the pages.
  std::vector<std::unique_ptr<CPropertyPage>> pages;
  CPropertySheet sheet("");
  auto add = [&](std::unique_ptr<CPropertyPage> page) {
    if (!page) return;
    page->m_psp.dwFlags |= PSP_HASHELP;
    sheet.AddPage(page.get());
    pages.push_back(std::move(page));
  };
  add(std::make_unique<CChoicedialog>());
  add(PageOf(kTextPageId));
  // Runs before CDriverList is constructed, so the driver page is created with the preset already
  // in GlobalInfo.
  if (import) ApplyAccessPreset();
  add(std::make_unique<CDriverList>());
  if (import) {
    add(PageOf(FieldSelectPageId()));
    add(std::make_unique<CExportFields>());
  } else {
    add(std::make_unique<CExportFields>());
  }
  sheet.m_psh.dwFlags |= PSH_HASHELP;
  sheet.SetWizardMode();
  return sheet.DoModal();
}

INT_PTR RunImportWizard() { return RunWizard(true); }
INT_PTR RunExportWizard() { return RunWizard(false); }

}  // namespace kelmora
