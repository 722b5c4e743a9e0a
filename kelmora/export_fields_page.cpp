// The export field page.
#include "kelmora/export_fields_page.h"

#include "kelmora/connection.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/utilities.h"
#include "kelmora/wizard.h"

namespace {

// Lets the user choose and order the fields to export and name the table, then starts the export.
// OnSetActive fills the two lists from the exchange file or the caller's arrays and restores
// earlier choices; the buttons move entries between the lists, and Gather writes the result back
// to the global settings. List entries carry a column index as item data, which points into the
// shared lists ExportNames and ExportCaptions, so both must stay parallel and unchanged while the
// lists are filled. OnWizardFinish gathers once more, runs the export and saves the definition.
enum : int {
  kTargets = 2000,
  kAppend = 2001,
  kUp = 2002,
  kDown = 2003,
  kSources = 2004,
  kInsert = 2005,
  kRemove = 2006,
  kTableName = 2007,
  kInsertAll = 2008,
  kSaveAs = 2009,
  kRemoveAll = 2010,
};

}  // namespace

// Captions are what the lists show; the names beside them at the same index are what fields are
// matched by.
std::vector<CString>& ExportCaptions() {
  static std::vector<CString> captions;
  return captions;
}

std::vector<CString>& ExportNames() {
  static std::vector<CString> names;
  return names;
}

BEGIN_MESSAGE_MAP(CExportFields, CPropertyPage)
  ON_BN_CLICKED(kInsert, OnInsert)
  ON_BN_CLICKED(kRemove, OnRemove)
  ON_BN_CLICKED(kUp, OnUp)
  ON_BN_CLICKED(kDown, OnDown)
  ON_BN_CLICKED(kInsertAll, OnInsertAll)
  ON_BN_CLICKED(kRemoveAll, OnRemoveAll)
  ON_BN_CLICKED(kSaveAs, OnSaveAs)
  ON_EN_CHANGE(kTableName, OnChanged)
  ON_LBN_SELCHANGE(kSources, OnChanged)
  ON_LBN_SELCHANGE(kTargets, OnChanged)
END_MESSAGE_MAP()

DialogTemplate CExportFields::Template() {
  DialogTemplate t = kelmora::WizardPageTemplate(kelmora::kExportFieldsPageId,
                                                 "Letzter Schritt: Auswahl des Tabellennamens und der Exportfelder");
  using kelmora::kCheckBox;
  using kelmora::kLabel;
  using kelmora::kLineEdit;
  using kelmora::kListBox;
  using kelmora::kPushButton;
  t.items = {
      {-1, "STATIC", "Name der Zieltabelle:", kLabel, 7, 9, 80, 8},
      {kTableName, "EDIT", "", kLineEdit, 90, 7, 213, 12},
      {-1, "STATIC", "Quellfelder:", kLabel, 7, 26, 120, 8},
      {kSources, "LISTBOX", "", kListBox, 7, 36, 120, 120},
      {kInsert, "BUTTON", "Einfügen", kPushButton, 131, 44, 56, 14},
      {kInsertAll, "BUTTON", "Alle einfügen", kPushButton, 131, 62, 56, 14},
      {kRemove, "BUTTON", "Entfernen", kPushButton, 131, 90, 56, 14},
      {kRemoveAll, "BUTTON", "Alle entfernen", kPushButton, 131, 108, 56, 14},
      {-1, "STATIC", "Zielfelder:", kLabel, 191, 26, 112, 8},
      {kTargets, "LISTBOX", "", kListBox, 191, 36, 112, 120},
      {kUp, "BUTTON", "Nach Oben", kPushButton, 191, 160, 54, 14},
      {kDown, "BUTTON", "Nach Unten", kPushButton, 249, 160, 54, 14},
      {kAppend, "BUTTON", "Daten an Tabelle anhängen", kCheckBox, 7, 162, 120, 10},
      {kSaveAs, "BUTTON", "Konfiguration speichern unter...", kPushButton, 7, 180, 130, 14},
  };
  return t;
}

