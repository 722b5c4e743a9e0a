// The field page of the import wizard: lists, editing and Finish.
#include "kelmora/field_page.h"

#include <algorithm>

#include "kelmora/connection.h"
#include "kelmora/import_engine.h"
#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "kelmora/seams.h"
#include "kelmora/utilities.h"
#include "kelmora/wizard.h"

namespace kelmora {
namespace {

// Lets the user assign a source table's columns as categories, as new fields or to fields of the
// host, then saves the definition and runs the import. GlobalInfo holds the lasting state:
// OnSetActive fills the controls from it and StoreSelection writes them back, so user edits
// survive a rebuild only if they are stored first. The target list shows records owned by
// records_, linked through each row's item data. Assigning a column takes it out of both source
// lists, and ReturnColumn puts it back. The import type and the host's flags together decide
// whether fields can be inserted or connected.
enum : int {
  kCategories = 2000, kTargets = 2001, kCategoryUp = 2002, kCategoryDown = 2003, kCategorySources = 2004,
  kAddCategory = 2005, kRemoveCategory = 2006, kTables = 2007, kLoad = 2008, kSources = 2009, kTargetUp = 2010,
  kTargetDown = 2011, kAddField = 2012, kRemoveField = 2013, kSql = 2014, kHiddenFields = 2015, kImportType = 2016,
  kIdentField = 2017, kSaveAs = 2018, kConnect = 2019, kDisconnect = 2020, kTest = 2029, kRowCount = 2030,
  kTargetType = 2031, kTargetDecimals = 2032, kIdentLabel = 2038, kFieldsCaption = 2039, kAllFields = 2043,
  kCategoryCaption = 2044, kCategorySourcesLabel = 2046, kCategoriesLabel = 2047,
};
// One bit of m_ImportFlags, mirrored by the check box; StoreSelection sets or clears it and leaves
// the other bits alone.
constexpr int32_t kAllFieldsFlag = 0x400000;
// The value of "Gleitkommazahl" in kTargetTypes, the one type for which the decimals edit is
// enabled.
constexpr int kFloat = 8;

// The value goes into the combo box as item data and from there into a record's m_SqlType.
// Negative values survive the trip: -7 is cast through intptr_t both ways and comes back as -7.
struct TargetType {
  const char* text;
  int value;
};
// The empty entry resets a field to the source's type (0).
constexpr TargetType kTargetTypes[] = {{"", 0},          {"Ja/Nein", -7},       {"Ganzzahl", 4}, {"Gleitkommazahl", 8},
                                       {"Datum und Zeit", 11}, {"Datum", 9}, {"Zeit", 10},    {"Zeichenkette", 12}};

struct ImportTypeEntry {
  uint32_t flag;
  const char* text;
};
// The position in this table is the import type number, 0 to 3, which is stored in definitions and
// tested by ConnectMode and InsertMode. Reordering the entries would change the meaning of stored
// types.
constexpr ImportTypeEntry kImportTypes[] = {{kOfferNewDatabase, "Neue Datenbank erstellen"},
                                            {kOfferCompleteDatabase, "Bestehende Datenbank erg\xE4nzen"},
                                            {kOfferAppend, "An bestehende Datenbank anh\xE4ngen"},
                                            {kOfferLinkedTable, "RevaVuvovir"}};

constexpr char kAlreadyAssigned[] = "Der Eintrag wurde bereits zugeordnet!";

// Both variants contain the same control ids, because DoDataExchange and UpdateButtons address the
// category controls in either one. Without categories those controls are merely created hidden.
DialogTemplate MakeTemplate(bool withCategories) {
  constexpr DWORD label = SS_LEFT | WS_VISIBLE;
  constexpr DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
  constexpr DWORD list = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VISIBLE;
  constexpr DWORD dropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
  // Added to the category controls' styles: WS_VISIBLE shows them, 0 leaves them hidden.
  const DWORD category = withCategories ? static_cast<DWORD>(WS_VISIBLE) : 0u;
  constexpr DWORD hiddenList = list & ~static_cast<DWORD>(WS_VISIBLE);
  constexpr DWORD hiddenButton = button & ~static_cast<DWORD>(WS_VISIBLE);
  constexpr DWORD plainLabel = SS_LEFT;
  DialogTemplate t;
  t.id = withCategories ? CFieldSelect::IDD_CATEGORIES : CFieldSelect::IDD_FIELDS;
  t.caption = withCategories ? "Schritt 3: Auswahl der Importfelder" : "3. Schritt: Auswahl der Importfelder";
  t.cx = 400;
  t.cy = 246;
  t.style = WS_CHILD | DS_CONTROL;
  // The list boxes have no LBS_SORT, so rows keep their insertion order and can be moved. The
  // table combo is sorted, so its positions do not follow m_TableList and tables are looked up by
  // text. The target list draws its own rows for the colours but keeps their strings through
  // LBS_HASSTRINGS, which the text searches depend on.
  t.items = {
      {-1, "STATIC", "W\xE4hlen Sie die Tabelle aus, die die zu importierenden Daten enth\xE4lt:", label, 7, 4, 250, 9},
      {kRowCount, "STATIC", "", label, 262, 4, 131, 9},
      {kTables, "COMBOBOX", "", dropList | CBS_SORT, 7, 14, 130, 80},
      {-1, "STATIC", "SQL:", label, 142, 16, 18, 9},
      {kSql, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_VISIBLE, 162, 14, 172,
       22},
      {kTest, "BUTTON", "Test:", button, 338, 14, 55, 14},
      {kFieldsCaption, "STATIC",
       "W\xE4hlen Sie die Datenfelder aus, die weiterhin als 'normales' Datenfeld interpretiert werden sollen:", label, 7,
       40, 198, 24},
      {-1, "STATIC", "Quellfelder:", label, 7, 68, 60, 9},
      {kSources, "LISTBOX", "", list, 7, 77, 75, 83},
      {kAddField, "BUTTON", "Einf\xFCgen", button, 85, 77, 45, 13},
      {kRemoveField, "BUTTON", "L\xF6schen", button, 85, 91, 45, 13},
      {kTargetUp, "BUTTON", "Nach Oben", button, 85, 105, 45, 13},
      {kTargetDown, "BUTTON", "Nach Unten", button, 85, 119, 45, 13},
      {kConnect, "BUTTON", "Verbinden", button, 85, 133, 45, 13},
      {kDisconnect, "BUTTON", "L\xF6sen", button, 85, 147, 45, 13},
      {-1, "STATIC", "Zielfelder:", label, 133, 68, 60, 9},
      {kTargets, "LISTBOX", "", list | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_HSCROLL, 133, 77, 72, 83},
      {-1, "STATIC", "Zieldatentyp:", label, 7, 166, 46, 9},
      {kTargetType, "COMBOBOX", "", dropList, 55, 164, 66, 90},
      {-1, "STATIC", "Nachkommastellen:", label, 125, 166, 64, 9},
      {kTargetDecimals, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 190, 164, 15, 12},
      {kCategoryCaption, "STATIC",
       "W\xE4hlen Sie die Datenfelder aus, die als Kategorien interpretiert werden sollen (hierarchische Datenbank):",
       plainLabel | category, 212, 40, 181, 24},
      {kCategorySourcesLabel, "STATIC", "Quellfelder:", plainLabel | category, 212, 68, 60, 9},
      {kCategorySources, "LISTBOX", "", hiddenList | category, 212, 77, 75, 83},
      {kAddCategory, "BUTTON", "Einf\xFCgen", hiddenButton | category, 290, 77, 45, 13},
      {kRemoveCategory, "BUTTON", "L\xF6schen", hiddenButton | category, 290, 91, 45, 13},
      {kCategoryUp, "BUTTON", "Nach Oben", hiddenButton | category, 290, 105, 45, 13},
      {kCategoryDown, "BUTTON", "Nach Unten", hiddenButton | category, 290, 119, 45, 13},
      {kCategoriesLabel, "STATIC", "Zielfelder:", plainLabel | category, 338, 68, 55, 9},
      {kCategories, "LISTBOX", "", hiddenList | category, 338, 77, 55, 83},
      {kAllFields, "BUTTON", "Alle Datenfelder importieren", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 182, 130, 10},
      {-1, "STATIC", "Vorgehensweise:", label, 7, 198, 58, 9},
      {kImportType, "COMBOBOX", "", dropList, 67, 196, 130, 60},
      {kIdentLabel, "STATIC",
       withCategories ? "Datenfeld f\xFCr quorvant-interne IDs (optional):"
                      : "Datenfeld f\xFCr quorvant-interne Knoten-IDs (optional):",
       label, 7, 214, 190, 9},
      {kIdentField, "COMBOBOX", "", dropList | CBS_SORT, 200, 212, 110, 80},
      {kHiddenFields, "COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL, 200, 212, 110, 80},
      {kSaveAs, "BUTTON", "Konfiguration speichern unter...", button, 7, 228, 125, 14},
      {kLoad, "BUTTON", "Konfiguration laden...", button, 136, 228, 95, 14},
  };
  return t;
}

// FindStringExact compares whole entries without regard to case, so "Name" is found as "NAME".
bool ListHolds(const CListBox& list, const CString& text) { return list.FindStringExact(-1, text) >= 0; }

// Removes the first match; a text that is not in the list is ignored.
void RemoveFromList(CListBox& list, const CString& text) {
  int at = list.FindStringExact(-1, text);
  if (at >= 0) list.DeleteString(static_cast<UINT>(at));
}

// Takes its argument by value, so the caller's string keeps its case.
CString Lower(CString text) {
  text.MakeLower();
  return text;
}

// Called once per column by MySQLSelectInfo. Name and type are appended together so that both
// vectors stay parallel by position.
void CollectMySqlColumn(int16_t type, const char* name) {
  MySqlColumnNames().push_back(name ? name : "");
  MySqlColumnTypes().push_back(type);
}

// Limits the text to 2048 characters so that a long driver message still fits a message box.
CString DbErrorText(CException& e) {
  CString text = e.GetErrorText();
  return text.GetLength() > 2048 ? text.Left(2048) : text;
}

}  // namespace

// The page closes on Finish even when the import failed, so the failure is passed on through this
// flag instead of the page's return value.
bool& WizardImportFailed() {
  static bool failed = false;
  return failed;
}

// Both templates are built on the first call and live until the program ends, so the returned
// reference stays valid.
const DialogTemplate& FieldPageTemplate(bool withCategories) {
  static const DialogTemplate with = MakeTemplate(true), without = MakeTemplate(false);
  return withCategories ? with : without;
}

// Returns an empty string when quoting the name throws; callers take that as having no statement.
CString DefaultSelect(const CString& table) {
  CGlobalInfo& g = GlobalInfo();
  if (g.m_IsMySql) return "SELECT * FROM " + MySqlQuotedName(g.m_DatabaseName) + "." + MySqlQuotedName(table);
  try {
    return "SELECT * FROM " + g.m_Database.QuoteName(table);
  } catch (CException&) {
    return CString();
  }
}

// Looks for "SELECT * FROM" followed by the table in its quoted, bracketed or plain spelling,
// ignoring case. A statement with a column list, such as "SELECT a FROM t", does not match, and
// LoadSourceColumns then replaces it with the default.
bool StatementReadsTable(const CString& statement, const CString& table) {
  CGlobalInfo& g = GlobalInfo();
  const CString text = Lower(statement);
  std::vector<CString> forms;
  const CString quoted = DefaultSelect(table);
  // The default is empty if quoting failed, and an empty form would say nothing about the table.
  if (!quoted.IsEmpty()) forms.push_back(quoted);
  if (g.m_IsMySql) {
    forms.push_back("SELECT * FROM " + g.m_DatabaseName + "." + table);
  } else {
    CString bare = table;
    // Strips existing brackets so that both spellings can be built from the bare name: "[my
    // table]" gives "my table".
    if (bare.GetLength() > 1 && bare[0] == '[' && bare[bare.GetLength() - 1] == ']')
      bare = bare.Mid(1, bare.GetLength() - 2);
    forms.push_back("SELECT * FROM [" + bare + "]");
    forms.push_back("SELECT * FROM " + bare);
  }
  for (const CString& form : forms) {
    const CString wanted = Lower(form);
    const int at = text.Find(wanted);
    if (at < 0) continue;
    // The name must end there: "SELECT * FROM t" does not read "t2".
    const int end = at + wanted.GetLength();
    if (end >= text.GetLength()) return true;
    const char next = text[end];
    // For table "a" the form is 15 characters long. In "select * from a where x=1" the next
    // character is a space, so it matches; in "select * from a.b" it is a dot, so "a" is just a
    // qualifier and the form is rejected.
    if (!(isalnum(static_cast<unsigned char>(next)) || next == '_' || next == '.')) return true;
  }
  return false;
}

// A selection in kTargets goes to ShowTargetType because it must also load the record's type and
// decimals. EN_CHANGE of the decimals edit also arrives when code sets its text, so
// SetTargetDecimals runs inside TakeSourceColumn and ShowTargetType too.
BEGIN_MESSAGE_MAP(CFieldSelect, CPropertyPage)
  ON_BN_CLICKED(kAddCategory, AddCategory)
  ON_BN_CLICKED(kRemoveCategory, RemoveCategory)
  ON_BN_CLICKED(kCategoryUp, CategoryUp)
  ON_BN_CLICKED(kCategoryDown, CategoryDown)
  ON_LBN_SELCHANGE(kCategorySources, OnListSelection)
  ON_LBN_SELCHANGE(kCategories, OnListSelection)
  ON_LBN_SELCHANGE(kSources, OnListSelection)
  ON_BN_CLICKED(kAddField, AddNewField)
  ON_BN_CLICKED(kRemoveField, RemoveNewField)
  ON_BN_CLICKED(kTargetUp, TargetUp)
  ON_BN_CLICKED(kTargetDown, TargetDown)
  ON_BN_CLICKED(kConnect, ConnectField)
  ON_BN_CLICKED(kDisconnect, DisconnectField)
  ON_LBN_SELCHANGE(kTargets, ShowTargetType)
  ON_CBN_SELCHANGE(kTargetType, SetTargetType)
  ON_EN_CHANGE(kTargetDecimals, SetTargetDecimals)
  ON_CBN_SELCHANGE(kTables, OnTableChanged)
  ON_BN_CLICKED(kTest, OnTest)
  ON_CBN_SELCHANGE(kImportType, OnImportTypeChanged)
  ON_BN_CLICKED(kLoad, OnLoadDefinition)
  ON_BN_CLICKED(kSaveAs, OnSaveDefinitionAs)
END_MESSAGE_MAP()

CFieldSelect::CFieldSelect()
    : CPropertyPage((CallContext().m_Flags & kCategoryDialog) ? static_cast<UINT>(IDD_CATEGORIES)
                                                              : static_cast<UINT>(IDD_FIELDS)) {
  // The base constructor received just one of the two ids; both templates are registered whichever
  // was picked. PSP_HASHELP enables the sheet's Help button for this page.
  RegisterPageTemplate(FieldPageTemplate(true));
  RegisterPageTemplate(FieldPageTemplate(false));
  m_psp.dwFlags |= PSP_HASHELP;
}

CFieldSelect::~CFieldSelect() = default;

// Binds controls only and transfers no values; those move through OnSetActive and StoreSelection.
void CFieldSelect::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kTables, m_Tables);
  DDX_Control(dx, kRowCount, m_RowCount);
  DDX_Control(dx, kSql, m_Sql);
  DDX_Control(dx, kSources, m_Sources);
  DDX_Control(dx, kTargets, m_Targets);
  DDX_Control(dx, kTargetType, m_TargetType);
  DDX_Control(dx, kTargetDecimals, m_TargetDecimals);
  DDX_Control(dx, kCategorySources, m_CategorySources);
  DDX_Control(dx, kCategories, m_Categories);
  DDX_Control(dx, kAllFields, m_AllFields);
  DDX_Control(dx, kImportType, m_ImportType);
  DDX_Control(dx, kIdentField, m_IdentField);
  DDX_Control(dx, kHiddenFields, m_HiddenFields);
}

