// TDatenFeldTypDialog and its template IDD_CONFIGURE_DATAFIELD.
#include "vorlan/settings/data_field_page.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <strings.h>

#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/seams.h"
#include "vorlan/settings/field_changes.h"

namespace {

using Page = TDatenFeldTypDialog;

// Lets the user edit copies of a database's fields and hands them back in one go when the page is
// left. SetupWindow copies each field and hangs the copy's address on its list entry as item data,
// so the list order is the field order. SyncFieldControls is the hub: it stores the controls into
// the entry at ShownIndex, loads the selected entry and then moves ShownIndex there. Handlers that
// insert, delete or move entries must correct ShownIndex themselves, or the controls are stored
// into the wrong copy. KillActive syncs a last time and passes the copies and the deleted serials
// to ApplyFieldChanges.
struct Choice {
  const char* text;
  int data;
};

// The numbers are stored as they are in dataType. A field whose type is not listed, such as 3, is
// shown with no selection, and Store then leaves its type alone.
constexpr Choice kTypes[] = {
    {"Text", 0}, {"Zahl", 1}, {"Ja/Nein", 2}, {"Datum und Zeit", 4}, {"Datum", 5}, {"Zeit", 6},
    {"Link zu einer Datenbank", 7},
};
// The values go into extendedDataType and are matched whole: a field holding 3 matches neither 1
// nor 2, shows no selection and keeps its 3.
constexpr Choice kTextKinds[] = {
    {"", 0},  {"Allgemeines Dokument", 1}, {"URL", 2}, {"Emailadresse", 4}, {"Telefonnummer", 8},
    {"Faxnummer", 16}, {"Multimediaobjekt", 32},
};
// "SQL_CHAR" twice and 9 twice: the first match is the one shown.
constexpr Choice kSqlTypes[] = {
    {"Automatisch", 0},      {"SQL_CHAR", 1},        {"SQL_VARCHAR", 12},
    {"SQL_LONGVARCHAR", -1}, {"SQL_DECIMAL", 3},     {"SQL_NUMERIC", 2},
    {"SQL_REAL", 7},         {"SQL_FLOAT", 6},       {"SQL_DOUBLE", 8},
    {"SQL_BIT", -7},         {"SQL_TINYINT", -6},    {"SQL_INTEGER", 4},
    {"SQL_SMALLINT", 5},     {"SQL_BIGINT", -5},     {"SQL_CHAR", 1},
    {"SQL_BINARY", -2},      {"SQL_VARBINARY", -3},  {"SQL_LONGVARBINARY", -4},
    {"SQL_DATETIME", 9},     {"SQL_DATE", 9},        {"SQL_TIME", 10},
    {"SQL_TIMESTAMP", 11},
};

// The most decimals a field keeps: FormatFixed writes that many for any
// value below 10^20 within its text limit.
constexpr int kMaxDecimals = 1000;

// Label and pattern alternate, each closed by a bar. The umlauts are single ANSI bytes; a hex
// escape runs on as long as hex digits follow, so a letter from a to f or a digit directly after
// one would need a split literal.
const char kLinkFilter[] =
    "Unterst\xFCtzte Formate(*.dbd;*.imp)|*.dbd;*.imp|Vorlan-Datenbanken(*.dbd)|*.dbd|"
    "Vorlan-DB-Import-Definitionen (*.imp)|*.imp|";

// Every control but the list and its buttons, enabled with a current entry.
constexpr int kFieldControls[] = {
    Page::kNameId,      Page::kTypeId,        Page::kStandardId,    Page::kTextKindId,
    Page::kSqlTypeId,   Page::kCaptionId,     Page::kDecimalsId,    Page::kInitialId,
    Page::kCounterId,   Page::kCounterStartId, Page::kMaxCharsId,   Page::kMinimumFlagId,
    Page::kMinimumId,   Page::kMaximumFlagId, Page::kMaximumId,     Page::kReadOnlyId,
    Page::kChooseLinkId, Page::kLinkFieldId,
};

// Builds the dialog in code, once per process however many pages are made. The constructor calls
// it so that the template exists before the window is created from it.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    // Must stay equal to the template name the constructor passes to TPropertyPage.
    t.name = "IDD_CONFIGURE_DATAFIELD";
    t.caption = "Datenfelder konfigurieren";
    t.cx = 255;
    t.cy = 282;
    t.style = WS_CHILD | DS_CONTROL;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    // Items are appended in call order, which is also the tab order of the finished dialog.
    // Positions and sizes are dialog units; the id -1 marks labels that no code addresses.
    auto add = [&t](int id, const char* cls, const char* text, DWORD style, short x, short y,
                    short cx, short cy) { t.items.push_back({id, cls, text, style, x, y, cx, cy}); };
    add(124, "BUTTON", "", group, 7, 4, 241, 50);
    add(-1, "STATIC", "Auswahl:", label, 14, 17, 40, 8);
    // Without CBS_SORT, because the position in this list is the field order that KillActive
    // passes on. A sorted list would also break the moves up and down. The height of 120 includes
    // the dropped-down part.
    add(Page::kFieldListId, "COMBOBOX", "", list, 60, 15, 180, 120);
    add(Page::kNewId, "BUTTON", "Neu", button, 14, 33, 50, 14);
    add(Page::kDeleteId, "BUTTON", "L\xF6schen", button, 70, 33, 50, 14);
    add(Page::kUpId, "BUTTON", "Nach oben", button, 126, 33, 55, 14);
    add(Page::kDownId, "BUTTON", "Nach unten", button, 186, 33, 55, 14);
    add(122, "BUTTON", "", group, 7, 58, 241, 120);
    add(-1, "STATIC", "Feldname:", label, 14, 71, 70, 8);
    add(Page::kNameId, "EDIT", "", edit, 90, 69, 150, 12);
    add(-1, "STATIC", "Datentyp:", label, 14, 87, 70, 8);
    add(Page::kTypeId, "COMBOBOX", "", list, 90, 85, 150, 100);
    add(-1, "STATIC", "Link-Datenbank:", label, 14, 103, 70, 8);
    add(Page::kChooseLinkId, "BUTTON", "...", button, 90, 101, 16, 12);
    add(Page::kLinkPathId, "STATIC", "", label, 110, 103, 130, 8);
    add(-1, "STATIC", "Link-Anzeigefeld:", label, 14, 119, 70, 8);
    // This list may sort itself: its entries are found by text, never by position.
    add(Page::kLinkFieldId, "COMBOBOX", "", list | CBS_SORT, 90, 117, 150, 100);
    add(-1, "STATIC", "SQL-Datentyp:", label, 14, 135, 70, 8);
    add(Page::kSqlTypeId, "COMBOBOX", "", list, 90, 133, 150, 100);
    add(-1, "STATIC", "Beschriftung:", label, 14, 151, 70, 8);
    add(Page::kCaptionId, "EDIT", "", edit, 90, 149, 150, 12);
    add(123, "BUTTON", "Erweiterte Einstellungen:", group, 7, 182, 241, 96);
    add(-1, "STATIC", "Anzahl Nachkommastellen:", label, 14, 195, 100, 8);
    add(Page::kDecimalsId, "EDIT", "", edit, 120, 193, 40, 12);
    add(-1, "STATIC", "Initialisierungswert:", label, 14, 211, 100, 8);
    add(Page::kInitialId, "EDIT", "", edit, 120, 209, 120, 12);
    add(Page::kCounterId, "BUTTON", "Ist Z\xE4hler, Startwert:", check, 14, 227, 100, 10);
    add(Page::kCounterStartId, "EDIT", "", edit, 120, 225, 60, 12);
    add(-1, "STATIC", "Anzahl Zeichen (-1=beliebig):", label, 14, 243, 104, 8);
    add(Page::kMaxCharsId, "EDIT", "", edit, 120, 241, 60, 12);
    add(Page::kMinimumFlagId, "BUTTON", "Minimalwert:", check, 14, 259, 55, 10);
    add(Page::kMinimumId, "EDIT", "", edit, 70, 257, 50, 12);
    add(Page::kMaximumFlagId, "BUTTON", "Maximalwert:", check, 126, 259, 55, 10);
    add(Page::kMaximumId, "EDIT", "", edit, 182, 257, 58, 12);
    add(Page::kReadOnlyId, "BUTTON", "Schreibgesch\xFCtzt", check, 186, 227, 58, 10);
    // Outside the visible area.
    add(Page::kStandardId, "BUTTON", "Standard", BS_AUTORADIOBUTTON | WS_VISIBLE, 300, 10, 50, 10);
    add(Page::kProgrammingId, "BUTTON", "Programmierung",
        BS_AUTORADIOBUTTON | WS_VISIBLE | WS_DISABLED, 300, 24, 60, 10);
    add(-1, "STATIC", "Erweiterter Datentyp:", label, 300, 40, 80, 8);
    add(Page::kTextKindId, "COMBOBOX", "", list, 300, 50, 100, 100);
    RegisterDialogTemplate(nullptr, t);
  });
}

