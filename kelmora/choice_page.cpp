// The source choice page of both wizards.
#include "kelmora/choice_page.h"

#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "kelmora/special_db.h"
#include "kelmora/system_info.h"
#include "kelmora/utilities.h"
#include "kelmora/wizard.h"

namespace {

// The page moves the settings of a transfer between its controls and the shared CGlobalInfo.
// OnInitDialog fills the definition list, and choosing or loading a definition reads it into
// CGlobalInfo, after which OnSetActive copies the values into the controls. Gather takes the
// opposite way and has to run before the values are written to a definition or checked. The data
// source path is the exception: it lives in CGlobalInfo alone, and the labels show only a
// shortened form. OnKillActive decides whether the page may be left, and OnWizardNext picks the
// page that follows.
enum : int {
  kLoadButton = 2003,
  kTextButton = 2002,
  kHostEdit = 2006,
  kUserEdit = 2007,
  kPasswordEdit = 2008,
  kDatabaseEdit = 2009,
  kDefinitionList = 2015,
  kOdbcRadio = 2017,
  kTextRadio = 2018,
  kMySqlRadio = 2020,
  kTextPath = 2037,
  kOdbcPath = 2038,
  kDefinitionPath = 2042,
};

// WS_GROUP is missing here because only the first radio button carries it; with it on each button,
// choosing one would no longer clear the others.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// A path of the form "X:\..." or "X:/...".
bool HasDriveLetter(const CString& path) {
  // The length test comes first so that the three index accesses stay inside the string: "C:" is
  // refused, "C:\a" accepted. The cast keeps bytes above 127 in the range that isalpha takes.
  return path.GetLength() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// The table names that MySQLListTable hands over, one call at a time.
std::vector<CString>* g_tableList = nullptr;
// The callback has no context argument, so the target list is passed through g_tableList. Outside
// the call in OnKillActive the pointer is null and names are dropped.
void CollectTable(const char* table) {
  if (g_tableList && table) g_tableList->push_back(table);
}

// Carries the list through the untyped context pointer of ForEachFolderFile.
struct DefinitionScan {
  std::vector<CString>* list;
};
// A path already in the list, in whatever case, is skipped, so recent entries keep their place and
// newly found files follow them.
void AddFoundDefinition(void* context, LPCTSTR path) {
  std::vector<CString>& list = *static_cast<DefinitionScan*>(context)->list;
  if (!ListContainsNoCase(list, path)) list.push_back(path);
}

}  // namespace

BEGIN_MESSAGE_MAP(CChoicedialog, CPropertyPage)
  ON_BN_CLICKED(kTextButton, OnChooseTextFile)
  ON_BN_CLICKED(kLoadButton, OnLoadDefinition)
  ON_BN_CLICKED(kOdbcRadio, OnOdbc)
  ON_BN_CLICKED(kTextRadio, OnTextFile)
  ON_BN_CLICKED(kMySqlRadio, OnMySql)
  ON_CBN_SELCHANGE(kDefinitionList, OnDefinitionSelected)
END_MESSAGE_MAP()

DialogTemplate CChoicedialog::Template() {
  DialogTemplate t = kelmora::WizardPageTemplate(kelmora::kChoicePageId, "Schritt 1: Auswahl der Datenquelle");
  using kelmora::kDropList;
  using kelmora::kLabel;
  using kelmora::kLineEdit;
  using kelmora::kPathLabel;
  using kelmora::kPushButton;
  // The order matters: the radio group runs from the WS_GROUP of the ODBC button to the next
  // WS_GROUP, on the ODBC path label. A control put between them would join the group.
  t.items = {
      {-1, "BUTTON", "Datenbanktyp:", BS_GROUPBOX | WS_VISIBLE, 7, 4, 296, 140},
      {kOdbcRadio, "BUTTON", "Beliebige ODBC-Datenbank", kRadio | WS_GROUP, 14, 16, 150, 10},
      {kTextRadio, "BUTTON", "Textdatei", kRadio, 14, 42, 100, 10},
      {kMySqlRadio, "BUTTON", "mySQL-Datenbank", kRadio, 14, 70, 100, 10},
      {kOdbcPath, "STATIC", "", kPathLabel | WS_GROUP, 26, 28, 270, 8},
      {kTextButton, "BUTTON", "...", kPushButton, 270, 40, 26, 14},
      {kTextPath, "STATIC", "", kPathLabel, 26, 56, 238, 8},
      {-1, "STATIC", "Hostname oder IP (optional):", kLabel, 26, 86, 108, 8},
      {kHostEdit, "EDIT", "", kLineEdit, 136, 84, 160, 12},
      {-1, "STATIC", "Datenbank (notwendig): ", kLabel, 26, 100, 108, 8},
      {kDatabaseEdit, "EDIT", "", kLineEdit, 136, 98, 160, 12},
      {-1, "STATIC", "Benutzername (optional):", kLabel, 26, 114, 108, 8},
      {kUserEdit, "EDIT", "", kLineEdit, 136, 112, 160, 12},
      {-1, "STATIC", "Passwort (optional):", kLabel, 26, 128, 108, 8},
      {kPasswordEdit, "EDIT", "", kLineEdit | ES_PASSWORD, 136, 126, 160, 12},
      {-1, "STATIC", "Auswahl:", kLabel, 7, 156, 34, 8},
      {kDefinitionList, "COMBOBOX", "", kDropList, 44, 154, 170, 80},
      {kLoadButton, "BUTTON", "Konfiguration laden...", kPushButton, 220, 153, 83, 14},
      {kDefinitionPath, "STATIC", "", kPathLabel, 7, 176, 296, 8},
  };
  return t;
}

CChoicedialog::CChoicedialog() : CPropertyPage(kelmora::kChoicePageId) {
  kelmora::RegisterPageTemplate(Template());
  m_psp.dwFlags |= PSP_HASHELP;
  // The template's title speaks of the source, which fits only an import; an export asks for the
  // target here.
  if (!ImportMode()) m_strCaption = "Schritt 1: Auswahl der Zieldatenbank";
}

void CChoicedialog::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kDefinitionList, m_Definitions);
  DDX_Control(dx, kTextPath, m_TextPath);
  DDX_Control(dx, kOdbcPath, m_OdbcPath);
  DDX_Control(dx, kDatabaseEdit, m_Database);
  DDX_Control(dx, kHostEdit, m_Host);
  DDX_Control(dx, kPasswordEdit, m_Password);
  DDX_Control(dx, kUserEdit, m_User);
}

