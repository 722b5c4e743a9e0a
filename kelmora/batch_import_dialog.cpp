// The batch import dialog: its template, the definition and folder
// choices, the ID lists, the field list, the settings files and the run.
#include "kelmora/batch_import_dialog.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"
#include "platform/user/dialog_template.h"

namespace {

// The ids tie the template's items to the message map and to the GetDlgItem calls, so a control
// added or removed here has to change there too. Labels that no code looks up carry -1 instead.
enum : int {
  IDC_FIELDS = 2000,
  IDC_UNDERSCORES = 2001,
  IDC_CREATE_TARGET = 2002,
  IDC_CREATE_SOURCE = 2003,
  IDC_TARGET_FOLDER = 2004,
  IDC_OPEN_TARGET = 2005,
  IDC_OPEN_SOURCE = 2006,
  IDC_SOURCE_FOLDER = 2007,
  IDC_SAVE_SETTINGS = 2008,
  IDC_LOAD_SETTINGS = 2009,
  IDC_FIELD_UP = 2010,
  IDC_FIELD_DOWN = 2011,
  IDC_FIELD_DELETE = 2012,
  IDC_FIELD_NEW = 2013,
  IDC_FIELD_NAME = 2014,
  IDC_TARGET_ID = 2015,
  IDC_SOURCE_ID = 2016,
  IDC_BY_IDS = 2017,
  IDC_BY_NAMES = 2018,
  IDC_FIELD_TYPE = 2031,
  IDC_FIELD_CONTENT = 2032,
  IDC_TARGET_PATH = 2033,
  IDC_SOURCE_PATH = 2034,
  IDC_PROGRESS = 2035,
};

// Pairs of display text and pattern separated by '|', closed by "||", as CFileDialog expects them.
const char kDefinitionFilter[] = "Import-Dateien (*.imp)|*.imp|Alle Dateien (*.*)|*.*||";
const char kSettingsFilter[] = "Batch-Import-Dateien (*.batch_imp)|*.batch_imp|Alle Dateien (*.*)|*.*||";

// The codes go unchanged into a field's m_Type. One of them is negative, so on the way into a
// combo box's item data it is cast through intptr_t: -7 is widened with its sign and comes back as
// -7.
const std::pair<const char*, int> kFieldTypes[] = {
    {"Ja/Nein", -7}, {"Ganzzahl", 4}, {"Gleitkommazahl", 8}, {"Datum und Zeit", 11},
    {"Datum", 9},    {"Zeit", 10},    {"Zeichenkette", 12}};

DialogTemplate BuildBatchTemplate() {
  constexpr DWORD kVisible = WS_VISIBLE;
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
  constexpr DWORD kLabel = SS_LEFT | kVisible;
  constexpr DWORD kPath = SS_LEFT | SS_SUNKEN | SS_PATHELLIPSIS | kVisible;
  constexpr DWORD kIdList = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | kVisible;
  constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
  DialogTemplate d;
  d.id = CBatchImportDlg::IDD;
  d.caption = "Batch-Import konfigurieren";
  d.fontName = "MS Sans Serif";
  d.fontPointSize = 8;
  d.cx = 390;
  d.cy = 296;
  d.style = DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  // The progress bar is the one item without WS_VISIBLE, so it stays hidden until OnOK shows it.
  // WS_GROUP on "ID's" and again on the underscore box encloses the two radio buttons, so that a
  // click on one clears the other. The field list has no LBS_SORT, unlike the combo boxes with
  // their CBS_SORT, because its order becomes the order of the stored fields.
  d.items = {
      {-1, "STATIC", "Importdefinition der Zieldatei:", kLabel, 7, 7, 200, 8},
      {IDC_TARGET_PATH, "STATIC", "", kPath, 7, 18, 202, 13},
      {IDC_OPEN_TARGET, "BUTTON", "Öffnen...", kButton | WS_GROUP, 213, 17, 48, 14},
      {IDC_CREATE_TARGET, "BUTTON", "Erstellen...", kButton, 264, 17, 48, 14},
      {IDC_TARGET_FOLDER, "BUTTON", "Datenverzeichnis...", kButton, 315, 17, 68, 14},
      {-1, "STATIC", "ID-Feld:", kLabel, 7, 38, 40, 8},
      {IDC_TARGET_ID, "COMBOBOX", "", kIdList, 50, 36, 161, 100},
      {-1, "STATIC", "Importdefinition der Quelldatei(en):", kLabel, 7, 58, 200, 8},
      {IDC_SOURCE_PATH, "STATIC", "", kPath, 7, 69, 202, 13},
      {IDC_OPEN_SOURCE, "BUTTON", "Öffnen...", kButton, 213, 68, 48, 14},
      {IDC_CREATE_SOURCE, "BUTTON", "Erstellen...", kButton, 264, 68, 48, 14},
      {IDC_SOURCE_FOLDER, "BUTTON", "Datenverzeichnis...", kButton, 315, 68, 68, 14},
      {-1, "STATIC", "ID-Feld:", kLabel, 7, 89, 40, 8},
      {IDC_SOURCE_ID, "COMBOBOX", "", kIdList, 50, 87, 161, 100},
      {-1, "STATIC", "Methode:", kLabel, 7, 110, 40, 8},
      {IDC_BY_IDS, "BUTTON", "ID's", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | kVisible, 50, 109, 40, 10},
      {IDC_BY_NAMES, "BUTTON", "Dateinamen", BS_AUTORADIOBUTTON | kVisible, 95, 109, 60, 10},
      {IDC_UNDERSCORES, "BUTTON", "Unterstriche berücksichtigen", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | kVisible,
       165, 109, 130, 10},
      {-1, "STATIC", "Feldreihenfolge:", kLabel, 7, 128, 100, 8},
      {IDC_FIELDS, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible, 7, 139, 311, 84},
      {IDC_FIELD_UP, "BUTTON", "Nach oben", kButton, 323, 139, 60, 14},
      {IDC_FIELD_DOWN, "BUTTON", "Nach unten", kButton, 323, 157, 60, 14},
      {IDC_FIELD_DELETE, "BUTTON", "Löschen", kButton, 323, 175, 60, 14},
      {IDC_FIELD_NEW, "BUTTON", "Neu", kButton, 323, 209, 60, 14},
      {IDC_FIELD_NAME, "EDIT", "", kEdit, 7, 229, 90, 13},
      {-1, "STATIC", "Datentyp:", kLabel, 103, 231, 36, 8},
      {IDC_FIELD_TYPE, "COMBOBOX", "", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP | kVisible, 140, 229, 80, 100},
      {-1, "STATIC", "Inhalt:", kLabel, 226, 231, 26, 8},
      {IDC_FIELD_CONTENT, "EDIT", "", kEdit, 253, 229, 130, 13},
      {IDC_SAVE_SETTINGS, "BUTTON", "Einstellungen sichern...", kButton, 7, 251, 90, 14},
      {IDC_LOAD_SETTINGS, "BUTTON", "Einstellungen laden...", kButton, 101, 251, 90, 14},
      {IDC_PROGRESS, "msctls_progress32", "", WS_BORDER, 7, 272, 376, 8},
      {IDOK, "BUTTON", "Import starten...", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 249, 251, 70, 14},
      {IDCANCEL, "BUTTON", "Abbrechen", kButton, 323, 251, 60, 14},
  };
  return d;
}

}  // namespace

