// CFieldSelect: the import wizard's field page (dialog 2001 with the
// category lists, 2010 without them): the table or statement, the source
// columns that become categories, new fields or connections to the host's
// fields, the import type and the identification column; Finish hands the
// connections to the host and starts the import.
#pragma once

#include <list>
#include <memory>

#include "kelmora/global_info.h"
#include "kelmora/xlistbox.h"
#include "platform/mfc/mfc.h"
#include "platform/user/dialog_template.h"

namespace kelmora {

class CFieldSelect : public CPropertyPage {
 public:
  enum { IDD_CATEGORIES = 2001, IDD_FIELDS = 2010 };
  // The template by the call's flag 0x10.
  CFieldSelect();
  ~CFieldSelect() override;

  CComboBox m_Tables;           // 2007
  CStatic m_RowCount;           // 2030
  CEdit m_Sql;                  // 2014
  CListBox m_Sources;           // 2009
  CXListBox m_Targets;          // 2001
  CComboBox m_TargetType;       // 2031
  CEdit m_TargetDecimals;       // 2032
  CListBox m_CategorySources;   // 2004
  CListBox m_Categories;        // 2000
  CButton m_AllFields;          // 2043
  CComboBox m_ImportType;       // 2016
  CComboBox m_IdentField;       // 2017
  CComboBox m_HiddenFields;     // 2015

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  void OnHelp() override;

  void LoadSourceColumns();
  void FillFieldLists();
  void ApplyImportType();
  void StoreSelection();
  void UpdateButtons();

  // The record of a target entry (null for none).
  cConnectListInfo* TargetRecord(int index) const;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void AddCategory();
  afx_msg void RemoveCategory();
  afx_msg void CategoryUp();
  afx_msg void CategoryDown();
  afx_msg void AddNewField();
  afx_msg void RemoveNewField();
  afx_msg void TargetUp();
  afx_msg void TargetDown();
  afx_msg void ConnectField();
  afx_msg void DisconnectField();
  afx_msg void ShowTargetType();
  afx_msg void SetTargetType();
  afx_msg void SetTargetDecimals();
  afx_msg void OnTableChanged();
  afx_msg void OnTest();
  afx_msg void OnImportTypeChanged();
  afx_msg void OnLoadDefinition();
  afx_msg void OnSaveDefinitionAs();
  afx_msg void OnListSelection() { UpdateButtons(); }

 private:
  enum class Kind { NewField, HostField, Connected };
  static Kind KindOf(const cConnectListInfo& record);
  // Adds an entry for the record (owned by the page until the entry goes)
  // at `index` (-1: the end); returns its index.
  int AddTarget(std::unique_ptr<cConnectListInfo> record, int index = -1);
  // Replaces the entry's text and colours after its record changed.
  void RedrawTarget(int index);
  void DeleteTarget(int index);
  void ClearTargets();
  int SelectedImportType() const;
  bool ConnectMode() const;
  bool InsertMode() const;
  CString DefaultStatementOfSelection() const;
  // A column back to the end of both source lists where it is missing.
  void ReturnColumn(const CString& column);
  // A source column that became a target leaves the source lists.
  void TakeSourceColumn(int source, const CString& column);
  void MoveEntry(CListBox& list, bool up);

  std::list<std::unique_ptr<cConnectListInfo>> records_;
  POINT initial_[4]{};  // 2012, 2013, 2019, 2020
  bool firstActivation_ = false;

  DECLARE_MESSAGE_MAP()
};

// The templates 2001 (with categories) and 2010.
const DialogTemplate& FieldPageTemplate(bool withCategories);

// The default statement of a table: MySQL "SELECT * FROM `db`.`table`"
// (backticks doubled), else the table quoted by the connection. Empty when
// the name cannot be quoted.
CString DefaultSelect(const CString& table);
// True when `statement` holds a default statement of `table`: the quoted
// form, or one of the forms definitions stored before names were quoted
// ("db.table" for MySQL, "[table]" and the bare name for ODBC).
bool StatementReadsTable(const CString& statement, const CString& table);

// Set when the wizard's Finish ran an import that failed, so that the
// import call reports failure although the wizard closed.
bool& WizardImportFailed();

}  // namespace kelmora
