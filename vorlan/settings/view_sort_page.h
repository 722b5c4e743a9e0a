// TListSortAndDisplayDialog: the page that edits one list view
// ("IDD_DISPLAY") or one sort definition ("IDD_SORT") of a database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/property_sheet.h"
#include "vorlan/engine/sort.h"

class TDBManager;

class TListSortAndDisplayDialog : public TPropertyPage {
 public:
  enum {
    kUpId = 101, kDownId = 102, kAvailableId = 124, kAllId = 125, kAddId = 126, kRemoveId = 127,
    kClearId = 128, kSelectedId = 129,
    // list view page
    kCaptionId = 103, kAlignmentId = 104, kWidthId = 105, kReadOnlyId = 106,
    // sort page
    kIgnoreCategoriesId = 103, kNotifyId = 104, kAscendingId = 130, kPunctuationId = 131,
  };

  // listView: the list view page (kind 0), else the sort page (kind 1).
  // A null name counts as empty; trailing blanks are not part of it.
  TListSortAndDisplayDialog(TPropertySheet* sheet, TDBManager* database, const char* name,
                            bool listView, TModule* module = nullptr);
  ~TListSortAndDisplayDialog() override;

  void SetupWindow() override;
  int SetActive() override;
  // Writes the definition back; the page may always be left.
  bool KillActive() override;
  void UpdateControls();

  TDBManager* Database;
  std::string DefinitionName;
  bool ListView;

 private:
  int Kind() const { return ListView ? 0 : 1; }
  TListAndSortDisplayFieldInfoData* Definition() const;
  bool Offered(int fieldIndex) const;
  TListSortAndDisplayFieldInfo* Current() const;
  void Add(bool current);
  void Remove(bool current);
  void ClearSelected();

  void CmAdd() { Add(true); UpdateControls(); }
  void CmAll() { Add(false); UpdateControls(); }
  void CmRemove() { Remove(true); UpdateControls(); }
  void CmClear() { Remove(false); UpdateControls(); }
  void CmUp();
  void CmDown();
  void EvSelection() { UpdateControls(); }
  void EvAscending();
  void EvPunctuation();
  void EvCaption();
  void EvWidth();
  void EvAlignment();
  void EvReadOnly();

  std::vector<std::unique_ptr<TListSortAndDisplayFieldInfo>> records_;  // item data of 129
  std::vector<std::unique_ptr<TControl>> controls_;
  TListBox* available_;
  TListBox* selected_;
  TComboBox* alignment_ = nullptr;
  TEdit* width_ = nullptr;
  bool updating_ = false;
  DECLARE_RESPONSE_TABLE(TListSortAndDisplayDialog);
};
