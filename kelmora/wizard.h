// The import and export wizards: one property sheet in wizard mode over
// the pages in their order, and what the pages share (their dialog ids,
// the help, the import's Access preset, the page templates).
#pragma once

#include <functional>
#include <memory>

#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

namespace kelmora {

// The dialog ids of the pages; a page's Next and Back name its successor
// by them.
enum WizardPageId : UINT {
  kDriverPageId = 2000,
  kFieldSelectCategoriesPageId = 2001,
  kTextPageId = 2006,
  kChoicePageId = 2007,
  kExportFieldsPageId = 2008,
  kFieldSelectPageId = 2010,
};

// The field-selection page of the call: 2001 with the flag 0x10, else 2010.
UINT FieldSelectPageId();

// The pages that other files of the library make: the text page (2006)
// and the field-selection page (2001 or 2010). Defined in
// wizard_page_makers.cpp; null for a page no file provides.
std::unique_ptr<CPropertyPage> MakeWizardPage(UINT dialogId);

// Tests replace MakeWizardPage by their own maker; an empty function puts
// it back.
using WizardPageMaker = std::function<std::unique_ptr<CPropertyPage>(UINT dialogId)>;
void SetWizardPageMakerForTest(WizardPageMaker maker);

// Runs a wizard: the pages in their order, wizard mode, the help button
// on every page. The sheet's result: ID_WIZFINISH (12325) or IDCANCEL.
INT_PTR RunWizard(bool import);

// The import's 0x200000 preset: DRIVER the Access driver (mapped onto the
// installed names), ISMYSQL and TXT_IMPORT_USE clear. Nothing without the
// flag or in export mode.
void ApplyAccessPreset();

// The wizard's help: "zuvudo.chm" in the host program's folder at 110 in
// import mode, 3700 in export mode.
void ShowWizardHelp(HWND page);

// Registers a page's template once for this library's resources.
void RegisterPageTemplate(const DialogTemplate& page);

// The styles of the pages' controls.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kPathLabel = SS_LEFTNOWORDWRAP | WS_VISIBLE;
constexpr DWORD kLineEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
constexpr DWORD kListBox = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VISIBLE;
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;

// A page template of the wizards' size.
DialogTemplate WizardPageTemplate(int id, const char* caption);

}  // namespace kelmora