// ---- target entries ----

CFieldSelect::Kind CFieldSelect::KindOf(const cConnectListInfo& record) {
  // The flag is tested first because a new field also carries its column in m_ConnectName. With
  // the flag set, an empty m_ConnectName means a host field still waiting for a column, and a
  // filled one means it is connected.
  if (!record.m_CanConnect) return Kind::NewField;
  return record.m_ConnectName.IsEmpty() ? Kind::HostField : Kind::Connected;
}

// Any index outside the list gives null, including the -1 of an empty selection, so callers can
// pass GetCurSel() unchecked. The pointer is borrowed and stays valid while records_ holds the
// record.
cConnectListInfo* CFieldSelect::TargetRecord(int index) const {
  if (index < 0 || index >= m_Targets.GetCount()) return nullptr;
  return reinterpret_cast<cConnectListInfo*>(m_Targets.GetItemData(index));
}

// Takes ownership of the record and derives the row's text and colours from its kind. If the list
// refuses the row, the record is destroyed and the negative result returned.
int CFieldSelect::AddTarget(std::unique_ptr<cConnectListInfo> record, int index) {
  CString text;
  int fore = CXListBox::Black, back = CXListBox::White;
  switch (KindOf(*record)) {
    case Kind::NewField: text = record->m_ConnectName; break;
    case Kind::HostField: text = record->m_Name; fore = CXListBox::Navy; break;
    case Kind::Connected:
      // A connected row shows both names, for instance "Title+COL1", so a search for the host
      // field's name alone no longer finds it.
      text.Format("%s+%s", record->m_Name.GetString(), record->m_ConnectName.GetString());
      fore = CXListBox::Navy;
      back = CXListBox::Silver;
      break;
  }
  int at = m_Targets.AddColouredEntry(fore, back, text, index);
  if (at < 0) return at;
  // The row gets the raw pointer before ownership moves to records_; moving the unique_ptr does
  // not change the address. The order of records_ need not match the rows, since lookups go by
  // pointer.
  m_Targets.SetItemData(at, reinterpret_cast<DWORD_PTR>(record.get()));
  records_.push_back(std::move(record));
  return at;
}

