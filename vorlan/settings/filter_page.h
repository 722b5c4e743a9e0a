// TFilterDialog, the page "Filter erzeugen/ändern": creates, renames and
// removes the named filters of a database and edits their condition rows.
// It works on the database's own filter list: every change takes effect at
// once, and a cancelled sheet keeps it. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/property_sheet.h"

class TDBManager;
struct TDBFilterParts;
struct TDBFilterPartsItem;

class TFilterDialog : public TPropertyPage {
 public:
  enum {
    kValueId = 101, kInternalNamesId = 102, kWildcardId = 103, kBeginsWithId = 104,
    kNewFilterId = 117, kRenameId = 118, kRemoveFilterId = 119, kNewRowId = 120,
    kRemoveRowId = 126, kConnectiveId = 201, kFieldId = 202, kConditionId = 204,
    kCloseBracketId = 205, kOpenBracketId = 206, kNameId = 207, kRowListId = 208,
    kCaseSensitiveId = 209, kWholeWordId = 210,
  };

  // The database is not owned and must outlive the page.
  TFilterDialog(TPropertySheet* sheet, TDBManager* database, TModule* module = nullptr);
  ~TFilterDialog() override;

  void SetupWindow() override;
  int SetActive() override;
  void Help() override;

  int CurrentFilter = -1;  // index in the database's filter list
  int CurrentRow = -1;     // index of the row shown in the controls
  TDBManager* Database;
  // Selected in the name box at activation when not empty (a prefix).
  std::string PreselectedName;

 private:
  TDBFilterPartsItem* Filter() const;
  TDBFilterParts* Row() const;
  std::string FieldText(int fieldIndex) const;
  std::string LineOf(TDBFilterParts& row) const;
  void FillFields();
  // The name from 207's edit, trimmed; empty (with its box) when refused.
  bool TakeName(std::string& name);
  void StoreControls(TDBFilterParts& row);
  void ShowRow(const TDBFilterParts& row);

  void ShowFilter();
  void Sync();
  void CmNewFilter();
  void CmRename();
  void CmRemoveFilter();
  void CmNewRow();
  void CmRemoveRow();
  void CmInternalNames();
  void EvRowChange();
  void EvControlChange();

  std::vector<std::unique_ptr<TControl>> controls_;
  TComboBox* connective_;
  TComboBox* openBracket_;
  TComboBox* field_;
  TComboBox* condition_;
  TComboBox* closeBracket_;
  TComboBox* name_;
  TListBox* rows_;
  bool rewriteLines_ = true;
  bool storeOnly_ = false;
  bool writingValue_ = false;
  bool internalNames_ = false;
  DECLARE_RESPONSE_TABLE(TFilterDialog);
};