// Attaches each value to the index AddString returns, not to i, so text and value stay together
// even in a box that sorts. The first choice ends up selected until Load picks the entry's own.
void Fill(TComboBox* box, const Choice* choices, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int index = box->AddString(choices[i].text);
    box->SetItemData(index, choices[i].data);
  }
  box->SetSelIndex(0);
}

// The item data of the selection; false when nothing is selected.
bool SelectedData(const TComboBox* box, int& data) {
  // With no selection data stays untouched, which lets Store skip a value the list could not show.
  const int index = box->GetSelIndex();
  if (index < 0) return false;
  data = static_cast<int>(box->GetItemData(index));
  return true;
}

// Ignores case, so "Preis" and "PREIS" count as one field name. Store uses it both for the
// duplicate check and to see whether the caption still equals the name.
bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// CBN_SELCHANGE arrives after the selection has moved, so at that moment ShownIndex still names
// the entry whose values are in the controls. Windows does not send it for selections made by
// code, which is why the handlers call SyncFieldControls themselves. A new data type only switches
// controls here; it reaches the copy at the next Store.
DEFINE_RESPONSE_TABLE1(TDatenFeldTypDialog, TPropertyPage)
  EV_CBN_SELCHANGE(TDatenFeldTypDialog::kFieldListId, SyncFieldControls),
  EV_BN_CLICKED(TDatenFeldTypDialog::kNewId, CmNewField),
  EV_BN_CLICKED(TDatenFeldTypDialog::kDeleteId, CmDeleteField),
  EV_BN_CLICKED(TDatenFeldTypDialog::kUpId, CmUp),
  EV_BN_CLICKED(TDatenFeldTypDialog::kDownId, CmDown),
  EV_BN_CLICKED(TDatenFeldTypDialog::kChooseLinkId, CmChooseLinkDatabase),
  EV_CBN_SELCHANGE(TDatenFeldTypDialog::kTypeId, EnableTypeControls),
