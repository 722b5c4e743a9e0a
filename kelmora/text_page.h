// CTextImport3: the wizards' text-file page (dialog 2006): the field
// separator, the text delimiter and the header line; in import mode also a
// preview of the text source whose columns the user renames and types.
#pragma once

#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

namespace kelmora {

class CTextImport3 : public CPropertyPage {
 public:
  enum { IDD = 2006 };
  CTextImport3();

  CEdit m_Decimals;       // 2006
  CComboBox m_Type;       // 2015
  CEdit m_FieldTitle;     // 2004
  CListCtrl m_Preview;    // 2000
  CButton m_Header;       // 2001
  CComboBox m_Delimiter;  // 2007
  CEdit m_UserSeparator;  // 2003
  int m_SelectedColumn = -1;
  int m_DecimalsValue = 0;

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  void OnHelp() override;

  // Settings of the page into the definition (the selected column's too).
  void GatherPage();
  // Rescans the text source and fills the preview (import mode).
  void RefreshPreview();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSeparatorClicked();
  afx_msg void OnHeaderClicked();
  afx_msg void OnDelimiterChanged();
  afx_msg void OnTypeChanged();
  afx_msg void OnUserSeparatorChanged();
  afx_msg void OnFieldTitleChanged();
  afx_msg void OnColumnClick(NMHDR* header, LRESULT* result);
  afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);

 private:
  void StoreColumn(bool withName);
  void EnableDecimalsForType();
  bool suppressTitle_ = false;  // the page writes 2004 itself
  bool updateSeparator_ = true;  // off while the page writes 2003

  DECLARE_MESSAGE_MAP()
};

// The page's template.
const DialogTemplate& TextPageTemplate();

}  // namespace kelmora
