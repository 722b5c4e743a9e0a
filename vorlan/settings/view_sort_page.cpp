// TListSortAndDisplayDialog and its templates IDD_DISPLAY and IDD_SORT.
#include "vorlan/settings/view_sort_page.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_sort_definitions.h"

namespace {

using Page = TListSortAndDisplayDialog;

// Pairs the text shown in the combo box with the code kept in a column's Alignment byte.
struct Alignment {
  const char* text;
  int code;
};
// The table order is the display order and does not follow the codes: "Rechts" stands at index 3
// but stores 1. The code therefore travels as item data, and nothing may use the list index in its
// place. Every code must fit a uint8_t, as EvAlignment narrows it.
constexpr Alignment kAlignments[] = {{"Standard", 255}, {"Links", 0}, {"Zentriert", 2}, {"Rechts", 1}};

// Builds the part both templates share. The control ids are the same on both pages, so one set of
// handlers serves both.
void AddLists(DialogTemplate& t, const char* rightLabel, short listHeight) {
  const DWORD label = SS_LEFT | WS_VISIBLE;
  // LBS_NOTIFY makes the list boxes report selection changes, without which EvSelection would not
  // run. LBS_SORT is left out on purpose of order: entries stay where they are put, and the order
  // in the right list is what KillActive stores.
  const DWORD list = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
  // The hex escape ends at the g because that is no hex digit. A letter from a to f in that place
  // would be read as part of the escape.
  t.items.push_back({-1, "STATIC", "Verf\xFCgbare Datenfelder:", label, 7, 7, 140, 8});
  t.items.push_back({Page::kAvailableId, "LISTBOX", "", list, 7, 18, 140, listHeight});
  t.items.push_back({Page::kAllId, "BUTTON", "Alle", button, 153, 22, 50, 14});
  t.items.push_back({Page::kAddId, "BUTTON", "-->", button, 153, 40, 50, 14});
  t.items.push_back({Page::kRemoveId, "BUTTON", "<--", button, 153, 58, 50, 14});
  t.items.push_back({Page::kClearId, "BUTTON", "Leeren", button, 153, 76, 50, 14});
  t.items.push_back({Page::kUpId, "BUTTON", "Nach oben", button, 153, 100, 50, 14});
  t.items.push_back({Page::kDownId, "BUTTON", "Nach unten", button, 153, 118, 50, 14});
  t.items.push_back({-1, "STATIC", rightLabel, label, 209, 7, 126, 8});
  t.items.push_back({Page::kSelectedId, "LISTBOX", "", list, 209, 18, 126, listHeight});
}

// Every constructor calls this, but call_once lets the templates be registered a single time per
// process. If a registration throws, the next call tries again.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    DialogTemplate display;
    display.name = "IDD_DISPLAY";
    display.caption = "Listenansicht";
    display.cx = 369;
    display.cy = 282;
    display.style = WS_CHILD | DS_CONTROL;
    // The lists end at 18 + 190 = 208, just above the row of the caption field at 212.
    AddLists(display, "Darzustellende Datenfelder:", 190);
    display.items.push_back({-1, "STATIC", "Anzeigename:", label, 209, 214, 50, 8});
    display.items.push_back({Page::kCaptionId, "EDIT", "", edit, 262, 212, 100, 12});
    display.items.push_back({-1, "STATIC", "Ausrichtung:", label, 209, 230, 50, 8});
    display.items.push_back({Page::kAlignmentId, "COMBOBOX", "",
                             CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 262, 228,
                             100, 80});
    display.items.push_back({-1, "STATIC", "Breite:", label, 209, 246, 50, 8});
    display.items.push_back({Page::kWidthId, "EDIT", "", edit, 262, 244, 50, 12});
    display.items.push_back({Page::kReadOnlyId, "BUTTON", "Schreibgesch\xFCtzt", check, 209, 262, 100, 10});
    RegisterDialogTemplate(nullptr, display);

