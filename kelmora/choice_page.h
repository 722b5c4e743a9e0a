// CChoicedialog: the first page of both wizards (dialog 2007): the kind of
// source or target (any ODBC database, a text file, MySQL), the text file,
// the MySQL login and the saved definitions.
#pragma once

#include <vector>

#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

class CChoicedialog : public CPropertyPage {
 public:
  CChoicedialog();

  // Dialog 2007.
  static DialogTemplate Template();

  CComboBox m_Definitions;
  CStatic m_TextPath;
  CStatic m_OdbcPath;
  CEdit m_Database;
  CEdit m_Host;
  CEdit m_Password;
  CEdit m_User;
  // The kind chosen last: -1 none, 0 ODBC, 1 text file, 2 MySQL.
  int m_LastKind = -1;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardNext() override;
  void OnHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnChooseTextFile();
  afx_msg void OnLoadDefinition();
  afx_msg void OnOdbc();
  afx_msg void OnTextFile();
  afx_msg void OnMySql();
  afx_msg void OnDefinitionSelected();
  DECLARE_MESSAGE_MAP()

 private:
  void Gather();
  void UpdateControls();
  void ChooseKind(int kind, int radio);
  void SaveIntoSelected();
  void ShowSelected();
  void ShowPath(CStatic& shown, CStatic& other);
  // The full paths of the list's entries after the first; an entry's item
  // data is its position here plus one.
  std::vector<CString> paths_;
};