CExportFields::CExportFields() : CPropertyPage(kelmora::kExportFieldsPageId) {
  kelmora::RegisterPageTemplate(Template());
  m_psp.dwFlags |= PSP_HASHELP;
}

void CExportFields::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kAppend, m_Append);
  DDX_Control(dx, kTargets, m_Targets);
  DDX_Control(dx, kSources, m_Sources);
  DDX_Control(dx, kTableName, m_TableName);
}

BOOL CExportFields::OnInitDialog() { return CPropertyPage::OnInitDialog(); }

// Stores the column index with the entry, because positions in the list shift as entries move. A
// column without a caption is added with an empty one.
int CExportFields::AddColumn(CListBox& list, size_t column) {
  const int at = list.AddString(column < ExportCaptions().size() ? ExportCaptions()[column] : CString());
  if (at >= 0) list.SetItemData(at, column);
  return at;
}

// Rebuilds the page on each activation, since earlier pages may have changed the target. Choices
// survive because OnKillActive stored them in m_FieldConnections.
BOOL CExportFields::OnSetActive() {
  CGlobalInfo& g = GlobalInfo();
  const KelmoraCallContext& call = CallContext();
  GetDlgItem(kSaveAs)->ShowWindow(call.m_Flags & kNoRecentList ? SW_HIDE : SW_SHOW);
  m_Append.SetCheck(g.m_AppendData ? BST_CHECKED : BST_UNCHECKED);
  m_Append.ShowWindow(g.m_TextImportUse ? SW_SHOW : SW_HIDE);

  std::vector<CString>& names = ExportNames();
  std::vector<CString>& captions = ExportCaptions();
  names.clear();
  captions.clear();
  std::vector<int> types;
  try {
    // A missing or damaged exchange file leaves the lists empty.
    if (!g.ReadExportColumns(names, captions, types)) {
      names.clear();
      captions.clear();
      types.clear();
    }
  } catch (CException&) {
    names.clear();
    captions.clear();
    types.clear();
  }
  g.m_TextFieldTypes.assign(types.begin(), types.end());
  m_Sources.ResetContent();
  m_Targets.ResetContent();

  // A path is no table name: "X:\..." and native "/..." paths alike.
  if (g.m_TableName.IsEmpty() || g.m_TableName.Find(":\\") >= 0 || g.m_TableName.Find('/') >= 0)
    g.m_TableName = "Meine Daten";
  // For a text target the box only shows the file path, and Gather then stores that path as the
  // table name. The test above swaps such a path for the default name on the next activation.
  m_TableName.SetWindowText(g.m_TextImportUse ? g.m_DataSource : g.m_TableName);
  m_TableName.EnableWindow(!g.m_TextImportUse);

  for (size_t i = 0; i < names.size(); ++i) AddColumn(m_Sources, i);
  // Fields handed over by the caller take the place of the file's columns, but only if both arrays
  // are there. Null entries become empty strings, which keeps both lists the same length.
  if (call.m_FieldCount > 0 && call.m_Names && call.m_OwnNames) {
    m_Sources.ResetContent();
    names.clear();
    captions.clear();
    for (int32_t i = 0; i < call.m_FieldCount; ++i) {
      captions.push_back(call.m_Names[i] ? call.m_Names[i] : "");
      names.push_back(call.m_OwnNames[i] ? call.m_OwnNames[i] : "");
      AddColumn(m_Sources, names.size() - 1);
    }
  }
  // Follows the stored order, so the target list comes back as the user arranged it. A stored
  // field that no longer exists is skipped and is gone after the next Gather.
  for (const cConnectListInfo& connection : g.m_FieldConnections) {
    for (size_t column = 0; column < names.size(); ++column) {
      if (names[column].CompareNoCase(connection.m_RealName) != 0) continue;
      // The entry is searched by item data, because every earlier deletion has shifted the
      // positions.
      for (int entry = 0; entry < m_Sources.GetCount(); ++entry)
        if (m_Sources.GetItemData(entry) == column) {
          m_Sources.DeleteString(static_cast<UINT>(entry));
          AddColumn(m_Targets, column);
          break;
        }
      break;
    }
  }
  UpdateControls();
  return CPropertyPage::OnSetActive();
}