void CFieldSelect::DeleteTarget(int index) {
  // The pointer has to be read while the row still exists; afterwards it serves only to find the
  // owner in records_.
  cConnectListInfo* record = TargetRecord(index);
  m_Targets.DeleteString(static_cast<UINT>(index));
  records_.remove_if([record](const std::unique_ptr<cConnectListInfo>& r) { return r.get() == record; });
}

// Text and colours depend on the record's kind, so a changed record needs a new row at the same
// index. The record itself is kept, and pointers held by callers such as ConnectField remain
// valid.
void CFieldSelect::RedrawTarget(int index) {
  cConnectListInfo* record = TargetRecord(index);
  if (!record) return;
  auto owned = std::find_if(records_.begin(), records_.end(),
                            [record](const std::unique_ptr<cConnectListInfo>& r) { return r.get() == record; });
  // Ownership is parked here while the old entry is erased; erasing it directly would destroy the
  // record.
  std::unique_ptr<cConnectListInfo> keep = std::move(*owned);
  records_.erase(owned);
  m_Targets.DeleteString(static_cast<UINT>(index));
  AddTarget(std::move(keep), index);
  m_Targets.SetCurSel(index);
}

// The rows go first, so that none is left pointing to a destroyed record.
void CFieldSelect::ClearTargets() {
  m_Targets.ResetContent();
  records_.clear();
}