END_RESPONSE_TABLE;

// Creates only the control objects; their windows exist from SetupWindow on, so nothing here may
// send them messages. controls_ owns every object, while fieldList_, linkFields_, linkPath_ and
// edit_ merely point into it.
TDatenFeldTypDialog::TDatenFeldTypDialog(TPropertySheet* sheet, const TDBFieldInfo* firstField,
                                         TDBManager* database, TModule* module)
    : TPropertyPage(sheet, "IDD_CONFIGURE_DATAFIELD", nullptr, module),
      FirstField(firstField),
      Database(database) {
  RegisterTemplate();
  fieldList_ = new TComboBox(this, kFieldListId, module);
  linkFields_ = new TComboBox(this, kLinkFieldId, module);
  linkPath_ = new TStatic(this, kLinkPathId, 0, module);
  controls_.emplace_back(fieldList_);
  controls_.emplace_back(linkFields_);
  controls_.emplace_back(linkPath_);
  // These three land at positions 3, 4 and 5 of controls_, where the other methods cast them to
  // TComboBox by number. Inserting a control before them would shift those positions.
  for (int id : {kTypeId, kTextKindId, kSqlTypeId}) controls_.emplace_back(new TComboBox(this, id, module));
  // Silent cuts would lose text: the edits take what the engine stores.
  controls_.emplace_back(new TEdit(this, kNameId, 1024, module));
  controls_.emplace_back(new TEdit(this, kCaptionId, 1024, module));
  controls_.emplace_back(new TEdit(this, kInitialId, 4096, module));
  const int numbers[] = {kDecimalsId, kCounterStartId, kMaxCharsId, kMinimumId, kMaximumId};
  // Fixes the meaning of the edit_ indexes that Store and Load use: 0 decimals, 1 counter start, 2
  // character limit, 3 minimum, 4 maximum.
  for (int i = 0; i < 5; ++i) {
    // The decimals edit holds at most 20 characters (OWL counts the null).
    edit_[i] = new TEdit(this, numbers[i], numbers[i] == kDecimalsId ? 21 : 0, module);
    controls_.emplace_back(edit_[i]);
  }
}