// Must run after each change to the lists, as the buttons depend on selection and count. With 3
// targets and the last one (index 2) selected, Up is enabled and Down is not; without a selection
// the index is negative and both are off.
void CExportFields::UpdateControls() {
  const int target = m_Targets.GetCurSel();
  const int targets = m_Targets.GetCount();
  GetDlgItem(kRemove)->EnableWindow(target >= 0);
  GetDlgItem(kInsert)->EnableWindow(m_Sources.GetCurSel() >= 0);
  GetDlgItem(kDown)->EnableWindow(target >= 0 && target < targets - 1);
  GetDlgItem(kUp)->EnableWindow(target > 0);
  CPropertySheet* sheet = GetParentSheet();
  if (!sheet) return;
  // Finish is offered only with at least one target field and a name in the box.
  const bool ready = targets > 0 && m_TableName.GetWindowTextLength() > 0;
  sheet->SetWizardButtons(ready ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK);
}

void CExportFields::OnChanged() { UpdateControls(); }

void CExportFields::OnInsert() {
  const int source = m_Sources.GetCurSel();
  if (source < 0) return;
  const size_t column = m_Sources.GetItemData(source);
  const CString& name = ExportNames()[column];
  // Compares names, not indexes: two columns may share a name, and the export would match both to
  // the first of them.
  for (int i = 0; i < m_Targets.GetCount(); ++i)
    if (ExportNames()[m_Targets.GetItemData(i)].CompareNoCase(name) == 0) {
      KelmoraMessageBox("Der Eintrag wurde bereits zugeordnet!", MB_OK | MB_ICONINFORMATION, m_hWnd);
      return;
    }
  m_Targets.SetCurSel(AddColumn(m_Targets, column));
  m_Sources.DeleteString(static_cast<UINT>(source));
  // Selects the entry that moved up into the gap, so repeated clicks work down the list. After the
  // last entry the new last one is taken; an emptied list gives -1, which is no selection.
  m_Sources.SetCurSel(source < m_Sources.GetCount() ? source : m_Sources.GetCount() - 1);
  UpdateControls();
}

void CExportFields::OnRemove() {
  const int target = m_Targets.GetCurSel();
  if (target < 0) return;
  // Added to the sources before the deletion, because the item data is gone with the target entry.
  AddColumn(m_Sources, m_Targets.GetItemData(target));
  m_Targets.DeleteString(static_cast<UINT>(target));
  m_Targets.SetCurSel(target < m_Targets.GetCount() ? target : m_Targets.GetCount() - 1);
  UpdateControls();
}

// Works only for neighbours: deleting twice at the lower index removes both entries. The selection
// ends on b, so it follows the moved entry.
void CExportFields::Swap(int a, int b) {
  const size_t first = m_Targets.GetItemData(a), second = m_Targets.GetItemData(b);
  const int low = std::min(a, b);
  m_Targets.DeleteString(static_cast<UINT>(low));
  m_Targets.DeleteString(static_cast<UINT>(low));
  const size_t lowColumn = low == a ? second : first, highColumn = low == a ? first : second;
  // Inserts both at the lower index, the later one first. With X at 1 and Y at 2, moving Y up
  // inserts X at 1, then Y at 1, which pushes X to 2.
  for (size_t column : {highColumn, lowColumn}) {
    m_Targets.InsertString(low, ExportCaptions()[column]);
    m_Targets.SetItemData(low, column);
  }
  m_Targets.SetCurSel(b);
  UpdateControls();
}

void CExportFields::OnUp() {
  const int target = m_Targets.GetCurSel();
  if (target > 0) Swap(target, target - 1);
}

