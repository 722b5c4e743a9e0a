// CPropertySheet and CPropertyPage over PropertySheetA.
#include "platform/mfc/mfc_property_sheet.h"

#include "platform/mfc/mfc.h"

namespace {

// Runs a group of dialog pages as a modal property sheet or wizard through the Win32 call
// PropertySheetA. DoModal describes the added pages and puts a pointer to the page object in
// lParam; AfxPageProc gets that pointer back when the page's window is created and ties the two
// together. OnNotify then turns the sheet's notifications into calls on the page. The sheet's
// m_hWnd is filled in by the first page and cleared when DoModal ends, and without it the sheet's
// methods change stored settings or do nothing. Pages are held as plain pointers and not deleted
// here, so they must stay alive while the sheet uses them.
INT_PTR CALLBACK AfxPageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
  auto* page = description ? reinterpret_cast<CPropertyPage*>(description->lParam) : nullptr;
  if (!page) return TRUE;
  // The sheet learns its window from its first page, before any page
  // is activated and may set the wizard's buttons.
  if (page->GetParentSheet() && !page->GetParentSheet()->m_hWnd) page->GetParentSheet()->m_hWnd = ::GetParent(window);
  // Attach first, so that OnInitDialog runs with the object already tied to its window.
  page->SubclassWindow(window);
  return page->OnInitDialog();
}

}  // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId) {}
CPropertyPage::CPropertyPage(LPCTSTR templateName, UINT) : CDialog(templateName) {}

CPropertySheet* CPropertyPage::GetParentSheet() const { return sheet_; }

void CPropertyPage::SetModified(BOOL changed) {
  if (m_hWnd && ::GetParent(m_hWnd))
    ::SendMessageA(::GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// The page handlers answer yes or no, but the notifications differ in what they expect back.
// OnKillActive returning TRUE becomes FALSE, which lets the sheet leave the page, while
// OnSetActive returning TRUE becomes 0 and FALSE becomes -1.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  switch (header->code) {
    case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
    case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
    // The next and back handlers return the raw result: 0 moves on, -1 stays on the page.
    case PSN_WIZNEXT: *result = OnWizardNext(); return TRUE;
    case PSN_WIZBACK: *result = OnWizardBack(); return TRUE;
    case PSN_WIZFINISH: *result = OnWizardFinish() ? FALSE : TRUE; return TRUE;
    case PSN_APPLY: *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *result = 0; return TRUE;
    case PSN_QUERYCANCEL: *result = OnQueryCancel() ? FALSE : TRUE; return TRUE;
    case PSN_HELP: OnHelp(); *result = 0; return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), caption_(caption ? caption : "") {
  m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() {
  // The window belongs to PropertySheetA; the sheet only names it.
  m_hWnd = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  pages_.push_back(page);
  page->sheet_ = this;
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] != page) continue;
    // One index serves both the window and pages_, so the two must keep the same page order.
    if (m_hWnd) ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, i, 0);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(i));
    page->sheet_ = nullptr;
    return;
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  if (!m_hWnd) return GetPage(static_cast<int>(m_psh.nStartPage));
  HWND current = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd && p->m_hWnd == current) return p;
  return nullptr;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] != page) continue;
    // Without a window the choice is kept as the start page for DoModal.
    if (!m_hWnd) {
      m_psh.nStartPage = static_cast<UINT>(i);
      return TRUE;
    }
    return ::SendMessageA(m_hWnd, PSM_SETCURSEL, i, 0) != 0;
  }
  return FALSE;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void CPropertySheet::SetFinishText(LPCTSTR text) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertySheet::SetTitle(LPCTSTR title, UINT style) {
  caption_ = title ? title : "";
  if (style & PSH_PROPTITLE) m_psh.dwFlags |= PSH_PROPTITLE;
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETTITLEA, style, reinterpret_cast<LPARAM>(title));
}

BOOL CPropertySheet::PressButton(int button) {
  if (!m_hWnd) return FALSE;
  ::SendMessageA(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  if (pages_.empty()) return -1;
  std::vector<PROPSHEETPAGEA> descriptions;
  for (CPropertyPage* page : pages_) {
    // A copy is filled in, so the page's own m_psp stays as it was set.
    PROPSHEETPAGEA d = page->m_psp;
    d.dwSize = sizeof d;
    d.hInstance = AfxGetResourceHandle();
    d.pszTemplate = page->m_lpszTemplateName ? page->m_lpszTemplateName : MAKEINTRESOURCEA(page->m_nIDHelp);
    d.pfnDlgProc = AfxPageProc;
    d.lParam = reinterpret_cast<LPARAM>(page);
    if (!page->m_strCaption.IsEmpty()) {
      d.dwFlags |= PSP_USETITLE;
      d.pszTitle = page->m_strCaption;
    }
    descriptions.push_back(d);
  }
  PROPSHEETHEADERA header = m_psh;
  header.dwSize = sizeof header;
  header.dwFlags |= PSH_PROPSHEETPAGE;
  // A modeless sheet would return at once with a window handle, and the result codes below would
  // not hold.
  header.dwFlags &= ~static_cast<DWORD>(PSH_MODELESS);
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = caption_;
  header.nPages = static_cast<UINT>(descriptions.size());
  // PropertySheetA reads the array in place, so descriptions must not change before it returns.
  header.ppsp = descriptions.data();
  CWnd* main = AfxGetMainWnd();
  CWnd* parent = m_pParentWnd ? m_pParentWnd : main;
  header.hwndParent = parent ? parent->m_hWnd : nullptr;
  // AfxPageProc stores the sheet's window only while this is null.
  m_hWnd = nullptr;
  INT_PTR result = ::PropertySheetA(&header);
  m_hWnd = nullptr;
  if (result < 0) return -1;
  // Zero means cancelled; a positive value means the sheet was finished or confirmed.
  if (IsWizard()) return result ? ID_WIZFINISH : IDCANCEL;
  return result ? IDOK : IDCANCEL;
}
