// CPropertySheet and CPropertyPage: property sheets and wizards over the
// window layer's PropertySheetA. A page is a CDialog on its template; the
// sheet's notifications reach its virtual handlers:
//   PSN_SETACTIVE -> OnSetActive (FALSE refuses the page)
//   PSN_KILLACTIVE -> OnKillActive (FALSE keeps it; the default validates
//                     the page's data exchange)
//   PSN_WIZNEXT / PSN_WIZBACK -> OnWizardNext / OnWizardBack (0: the next
//                     page in order, -1: stay, else the template id to show)
//   PSN_WIZFINISH -> OnWizardFinish (FALSE keeps the wizard open)
//   PSN_HELP -> OnHelp, PSN_APPLY -> OnApply, PSN_RESET -> OnReset,
//   PSN_QUERYCANCEL -> OnQueryCancel.
// In wizard mode DoModal answers ID_WIZFINISH or IDCANCEL, else IDOK or
// IDCANCEL; -1 when the sheet cannot be made.
#pragma once

#include <vector>

#include "platform/mfc/mfc_window.h"

#ifndef ID_WIZBACK
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025
#endif

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  CPropertyPage() = default;
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCTSTR templateName, UINT captionId = 0);

  // The page's description given to the sheet: m_psp.dwFlags takes
  // PSP_HASHELP (the sheet's Help button is enabled on this page) and
  // PSP_USETITLE with m_strCaption as the page's title.
  PROPSHEETPAGEA m_psp{};
  CString m_strCaption;

  void SetModified(BOOL changed = TRUE);
  // The sheet that shows the page (null outside a run).
  CPropertySheet* GetParentSheet() const;

  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  virtual LRESULT OnWizardBack() { return 0; }
  virtual LRESULT OnWizardNext() { return 0; }
  virtual BOOL OnWizardFinish() { return TRUE; }
  virtual BOOL OnApply() { return TRUE; }
  virtual void OnReset() {}
  virtual BOOL OnQueryCancel() { return TRUE; }
  virtual void OnHelp() {}

  // A page ends with its sheet: OK and Cancel are the sheet's.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
};

class CPropertySheet : public CWnd {
 public:
  CPropertySheet() = default;
  explicit CPropertySheet(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  // The sheet's header: m_psh.dwFlags takes PSH_HASHELP, PSH_NOAPPLYNOW...
  PROPSHEETHEADERA m_psh{};

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  BOOL SetActivePage(CPropertyPage* page);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCTSTR text);
  void SetTitle(LPCTSTR title, UINT style = 0);
  BOOL PressButton(int button);

  virtual INT_PTR DoModal();

  CWnd* m_pParentWnd = nullptr;

 private:
  friend class CPropertyPage;
  std::vector<CPropertyPage*> pages_;
  CString caption_;
};