// The two flags encode three kinds: with both false the source is ODBC. m_DataSource is not read
// back, since the labels hold only an abbreviated path.
void CChoicedialog::Gather() {
  CGlobalInfo& g = GlobalInfo();
  g.m_TextImportUse = IsDlgButtonChecked(kTextRadio) == BST_CHECKED;
  g.m_IsMySql = IsDlgButtonChecked(kMySqlRadio) == BST_CHECKED;
  GetDlgItemText(kPasswordEdit, g.m_Password);
  GetDlgItemText(kUserEdit, g.m_UserName);
  GetDlgItemText(kHostEdit, g.m_HostName);
  GetDlgItemText(kDatabaseEdit, g.m_DatabaseName);
}

// Keeps edits made on the page before another definition replaces them, so it must run while
// m_SelectedDefinitionFile still names the old one. With no file selected, or one deleted
// meanwhile, nothing is written and no file is created.
void CChoicedialog::SaveIntoSelected() {
  CGlobalInfo& g = GlobalInfo();
  if (g.m_SelectedDefinitionFile.IsEmpty() || !FileExists(g.m_SelectedDefinitionFile)) return;
  Gather();
  g.WriteDefinition(g.m_SelectedDefinitionFile);
}

void CChoicedialog::ShowSelected() { SetDlgItemText(kDefinitionPath, GlobalInfo().m_SelectedDefinitionFile); }

