// TDatenFeldTypDialog, the page "Datenfelder konfigurieren": edits working
// copies of a database's fields and applies them all when it is left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/owl/property_sheet.h"
#include "vorlan/engine/fieldinfo.h"

class TDBManager;

class TDatenFeldTypDialog : public TPropertyPage {
 public:
  enum {
    kNameId = 101, kTypeId = 102, kStandardId = 103, kProgrammingId = 104, kTextKindId = 105,
    kSqlTypeId = 106, kDecimalsId = 107, kInitialId = 108, kCounterId = 109, kCounterStartId = 110,
    kMaxCharsId = 111, kMinimumFlagId = 112, kMinimumId = 113, kMaximumId = 114,
    kMaximumFlagId = 115, kFieldListId = 116, kNewId = 117, kDeleteId = 118, kUpId = 119,
    kDownId = 120, kCaptionId = 121, kReadOnlyId = 125, kChooseLinkId = 126,
    kLinkFieldId = 127, kLinkPathId = 3000,
  };

  // firstField: only its name is used (may be null).
  TDatenFeldTypDialog(TPropertySheet* sheet, const TDBFieldInfo* firstField, TDBManager* database,
                      TModule* module = nullptr);
  ~TDatenFeldTypDialog() override;

  void SetupWindow() override;
  int SetActive() override;
  // Stores the controls and applies every change to the database.
  bool KillActive() override;

  void SyncFieldControls();
  void EnableTypeControls();
  void CmNewField();
  void CmDeleteField();
  void CmChooseLinkDatabase();
  void CmUp();
  void CmDown();
  bool FieldNameExists(const std::string& name) const;

  const TDBFieldInfo* FirstField;
  TDBManager* Database;
  int ShownIndex = -1;
  std::vector<uint32_t> DeletedSerials;

 private:
  TDBFieldInfo* CopyAt(int index) const;
  void Store(TDBFieldInfo& copy);
  void Load(const TDBFieldInfo& copy);
  void Move(bool up);
  void Release(TDBFieldInfo* copy);

  std::vector<std::unique_ptr<TDBFieldInfo>> copies_;  // item data of the field list
  std::vector<std::unique_ptr<TControl>> controls_;
  TComboBox* fieldList_;
  TComboBox* linkFields_;
  TStatic* linkPath_;
  TEdit* edit_[5];
  bool linkChosen_ = false;  // "..." chose a database for the shown field  // decimals, counter start, character limit, minimum, maximum
  DECLARE_RESPONSE_TABLE(TDatenFeldTypDialog);
};