// Members are destroyed before the base class, so the controls go while the page they were created
// for still exists as a TPropertyPage.
TDatenFeldTypDialog::~TDatenFeldTypDialog() = default;

// Gives null for any index outside the list, including the -1 of an empty selection or an unset
// ShownIndex, so callers test the pointer only. The pointer is valid until Release is called for
// it.
TDBFieldInfo* TDatenFeldTypDialog::CopyAt(int index) const {
  if (index < 0 || index >= fieldList_->GetCount()) return nullptr;
  return reinterpret_cast<TDBFieldInfo*>(fieldList_->GetItemData(index));
}

// Frees the copy by comparing addresses. Its list entry must be gone by then, since the item data
// would otherwise point to freed memory.
void TDatenFeldTypDialog::Release(TDBFieldInfo* copy) {
  copies_.erase(std::remove_if(copies_.begin(), copies_.end(),
                               [copy](const auto& owned) { return owned.get() == copy; }),
                copies_.end());
}

void TDatenFeldTypDialog::SetupWindow() {
  // The base call comes first: it creates the control windows that the lines below fill.
  TPropertyPage::SetupWindow();
  ::CheckDlgButton(HWindow, kStandardId, BST_CHECKED);
  for (int i = 0; Database != nullptr && i < Database->GetFieldCount(); ++i) {
    // The list holds raw addresses into copies_. They survive growth of the vector because only
    // the unique_ptr objects move, not the fields. The database's own fields stay unchanged until
    // KillActive.
    copies_.push_back(std::make_unique<TDBFieldInfo>(*Database->GetField(i)));
    const int index = fieldList_->AddString(copies_.back()->name.c_str());
    fieldList_->SetItemData(index, reinterpret_cast<LPARAM>(copies_.back().get()));
  }
  if (FirstField != nullptr && fieldList_->GetCount() > 0) {
    // Start index -1 searches from the top of the list. Without a match the selection stays as it
    // was.
    fieldList_->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(FirstField->name.c_str()));
  }
  Fill(static_cast<TComboBox*>(controls_[3].get()), kTypes, std::size(kTypes));
  Fill(static_cast<TComboBox*>(controls_[4].get()), kTextKinds, std::size(kTextKinds));
  Fill(static_cast<TComboBox*>(controls_[5].get()), kSqlTypes, std::size(kSqlTypes));
}

// Brings the controls up to date each time the page is shown. On the first call ShownIndex is -1,
// so nothing is stored and the selected field is only loaded.
int TDatenFeldTypDialog::SetActive() {
  SyncFieldControls();
  return TPropertyPage::SetActive();
}

bool TDatenFeldTypDialog::KillActive() {
  // Must run before the copies are collected, as the latest typing exists only in the controls.
  SyncFieldControls();
  if (Database != nullptr) {
    // The order of this list is the new field order. The pointers are borrowed from copies_, so no
    // entry may be released before ApplyFieldChanges returns.
    std::vector<TDBFieldInfo*> order;
    for (int i = 0; i < fieldList_->GetCount(); ++i) order.push_back(CopyAt(i));
    ApplyFieldChanges(*Database, HWindow, order, DeletedSerials);
  }
  TPropertyPage::KillActive();
  // Leaving the page is never refused, not even after the message about a duplicate name; that
  // copy simply keeps its former name.
  return true;
}

// Looks at the working copies, not at the database: a name deleted on this page is free again at
// once, and one just added is already taken.
bool TDatenFeldTypDialog::FieldNameExists(const std::string& name) const {
  for (int i = 0; i < fieldList_->GetCount(); ++i) {
    const TDBFieldInfo* copy = CopyAt(i);
    if (copy != nullptr && SameText(copy->name, name)) return true;
  }
  return false;
}