namespace kelmora {

// The constructor calls this for each dialog; the once_flag limits the registration to the first
// call in the process.
void RegisterBatchImportDialog() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterDialogTemplate(KelmoraApp().m_hInstance, BuildBatchTemplate()); });
}

// IDOK comes back only after a run that wrote the output; a stopped run and a dialog closed by
// "Abbrechen" both give IDCANCEL.
int RunBatchImport(const CString& outputPath) {
  CBatchImportDlg dialog(outputPath);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace kelmora

// IDOK and IDCANCEL need no entry, since they reach the overridden OnOK and OnCancel. Both radio
// buttons share one handler, because ApplyMethod reads the check state and not the sender.
BEGIN_MESSAGE_MAP(CBatchImportDlg, CDialog)
  ON_BN_CLICKED(IDC_OPEN_TARGET, OnOpenTarget)
  ON_BN_CLICKED(IDC_OPEN_SOURCE, OnOpenSource)
  ON_BN_CLICKED(IDC_CREATE_TARGET, OnCreateTarget)
  ON_BN_CLICKED(IDC_CREATE_SOURCE, OnCreateSource)
  ON_BN_CLICKED(IDC_TARGET_FOLDER, OnTargetFolder)
  ON_BN_CLICKED(IDC_SOURCE_FOLDER, OnSourceFolder)
  ON_BN_CLICKED(IDC_BY_IDS, OnMethod)
  ON_BN_CLICKED(IDC_BY_NAMES, OnMethod)
  ON_LBN_SELCHANGE(IDC_FIELDS, OnFieldSelected)
  ON_BN_CLICKED(IDC_FIELD_UP, OnFieldUp)
  ON_BN_CLICKED(IDC_FIELD_DOWN, OnFieldDown)
  ON_BN_CLICKED(IDC_FIELD_DELETE, OnFieldDelete)
  ON_BN_CLICKED(IDC_FIELD_NEW, OnFieldNew)
  ON_BN_CLICKED(IDC_SAVE_SETTINGS, OnSaveSettings)
  ON_BN_CLICKED(IDC_LOAD_SETTINGS, OnLoadSettings)
END_MESSAGE_MAP()

CBatchImportDlg::CBatchImportDlg(const CString& outputPath, CWnd* parent)
    : CDialog(IDD, parent), m_OutputPath(outputPath), m_DocumentFolder(CallContext().m_DocumentPath) {
  // The template has to be registered before DoModal looks it up by IDD.
  kelmora::RegisterBatchImportDialog();
}

BOOL CBatchImportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_FIELD_TYPE));
  // The box is sorted, so the place of a new item is known only from AddString's result; the type
  // is attached there and not at the table's index.
  for (const auto& [text, type] : kFieldTypes)
    types->SetItemData(types->AddString(text), static_cast<DWORD_PTR>(static_cast<intptr_t>(type)));
  types->SelectString(-1, "Zeichenkette");
  // Matches the defaults of CBatchSettings: by IDs, underscores off. ApplyMethod has to be called
  // as well, because checking a button from code sends no click.
  CheckDlgButton(IDC_BY_IDS, BST_CHECKED);
  ApplyMethod();
  ShowFieldDetails();
  return TRUE;
}