// ---- state ----

int CFieldSelect::SelectedImportType() const {
  // Types the host does not offer have no row, so the number comes from the item data. If only
  // types 2 and 3 are offered, row 0 means type 2.
  int selected = m_ImportType.GetCurSel();
  return selected < 0 ? -1 : static_cast<int>(m_ImportType.GetItemData(selected));
}

bool CFieldSelect::ConnectMode() const {
  // Connecting to host fields applies to completing or appending to an existing database (1 and
  // 2), and only if the host allows it. The types are disjoint from those of InsertMode, so both
  // modes cannot hold at once.
  int t = SelectedImportType();
  return (t == 1 || t == 2) && (CallContext().m_Flags & kConnectMode);
}

bool CFieldSelect::InsertMode() const {
  // New fields can be created for a new database (0) or for type 3, again subject to the host's
  // flag.
  int t = SelectedImportType();
  return (t == 0 || t == 3) && (CallContext().m_Flags & kInsertMode);
}

CString CFieldSelect::DefaultStatementOfSelection() const {
  int selected = m_Tables.GetCurSel();
  if (selected < 0) return CString();
  CString table;
  m_Tables.GetLBText(selected, table);
  return DefaultSelect(table);
}

// Runs once per window; everything that depends on the current definition is left to OnSetActive.
BOOL CFieldSelect::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  int i = 0;
  // Remembers where the template put the four buttons, in the order ApplyImportType expects,
  // because it later moves them. Screen coordinates are converted to the page's own.
  for (int id : {kAddField, kRemoveField, kConnect, kDisconnect}) {
    RECT r{};
    GetDlgItem(id)->GetWindowRect(&r);
    POINT p{r.left, r.top};
    ScreenToClient(&p);
    initial_[i++] = p;
  }
  m_ImportType.ResetContent();
  const uint32_t flags = CallContext().m_Flags;
  for (int type = 0; type < 4; ++type) {
    if (!(flags & kImportTypes[type].flag)) continue;
    int at = m_ImportType.AddString(kImportTypes[type].text);
    m_ImportType.SetItemData(at, static_cast<DWORD_PTR>(type));
  }
  m_ImportType.SetCurSel(0);
  // With a single type on offer there is nothing to choose.
  m_ImportType.EnableWindow(m_ImportType.GetCount() > 1);
  if (!(flags & kCategoryDialog))
    SetDlgItemText(kFieldsCaption, "W\xE4hlen Sie die Datenfelder aus, die Sie importieren wollen:");
  return TRUE;
}

// Rebuilds the page from GlobalInfo. Besides the sheet, OnTest and OnLoadDefinition call it to
// refresh everything.
BOOL CFieldSelect::OnSetActive() {
  CGlobalInfo& g = GlobalInfo();
  // Makes the ApplyImportType call below stop after the layout, as the lists have just been
  // filled.
  firstActivation_ = true;
  m_Tables.EnableWindow(!g.m_TextImportUse);
  m_Tables.ResetContent();
  ClearTargets();
  m_Categories.ResetContent();
  m_HiddenFields.ResetContent();
  m_IdentField.ResetContent();
  m_TargetType.ResetContent();
  for (const TargetType& type : kTargetTypes) {
    int at = m_TargetType.AddString(type.text);
    m_TargetType.SetItemData(at, static_cast<DWORD_PTR>(static_cast<intptr_t>(type.value)));
  }
  m_TargetType.SetCurSel(5);
  for (const CString& table : g.m_TableList) m_Tables.AddString(table);
  int table = m_Tables.FindStringExact(-1, g.m_TableName);
  // Falls back to the first table if the stored name is no longer in the list.
  m_Tables.SetCurSel(table >= 0 ? table : 0);
  // Table and import type must be selected before FillFieldLists, which reads both from the
  // controls.
  SelectComboItemByData(m_ImportType, static_cast<DWORD_PTR>(static_cast<intptr_t>(g.m_ImportType)));
  m_AllFields.SetCheck((g.m_ImportFlags & kAllFieldsFlag) ? BST_CHECKED : BST_UNCHECKED);
  FillFieldLists();
  UpdateButtons();
  ShowTargetType();
  ApplyImportType();
  return CPropertyPage::OnSetActive();
}