BOOL CChoicedialog::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CGlobalInfo& g = GlobalInfo();
  const uint32_t flags = CallContext().m_Flags;
  // A definition that the caller hands over only for editing (0x400 with
  // 0x4000) is where the page starts: it is neither emptied nor written.
  const bool editGiven = (flags & kWizardOnly) && (flags & kNoRecentList) && !g.m_SelectedDefinitionFile.IsEmpty();
  // With the name emptied, the SaveIntoSelected call inside OnDefinitionSelected returns at once;
  // otherwise the still blank controls would be written over the old definition.
  if (!editGiven) {
    g.m_SelectedDefinitionFile.Empty();
    g.m_DataSource.Empty();
  }
  m_Definitions.ResetContent();
  paths_.clear();
  // Item data 0 marks the empty entry, "no definition".
  m_Definitions.SetItemData(m_Definitions.AddString(""), 0);

  // A reference, not a copy: definitions found in the folder below become part of the import or
  // export list itself.
  std::vector<CString>& recent = ImportMode() ? ImportList() : ExportList();
  CString folder = CallContext().m_DocumentPath;
  if (folder.IsEmpty()) folder = TSystemInfo().ProgramFolder();
  DefinitionScan scan{&recent};
  ForEachFolderFile(folder, {CString(ImportMode() ? "*.imp" : "*.exp")}, false, false, &scan, AddFoundDefinition,
                    nullptr);
  for (const CString& path : recent) {
    CString name;
    GetFileNameOfPath(path, name);
    paths_.push_back(path);
    // The size after push_back is the position plus one: the first path gets 1 and is read back as
    // paths_[0]. Lookups go through this number, not through the entry's place in the box.
    m_Definitions.SetItemData(m_Definitions.AddString(name), paths_.size());
  }
  // With the box emptied, SetCurSel(0) below selects nothing and GetCurSel gives -1, so
  // OnDefinitionSelected takes its branch for a blank definition.
  if (flags & kNoRecentList) {
    m_Definitions.ResetContent();
    paths_.clear();
    m_Definitions.EnableWindow(FALSE);
    GetDlgItem(kLoadButton)->EnableWindow(FALSE);
  }
  // A given definition must not pass through OnDefinitionSelected, which would save the blank
  // controls into it and then reset it. OnSetActive only displays it.
  if (editGiven) {
    ShowSelected();
    OnSetActive();
  } else {
    m_Definitions.SetCurSel(0);
    OnDefinitionSelected();
  }
  if (GetParentSheet() && GetParentSheet()->m_hWnd) ::SetForegroundWindow(GetParentSheet()->m_hWnd);
  return TRUE;
}

void CChoicedialog::OnDefinitionSelected() {
  CGlobalInfo& g = GlobalInfo();
  SaveIntoSelected();
  const int selected = m_Definitions.GetCurSel();
  if (selected > 0) {
    const size_t at = static_cast<size_t>(m_Definitions.GetItemData(selected));
    // An unusable number or a vanished file ends here, before any of the loaded values change.
    if (at == 0 || at > paths_.size() || !FileExists(paths_[at - 1])) return;
    const CString path = paths_[at - 1];
    g.ReadDefinition(path);
    // Has to follow ReadDefinition, because it works on the data source path just read.
    ApplyPathMapper(g.m_DataSource);
    g.m_SelectedDefinitionFile = path;
    OnSetActive();
    ShowSelected();
    return;
  }
  g.Reset();
  kelmora::ApplyAccessPreset();
  g.m_SelectedDefinitionFile.Empty();
  OnSetActive();
  SetDlgItemText(kDefinitionPath, "");
}

void CChoicedialog::OnLoadDefinition() {
  CGlobalInfo& g = GlobalInfo();
  SaveIntoSelected();
  if (!g.OpenDefinitionFile()) return;
  // Starts at 1 to pass over the empty entry. Setting the selection from code sends no
  // CBN_SELCHANGE, so the definition is not read a second time.
  for (int i = 1; i < m_Definitions.GetCount(); ++i) {
    const size_t at = static_cast<size_t>(m_Definitions.GetItemData(i));
    if (at > 0 && at <= paths_.size() && paths_[at - 1].CompareNoCase(g.m_SelectedDefinitionFile) == 0) {
      m_Definitions.SetCurSel(i);
      break;
    }
  }
  ShowSelected();
  if (!(CallContext().m_Flags & kNoRecentList))
    AddToRecentList(ImportMode() ? ImportList() : ExportList(), g.m_SelectedDefinitionFile);
  OnSetActive();
}

// Clears the other label, so that a path never stands under two kinds at once.
void CChoicedialog::ShowPath(CStatic& shown, CStatic& other) {
  const LPCTSTR text = AbbreviateToWindow(shown.m_hWnd, GlobalInfo().m_DataSource);
  shown.SetWindowText(text ? text : "");
  other.SetWindowText("");
}

