// CExportFields: the last page of the export wizard (dialog 2008): the
// target table's name, the exported columns in their order, appending to
// a text target; its Finish runs the export and offers to save the
// definition.
#pragma once

#include <vector>

#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

class CExportFields : public CPropertyPage {
 public:
  CExportFields();

  // Dialog 2008.
  static DialogTemplate Template();

  CButton m_Append;
  CListBox m_Targets;
  CListBox m_Sources;
  CEdit m_TableName;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  void OnHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnInsert();
  afx_msg void OnRemove();
  afx_msg void OnUp();
  afx_msg void OnDown();
  afx_msg void OnInsertAll();
  afx_msg void OnRemoveAll();
  afx_msg void OnSaveAs();
  afx_msg void OnChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void Gather();
  void UpdateControls();
  // An entry shows the column's caption; its item data is the column's
  // position in the export lists.
  int AddColumn(CListBox& list, size_t column);
  void Swap(int a, int b);
};

// The columns of the export: the exchange file's, or the host's fields,
// built at load, parallel by position.
std::vector<CString>& ExportCaptions();
std::vector<CString>& ExportNames();