// Empties all lists and fills the source side from the selected table or the stored statement.
// Targets and categories are left empty; FillFieldLists restores them. Without a table, or if the
// source cannot be read, the lists stay empty.
void CFieldSelect::LoadSourceColumns() {
  CGlobalInfo& g = GlobalInfo();
  m_CategorySources.ResetContent();
  m_Sources.ResetContent();
  ClearTargets();
  m_Categories.ResetContent();
  m_HiddenFields.ResetContent();
  // The blank first entry lets the user choose no column.
  m_HiddenFields.AddString("");
  m_IdentField.ResetContent();
  m_IdentField.AddString("");
  m_RowCount.SetWindowText("");
  SourceColumnTypes().clear();
  g.m_SourceFields.clear();
  const int selected = m_Tables.GetCurSel();
  if (selected < 0) return;
  CString statement = DefaultStatementOfSelection();
  // The stored statement is kept if it reads any of the listed tables, so a user's WHERE clause
  // survives. Otherwise it belongs to another source, and the selected table's default is used.
  if (!g.m_SqlStatement.IsEmpty()) {
    for (int i = 0; i < m_Tables.GetCount(); ++i) {
      CString table;
      m_Tables.GetLBText(i, table);
      if (StatementReadsTable(g.m_SqlStatement, table)) {
        statement = g.m_SqlStatement;
        break;
      }
    }
  }
  m_Sql.SetWindowText(statement);
  // Adds one column to every list that offers it. m_SourceFields and SourceColumnTypes grow
  // together and stay parallel.
  auto addColumn = [&](const CString& name, int type) {
    m_CategorySources.AddString(name);
    m_Sources.AddString(name);
    m_HiddenFields.AddString(name);
    const CString lower = Lower(name);
    // Columns with a reserved meaning are not offered for identification: "CATEGORY_3" becomes
    // "category_3", contains "category_" and is left out.
    if (lower.Find("category_") < 0 && lower.Find("quorvant_info") < 0 && lower.Find("quorvant_id") < 0)
      m_IdentField.AddString(name);
    g.m_SourceFields.push_back(name);
    SourceColumnTypes().push_back(type);
  };
  auto showCount = [&](long rows) {
    CString text;
    text.Format("(%ld Datens\xE4tze)", rows);
    m_RowCount.SetWindowText(text);
  };
  // MySQL goes through its own library, which returns the row count and reports the columns
  // through CollectMySqlColumn.
  if (g.m_IsMySql) {
    MySqlColumnNames().clear();
    MySqlColumnTypes().clear();
    if (!PentavelLibrary().Load()) return;
    int rows = 0;
    int32_t connection = 0, result = 0;
    if (PentavelLibrary().MySQLSelectInfo(g.m_HostName, g.m_DatabaseName, statement, g.m_UserName, g.m_Password,
                                          &rows, CollectMySqlColumn, 0, &connection, &result) != 1) {
      // Columns may have been collected before the failure; they are dropped so that no partial
      // set remains.
      MySqlColumnNames().clear();
      MySqlColumnTypes().clear();
      return;
    }
    showCount(rows);
    for (size_t i = 0; i < MySqlColumnNames().size(); ++i) addColumn(MySqlColumnNames()[i], MySqlColumnTypes()[i]);
    return;
  }
  CRecordset source(&g.m_Database);
  const CString fallback = DefaultStatementOfSelection();
  auto open = [&](const CString& sql) {
    return source.Open(CRecordset::forwardOnly, sql, CRecordset::readOnly | CRecordset::executeDirect);
  };
  try {
    if (!open(statement)) {
      // The literal is split after \xD6 because the following f would be read as another hex
      // digit.
      KelmoraMessageBox("Fehler beim \xD6" "ffnen der Tabelle " + statement + ".");
      m_Sql.SetWindowText(fallback);
      return;
    }
  } catch (CException& e) {
    ::MessageBoxA(nullptr, DbErrorText(e), g.m_ApplicationName, MB_OK | MB_ICONINFORMATION);
    // A statement that throws is replaced by the table's default, both in the edit and in a second
    // attempt, so the user still gets the columns to work with.
    m_Sql.SetWindowText(fallback);
    try {
      if (fallback.IsEmpty() || !open(fallback)) return;
    } catch (CException&) {
      return;
    }
  }
  // The columns are gathered before the rows are counted, so a failure while counting costs the
  // count and not the columns.
  std::vector<std::pair<CString, int>> columns;
  try {
    const short count = source.GetODBCFieldCount();
    for (short i = 0; i < count; ++i) {
      CODBCFieldInfo info;
      source.GetODBCFieldInfo(i, info);
      columns.emplace_back(info.m_strName, info.m_nSQLType);
    }
    long rows = 0;
    try {
      // The recordset is forward-only, so the count comes from walking to its end. This is the
      // last use of the rows.
      while (!source.IsEOF()) {
        ++rows;
        source.MoveNext();
      }
      showCount(rows);
    } catch (CException&) {
    }
    source.Close();
  } catch (CException&) {
  }
  for (const auto& [name, type] : columns) addColumn(name, type);
}

// Reloads the source columns, then restores the stored assignments as far as the source, the host
// and the current mode allow. In connect mode it also lists the remaining host fields and pairs
// them with columns of the same name.
void CFieldSelect::FillFieldLists() {
  CGlobalInfo& g = GlobalInfo();
  const int t = SelectedImportType();
  LoadSourceColumns();
  // Reserved column names are detected if nothing has been assigned yet, and for type 3 every
  // time. They are added to the stored assignments, and the loops below then treat them like the
  // user's own.
  if ((g.m_Categories.empty() && g.m_FieldConnections.empty()) || t == 3) {
    // Tries CATEGORY_0 to CATEGORY_49 in numeric order, which becomes the order of the categories;
    // gaps are skipped.
    for (int n = 0; n < 50; ++n) {
      CString name;
      name.Format("CATEGORY_%d", n);
      if (ListHolds(m_Sources, name) && !ListContainsNoCase(g.m_Categories, name)) g.m_Categories.push_back(name);
    }
    for (const char* name : {"QUORVANT_INFO", "QUORVANT_ID"}) {
      if (!ListHolds(m_CategorySources, name)) continue;
      bool known = false;
      for (const cConnectListInfo& c : g.m_FieldConnections) known = known || c.m_ConnectName.CompareNoCase(name) == 0;
      if (known) continue;
      cConnectListInfo c;
      c.m_ConnectName = name;
      g.m_FieldConnections.push_back(c);
    }
  }
  m_IdentField.SelectString(-1, g.m_IdentField);
  for (const CString& category : g.m_Categories) {
    // A stored category that the source lacks is not shown.
    if (!ListHolds(m_CategorySources, category)) continue;
    RemoveFromList(m_CategorySources, category);
    // A column serves either as a category or as a field, so it leaves both source lists.
    RemoveFromList(m_Sources, category);
    m_Categories.AddString(category);
  }
  const KelmoraCallContext& call = CallContext();
  auto isHostField = [&](const CString& realName) {
    for (int i = 0; i < call.m_FieldCount && call.m_OwnNames; ++i)
      if (call.m_OwnNames[i] && realName.CompareNoCase(call.m_OwnNames[i]) == 0) return true;
    return false;
  };
  const bool connect = ConnectMode(), insert = InsertMode();
  for (const cConnectListInfo& c : g.m_FieldConnections) {
    if (!ListHolds(m_Sources, c.m_ConnectName)) continue;
    // A connection to a host field needs connect mode and a host that still has that field; a new
    // field needs insert mode. Anything else stored is passed over.
    if (c.m_CanConnect ? !(connect && isHostField(c.m_RealName)) : !insert) continue;
    RemoveFromList(m_Sources, c.m_ConnectName);
    if (!c.m_Name.IsEmpty()) {
      // A row with the same text is replaced, so a later connection wins over an earlier one.
      int same = m_Targets.FindStringExact(-1, c.m_Name);
      if (same >= 0) DeleteTarget(same);
    }
    AddTarget(std::make_unique<cConnectListInfo>(c));
    RemoveFromList(m_CategorySources, c.m_ConnectName);
  }
  if (!connect) return;
  // Host fields that no restored connection covers are added unconnected. The comparison uses the
  // host's own name, while the row shows the display name. The name arrays may be null, and then
  // nothing is added.
  for (int i = 0; i < call.m_FieldCount && call.m_Names && call.m_OwnNames; ++i) {
    const CString own = call.m_OwnNames[i] ? call.m_OwnNames[i] : "";
    bool shown = false;
    for (int e = 0; e < m_Targets.GetCount(); ++e) shown = shown || TargetRecord(e)->m_RealName.CompareNoCase(own) == 0;
    if (shown) continue;
    auto record = std::make_unique<cConnectListInfo>();
    record->m_Name = call.m_Names[i] ? call.m_Names[i] : "";
    record->m_RealName = own;
    record->m_CanConnect = 1;
    AddTarget(std::move(record));
  }
  for (int e = 0; e < m_Targets.GetCount(); ++e) {
    cConnectListInfo* record = TargetRecord(e);
    if (KindOf(*record) != Kind::HostField) continue;
    int column = m_Sources.FindStringExact(-1, record->m_Name);
    if (column < 0) continue;
    // Takes the column's spelling from the source list, since the match ignored case: field
    // "Title" pairs with column "TITLE".
    m_Sources.GetText(column, record->m_ConnectName);
    RemoveFromList(m_Sources, record->m_ConnectName);
    RemoveFromList(m_CategorySources, record->m_ConnectName);
    // Puts the row back at index e, so the loop neither skips nor repeats a row.
    RedrawTarget(e);
  }
  // RedrawTarget selects each row it touches; the page should open with none selected.
  m_Targets.SetCurSel(-1);
}