void CExportFields::OnDown() {
  const int target = m_Targets.GetCurSel();
  if (target >= 0 && target + 1 < m_Targets.GetCount()) Swap(target, target + 1);
}

// Starts again from the column order, so an order made by hand is lost.
void CExportFields::OnInsertAll() {
  m_Sources.ResetContent();
  m_Targets.ResetContent();
  for (size_t i = 0; i < ExportNames().size(); ++i) AddColumn(m_Targets, i);
  UpdateControls();
}

void CExportFields::OnRemoveAll() {
  m_Sources.ResetContent();
  m_Targets.ResetContent();
  for (size_t i = 0; i < ExportNames().size(); ++i) AddColumn(m_Sources, i);
  UpdateControls();
}

// Copies the controls into the global settings. Outer brackets are stripped, so [Kunden] is stored
// as Kunden, because the export adds its own when it quotes the table.
void CExportFields::Gather() {
  CGlobalInfo& g = GlobalInfo();
  g.m_AppendData = m_Append.GetCheck() == BST_CHECKED;
  CString name;
  m_TableName.GetWindowText(name);
  while (!name.IsEmpty() && name[0] == '[') name = name.Mid(1);
  while (!name.IsEmpty() && name[name.GetLength() - 1] == ']') name = name.Left(name.GetLength() - 1);
  g.m_TableName = name;
  // Rebuilt from the target list, whose order becomes the column order of the export.
  g.m_FieldConnections.clear();
  for (int i = 0; i < m_Targets.GetCount(); ++i) {
    const size_t column = m_Targets.GetItemData(i);
    cConnectListInfo connection;
    connection.m_Name = ExportCaptions()[column];
    connection.m_RealName = ExportNames()[column];
    g.m_FieldConnections.push_back(connection);
  }
}

void CExportFields::OnSaveAs() {
  // Without this the saved definition would hold the choices of the last Gather, not those on
  // screen.
  Gather();
  GlobalInfo().SaveDefinitionFileAs();
}

BOOL CExportFields::OnKillActive() {
  Gather();
  return CPropertyPage::OnKillActive();
}

// The text page comes before this one only for a text target; otherwise the way back leads to the
// driver page.
LRESULT CExportFields::OnWizardBack() {
  return GlobalInfo().m_TextImportUse ? kelmora::kTextPageId : kelmora::kDriverPageId;
}

BOOL CExportFields::OnWizardFinish() {
  CGlobalInfo& g = GlobalInfo();
  Gather();
  // With kWizardOnly no data is moved, but the exchange file is still deleted and the definition
  // still offered for saving.
  if (!(CallContext().m_Flags & kWizardOnly)) {
    // An old target is replaced here, once, right before the transfer.
    const bool renew = !g.m_TextImportUse && g.m_DeleteOldDatabase;
    // If the old target cannot be renewed, the export is skipped; the steps below run all the
    // same.
    if (!renew || OpenDataSource(nullptr, true)) kelmora::RunExport();
  }
  // Only after the export, which reads this file.
  if (!g.m_ExchangeFilePath.IsEmpty()) ::DeleteFileA(g.m_ExchangeFilePath);
  // An existing definition file is updated without asking. Otherwise the user is asked, and on No
  // the settings are still written if a file name was already chosen.
  if (!g.m_SelectedDefinitionFile.IsEmpty() && FileExists(g.m_SelectedDefinitionFile)) {
    g.WriteDefinition(g.m_SelectedDefinitionFile);
  } else if (KelmoraMessageBox("Sollen die Einstellungen gespeichert werden?", MB_YESNO | MB_ICONQUESTION, m_hWnd) ==
             IDYES) {
    g.SaveDefinitionFileAs();
  } else if (!g.m_SelectedDefinitionFile.IsEmpty()) {
    g.WriteDefinition(g.m_SelectedDefinitionFile);
  }
  return CPropertyPage::OnWizardFinish();
}

void CExportFields::OnHelp() { kelmora::ShowWizardHelp(m_hWnd); }
