// TFilterDialog and its template IDD_FILTER.
#include "vorlan/settings/filter_page.h"

#include <algorithm>
#include <mutex>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/seams.h"
#include "vorlan/settings/settings_pages.h"

namespace {

using Page = TFilterDialog;

// A text shown in a combo box and the number a filter row stores for it.
struct Choice {
  const char* text;
  int data;
};
// The connective box sorts its entries, so positions differ from these numbers: "und" lands at
// position 2 but carries 1. Always go through the item data.
constexpr Choice kConnectives[] = {{"", 0}, {"und", 1}, {"oder", 2}};
// The literals are split after \xDF because the following "e" is a hex digit and would otherwise
// be read as part of the escape.
constexpr Choice kConditions[] = {{"kleiner", 0}, {"kleiner gleich", 1}, {"gleich", 2},
                                  {"ungleich", 3}, {"gr\xF6\xDF" "er", 4},
                                  {"gr\xF6\xDF" "er gleich", 5}};

// The longest texts the page takes: the edits are limited to them, so
// nothing typed is cut silently.
constexpr int kMaxName = 1023;
constexpr int kMaxValue = 4095;

// Each page's constructor calls this; the once flag keeps the template from being registered
// again.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_FILTER";
    t.caption = "Filter erzeugen/\xE4ndern";
    t.cx = 390;
    t.cy = 206;
    t.style = WS_CHILD | DS_CONTROL;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    auto add = [&t](int id, const char* cls, const char* text, DWORD style, short x, short y,
                    short cx, short cy) { t.items.push_back({id, cls, text, style, x, y, cx, cy}); };
    add(-1, "BUTTON", "Filter", group, 7, 4, 376, 44);
    add(-1, "STATIC", "Name des Filters:", label, 14, 17, 62, 8);
    // This box is unsorted on purpose: a name's position is also its index in Database->filters.
    // It is a drop-down with an edit part because new names are typed into it.
    add(Page::kNameId, "COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE,
        78, 15, 150, 90);
    add(Page::kNewFilterId, "BUTTON", "&Neu", button, 236, 14, 44, 14);
    add(Page::kRenameId, "BUTTON", "&Umbenennen", button, 284, 14, 48, 14);
    add(Page::kRemoveFilterId, "BUTTON", "&Entfernen", button, 336, 14, 40, 14);
    add(-1, "BUTTON", "Abfragen", group, 7, 52, 376, 150);
    add(-1, "STATIC", "Verkn\xFCpfung:", label, 14, 64, 44, 8);
    add(-1, "STATIC", "Klammer:", label, 62, 64, 32, 8);
    add(-1, "STATIC", "Datenfeld:", label, 98, 64, 86, 8);
    add(-1, "STATIC", "Bedingung:", label, 188, 64, 60, 8);
    add(-1, "STATIC", "Wert:", label, 252, 64, 80, 8);
    add(-1, "STATIC", "Klammer:", label, 336, 64, 40, 8);
    add(Page::kConnectiveId, "COMBOBOX", "", list | CBS_SORT, 14, 74, 44, 60);
    // The bracket boxes are unsorted, so position 0 stays the empty entry and 1 the bracket, which
    // ShowRow relies on.
    add(Page::kOpenBracketId, "COMBOBOX", "", list, 62, 74, 32, 40);
    add(Page::kFieldId, "COMBOBOX", "", list | CBS_SORT, 98, 74, 86, 100);
    add(Page::kConditionId, "COMBOBOX", "", list, 188, 74, 60, 80);
    add(Page::kValueId, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 252, 74, 80, 12);
    add(Page::kCloseBracketId, "COMBOBOX", "", list, 336, 74, 40, 40);
    // Unsorted as well: a line's position is the index of its row in the filter.
    add(Page::kRowListId, "LISTBOX", "",
        LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | WS_VISIBLE, 14, 92, 180, 104);
    add(Page::kCaseSensitiveId, "BUTTON", "Gross/Kleinschreibung beachten (Textfelder)", check, 200, 92,
        178, 10);
    add(Page::kWholeWordId, "BUTTON", "Ganzes Wort (Textfelder)", check, 200, 104, 178, 10);
    add(Page::kWildcardId, "BUTTON", "Suche mit Platzhalter (*)", check, 200, 116, 178, 10);
    add(Page::kBeginsWithId, "BUTTON", "Zu suchendes Wort beginnt mit Wert", check, 200, 128, 178, 10);
    add(Page::kNewRowId, "BUTTON", "Neu", button, 200, 146, 50, 14);
    add(Page::kRemoveRowId, "BUTTON", "Entfernen", button, 254, 146, 50, 14);
    add(Page::kInternalNamesId, "BUTTON", "Interne Feldnamen anzeigen", check, 200, 182, 178, 10);
    RegisterDialogTemplate(nullptr, t);
  });
}