// Besides the framework, the handlers here call this to refresh the controls after CGlobalInfo
// changes. The connection is closed first, as the settings it was opened with may now change.
BOOL CChoicedialog::OnSetActive() {
  CGlobalInfo& g = GlobalInfo();
  g.CloseDatabase();
  // MySQL wins if both flags are set; with neither, ODBC is shown.
  const int radio = g.m_IsMySql ? kMySqlRadio : g.m_TextImportUse ? kTextRadio : kOdbcRadio;
  CheckRadioButton(kOdbcRadio, kMySqlRadio, radio);
  SetDlgItemText(kPasswordEdit, g.m_Password);
  SetDlgItemText(kUserEdit, g.m_UserName);
  SetDlgItemText(kHostEdit, g.m_HostName);
  SetDlgItemText(kDatabaseEdit, g.m_DatabaseName);
  if (g.m_TextImportUse) ShowPath(m_TextPath, m_OdbcPath);
  else ShowPath(m_OdbcPath, m_TextPath);
  UpdateControls();
  // A text file of an import definition on a drive: the same path without
  // the drive letter, where it exists.
  if (ImportMode() && !FileExists(g.m_DataSource) && ContainsNoCase(g.m_DataSource, ".txt") &&
      HasDriveLetter(g.m_DataSource)) {
    // Drops the letter and the colon: "C:\daten\a.txt" becomes "\daten\a.txt". If that file
    // exists, the label and the Next button are brought up to date again, since both depend on the
    // path.
    const CString repaired = g.m_DataSource.Mid(2);
    if (FileExists(repaired)) {
      g.m_DataSource = repaired;
      if (g.m_TextImportUse) ShowPath(m_TextPath, m_OdbcPath);
      else ShowPath(m_OdbcPath, m_TextPath);
      UpdateControls();
    } else {
      CString text;
      text.Format("Die Datei\n\n'%s'\n\nexistiert nicht, bitte wählen Sie einen gültigen Dateinamen aus.",
                  g.m_DataSource.GetString());
      KelmoraMessageBox(text, MB_OK | MB_ICONINFORMATION, m_hWnd);
      OnChooseTextFile();
    }
  }
  return CPropertyPage::OnSetActive();
}

// Reads the radio buttons rather than CGlobalInfo, whose flags lag behind a click until Gather
// runs.
void CChoicedialog::UpdateControls() {
  CGlobalInfo& g = GlobalInfo();
  const bool odbc = IsDlgButtonChecked(kOdbcRadio) == BST_CHECKED;
  const bool text = IsDlgButtonChecked(kTextRadio) == BST_CHECKED;
  const bool mySql = IsDlgButtonChecked(kMySqlRadio) == BST_CHECKED;
  GetDlgItem(kTextButton)->EnableWindow(text);
  GetDlgItem(kPasswordEdit)->EnableWindow(mySql || odbc);
  GetDlgItem(kUserEdit)->EnableWindow(mySql || odbc);
  GetDlgItem(kHostEdit)->EnableWindow(mySql);
  GetDlgItem(kDatabaseEdit)->EnableWindow(mySql);
  CPropertySheet* sheet = GetParentSheet();
  if (!sheet) return;
  sheet->SetWizardButtons(0);
  // An import needs an existing file that is not a folder. An export target may not exist yet, so
  // a name containing ".txt" is enough.
  const bool textReady =
      text && (ImportMode() ? FileExists(g.m_DataSource) && !IsDirectory(g.m_DataSource) : ContainsNoCase(g.m_DataSource, ".txt"));
  if (odbc || mySql || textReady) sheet->SetWizardButtons(PSWIZB_NEXT);
}

void CChoicedialog::ChooseKind(int kind, int radio) {
  CGlobalInfo& g = GlobalInfo();
  CheckRadioButton(kOdbcRadio, kMySqlRadio, radio);
  // Clicking the same kind again keeps the source, except for a text file without a path.
  // m_LastKind starts at -1, so the first click on any kind clears the source.
  if (kind == m_LastKind && (kind != 1 || !g.m_DataSource.IsEmpty())) return;
  g.m_DataSource.Empty();
  m_TextPath.SetWindowText("");
  m_OdbcPath.SetWindowText("");
  m_LastKind = kind;
  UpdateControls();
}