// Selections, moves and deletions live only in the controls until this runs, so it comes before
// the settings are saved, run or merged with a new definition. Each list item's data is the index
// of its field in m_Fields. With fields A, B, C and the items C (2) and A (0) left in the list,
// m_Fields becomes C, A and the items' data become 0 and 1.
void CBatchImportDlg::StoreControls() {
  auto idOf = [&](int id) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(id));
    CString text;
    // GetCurSel is negative without a selection; the ID field is then stored as an empty text.
    if (list->GetCurSel() >= 0) list->GetLBText(list->GetCurSel(), text);
    return text;
  };
  m_Settings.m_TargetIdField = idOf(IDC_TARGET_ID);
  m_Settings.m_SourceIdField = idOf(IDC_SOURCE_ID);
  m_Settings.m_ByIds = IsDlgButtonChecked(IDC_BY_IDS) == BST_CHECKED;
  m_Settings.m_Underscores = IsDlgButtonChecked(IDC_UNDERSCORES) == BST_CHECKED;
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
  std::vector<kelmora::CBatchField> ordered;
  for (int i = 0; i < list->GetCount(); ++i) {
    const size_t field = static_cast<size_t>(list->GetItemData(i));
    if (field < m_Settings.m_Fields.size()) ordered.push_back(m_Settings.m_Fields[field]);
    list->SetItemData(i, ordered.size() - 1);
  }
  // Assigned only after the loop, because the items not yet visited still hold indexes into the
  // old vector.
  m_Settings.m_Fields = ordered;
}

