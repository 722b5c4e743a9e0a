// CDriverList: the driver and data-source page of both wizards (dialog
// 2000): the installed ODBC drivers, server and login, the file or folder
// of the source or target, and for an Access or Excel export the file
// version and whether an old target is deleted.
#pragma once

#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

class CDriverList : public CPropertyPage {
 public:
  CDriverList();

  // Dialog 2000.
  static DialogTemplate Template();

  CButton m_DeleteOld;
  CStatic m_Hint;
  CComboBox m_Versions;
  CButton m_OpenButton;
  CEdit m_Password;
  CEdit m_User;
  CEdit m_Database;
  CEdit m_Server;
  CButton m_Login;
  CButton m_IsServer;
  CListBox m_Drivers;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  void OnHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnOpenSource();
  afx_msg void OnDriverSelected();
  afx_msg void OnLoginClicked();
  afx_msg void OnServerClicked();
  afx_msg void OnVersionSelected();
  DECLARE_MESSAGE_MAP()

 private:
  void Gather();
  void UpdateControls();
  void ShowDataSource();
  bool AccessPreset() const;
};