void Fill(TComboBox* box, const Choice* choices, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A sorted box may insert the text anywhere, so the number is attached at the index AddString
    // returns.
    const int index = box->AddString(choices[i].text);
    box->SetItemData(index, choices[i].data);
  }
}

// Gives -1 when nothing is selected; callers must handle it before using it as a value or index.
int SelectedData(const TComboBox* box) {
  const int index = box->GetSelIndex();
  return index < 0 ? -1 : static_cast<int>(box->GetItemData(index));
}

std::string SelectedText(TComboBox* box) {
  std::string text;
  GetSelectedString(box, text);
  return text;
}

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { ::CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

int Box(HWND owner, const char* text, UINT type) {
  return ::MessageBoxA(owner, text, EngineProductCaption().c_str(), type);
}

// A fresh row: no connective, "equal", everything else empty.
TDBFilterParts FreshRow(const std::string& fieldName) {
  TDBFilterParts row;
  row.FieldName = fieldName;
  row.Condition = 2;
  return row;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TFilterDialog, TPropertyPage)
  EV_BN_CLICKED(TFilterDialog::kNewFilterId, CmNewFilter),
  EV_BN_CLICKED(TFilterDialog::kRenameId, CmRename),
  EV_BN_CLICKED(TFilterDialog::kRemoveFilterId, CmRemoveFilter),
  EV_BN_CLICKED(TFilterDialog::kNewRowId, CmNewRow),
  EV_BN_CLICKED(TFilterDialog::kRemoveRowId, CmRemoveRow),
  EV_BN_CLICKED(TFilterDialog::kInternalNamesId, CmInternalNames),
  EV_CBN_SELCHANGE(TFilterDialog::kNameId, ShowFilter),
  EV_LBN_SELCHANGE(TFilterDialog::kRowListId, EvRowChange),
  EV_BN_CLICKED(TFilterDialog::kWholeWordId, EvControlChange),
  EV_BN_CLICKED(TFilterDialog::kCaseSensitiveId, EvControlChange),
  EV_BN_CLICKED(TFilterDialog::kWildcardId, EvControlChange),
  EV_BN_CLICKED(TFilterDialog::kBeginsWithId, EvControlChange),
  EV_CBN_SELCHANGE(TFilterDialog::kConnectiveId, EvControlChange),
  EV_CBN_SELCHANGE(TFilterDialog::kOpenBracketId, EvControlChange),
  EV_CBN_SELCHANGE(TFilterDialog::kFieldId, EvControlChange),
  EV_CBN_SELCHANGE(TFilterDialog::kConditionId, EvControlChange),
  EV_CBN_SELCHANGE(TFilterDialog::kCloseBracketId, EvControlChange),
  EV_EN_CHANGE(TFilterDialog::kValueId, EvControlChange),
END_RESPONSE_TABLE;

TFilterDialog::TFilterDialog(TPropertySheet* sheet, TDBManager* database, TModule* module)
    : TPropertyPage(sheet, "IDD_FILTER", nullptr, module), Database(database) {
  RegisterTemplate();
  connective_ = new TComboBox(this, kConnectiveId, module);
  openBracket_ = new TComboBox(this, kOpenBracketId, module);
  field_ = new TComboBox(this, kFieldId, module);
  condition_ = new TComboBox(this, kConditionId, module);
  closeBracket_ = new TComboBox(this, kCloseBracketId, module);
  name_ = new TComboBox(this, kNameId, module);
  rows_ = new TListBox(this, kRowListId, module);
  // controls_ takes ownership of all seven; the named members are plain pointers for use and must
  // not be deleted.
  for (TControl* control : std::initializer_list<TControl*>{connective_, openBracket_, field_, condition_,
                                                            closeBracket_, name_, rows_}) {
    controls_.emplace_back(control);
  }
  // OWL counts the terminating null in the limit.
  controls_.emplace_back(new TEdit(this, kValueId, kMaxValue + 1, module));
}

TFilterDialog::~TFilterDialog() = default;

// CurrentFilter indexes both the name box and the filter list. Null stands for no database, no
// selection or an index out of range, and the handlers use it as their test.
TDBFilterPartsItem* TFilterDialog::Filter() const {
  if (Database == nullptr || CurrentFilter < 0 ||
      static_cast<size_t>(CurrentFilter) >= Database->filters.size()) {
    return nullptr;
  }
  return Database->filters[static_cast<size_t>(CurrentFilter)].get();
}

// The pointer leads into the filter's row vector, so it is no longer valid once a row is added or
// erased; fetch it again afterwards.
TDBFilterParts* TFilterDialog::Row() const {
  TDBFilterPartsItem* filter = Filter();
  if (filter == nullptr || CurrentRow < 0 || static_cast<size_t>(CurrentRow) >= filter->Rows.size()) {
    return nullptr;
  }
  return &filter->Rows[static_cast<size_t>(CurrentRow)];
}

// The caption is used unless internal names are switched on or the caption is empty. FillFields
// and ShowRow both take their text from here, so that looking up a field's text finds its entry.
// Needs a database.
std::string TFilterDialog::FieldText(int fieldIndex) const {
  const TDBFieldInfo* field = Database->GetField(fieldIndex);
  if (field == nullptr) return std::string();
  return internalNames_ || field->caption.empty() ? field->name : field->caption;
}

std::string TFilterDialog::LineOf(TDBFilterParts& row) const {
  std::string line;
  row.AppendQueryText(Database, line, false, !internalNames_);
  return line;
}

void TFilterDialog::FillFields() {
  field_->ClearList();
  for (int i = 0; Database != nullptr && i < Database->GetFieldCount(); ++i) {
    // The box is sorted, so the field's database index travels as item data.
    const int index = field_->AddString(FieldText(i).c_str());
    field_->SetItemData(index, i);
  }
  // Selects the alphabetically first field, which need not be field 0.
  field_->SetSelIndex(0);
}

void TFilterDialog::SetupWindow() {
  TPropertyPage::SetupWindow();
  name_->SendMessage(CB_LIMITTEXT, kMaxName);
  for (TComboBox* box : {openBracket_, closeBracket_}) box->AddString("");
  openBracket_->AddString("(");
  closeBracket_->AddString(")");
  Fill(connective_, kConnectives, std::size(kConnectives));
  Fill(condition_, kConditions, std::size(kConditions));
  connective_->SetSelIndex(0);
  condition_->SetSelIndex(0);
}

// The field box must be filled before ShowFilter, which selects the row's field in it. Each later
// selection overrides the earlier one: the first filter, then the database's default, then
// PreselectedName.
int TFilterDialog::SetActive() {
  name_->ClearList();
  FillFields();
  if (Database != nullptr) {
    for (const auto& filter : Database->filters) name_->AddString(filter->Name.c_str());
    name_->SetSelIndex(0);
    // A prefix, without regard to case; without a match the selection stays.
    name_->SetSelString(Database->defaultFilter.c_str(), -1);
    if (!PreselectedName.empty()) name_->SetSelString(PreselectedName.c_str(), -1);
  }
  ShowFilter();
  // A database without filters gets one as soon as the page is shown: the name is put into the box
  // and then takes the same path as a typed one.
  if (Database != nullptr && Database->filters.empty()) {
    ::SetWindowTextA(name_->GetHandle(), "Neuer Filter");
    CmNewFilter();
  }
  return TPropertyPage::SetActive();
}

void TFilterDialog::Help() { ShowSettingsHelp(HWindow, 30); }

void TFilterDialog::ShowFilter() {
  CurrentFilter = name_->GetSelIndex();
  // Cleared before Sync runs, because the controls still show a row of the previous filter, and
  // Sync would store them into the new filter's row of that number.
  CurrentRow = -1;
  TDBFilterPartsItem* filter = Filter();
  if (filter == nullptr) CurrentFilter = -1;
  for (int id : {kNewRowId, kRemoveRowId, kRenameId, kRemoveFilterId}) {
    ::EnableWindow(::GetDlgItem(HWindow, id), filter != nullptr);
  }
  rows_->ClearList();
  if (filter != nullptr) {
    for (TDBFilterParts& row : filter->Rows) rows_->AddString(LineOf(row).c_str());
    // Selecting by code sends no change message, so Sync is called by hand below. In an empty list
    // nothing gets selected and Sync stops at the missing row.
    rows_->SetSelIndex(0);
  }
  Sync();
}

void TFilterDialog::StoreControls(TDBFilterParts& row) {
  // No selection (-1) is stored as 0, no connective.
  row.Connective = static_cast<int16_t>(std::max(0, SelectedData(connective_)));
  row.OpenBracket = SelectedText(openBracket_);
  const int fieldIndex = SelectedData(field_);
  const TDBFieldInfo* field = fieldIndex >= 0 ? Database->GetField(fieldIndex) : nullptr;
  // The name is stored, also while the box shows captions.
  row.FieldName = field != nullptr ? field->name : "???";
  row.Condition = static_cast<int16_t>(std::max(0, SelectedData(condition_)));
  GetWindowString(row.Value, ::GetDlgItem(HWindow, kValueId));
  if (row.Value.size() > static_cast<size_t>(kMaxValue)) row.Value.resize(kMaxValue);
  row.SpareOption = 0;
  row.CloseBracket = SelectedText(closeBracket_);
  // With an empty value the whole-word option is set even if its box is not ticked.
  row.WholeWord = Checked(HWindow, kWholeWordId) || row.Value.empty();
  row.CaseSensitive = Checked(HWindow, kCaseSensitiveId);
  row.BeginsWith = Checked(HWindow, kBeginsWithId);
  row.Wildcard = Checked(HWindow, kWildcardId);
}

void TFilterDialog::ShowRow(const TDBFilterParts& row) {
  int index = 0;
  SelectItemByData(connective_, row.Connective, &index);
  // Any non-empty bracket text selects entry 1.
  openBracket_->SetSelIndex(row.OpenBracket.empty() ? 0 : 1);
  int fieldIndex = -1;
  if (Database->GetFieldByName(row.FieldName.c_str(), &fieldIndex) != nullptr) {
    field_->SetSelString(FieldText(fieldIndex).c_str(), -1);
  }
  SelectItemByData(condition_, row.Condition, &index);
  std::string shown;
  GetWindowString(shown, ::GetDlgItem(HWindow, kValueId));
  // Setting the text sends a change message at once, while the closing bracket and the check boxes
  // still show the previous row. writingValue_ makes EvControlChange ignore it, otherwise that
  // mixture would be stored.
  if (shown != row.Value) {
    writingValue_ = true;
    SetWindowString(row.Value, ::GetDlgItem(HWindow, kValueId));
    writingValue_ = false;
  }
  closeBracket_->SetSelIndex(row.CloseBracket.empty() ? 0 : 1);
  Check(HWindow, kWholeWordId, row.WholeWord != 0);
  Check(HWindow, kCaseSensitiveId, row.CaseSensitive != 0);
  Check(HWindow, kBeginsWithId, row.BeginsWith != 0);
  Check(HWindow, kWildcardId, row.Wildcard != 0);
}

void TFilterDialog::Sync() {
  if (Filter() == nullptr) return;
  if (TDBFilterParts* row = Row()) {
    StoreControls(*row);
    if (rewriteLines_) SetListItemText(rows_, LineOf(*row), CurrentRow);
  }
  CurrentRow = rows_->GetSelIndex();
  ::EnableWindow(::GetDlgItem(HWindow, kRemoveRowId), CurrentRow >= 0);
  TDBFilterParts* row = Row();
  if (row == nullptr) {
    CurrentRow = -1;
    return;
  }
  // After an edit the controls already show the row, so they are not written again while the user
  // is typing.
  if (storeOnly_) {
    storeOnly_ = false;
    return;
  }
  ShowRow(*row);
  // Also gives the line added blank by CmNewRow its text.
  if (rewriteLines_) SetListItemText(rows_, LineOf(*row), CurrentRow);
  rewriteLines_ = true;
  storeOnly_ = false;
}

void TFilterDialog::EvRowChange() {
  // The lines need no rewriting when only the selection moves: every edit of a row control has
  // already refreshed its own line through EvControlChange.
  rewriteLines_ = false;
  Sync();
  rewriteLines_ = true;
}

void TFilterDialog::EvControlChange() {
  if (writingValue_) return;
  storeOnly_ = true;
  Sync();
  // Sync can return early, without a filter or a selected row, and leave the flag set; the next
  // row would then not be shown.
  storeOnly_ = false;
}

bool TFilterDialog::TakeName(std::string& name) {
  GetWindowString(name, name_->GetHandle());
  if (name.size() > static_cast<size_t>(kMaxName)) name.resize(kMaxName);
  // The trimming helpers work in place on a character array, hence the copy: "  Neu " becomes
  // "Neu", and blanks alone become an empty, refused name.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  TrimLeadingChar(buffer.data(), ' ');
  CutTrailingChar(buffer.data(), ' ');
  name = buffer.data();
  if (name.empty()) {
    Box(HWindow, "Ung\xFCltiger Titel", MB_ICONINFORMATION);
    return false;
  }
  // The list search ignores case, so "neu" is refused when "Neu" exists.
  if (name_->FindExactString(name.c_str(), -1) >= 0) {
    Box(HWindow, "Dieser Titel existiert bereits", MB_ICONINFORMATION);
    return false;
  }
  return true;
}

void TFilterDialog::CmNewFilter() {
  std::string name;
  if (Database == nullptr || !TakeName(name)) return;
  // The name goes to the end of the unsorted box and the filter to the end of the vector, so both
  // have the same index. With two filters present, both get index 2.
  const int index = name_->AddString(name.c_str());
  auto filter = std::make_unique<TDBFilterPartsItem>();
  filter->Name = name;
  // A new filter starts with one row, so the controls have something to edit at once.
  filter->Rows.push_back(FreshRow(std::string()));
  Database->filters.push_back(std::move(filter));
  name_->SetSelIndex(index);
  CurrentFilter = -1;
  CurrentRow = -1;
  ShowFilter();
}

void TFilterDialog::CmRename() {
  TDBFilterPartsItem* filter = Filter();
  std::string name;
  if (filter == nullptr || !TakeName(name)) return;
  filter->Name = name;
  // A combo box entry's text cannot be changed, so it is deleted and inserted at the same
  // position, which keeps it in step with the filter list. Deleting also loses the item data and
  // the selection, which are both put back.
  const LPARAM data = name_->GetItemData(CurrentFilter);
  name_->DeleteString(CurrentFilter);
  name_->InsertString(name.c_str(), CurrentFilter);
  name_->SetItemData(CurrentFilter, data);
  name_->SetSelIndex(CurrentFilter);
}

void TFilterDialog::CmRemoveFilter() {
  if (Filter() == nullptr) return;
  if (Box(HWindow, "Soll dieser Eintrag wirklich gel\xF6scht werden?", MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return;
  }
  // The index is kept because ShowFilter resets CurrentFilter. Vector and box lose the same
  // position, then the entry before it is selected: removing 2 selects 1, removing 0 selects the
  // new 0.
  const int index = CurrentFilter;
  Database->filters.erase(Database->filters.begin() + index);
  name_->DeleteString(index);
  if (name_->GetCount() > 0) name_->SetSelIndex(std::max(0, index - 1));
  CurrentFilter = -1;
  CurrentRow = -1;
  ShowFilter();
}

void TFilterDialog::CmNewRow() {
  TDBFilterPartsItem* filter = Filter();
  if (filter == nullptr) return;
  const int index = rows_->AddString("");
  // The new row starts with the field now selected in the box, not with the first one.
  const int fieldIndex = SelectedData(field_);
  const TDBFieldInfo* field = fieldIndex >= 0 ? Database->GetField(fieldIndex) : nullptr;
  filter->Rows.push_back(FreshRow(field != nullptr ? field->name : "???"));
  rows_->SetSelIndex(index);
  // Without this, Sync would store the controls, still showing the old row, before moving on. That
  // row needs no saving, since each edit was stored as it was made.
  CurrentRow = -1;
  Sync();
}

void TFilterDialog::CmRemoveRow() {
  TDBFilterPartsItem* filter = Filter();
  const int index = rows_->GetSelIndex();
  if (filter == nullptr || index < 0) return;
  // Must precede Sync: of rows A, B, C, removing B moves C to index 1, and storing the controls
  // there would overwrite C with B's settings.
  CurrentRow = -1;
  rows_->DeleteString(index);
  if (static_cast<size_t>(index) < filter->Rows.size()) filter->Rows.erase(filter->Rows.begin() + index);
  if (rows_->GetCount() > 0) rows_->SetSelIndex(std::max(0, index - 1));
  Sync();
}

void TFilterDialog::CmInternalNames() {
  internalNames_ = Checked(HWindow, kInternalNamesId);
  // Refilling the box selects its first field, which is wrong for the current row. ShowFilter
  // drops the current row before it syncs, so this selection is not stored; the lines are rebuilt
  // with the other names and the first row is shown.
  FillFields();
  ShowFilter();
}