    DialogTemplate sort;
    sort.name = "IDD_SORT";
    sort.caption = "Sortierung";
    sort.cx = 342;
    sort.cy = 227;
    sort.style = WS_CHILD | DS_CONTROL;
    // Here the lists end at 18 + 150 = 168, which leaves the check boxes from 174 on free.
    AddLists(sort, "Zu sortierende Datenfelder:", 150);
    sort.items.push_back({Page::kAscendingId, "BUTTON", "Aufsteigend", check, 209, 174, 126, 10});
    sort.items.push_back({Page::kPunctuationId, "BUTTON", "Punktuation als Symbol behandeln", check, 209, 188, 126, 10});
    sort.items.push_back({Page::kNotifyId, "BUTTON", "Kontrollelemente benachrichtigen", check, 7, 174, 140, 10});
    // Never shown; its stored value is kept.
    sort.items.push_back({Page::kIgnoreCategoriesId, "BUTTON",
                          "Kategorien ignorieren (gilt f. alle Datenfelder)",
                          BS_AUTOCHECKBOX, 7, 188, 140, 10});
    RegisterDialogTemplate(nullptr, sort);
  });
}

// Null gives an empty string. "Ort  " has its last non-blank at 2 and is cut from 3 on, giving
// "Ort"; a name of blanks alone becomes empty. Leading blanks and tabs stay.
std::string WithoutTrailingBlanks(const char* text) {
  std::string name = text != nullptr ? text : "";
  const size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  return name;
}

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }

}  // namespace

// One table serves both pages although ids 103 and 104 name different controls on each. The column
// handlers test ListView before they change anything. The check boxes for ignoring categories and
// for notifying have no entry, because they belong to the whole definition and are read in
// KillActive.
DEFINE_RESPONSE_TABLE1(TListSortAndDisplayDialog, TPropertyPage)
  EV_BN_CLICKED(TListSortAndDisplayDialog::kAddId, CmAdd),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kAllId, CmAll),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kRemoveId, CmRemove),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kClearId, CmClear),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kUpId, CmUp),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kDownId, CmDown),
  EV_LBN_SELCHANGE(TListSortAndDisplayDialog::kAvailableId, EvSelection),
  EV_LBN_SELCHANGE(TListSortAndDisplayDialog::kSelectedId, EvSelection),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kAscendingId, EvAscending),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kPunctuationId, EvPunctuation),
  EV_EN_CHANGE(TListSortAndDisplayDialog::kCaptionId, EvCaption),
  EV_EN_CHANGE(TListSortAndDisplayDialog::kWidthId, EvWidth),
  EV_CBN_SELCHANGE(TListSortAndDisplayDialog::kAlignmentId, EvAlignment),
  EV_BN_CLICKED(TListSortAndDisplayDialog::kReadOnlyId, EvReadOnly),
END_RESPONSE_TABLE;

// The base receives its template name from the parameter listView, since the member ListView is
// not yet set at that point. On the sort page alignment_ and width_ stay null, so they may be used
// only where ListView is true.
TListSortAndDisplayDialog::TListSortAndDisplayDialog(TPropertySheet* sheet, TDBManager* database,
                                                     const char* name, bool listView,
                                                     TModule* module)
    : TPropertyPage(sheet, listView ? "IDD_DISPLAY" : "IDD_SORT", nullptr, module),
      Database(database),
      // The stripped name governs creation and both lookups alike.
      DefinitionName(WithoutTrailingBlanks(name)),
      ListView(listView) {
  RegisterTemplates();
  // The plain pointers are for use only; controls_ owns the objects and deletes them.
  available_ = new TListBox(this, kAvailableId, module);
  selected_ = new TListBox(this, kSelectedId, module);
  controls_.emplace_back(available_);
  controls_.emplace_back(selected_);
  if (ListView) {
    alignment_ = new TComboBox(this, kAlignmentId, module);
    width_ = new TEdit(this, kWidthId, 0, module);
    controls_.emplace_back(alignment_);
    controls_.emplace_back(width_);
  }
}

// Members go in reverse order of declaration, so the controls are destroyed before the records
// that their item data points to.
TListSortAndDisplayDialog::~TListSortAndDisplayDialog() = default;

// Looks the definition up anew on each call, so no pointer is kept while entries are added
// elsewhere. Null means no database, no name, no settings or no such entry. KillActive writes
// through the result.
TListAndSortDisplayFieldInfoData* TListSortAndDisplayDialog::Definition() const {
  if (Database == nullptr || DefinitionName.empty()) return nullptr;
  TDBSettingsSets* settings = SettingsOf(*Database);
  if (settings == nullptr) return nullptr;
  TListAndSortDisplayFieldInfoMananger& manager = settings->ListAndSort;
  return manager.EntryAtPosition(manager.FindEntry(DefinitionName.c_str(), Kind()));
}