// Underscores matter only when names are compared, and the source ID only when IDs are. The target
// ID list stays enabled for both methods, as the file-name method also compares an ID value with
// the file name.
void CBatchImportDlg::ApplyMethod() {
  const bool byIds = IsDlgButtonChecked(IDC_BY_IDS) == BST_CHECKED;
  GetDlgItem(IDC_UNDERSCORES)->EnableWindow(!byIds);
  GetDlgItem(IDC_SOURCE_ID)->EnableWindow(byIds);
}

void CBatchImportDlg::OnMethod() { ApplyMethod(); }

void CBatchImportDlg::FillIdList(bool target) {
  CGlobalInfo definition;
  // ImportMode is state shared with code outside this dialog, so it is switched on just for the
  // reading and then put back to its former value.
  const bool mode = ImportMode();
  ImportMode() = true;
  definition.ReadDefinition(target ? m_Settings.m_TargetDefinition : m_Settings.m_SourceDefinition);
  ImportMode() = mode;
  auto* list = static_cast<CComboBox*>(GetDlgItem(target ? IDC_TARGET_ID : IDC_SOURCE_ID));
  list->ResetContent();
  for (const cConnectListInfo& connection : definition.m_FieldConnections) list->AddString(connection.m_ConnectName);
  const CString& stored = target ? m_Settings.m_TargetIdField : m_Settings.m_SourceIdField;
  // The refilled box has no selection, so the stored ID is looked up again. If no entry begins
  // with it, the box stays unselected and the next StoreControls stores an empty ID.
  if (!stored.IsEmpty()) list->SelectString(-1, stored);
}

// Merges the field names of both definitions with the present list: known fields keep their order,
// type and content, new ones follow at the end, and a field that neither definition names drops
// out. With target names Nr, Name, source names name, Ort and present fields Ort, Nr, the
// candidates are Nr, Name, Ort and the result is Ort, Nr, Name. Callers bring m_Fields up to date
// first, by StoreControls or by loading.
void CBatchImportDlg::RebuildFieldList() {
  CGlobalInfo target, source;
  const bool mode = ImportMode();
  ImportMode() = true;
  target.ReadDefinition(m_Settings.m_TargetDefinition);
  source.ReadDefinition(m_Settings.m_SourceDefinition);
  ImportMode() = mode;
  std::vector<CString> candidates;
  for (const cConnectListInfo& c : target.m_FieldConnections) candidates.push_back(c.m_ConnectName);
  // The target's names come first, so its spelling wins when the source has the same name in
  // another letter case.
  for (const cConnectListInfo& c : source.m_FieldConnections)
    if (!ListContainsNoCase(candidates, c.m_ConnectName)) candidates.push_back(c.m_ConnectName);
  std::vector<kelmora::CBatchField> kept;
  for (const kelmora::CBatchField& field : m_Settings.m_Fields)
    for (size_t i = 0; i < candidates.size(); ++i)
      if (candidates[i] == field.m_Name) {
        kept.push_back(field);
        // A taken candidate is removed, so it is used once and the rest after the loops are
        // exactly the new names. The erase shifts the vector, hence the break right after it.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  for (const CString& name : candidates) kept.push_back({name, 12, CString()});
  m_Settings.m_Fields = kept;
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
  list->ResetContent();
  // The item data restarts as the index into the rebuilt m_Fields, the link that StoreControls and
  // ShowFieldDetails rely on.
  for (size_t i = 0; i < kept.size(); ++i) list->SetItemData(list->AddString(kept[i].m_Name), i);
  // Setting the selection from code sends no LBN_SELCHANGE, so the details have to be refreshed by
  // an explicit call.
  list->SetCurSel(list->GetCount() ? 0 : -1);
  ShowFieldDetails();
}

// Fills the type, content and name controls from the selected field. It only displays: what is
// typed there is read by OnFieldNew alone.
void CBatchImportDlg::ShowFieldDetails() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
  const int selected = list->GetCurSel();
  // An empty list keeps them open, so that "Neu" can add the first field.
  const bool any = selected >= 0;
  for (int id : {IDC_FIELD_TYPE, IDC_FIELD_CONTENT, IDC_FIELD_NAME})
    GetDlgItem(id)->EnableWindow(any || list->GetCount() == 0);
  // Without a selection the controls keep their text, so an entry being typed for a new field is
  // not wiped.
  if (!any) return;
  // The position in the list may differ from the index in m_Fields after a move or a deletion, so
  // the item data is used.
  const size_t index = static_cast<size_t>(list->GetItemData(selected));
  if (index >= m_Settings.m_Fields.size()) return;
  const kelmora::CBatchField& field = m_Settings.m_Fields[index];
  SelectComboItemByData(*static_cast<CComboBox*>(GetDlgItem(IDC_FIELD_TYPE)),
                        static_cast<DWORD_PTR>(static_cast<intptr_t>(field.m_Type)));
  SetDlgItemText(IDC_FIELD_CONTENT, field.m_Content);
  SetDlgItemText(IDC_FIELD_NAME, field.m_Name);
}