// Reads every control, disabled ones too, so a minimum survives when the type is switched from
// number to text. Only the link display field is dropped with the type.
void TDatenFeldTypDialog::Store(TDBFieldInfo& copy) {
  // Kept for the caption test below, because copy.name may change in between.
  const std::string oldName = copy.name;
  std::string name;
  GetWindowString(name, ::GetDlgItem(HWindow, kNameId));
  // A change of case alone skips the search, which would otherwise find the field itself: "preis"
  // may become "Preis".
  if (!SameText(name, copy.name) && FieldNameExists(name)) {
    ::MessageBoxA(HWindow, "Der Feldname existiert bereits!", EngineProductCaption().c_str(),
                MB_ICONINFORMATION);
  } else if (name != copy.name) {
    copy.name = name;
    // The user may already have selected another entry while this one, at ShownIndex, is renamed.
    // The selection is therefore remembered and put back after the text is replaced.
    const int selected = fieldList_->GetSelIndex();
    SetSelListItemText(fieldList_, name, ShownIndex);
    fieldList_->SetSelIndex(selected);
  }
  int data = 0;
  int type = -1;
  if (SelectedData(static_cast<TComboBox*>(controls_[3].get()), data)) {
    copy.type.dataType = static_cast<int16_t>(data);
  }
  // Read from the copy rather than the list, so an unlisted type that was kept still decides about
  // the link field below.
  type = copy.type.dataType;
  if (SelectedData(static_cast<TComboBox*>(controls_[4].get()), data)) {
    copy.type.extendedDataType = static_cast<uint32_t>(data);
  }
  if (SelectedData(static_cast<TComboBox*>(controls_[5].get()), data)) {
    copy.type.sqlDataType = static_cast<int16_t>(data);
  }
  std::string caption;
  GetWindowString(caption, ::GetDlgItem(HWindow, kCaptionId));
  // A caption that equals the old name follows a rename: with name and caption "Preis" and the new
  // name "Betrag", both become "Betrag". A caption of its own, such as "Preis in Euro", stays.
  copy.caption = SameText(caption, oldName) ? copy.name : caption;
  // Numbers go into narrow fields: clamped to what the fields can hold.
  copy.type.decimals = static_cast<int16_t>(
      std::clamp<long double>(GetEditNumber(0, edit_[0]), 0, kMaxDecimals));
  GetWindowString(copy.type.initialValue, ::GetDlgItem(HWindow, kInitialId));
  copy.type.isCounter = ::IsDlgButtonChecked(HWindow, kCounterId) == BST_CHECKED;
  copy.type.counterStart = GetEditNumber(0, edit_[1]);
  // -1 means any length and is the lowest value kept: -7 becomes -1, and 3000000000 becomes
  // 2147483647. Clamping comes before the cast because converting an out-of-range floating value
  // to an integer is undefined.
  copy.type.maximumCharacters =
      static_cast<int32_t>(std::clamp<long double>(GetEditNumber(0, edit_[2]), -1, INT32_MAX));
  copy.type.hasMinimum = ::IsDlgButtonChecked(HWindow, kMinimumFlagId) == BST_CHECKED;
  copy.type.minimum = GetEditNumber(6, edit_[3]);
  copy.type.hasMaximum = ::IsDlgButtonChecked(HWindow, kMaximumFlagId) == BST_CHECKED;
  copy.type.maximum = GetEditNumber(6, edit_[4]);
  copy.type.readOnly = ::IsDlgButtonChecked(HWindow, kReadOnlyId) == BST_CHECKED;
  if (type != kDataTypeLink) {
    copy.type.linkDisplayField.clear();
  } else {
    // A display field that the list cannot show (its database is missing
    // or lacks it) is kept rather than stored empty, unless "..." chose
    // another database.
    std::string shown;
    if (GetSelectedString(linkFields_, shown)) {
      copy.type.linkDisplayField = shown;
    } else if (linkChosen_) {
      copy.type.linkDisplayField.clear();
    }
  }
}