// Reads Database unchecked, so callers must have tested it. Excluded fields and running totals are
// refused on both pages; a running number is offered in a list view but not for sorting.
bool TListSortAndDisplayDialog::Offered(int fieldIndex) const {
  const TDBFieldInfo* field = Database->GetField(fieldIndex);
  if (field == nullptr || IsFieldExcluded(*field) || field->type.runningTotal != 0) return false;
  return ListView || field->type.runningNumber == 0;
}

// The item data of an entry is the address of its record. The record belongs to records_, so the
// pointer is good only until Remove or ClearSelected drops it.
TListSortAndDisplayFieldInfo* TListSortAndDisplayDialog::Current() const {
  const int index = selected_->GetSelIndex();
  if (index < 0) return nullptr;
  return reinterpret_cast<TListSortAndDisplayFieldInfo*>(selected_->GetItemData(index));
}

// Creates a missing definition with every offered field as a column, then prepares the fixed
// contents of the controls. The two lists are filled later, in SetActive.
void TListSortAndDisplayDialog::SetupWindow() {
  TPropertyPage::SetupWindow();
  TDBSettingsSets* settings = Database != nullptr ? SettingsOf(*Database) : nullptr;
  // Definition also gives null without settings or a name. Both are tested first so that such a
  // null is not taken for a definition still to be created.
  if (settings != nullptr && !DefinitionName.empty() && Definition() == nullptr) {
    TListAndSortDisplayFieldInfoData definition;
    definition.Kind = static_cast<uint8_t>(Kind());
    definition.Name = DefinitionName;
    for (int i = 0; i < Database->GetFieldCount(); ++i) {
      if (!Offered(i)) continue;
      const TDBFieldInfo* field = Database->GetField(i);
      TListSortAndDisplayFieldInfo column;
      column.FieldName = field->name;
      column.Caption = field->caption.empty() ? field->name : field->caption;
      definition.Columns.push_back(column);
    }
    settings->ListAndSort.AppendEntry(definition);
  }
  if (ListView) {
    for (const Alignment& a : kAlignments) {
      const int index = alignment_->AddString(a.text);
      // The code is attached at the index AddString returned, so it stays with its text wherever
      // the entry was placed.
      alignment_->SetItemData(index, a.code);
    }
    alignment_->SetSelIndex(0);
  } else {
    ::CheckDlgButton(HWindow, kAscendingId, BST_CHECKED);
    for (int id : {kPunctuationId, kIgnoreCategoriesId, kNotifyId}) {
      ::CheckDlgButton(HWindow, id, BST_UNCHECKED);
    }
  }
}

// The entries go before the records, so no entry is left pointing at a freed record.
void TListSortAndDisplayDialog::ClearSelected() {
  selected_->ClearList();
  records_.clear();
}