void CBatchImportDlg::OnFieldSelected() { ShowFieldDetails(); }

// Moves the list item only. m_Fields keeps its order until StoreControls follows the item data, so
// the data has to travel with the text. The two positions handed back are not needed here.
void CBatchImportDlg::OnFieldUp() {
  int current = 0, other = 0;
  MoveListItemUp(*static_cast<CListBox*>(GetDlgItem(IDC_FIELDS)), current, other);
}

void CBatchImportDlg::OnFieldDown() {
  int current = 0, other = 0;
  MoveListItemDown(*static_cast<CListBox*>(GetDlgItem(IDC_FIELDS)), current, other);
}

// Removes only the list item. The field stays in m_Fields, so the indexes held by the other items
// remain valid; StoreControls drops it later.
void CBatchImportDlg::OnFieldDelete() {
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
  const int selected = list->GetCurSel();
  if (selected < 0) return;
  list->DeleteString(static_cast<UINT>(selected));
  // Selects the item above: after deleting item 2, item 1. After deleting item 0 it takes the new
  // first item, or nothing (-1) when the list is empty.
  list->SetCurSel(selected > 0 ? selected - 1 : (list->GetCount() ? 0 : -1));
  ShowFieldDetails();
}

// Adds a field from the three detail controls; a name that is blank after trimming is ignored
// without a message.
void CBatchImportDlg::OnFieldNew() {
  CString name, content;
  GetDlgItemText(IDC_FIELD_NAME, name);
  GetDlgItemText(IDC_FIELD_CONTENT, content);
  name.Trim();
  if (name.IsEmpty()) return;
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_FIELD_TYPE));
  // The type box also accepts typed text, which leaves it without a selection; the field then
  // becomes type 12, "Zeichenkette".
  const int type = types->GetCurSel() >= 0 ? static_cast<int>(static_cast<intptr_t>(types->GetItemData(types->GetCurSel())))
                                           : 12;
  m_Settings.m_Fields.push_back({name, static_cast<int16_t>(type), content});
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIELDS));
  const int at = list->AddString(name);
  // The field has just been appended, so its index is the last one, whatever the order of the
  // list.
  list->SetItemData(at, m_Settings.m_Fields.size() - 1);
  list->SetCurSel(at);
  ShowFieldDetails();
}