// Adapts visibility, enabling and button positions to the import type. After a change by the user
// it also stores the page and refills the lists, since the type decides which assignments are
// allowed.
void CFieldSelect::ApplyImportType() {
  CGlobalInfo& g = GlobalInfo();
  const int t = SelectedImportType();
  const bool text = g.m_TextImportUse;
  m_HiddenFields.ShowWindow(SW_HIDE);
  m_IdentField.ShowWindow(t == 3 && !text ? SW_SHOW : SW_HIDE);
  SetDlgItemText(kIdentLabel, "");
  // Type 3 works on the whole table: all fields are checked and the default statement is restored,
  // and both controls are locked below.
  if (t == 3) {
    if (!text) SetDlgItemText(kIdentLabel, "Datenfeld zur Identifikation:");
    m_AllFields.SetCheck(BST_CHECKED);
    m_Sql.SetWindowText(DefaultStatementOfSelection());
  }
  m_AllFields.EnableWindow(t != 3);
  m_Sql.EnableWindow(t != 3);
  const bool connect = ConnectMode(), insert = InsertMode();
  GetDlgItem(kConnect)->ShowWindow(connect ? SW_SHOW : SW_HIDE);
  GetDlgItem(kDisconnect)->ShowWindow(connect ? SW_SHOW : SW_HIDE);
  GetDlgItem(kAddField)->ShowWindow(insert ? SW_SHOW : SW_HIDE);
  GetDlgItem(kRemoveField)->ShowWindow(insert ? SW_SHOW : SW_HIDE);
  const bool moves = insert && (CallContext().m_Flags & kMoveButtons);
  GetDlgItem(kTargetUp)->ShowWindow(moves ? SW_SHOW : SW_HIDE);
  GetDlgItem(kTargetDown)->ShowWindow(moves ? SW_SHOW : SW_HIDE);
  const int ids[4] = {kAddField, kRemoveField, kConnect, kDisconnect};
  for (int i = 0; i < 4; ++i) {
    POINT at = initial_[i];
    // In connect mode the connect buttons move into the places of the hidden insert buttons: index
    // 2 takes position 0 and index 3 takes position 1. In insert mode every button returns to its
    // own place.
    if (!insert && connect && i >= 2) at = initial_[i - 2];
    GetDlgItem(ids[i])->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (firstActivation_) {
    firstActivation_ = false;
    return;
  }
  // Has to come before FillFieldLists, which reads the assignments from GlobalInfo and would
  // otherwise discard the user's latest changes.
  StoreSelection();
  FillFieldLists();
  UpdateButtons();
  ShowTargetType();
}

// Writes the whole page to GlobalInfo, replacing what was there. List order is kept, because it is
// the order of the categories and fields.
void CFieldSelect::StoreSelection() {
  CGlobalInfo& g = GlobalInfo();
  int table = m_Tables.GetCurSel();
  g.m_TableName.Empty();
  if (table >= 0) m_Tables.GetLBText(table, g.m_TableName);
  g.m_Categories.clear();
  for (int i = 0; i < m_Categories.GetCount(); ++i) {
    CString text;
    m_Categories.GetText(i, text);
    g.m_Categories.push_back(text);
  }
  g.m_FieldConnections.clear();
  // Copies the records, so GlobalInfo does not depend on rows or on records_ and outlives
  // ClearTargets.
  for (int i = 0; i < m_Targets.GetCount(); ++i) g.m_FieldConnections.push_back(*TargetRecord(i));
  m_Sql.GetWindowText(g.m_SqlStatement);
  int ident = m_IdentField.GetCurSel();
  g.m_IdentField.Empty();
  if (ident >= 0) m_IdentField.GetLBText(ident, g.m_IdentField);
  g.m_ImportType = static_cast<int16_t>(SelectedImportType());
  if (m_AllFields.GetCheck() == BST_CHECKED) g.m_ImportFlags |= kAllFieldsFlag;
  else g.m_ImportFlags &= ~kAllFieldsFlag;
}

// Derives every button's state from the current selections, so it must run after each change to a
// list or its selection.
void CFieldSelect::UpdateButtons() {
  const int category = m_Categories.GetCurSel();
  GetDlgItem(kRemoveCategory)->EnableWindow(category >= 0);
  GetDlgItem(kAddCategory)->EnableWindow(m_CategorySources.GetCurSel() >= 0);
  GetDlgItem(kCategoryDown)->EnableWindow(category >= 0 && category < m_Categories.GetCount() - 1);
  GetDlgItem(kCategoryUp)->EnableWindow(category > 0);
  const int source = m_Sources.GetCurSel();
  const int target = m_Targets.GetCurSel();
  const cConnectListInfo* record = TargetRecord(target);
  GetDlgItem(kAddField)->EnableWindow(source >= 0);
  // Connecting needs a source column and a host field without one; a connected field has to be
  // released first.
  GetDlgItem(kConnect)->EnableWindow(source >= 0 && record && KindOf(*record) == Kind::HostField);
  const bool isNew = record && KindOf(*record) == Kind::NewField;
  GetDlgItem(kDisconnect)->EnableWindow(record && KindOf(*record) == Kind::Connected);
  GetDlgItem(kRemoveField)->EnableWindow(isNew);
  GetDlgItem(kTargetDown)->EnableWindow(isNew && target < m_Targets.GetCount() - 1);
  const cConnectListInfo* above = TargetRecord(target - 1);
  // A new field can move up only past another new field.
  GetDlgItem(kTargetUp)->EnableWindow(isNew && target > 0 && above && KindOf(*above) == Kind::NewField);
  bool finish = m_Categories.GetCount() > 0;
  // Finish needs something to import: a category, a new field or a connected one. Host fields
  // without a column do not count.
  for (int i = 0; i < m_Targets.GetCount() && !finish; ++i) finish = KindOf(*TargetRecord(i)) != Kind::HostField;
  if (CPropertySheet* sheet = GetParentSheet()) sheet->SetWizardButtons(PSWIZB_BACK | (finish ? PSWIZB_FINISH : 0));
}

// ---- categories ----

void CFieldSelect::ReturnColumn(const CString& column) {
  // Each list is checked first, so a column it still holds is not added twice. The lists are
  // unsorted, so a returned column appears at the end.
  if (!ListHolds(m_Sources, column)) m_Sources.AddString(column);
  if (!ListHolds(m_CategorySources, column)) m_CategorySources.AddString(column);
}

// For m_Targets the item data must travel with the text, as it is the pointer to the record. The
// two positions returned are not needed here.
void CFieldSelect::MoveEntry(CListBox& list, bool up) {
  int current = 0, other = 0;
  if (up) MoveListItemUp(list, current, other);
  else MoveListItemDown(list, current, other);
  UpdateButtons();
}

// Shared end of AddNewField and ConnectField: resets the type controls and removes the used column
// from both source lists.
void CFieldSelect::TakeSourceColumn(int source, const CString& column) {
  m_TargetDecimals.SetWindowText("");
  m_TargetType.SetCurSel(0);
  m_Sources.DeleteString(static_cast<UINT>(source));
  // Selects the next column, or the last if the end was reached: after deleting row 2 of three,
  // min(2, 1) selects row 1. An emptied list gives -1, which is no selection.
  m_Sources.SetCurSel(std::min(source, m_Sources.GetCount() - 1));
  RemoveFromList(m_CategorySources, column);
  UpdateButtons();
}

void CFieldSelect::AddCategory() {
  const int selected = m_CategorySources.GetCurSel();
  if (selected < 0) return;
  CString text;
  m_CategorySources.GetText(selected, text);
  if (ListHolds(m_Categories, text)) {
    KelmoraMessageBox(kAlreadyAssigned, MB_OK | MB_ICONINFORMATION, m_hWnd);
    return;
  }
  // AddString returns the new row, which is selected so that it can be moved or removed at once.
  m_Categories.SetCurSel(m_Categories.AddString(text));
  m_CategorySources.DeleteString(static_cast<UINT>(selected));
  m_CategorySources.SetCurSel(std::min(selected, m_CategorySources.GetCount() - 1));
  RemoveFromList(m_Sources, text);
  UpdateButtons();
}

void CFieldSelect::RemoveCategory() {
  const int selected = m_Categories.GetCurSel();
  if (selected < 0) return;
  CString text;
  // The text is read before the row is deleted, because ReturnColumn needs it.
  m_Categories.GetText(selected, text);
  m_Categories.DeleteString(static_cast<UINT>(selected));
  m_Categories.SetCurSel(std::min(selected, m_Categories.GetCount() - 1));
  ReturnColumn(text);
  UpdateButtons();
}

void CFieldSelect::CategoryUp() { MoveEntry(m_Categories, true); }

void CFieldSelect::CategoryDown() { MoveEntry(m_Categories, false); }

// ---- targets ----

void CFieldSelect::AddNewField() {
  const int selected = m_Sources.GetCurSel();
  if (selected < 0) return;
  CString column;
  m_Sources.GetText(selected, column);
  // Compares with the text of every row, so a host field of the same name also blocks the column.
  if (m_Targets.FindStringExact(-1, column) >= 0) {
    KelmoraMessageBox(kAlreadyAssigned, MB_OK | MB_ICONINFORMATION, m_hWnd);
    return;
  }
  auto record = std::make_unique<cConnectListInfo>();
  record->m_ConnectName = column;
  // The new row is selected before TakeSourceColumn clears the decimals edit; the change notice
  // then reaches the new record and sets its precision to -1.
  m_Targets.SetCurSel(AddTarget(std::move(record)));
  TakeSourceColumn(selected, column);
}

void CFieldSelect::RemoveNewField() {
  const int selected = m_Targets.GetCurSel();
  const cConnectListInfo* record = TargetRecord(selected);
  if (!record || KindOf(*record) != Kind::NewField) return;
  CString text;
  // For a new field the row's text is its column name.
  m_Targets.GetText(selected, text);
  DeleteTarget(selected);
  m_Targets.SetCurSel(std::min(selected, m_Targets.GetCount() - 1));
  ReturnColumn(text);
  UpdateButtons();
}

void CFieldSelect::TargetUp() { MoveEntry(m_Targets, true); }

void CFieldSelect::TargetDown() { MoveEntry(m_Targets, false); }

void CFieldSelect::ConnectField() {
  const int source = m_Sources.GetCurSel();
  const int target = m_Targets.GetCurSel();
  cConnectListInfo* record = TargetRecord(target);
  // Repeats the conditions under which UpdateButtons enables the button, as the selections may be
  // missing or of another kind.
  if (source < 0 || !record || KindOf(*record) != Kind::HostField) return;
  CString column;
  m_Sources.GetText(source, column);
  record->m_ConnectName = column;
  RedrawTarget(target);
  TakeSourceColumn(source, column);
}

void CFieldSelect::DisconnectField() {
  const int target = m_Targets.GetCurSel();
  cConnectListInfo* record = TargetRecord(target);
  if (!record || KindOf(*record) != Kind::Connected) return;
  // A copy is needed because the record's own string is emptied next, which turns the record back
  // into a host field.
  const CString column = record->m_ConnectName;
  record->m_ConnectName.Empty();
  RedrawTarget(target);
  ReturnColumn(column);
  UpdateButtons();
}

// Only new fields have a type and decimals of their own; for other rows, or none, both controls
// are disabled.
void CFieldSelect::ShowTargetType() {
  UpdateButtons();
  const cConnectListInfo* record = TargetRecord(m_Targets.GetCurSel());
  if (!record || KindOf(*record) != Kind::NewField) {
    m_TargetType.EnableWindow(FALSE);
    m_TargetDecimals.EnableWindow(FALSE);
    return;
  }
  m_TargetType.EnableWindow(TRUE);
  m_TargetDecimals.EnableWindow(record->m_SqlType == kFloat);
  // The blank entry stands for type 0, the source's own type, and stays selected unless another is
  // stored.
  m_TargetType.SetCurSel(0);
  if (record->m_SqlType != 0)
    SelectComboItemByData(m_TargetType, static_cast<DWORD_PTR>(static_cast<intptr_t>(record->m_SqlType)));
  CString precision;
  if (record->m_Precision != -1) precision.Format("%d", static_cast<int>(record->m_Precision));
  // Setting the edit's text triggers SetTargetDecimals, which writes the parsed text into the
  // record. The value is put back afterwards, so merely showing a field cannot change it.
  const int32_t keep = record->m_Precision;
  m_TargetDecimals.SetWindowText(precision);
  if (cConnectListInfo* r = TargetRecord(m_Targets.GetCurSel())) r->m_Precision = keep;
}

void CFieldSelect::SetTargetType() {
  cConnectListInfo* record = TargetRecord(m_Targets.GetCurSel());
  const int selected = m_TargetType.GetCurSel();
  if (!record || selected < 0) return;
  record->m_SqlType = static_cast<int32_t>(static_cast<intptr_t>(m_TargetType.GetItemData(selected)));
  // The decimals edit follows the type at once: choosing 8 enables it, any other value disables
  // it.
  m_TargetDecimals.EnableWindow(record->m_SqlType == kFloat);
}

void CFieldSelect::SetTargetDecimals() {
  cConnectListInfo* record = TargetRecord(m_Targets.GetCurSel());
  if (!record || KindOf(*record) != Kind::NewField) return;
  CString text;
  m_TargetDecimals.GetWindowText(text);
  text.Trim();
  // An empty edit means no precision, stored as -1. Other text goes through atoi, so "3" gives 3
  // and "abc" gives 0.
  record->m_Precision = text.IsEmpty() ? -1 : static_cast<int32_t>(atoi(text));
}

// ---- source and definition ----

void CFieldSelect::OnTableChanged() {
  // The old statement must go first, or LoadSourceColumns would find that it still reads a listed
  // table and keep it in place of the new table's default.
  GlobalInfo().m_SqlStatement.Empty();
  LoadSourceColumns();
}

void CFieldSelect::OnTest() {
  // OnSetActive rebuilds from GlobalInfo, so the edited statement must be stored before it is run
  // and its rows counted.
  StoreSelection();
  OnSetActive();
}

void CFieldSelect::OnImportTypeChanged() { ApplyImportType(); }

void CFieldSelect::OnLoadDefinition() {
  // If no definition was opened, the page keeps its current state.
  if (!GlobalInfo().OpenDefinitionFile()) return;
  OpenDataSource("");
  OnSetActive();
}

void CFieldSelect::OnSaveDefinitionAs() {
  StoreSelection();
  GlobalInfo().SaveDefinitionFileAs();
}

BOOL CFieldSelect::OnKillActive() {
  // Leaving in either direction stores the page, so returning to it restores the same choices.
  StoreSelection();
  return CPropertyPage::OnKillActive();
}

LRESULT CFieldSelect::OnWizardBack() {
  const CGlobalInfo& g = GlobalInfo();
  // The previous page depends on the kind of source; a text import is tested first and wins over
  // the MySQL flag.
  if (g.m_TextImportUse) return kTextPageId;
  if (g.m_IsMySql) return kChoicePageId;
  return kDriverPageId;
}

// The order is to store, check, inform the host, save the definition and then import. Returning
// FALSE keeps the page open, so a refusal by the host stops everything before anything is saved or
// imported.
BOOL CFieldSelect::OnWizardFinish() {
  CGlobalInfo& g = GlobalInfo();
  StoreSelection();
  // RevaVuvovir needs its identification column; checked before the host
  // hears of any field.
  if (SelectedImportType() == 3 && g.m_IdentField.IsEmpty() && !g.m_TextImportUse) {
    KelmoraMessageBox("Sie m\xFCssen bei diesem Importtyp ein Datenfeld zur Identifikation ausw\xE4hlen "
                      "(Autoinkrement).",
                      MB_OK | MB_ICONINFORMATION, m_hWnd);
    return FALSE;
  }
  // Collected in advance because each callback is told the total and whether it is the last.
  std::vector<const cConnectListInfo*> connected;
  for (int i = 0; i < m_Targets.GetCount(); ++i)
    if (KindOf(*TargetRecord(i)) == Kind::Connected) connected.push_back(TargetRecord(i));
  if (ImportFieldCallback callback = CallContext().m_FieldCallback) {
    if (connected.empty()) {
      // With no connected field the host is still called once, with null names and a count of 0,
      // marked as last.
      if (!callback(nullptr, nullptr, 0, 1)) return FALSE;
    } else {
      const int count = static_cast<int>(connected.size());
      // Three connected fields give three calls with count 3 and last flags 0, 0, 1; each passes
      // the column and the host's own field name.
      for (int i = 0; i < count; ++i)
        if (!callback(connected[static_cast<size_t>(i)]->m_ConnectName, connected[static_cast<size_t>(i)]->m_RealName,
                      count, i == count - 1 ? 1 : 0))
          return FALSE;
    }
  }
  // A definition file that already exists is rewritten without asking; otherwise the user may
  // choose a file.
  if (FileExists(g.m_SelectedDefinitionFile)) {
    g.WriteDefinition(g.m_SelectedDefinitionFile);
  } else if (::MessageBoxA(nullptr, "Sollen die Einstellungen gespeichert werden?", g.m_ApplicationName,
                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
    OnSaveDefinitionAs();
  } else {
    // After a No the settings are still written, to the selected path or, when there is none, with
    // a null path.
    g.WriteDefinition(g.m_SelectedDefinitionFile.IsEmpty() ? nullptr : g.m_SelectedDefinitionFile.GetString());
  }
  // With kWizardOnly the host wants just the settings, so no import is run here.
  if (!(CallContext().m_Flags & kWizardOnly) && !RunImport()) WizardImportFailed() = true;
  return CPropertyPage::OnWizardFinish();
}

void CFieldSelect::OnHelp() {
  ShowWizardHelp(m_hWnd);
}

}  // namespace kelmora