// Rebuilds both lists from the database and the stored definition. The page edits copies in
// records_, and changes that KillActive has not written back are lost here.
int TListSortAndDisplayDialog::SetActive() {
  available_->ClearList();
  ClearSelected();
  for (int i = 0; Database != nullptr && i < Database->GetFieldCount(); ++i) {
    if (Offered(i)) available_->AddString(Database->GetField(i)->name.c_str());
  }
  if (const TListAndSortDisplayFieldInfoData* definition = Definition()) {
    for (const TListSortAndDisplayFieldInfo& column : definition->Columns) {
      // Each copy is allocated on its own, so its address holds while records_ grows. Records
      // stored directly in the vector would move and leave the item data dangling.
      records_.push_back(std::make_unique<TListSortAndDisplayFieldInfo>(column));
      const int index = selected_->AddString(column.FieldName.c_str());
      selected_->SetItemData(index, reinterpret_cast<LPARAM>(records_.back().get()));
      // The start index -1 searches the whole list. A field in use is taken out of the left list
      // so that it is shown on one side only. A stored column whose field is no longer offered is
      // not found, and stays in the right list.
      const int found = static_cast<int>(available_->SendMessage(
          LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(column.FieldName.c_str())));
      if (found >= 0) available_->DeleteString(found);
    }
    // Selecting the first entry lets UpdateControls below show its values.
    if (selected_->GetCount() > 0) selected_->SetSelIndex(0);
    if (!ListView) {
      ::CheckDlgButton(HWindow, kIgnoreCategoriesId, definition->IgnoreCategories ? BST_CHECKED : BST_UNCHECKED);
      ::CheckDlgButton(HWindow, kNotifyId, definition->NotifyControls ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  UpdateControls();
  return TPropertyPage::SetActive();
}

// Takes the columns in list order, not in the order of records_, because moving an entry up or
// down changes only the list. Without a definition nothing is stored. The base class result is
// ignored.
bool TListSortAndDisplayDialog::KillActive() {
  if (TListAndSortDisplayFieldInfoData* definition = Definition()) {
    std::vector<TListSortAndDisplayFieldInfo> columns;
    for (int i = 0; i < selected_->GetCount(); ++i) {
      // Dereferenced without a test: every entry in the right list must carry a record, as
      // SetActive and Add see to.
      columns.push_back(*reinterpret_cast<TListSortAndDisplayFieldInfo*>(selected_->GetItemData(i)));
    }
    // The new columns are collected apart and put in place at the end, so an exception while
    // copying leaves the old ones untouched.
    definition->Columns = std::move(columns);
    if (!ListView) {
      definition->IgnoreCategories = Checked(HWindow, kIgnoreCategoriesId);
      definition->NotifyControls = Checked(HWindow, kNotifyId);
    }
  }
  TPropertyPage::KillActive();
  return true;
}

// With current set it moves the selected entry and stops. Otherwise it takes entry 0 again and
// again, as each move shortens the list, until the list is empty.
void TListSortAndDisplayDialog::Add(bool current) {
  while (available_->GetCount() > 0) {
    const int index = current ? available_->GetSelIndex() : 0;
    if (index < 0) return;
    auto record = std::make_unique<TListSortAndDisplayFieldInfo>();
    // A single added field takes its sort settings from the check boxes as they stand. Fields
    // added all at once keep the defaults of a new record.
    if (current && !ListView) {
      record->Ascending = Checked(HWindow, kAscendingId);
      record->PunctuationAsSymbol = Checked(HWindow, kPunctuationId);
    }
    std::string text;
    // A failed move ends the loop, which would otherwise try the same entry for ever. After a move
    // the new entry is found through the selection of the right list, so the move must leave it
    // selected there.
    if (!MoveItemToList(available_, selected_, index, 0, text)) return;
    // The list carries no pointer: the record goes on the moved entry.
    selected_->SetItemData(selected_->GetSelIndex(), reinterpret_cast<LPARAM>(record.get()));
    record->FieldName = text;
    // Database is not null here, because both lists stay empty without one.
    const TDBFieldInfo* field = Database->GetFieldByName(text.c_str());
    record->Caption = field != nullptr && !field->caption.empty() ? field->caption : text;
    // Moving the unique_ptr does not move the record, so the address already stored as item data
    // still holds.
    records_.push_back(std::move(record));
    if (current) return;
  }
}

// The column's settings are lost with its record; adding the field again starts from a new one.
void TListSortAndDisplayDialog::Remove(bool current) {
  while (selected_->GetCount() > 0) {
    const int index = current ? selected_->GetSelIndex() : 0;
    if (index < 0) return;
    // Fetched before the move, since the entry and its item data leave this list with it.
    auto* record = reinterpret_cast<TListSortAndDisplayFieldInfo*>(selected_->GetItemData(index));
    std::string text;
    if (!MoveItemToList(selected_, available_, index, 0, text)) return;
    // Matched by address rather than by field name, so that of two columns with the same name the
    // right one goes.
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [record](const auto& owned) { return owned.get() == record; }),
                   records_.end());
    if (current) return;
  }
}

// Only the list entry moves, and its item data must go with it. The buttons are then set anew,
// since they depend on the position.
void TListSortAndDisplayDialog::CmUp() {
  int from = 0;
  int to = 0;
  MoveListItemUp(selected_, &from, &to);
  UpdateControls();
}

void TListSortAndDisplayDialog::CmDown() {
  int from = 0;
  int to = 0;
  MoveListItemDown(selected_, &from, &to);
  UpdateControls();
}

// The automatic check box has already changed when the click arrives, so the new state is read. No
// test of updating_ is needed, as CheckDlgButton sends no click.
void TListSortAndDisplayDialog::EvAscending() {
  if (TListSortAndDisplayFieldInfo* column = Current(); column != nullptr && !ListView) {
    column->Ascending = Checked(HWindow, kAscendingId);
  }
}

void TListSortAndDisplayDialog::EvPunctuation() {
  if (TListSortAndDisplayFieldInfo* column = Current(); column != nullptr && !ListView) {
    column->PunctuationAsSymbol = Checked(HWindow, kPunctuationId);
  }
}

// Setting the text of an edit field also reports a change. Without the updating_ test, the
// clearing in UpdateControls would write an empty caption into the selected column before it is
// shown.
void TListSortAndDisplayDialog::EvCaption() {
  if (TListSortAndDisplayFieldInfo* column = Current(); column != nullptr && ListView && !updating_) {
    GetWindowString(column->Caption, ::GetDlgItem(HWindow, kCaptionId));
  }
}

// A number of 3000000000 is stored as 2147483647. Converting it without the clamp would be
// undefined.
void TListSortAndDisplayDialog::EvWidth() {
  if (TListSortAndDisplayFieldInfo* column = Current(); column != nullptr && ListView && !updating_) {
    // Clamped: the width is an int32.
    column->Width = static_cast<int32_t>(
        std::clamp<long double>(GetEditNumber(0, width_), INT32_MIN, INT32_MAX));
  }
}

// Stores the item data, not the index: choosing "Rechts" at index 3 writes 1. With nothing chosen
// the column keeps its value.
void TListSortAndDisplayDialog::EvAlignment() {
  TListSortAndDisplayFieldInfo* column = Current();
  if (column == nullptr || !ListView) return;
  const int index = alignment_->GetSelIndex();
  if (index >= 0) column->Alignment = static_cast<uint8_t>(alignment_->GetItemData(index));
}

void TListSortAndDisplayDialog::EvReadOnly() {
  if (TListSortAndDisplayFieldInfo* column = Current(); column != nullptr && ListView) {
    column->ReadOnly = Checked(HWindow, kReadOnlyId);
  }
}

// Must run after each change to the lists or the selection. The move buttons follow the position:
// with c = 0 and n = 1 both are off, with c = 0 and n = 3 only down is on.
void TListSortAndDisplayDialog::UpdateControls() {
  const int c = selected_->GetSelIndex();
  const int n = selected_->GetCount();
  const bool availableChosen = available_->GetSelIndex() >= 0;
  ::EnableWindow(::GetDlgItem(HWindow, kAllId), availableChosen);
  ::EnableWindow(::GetDlgItem(HWindow, kAddId), availableChosen);
  ::EnableWindow(::GetDlgItem(HWindow, kClearId), n > 0);
  ::EnableWindow(::GetDlgItem(HWindow, kRemoveId), c >= 0);
  ::EnableWindow(::GetDlgItem(HWindow, kUpId), c > 0);
  ::EnableWindow(::GetDlgItem(HWindow, kDownId), c >= 0 && c < n - 1);
  const TListSortAndDisplayFieldInfo* column = Current();
  if (ListView) {
    for (int id : {kCaptionId, kAlignmentId, kWidthId, kReadOnlyId}) {
      ::EnableWindow(::GetDlgItem(HWindow, id), c >= 0);
    }
    // Held over both the clearing and the filling, as each changes the edit fields and so calls
    // EvCaption and EvWidth.
    updating_ = true;
    ::SetDlgItemTextA(HWindow, kCaptionId, "");
    ::SetDlgItemTextA(HWindow, kWidthId, "");
    ::CheckDlgButton(HWindow, kReadOnlyId, BST_UNCHECKED);
    if (column != nullptr) {
      int index = 0;
      // A stored code that is not in the table leaves the combo box without a choice, and the
      // column keeps that code until another is picked.
      if (!SelectItemByData(alignment_, column->Alignment, &index)) alignment_->SetSelIndex(-1);
      SetWindowString(column->Caption, ::GetDlgItem(HWindow, kCaptionId));
      SetEditNumber(column->Width, 0, width_);
      ::CheckDlgButton(HWindow, kReadOnlyId, column->ReadOnly ? BST_CHECKED : BST_UNCHECKED);
    }
    updating_ = false;
  } else {
    // With no column selected the boxes are disabled but keep their last state, which Add then
    // uses for the next single field.
    for (int id : {kAscendingId, kPunctuationId}) ::EnableWindow(::GetDlgItem(HWindow, id), c >= 0);
    if (column != nullptr) {
      ::CheckDlgButton(HWindow, kPunctuationId, column->PunctuationAsSymbol ? BST_CHECKED : BST_UNCHECKED);
      ::CheckDlgButton(HWindow, kAscendingId, column->Ascending ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}
