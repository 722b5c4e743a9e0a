// TDBFieldMapPage, "Datenfelder": which fields a settings set works on.
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/settings_pages.h"

// Splits a database's fields between two list boxes, those still available and those a settings
// set uses, and keeps the used names in their order. SetActive builds both lists from the database
// and the stored names, the buttons move entries between or within them, and KillActive writes the
// active list back. Until then the edits live in the list boxes alone. Every handler ends in
// UpdateButtons, because each change can alter what may be pressed next.
DEFINE_RESPONSE_TABLE1(TDBFieldMapPage, TPropertyPage)
  EV_BN_CLICKED(kFieldMapAddId, AddField),
  EV_BN_CLICKED(kFieldMapRemoveId, RemoveField),
  EV_BN_CLICKED(kFieldMapUpId, MoveUp),
  EV_BN_CLICKED(kFieldMapDownId, MoveDown),
  EV_BN_CLICKED(kFieldMapAllId, AddAll),
  EV_BN_CLICKED(kFieldMapClearId, ClearAll),
  EV_LBN_SELCHANGE(kFieldMapAvailableId, SelectionChanged),
  EV_LBN_SELCHANGE(kFieldMapActiveId, SelectionChanged),
END_RESPONSE_TABLE;

TDBFieldMapPage::TDBFieldMapPage(TPropertySheet* sheet, TDBManager* database, TUSStrings& fields, TModule* module)
    : TPropertyPage(sheet, "IDD_DBFIELD_MAP", "Datenfelder", module),
      Database(database),
      Fields(fields),
      Available(new TListBox(this, kFieldMapAvailableId, module)),
      Active(new TListBox(this, kFieldMapActiveId, module)) {
  RegisterSettingsPageTemplates();
}

TDBFieldMapPage::~TDBFieldMapPage() {
  delete Active;
  delete Available;
}

// Without a database, or where it gives no field, nothing is offered. Fields with a running
// number, a running total or a non-zero reservedByteC are held back.
bool TDBFieldMapPage::IsOffered(int index) const {
  const TDBFieldInfo* field = Database ? Database->GetField(index) : nullptr;
  return field && field->type.reservedByteC == 0 && field->type.runningNumber == 0 && field->type.runningTotal == 0;
}

// Empties both lists and puts every offered field into one of them, in database order.
void TDBFieldMapPage::FillOffered(bool active) {
  Active->ClearList();
  Available->ClearList();
  TListBox* target = active ? Active : Available;
  const int count = Database ? Database->GetFieldCount() : 0;
  for (int i = 0; i < count; ++i) {
    if (IsOffered(i)) target->AddString(Database->GetField(i)->name.c_str());
  }
}

int TDBFieldMapPage::SetActive() {
  FillOffered(false);
  // With offered fields A, B, C and stored names C, A, the active list becomes C, A and B stays
  // available. A stored name the database does not offer is still listed as active, so it is not
  // lost.
  for (int i = 0; i < Fields.GetCount(); ++i) {
    const char* name = Fields.At(i).c_str();
    Active->AddString(name);
    const int available = Available->FindExactString(name, -1);
    if (available >= 0) Available->DeleteString(available);
  }
  UpdateButtons();
  return TPropertyPage::SetActive();
}

// The stored names are rebuilt from the active list, whose order becomes the stored order.
bool TDBFieldMapPage::KillActive() {
  Fields.Clear();
  std::string name;
  for (int i = 0; i < Active->GetCount(); ++i) {
    GetListString(Active, i, name);
    Fields.Add(name.c_str());
  }
  return TPropertyPage::KillActive();
}

int TDBFieldMapPage::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TDBFieldMapPage::AddField() {
  std::string text;
  MoveItemToList(Available, Active, Available->GetSelIndex(), 0, text);
  UpdateButtons();
}

void TDBFieldMapPage::RemoveField() {
  std::string text;
  MoveItemToList(Active, Available, Active->GetSelIndex(), 0, text);
  UpdateButtons();
}

void TDBFieldMapPage::MoveUp() {
  MoveListItemUp(Active, nullptr, nullptr);
  UpdateButtons();
}

void TDBFieldMapPage::MoveDown() {
  MoveListItemDown(Active, nullptr, nullptr);
  UpdateButtons();
}

// Starts over from the database: an order arranged by hand is replaced, and active names that are
// not offered disappear.
void TDBFieldMapPage::AddAll() {
  FillOffered(true);
  UpdateButtons();
}

void TDBFieldMapPage::ClearAll() {
  FillOffered(false);
  UpdateButtons();
}

void TDBFieldMapPage::SelectionChanged() { UpdateButtons(); }

// Of three active entries, the first can only go down, the last only up; a single entry can do
// neither. With no selection the index is -1, which switches off removing and both moves.
void TDBFieldMapPage::UpdateButtons() {
  const int active = Active->GetSelIndex();
  const int activeCount = Active->GetCount();
  auto enable = [this](int id, bool on) { EnableWindow(GetDlgItem(id), on ? TRUE : FALSE); };
  enable(kFieldMapAllId, Available->GetCount() > 0);
  enable(kFieldMapClearId, activeCount > 0);
  enable(kFieldMapRemoveId, active >= 0);
  enable(kFieldMapAddId, Available->GetSelIndex() >= 0);
  enable(kFieldMapUpId, active > 0);
  enable(kFieldMapDownId, active >= 0 && active < activeCount - 1);
}