// The chosen path is already set when a file outside the document folder is refused, so callers
// must go by the result and not by the text.
bool CBatchImportDlg::ChooseFile(bool open, LPCTSTR filter, LPCTSTR defaultExtension, const CString& initial,
                                 CString& chosen) {
  // OFN_NOCHANGEDIR keeps the process's current directory as it was while the user browses.
  const DWORD flags = open ? OFN_HIDEREADONLY | OFN_NOCHANGEDIR
                           : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_NOCHANGEDIR;
  CFileDialog dialog(open, defaultExtension, initial.IsEmpty() ? nullptr : initial.GetString(), flags, filter, this);
  dialog.m_ofn.lpstrInitialDir = m_DocumentFolder.IsEmpty() ? nullptr : m_DocumentFolder.GetString();
  if (dialog.DoModal() != IDOK) return false;
  chosen = dialog.GetPathName();
  if (InDocumentFolder(chosen)) return true;
  KelmoraMessageBox("Die Datei muß sich im Verzeichnis des aktuellen Dokuments befinden!", MB_OK | MB_ICONINFORMATION,
                    m_hWnd);
  return false;
}

void CBatchImportDlg::ShowSettings() {
  SetDlgItemText(IDC_TARGET_PATH, m_Settings.m_TargetDefinition);
  SetDlgItemText(IDC_SOURCE_PATH, m_Settings.m_SourceDefinition);
}

void CBatchImportDlg::ChooseDefinition(bool target) {
  // Done before the path changes, so that FillIdList can select the ID again and RebuildFieldList
  // starts from the order the user sees.
  StoreControls();
  CString& path = target ? m_Settings.m_TargetDefinition : m_Settings.m_SourceDefinition;
  CString chosen;
  // A cancelled or refused choice returns here, before the path, the ID list or the field list is
  // touched.
  if (!ChooseFile(true, kDefinitionFilter, nullptr, path, chosen)) return;
  path = chosen;
  ShowSettings();
  FillIdList(target);
  RebuildFieldList();
}

void CBatchImportDlg::OnOpenTarget() { ChooseDefinition(true); }
void CBatchImportDlg::OnOpenSource() { ChooseDefinition(false); }

// Lets the import wizard make a definition and takes its path from GlobalInfo afterwards. The
// wizard works on a temporary file, which is deleted whether it finished or not.
void CBatchImportDlg::CreateDefinition(bool target) {
  char temp[MAX_PATH] = {};
  if (!CreateTempFileName(temp, "tmp")) return;
  // The import wizard saves a new definition; a cancelled one changes
  // nothing here.
  const int finished =
      ODBC_IMPORT_VRL(nullptr, temp, m_DocumentFolder, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
  ::DeleteFileA(temp);
  const CString made = GlobalInfo().m_CurrentDefinitionPath;
  if (!finished || made.IsEmpty()) return;
  (target ? m_Settings.m_TargetDefinition : m_Settings.m_SourceDefinition) = made;
  ShowSettings();
  // Must precede the two refills; it does not touch the definition paths, so the new one set above
  // stays.
  StoreControls();
  FillIdList(target);
  RebuildFieldList();
}

void CBatchImportDlg::OnCreateTarget() { CreateDefinition(true); }
void CBatchImportDlg::OnCreateSource() { CreateDefinition(false); }

void CBatchImportDlg::ChooseFolder(bool target) {
  CString& folder = target ? m_Settings.m_TargetFolder : m_Settings.m_SourceFolder;
  char path[MAX_PATH] = {};
  // The buffer starts zeroed and only a path shorter than MAX_PATH is copied, so it stays
  // terminated. A longer one leaves it empty and the browser starts without a preset folder.
  if (folder.GetLength() < MAX_PATH) std::memcpy(path, folder.GetString(), static_cast<size_t>(folder.GetLength()));
  if (BrowseForFolder(m_hWnd, path,
                      target ? "Bitte wählen Sie das Datenverzeichnis für die Zieldatenbank(en) aus..."
                             : "Bitte wählen Sie das Datenverzeichnis für die Quelldatenbank(en) aus..."))
    folder = path;
}

void CBatchImportDlg::OnTargetFolder() { ChooseFolder(true); }
void CBatchImportDlg::OnSourceFolder() { ChooseFolder(false); }

void CBatchImportDlg::OnSaveSettings() {
  StoreControls();
  CString chosen;
  if (!ChooseFile(false, kSettingsFilter, "batch_imp", CString(), chosen)) return;
  if (!ContainsNoCase(chosen, ".batch_imp")) chosen += ".batch_imp";
  if (!kelmora::WriteBatchSettings(chosen, m_Settings))
    KelmoraMessageBox("Die Datei \"" + chosen + "\" konnte nicht geschrieben werden.", MB_OK | MB_ICONINFORMATION,
                      m_hWnd);
}

// Parses into a local object first, so a damaged file leaves the present settings and controls as
// they were.
void CBatchImportDlg::OnLoadSettings() {
  CString chosen;
  if (!ChooseFile(true, kSettingsFilter, nullptr, CString(), chosen)) return;
  kelmora::CBatchSettings loaded;
  if (!kelmora::ReadBatchSettings(chosen, loaded)) {
    KelmoraMessageBox("Die Datei \"" + chosen + "\" ist keine lesbare Batch-Import-Datei.",
                      MB_OK | MB_ICONINFORMATION, m_hWnd);
    return;
  }
  // StoreControls must not run between here and the refilled lists, as it would overwrite the
  // loaded values with those of the old controls.
  m_Settings = loaded;
  ShowSettings();
  CheckDlgButton(IDC_UNDERSCORES, m_Settings.m_Underscores ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton changes only the button it names, so both radio buttons are set explicitly.
  CheckDlgButton(IDC_BY_IDS, m_Settings.m_ByIds ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_BY_NAMES, m_Settings.m_ByIds ? BST_UNCHECKED : BST_CHECKED);
  FillIdList(true);
  FillIdList(false);
  RebuildFieldList();
  ApplyMethod();
}

// RunBatch calls this and the next two methods through CBatchProgress, on the dialog's own thread.
void CBatchImportDlg::SetRange(int32_t records) {
  static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))->SetRange32(0, records);
}