// The counterpart of Store: whatever is shown here must come back unchanged from an untouched
// page. That is why the same digit counts, 0 and 6, are used in both.
void TDatenFeldTypDialog::Load(const TDBFieldInfo& copy) {
  SetWindowString(copy.name, ::GetDlgItem(HWindow, kNameId));
  int index = 0;
  auto* types = static_cast<TComboBox*>(controls_[3].get());
  // Clearing the selection protects values the list lacks. Leaving the former entry's selection in
  // place would make the next Store write that entry's type into this one.
  if (!SelectItemByData(types, copy.type.dataType, &index)) types->SetSelIndex(-1);
  auto* kinds = static_cast<TComboBox*>(controls_[4].get());
  if (!SelectItemByData(kinds, static_cast<int>(copy.type.extendedDataType), &index)) kinds->SetSelIndex(-1);
  auto* sql = static_cast<TComboBox*>(controls_[5].get());
  if (!SelectItemByData(sql, copy.type.sqlDataType, &index)) sql->SetSelIndex(-1);
  SetWindowString(copy.caption, ::GetDlgItem(HWindow, kCaptionId));
  SetEditNumber(copy.type.decimals, 0, edit_[0]);
  SetWindowString(copy.type.initialValue, ::GetDlgItem(HWindow, kInitialId));
  ::CheckDlgButton(HWindow, kCounterId, copy.type.isCounter ? BST_CHECKED : BST_UNCHECKED);
  SetEditNumber(copy.type.counterStart, 0, edit_[1]);
  SetEditNumber(copy.type.maximumCharacters, 0, edit_[2]);
  ::CheckDlgButton(HWindow, kMinimumFlagId, copy.type.hasMinimum ? BST_CHECKED : BST_UNCHECKED);
  SetEditNumber(copy.type.minimum, 6, edit_[3]);
  ::CheckDlgButton(HWindow, kMaximumFlagId, copy.type.hasMaximum ? BST_CHECKED : BST_UNCHECKED);
  SetEditNumber(copy.type.maximum, 6, edit_[4]);
  ::CheckDlgButton(HWindow, kReadOnlyId, copy.type.readOnly ? BST_CHECKED : BST_UNCHECKED);
  // Emptied for every entry, so that a display field of the previously shown link cannot be picked
  // up by Store.
  linkFields_->ClearList();
  // The flag belongs to the entry being shown. Carried over, it would let Store clear the display
  // field of an entry whose database was never changed.
  linkChosen_ = false;
  int type = -1;
  if (SelectedData(types, type) && type == kDataTypeLink) {
    // The list has to be filled before the stored display field can be selected in it. If the
    // field is not found, nothing is selected and Store keeps the stored name.
    LoadLinkedFields(linkFields_->GetHandle(), copy.type.linkDatabase.c_str());
    if (!copy.type.linkDisplayField.empty()) {
      linkFields_->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(copy.type.linkDisplayField.c_str()));
    }
    FitTextToWindow(linkPath_, copy.type.linkDatabase, true);
  }
}

void TDatenFeldTypDialog::SyncFieldControls() {
  // Taken before Store, whose renaming touches the list; Store restores the selection, so the
  // index remains right.
  const int current = fieldList_->GetSelIndex();
  const int count = fieldList_->GetCount();
  EnableWindow(::GetDlgItem(HWindow, kNewId), TRUE);
  EnableWindow(::GetDlgItem(HWindow, kDeleteId), current >= 0);
  EnableWindow(::GetDlgItem(HWindow, kUpId), current > 0);
  EnableWindow(::GetDlgItem(HWindow, kDownId), current >= 0 && current < count - 1);
  // Enables all field controls alike. EnableTypeControls then narrows this down to those that suit
  // the type, so it has to come later.
  for (int id : kFieldControls) EnableWindow(::GetDlgItem(HWindow, id), current >= 0);
  ::SetDlgItemTextA(HWindow, kLinkPathId, "");
  // The old entry is stored before the new one is loaded, since both use the same controls. If
  // both are the same entry, it is stored and shown again with its clamped numbers.
  if (TDBFieldInfo* shown = CopyAt(ShownIndex)) Store(*shown);
  if (const TDBFieldInfo* copy = CopyAt(current)) {
    Load(*copy);
    EnableTypeControls();
  }
  ShownIndex = current;
}