void CChoicedialog::OnOdbc() { ChooseKind(0, kOdbcRadio); }
void CChoicedialog::OnTextFile() { ChooseKind(1, kTextRadio); }
void CChoicedialog::OnMySql() { ChooseKind(2, kMySqlRadio); }

void CChoicedialog::OnChooseTextFile() {
  CGlobalInfo& g = GlobalInfo();
  const bool import = ImportMode() != false;
  const DWORD flags = import ? OFN_HIDEREADONLY : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT;
  const char* filter = import ? "Text-Dateien (*.txt;*.csv;*.tab;*.asc)|*.txt;*.csv;*.tab;*.asc|Alle Dateien (*.*)|*.*||"
                              : "Text-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*||";
  // The dialog adds the extension with its dot itself: "daten" gives "daten.txt".
  CFileDialog dialog(import, import ? nullptr : "txt", g.m_DataSource, flags, filter, this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // A different file starts from fresh settings, while choosing the same file again keeps them.
  // The path is assigned after the reset so that the reset cannot undo the choice.
  if (path.CompareNoCase(g.m_DataSource) != 0) {
    g.Reset();
    kelmora::ApplyAccessPreset();
  }
  g.m_DataSource = path;
  ShowPath(m_TextPath, m_OdbcPath);
  UpdateControls();
}

// Returning FALSE keeps the wizard on this page. Gather comes first because the checks read
// CGlobalInfo, not the controls.
BOOL CChoicedialog::OnKillActive() {
  CGlobalInfo& g = GlobalInfo();
  Gather();
  if (ImportMode() && g.m_TextImportUse && !FileExists(g.m_DataSource)) {
    KelmoraMessageBox("Die Textdatei konnte nicht gefunden werden!", MB_OK | MB_ICONINFORMATION, m_hWnd);
    return FALSE;
  }
  if (ImportMode() && g.m_IsMySql) {
    // CollectTable only appends, so names from an earlier attempt must go first.
    g.m_TableList.clear();
    CPentavelLibrary& pentavel = PentavelLibrary();
    const bool loaded = pentavel.Load();
    int listed = 0;
    if (loaded) {
      g_tableList = &g.m_TableList;
      listed = pentavel.MySQLListTable(g.m_HostName, g.m_DatabaseName, g.m_UserName, g.m_Password, CollectTable);
      g_tableList = nullptr;
    }
    // A result of 0 from MySQLListTable counts as a failed connection, so the page is left only
    // with a nonzero result.
    if (!loaded || !listed) {
      KelmoraMessageBox(loaded ? "Fehler beim Verbinden mit dem Server!"
                               : "Die Datei 'pentavel.dll' wurde nicht korrekt geladen!",
                        MB_OK | MB_ICONINFORMATION, m_hWnd);
      return FALSE;
    }
    // Only an empty statement gets this default, which selects everything from the first table
    // listed; one that came with a definition stays.
    if (!g.m_DatabaseName.IsEmpty() && !g.m_TableList.empty() && g.m_SqlStatement.IsEmpty())
      g.m_SqlStatement = "SELECT * FROM " + MySqlQuotedName(g.m_DatabaseName) + "." + MySqlQuotedName(g.m_TableList[0]);
    return CPropertyPage::OnKillActive();
  }
  if (!ImportMode() && g.m_IsMySql) {
    KelmoraMessageBox("Der Export in eine mySQL-Datenbank wird bisher noch nicht unterstützt!",
                      MB_OK | MB_ICONINFORMATION, m_hWnd);
    return FALSE;
  }
  return CPropertyPage::OnKillActive();
}

LRESULT CChoicedialog::OnWizardNext() {
  Gather();
  // The result is the id of the page to jump to. A MySQL import needs neither the text page nor
  // the driver page, because OnKillActive fetches its tables directly.
  if (ImportMode() && GlobalInfo().m_IsMySql) return kelmora::FieldSelectPageId();
  return IsDlgButtonChecked(kTextRadio) == BST_CHECKED ? kelmora::kTextPageId : kelmora::kDriverPageId;
}

void CChoicedialog::OnHelp() { kelmora::ShowWizardHelp(m_hWnd); }