void CBatchImportDlg::SetPosition(int32_t record) {
  static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))->SetPos(record);
}

bool CBatchImportDlg::Stopped() {
  ::UpdateWindow(m_hWnd);
  // The run blocks the dialog's message loop, so pending messages are handled here. A click on
  // "Abbrechen" thus reaches OnCancel, which sets the flag returned below.
  PumpMessages();
  return m_Stop;
}

void CBatchImportDlg::OnOK() {
  // Messages are still handled during a run, so another IDOK could arrive and start a second run
  // inside the first.
  if (m_Running) return;
  // RunBatch gets m_Settings by reference, so the controls are stored before it starts and
  // disabled while it works.
  StoreControls();
  // Only "Abbrechen" answers while the run goes on.
  std::vector<HWND> disabled;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    // Children that are already disabled are left out of the list, so the control switched off by
    // ApplyMethod is not enabled by mistake afterwards.
    if (id == IDCANCEL || id == IDC_PROGRESS || !::IsWindowEnabled(child)) continue;
    ::EnableWindow(child, FALSE);
    disabled.push_back(child);
  }
  GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_SHOW);
  // Reset for each run, as the dialog can stay open after a failed one and be started again.
  m_Stop = false;
  m_Running = true;
  const kelmora::BatchResult result = kelmora::RunBatch(m_Settings, m_OutputPath, m_DocumentFolder, *this);
  m_Running = false;
  if (result == kelmora::BatchResult::kDone) return EndDialog(IDOK);
  if (result == kelmora::BatchResult::kStopped) return EndDialog(IDCANCEL);
  // Reached for kNotStarted and kFailed: the dialog stays open with its controls usable again, so
  // the user can correct the settings and retry.
  for (HWND child : disabled) ::EnableWindow(child, TRUE);
  GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_HIDE);
}

void CBatchImportDlg::OnCancel() {
  if (m_Running) {
    // Only a request: RunBatch is still on the call stack and uses this object, so OnOK ends the
    // dialog once the run has returned.
    m_Stop = true;
    return;
  }
  CDialog::OnCancel();
}