void TDatenFeldTypDialog::EnableTypeControls() {
  // Goes by the selection in the type list, which may be newer than the copy. With -1, or with a
  // date or time type, all three groups below are disabled.
  int type = -1;
  if (!SelectedData(static_cast<TComboBox*>(controls_[3].get()), type)) type = -1;
  for (int id : {kTextKindId, kMaxCharsId}) EnableWindow(::GetDlgItem(HWindow, id), type == 0);
  for (int id : {kDecimalsId, kCounterId, kCounterStartId, kMinimumFlagId, kMinimumId,
                 kMaximumFlagId, kMaximumId}) {
    EnableWindow(::GetDlgItem(HWindow, id), type == 1);
  }
  for (int id : {kChooseLinkId, kLinkFieldId}) EnableWindow(::GetDlgItem(HWindow, id), type == 7);
}

void TDatenFeldTypDialog::CmNewField() {
  // Stores pending edits first, so the search for a free name also sees a name just typed.
  SyncFieldControls();
  std::string name = "Neues Datenfeld";
  // With "Neues Datenfeld" and "Neues Datenfeld1" present, counter 1 gives a taken name and
  // counter 2 gives "Neues Datenfeld2", which ends the loop.
  for (int counter = 1; FieldNameExists(name); ++counter) {
    name = "Neues Datenfeld" + std::to_string(counter);
  }
  copies_.push_back(std::make_unique<TDBFieldInfo>());
  TDBFieldInfo* copy = copies_.back().get();
  copy->name = name;
  copy->caption = name;
  const int index = fieldList_->AddString(name.c_str());
  fieldList_->SetItemData(index, reinterpret_cast<LPARAM>(copy));
  fieldList_->SetSelIndex(index);
  // The controls were stored by the first sync, so the second one only has to load the new entry.
  ShownIndex = -1;
  SyncFieldControls();
}

void TDatenFeldTypDialog::CmDeleteField() {
  const int current = fieldList_->GetSelIndex();
  TDBFieldInfo* copy = CopyAt(current);
  if (copy == nullptr) return;
  if (::MessageBoxA(HWindow, "Soll das Datenfeld wirklich gel\xF6scht werden?",
                  EngineProductCaption().c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return;
  }
  // The serial is noted while the copy still exists; ApplyFieldChanges receives it when the page
  // is left.
  DeletedSerials.push_back(copy->serial);
  fieldList_->DeleteString(current);
  Release(copy);
  // The entry that moved up takes the selection. After deleting index 2 of three, 2 < 2 fails and
  // nothing is selected, which disables the field controls.
  fieldList_->SetSelIndex(current < fieldList_->GetCount() ? current : -1);
  // The controls still show the deleted field. With A, B and C, deleting B puts C at index 1, and
  // an unchanged ShownIndex of 1 would store B's values into C.
  ShownIndex = -1;
  SyncFieldControls();
}

void TDatenFeldTypDialog::Move(bool up) {
  int from = 0;
  int to = 0;
  const bool moved = up ? MoveSelItemUp(fieldList_, &from, &to) : MoveSelItemDown(fieldList_, &from, &to);
  if (!moved) return;
  // The controls go on showing the moved entry, so only its index changes and no store or load is
  // needed. With the old index, the next Store would hit the neighbour it changed places with.
  ShownIndex = to;
  const int count = fieldList_->GetCount();
  EnableWindow(::GetDlgItem(HWindow, kUpId), to > 0);
  EnableWindow(::GetDlgItem(HWindow, kDownId), to >= 0 && to < count - 1);
}

void TDatenFeldTypDialog::CmUp() { Move(true); }
void TDatenFeldTypDialog::CmDown() { Move(false); }

void TDatenFeldTypDialog::CmChooseLinkDatabase() {
  TDBFieldInfo* copy = CopyAt(fieldList_->GetSelIndex());
  if (copy == nullptr) return;
  // A path of 260 characters or more is not offered to the file dialog, which then starts with an
  // empty name. The copy keeps the long path if the user cancels.
  std::string name = copy->type.linkDatabase.size() >= 260 ? std::string() : copy->type.linkDatabase;
  if (!PromptFileName(this, name, true, kLinkFilter, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                      nullptr, nullptr, nullptr)) {
    return;
  }
  // Written straight into the copy, because Store has no control to read the path from.
  copy->type.linkDatabase = name;
  linkChosen_ = true;
  LoadLinkedFields(linkFields_->GetHandle(), name.c_str());
  // The old display field belongs to the previous database. With nothing selected and linkChosen_
  // set, Store clears it unless the user picks a new one.
  linkFields_->SetSelIndex(-1);
  FitTextToWindow(linkPath_, name, true);
}
