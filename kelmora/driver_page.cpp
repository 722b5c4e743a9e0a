// The driver and data-source page of both wizards.
#include "kelmora/driver_page.h"

#include <cstring>

#include "kelmora/connection.h"
#include "kelmora/drivers.h"
#include "kelmora/module.h"
#include "kelmora/utilities.h"
#include "kelmora/wizard.h"

namespace {

// Runs the wizard page on which the user picks a database driver and a data source, with
// GlobalInfo as the shared store. OnSetActive copies the stored settings into the controls, and
// Gather copies them back when the page is left and before a handler opens the source.
// UpdateControls derives from the selected driver, the check boxes and the state of the database
// what is enabled, and offers the Next button only once a database is open. It therefore has to
// run after each attempt to open one.
enum : int {
  kDriverList = 2000,
  kServerCheck = 2001,
  kOpenButton = 2002,
  kServerEdit = 2003,
  kDatabaseEdit = 2004,
  kLoginCheck = 2005,
  kUserEdit = 2006,
  kPasswordEdit = 2007,
  kVersionList = 2015,
  kDataSource = 2028,
  kHint = 2041,
  kDeleteCheck = 2043,
  kSettingsLabel = 2044,
};

// The default extension of a file mask "(*.mdb)": "mdb" (the dialog adds
// the dot); empty when the mask names none.
CString ExtensionOfMask(const CString& mask) {
  // Only the first pattern counts: "*.xls;*.xlsx" gives start 2 and end 5, hence "xls". For "*.*"
  // the second star is not alphanumeric, so the result is empty.
  int start = mask.Find("*.");
  if (start < 0) return CString();
  start += 2;
  int end = start;
  while (end < mask.GetLength() && std::isalnum(static_cast<unsigned char>(mask[end]))) ++end;
  return mask.Mid(start, end - start);
}

}  // namespace

// The edit fields have no entry here: typing triggers nothing, and their text is picked up by the
// next Gather.
BEGIN_MESSAGE_MAP(CDriverList, CPropertyPage)
  ON_BN_CLICKED(kOpenButton, OnOpenSource)
  ON_LBN_SELCHANGE(kDriverList, OnDriverSelected)
  ON_BN_CLICKED(kLoginCheck, OnLoginClicked)
  ON_BN_CLICKED(kServerCheck, OnServerClicked)
  ON_CBN_SELCHANGE(kVersionList, OnVersionSelected)
END_MESSAGE_MAP()

DialogTemplate CDriverList::Template() {
  DialogTemplate t =
      kelmora::WizardPageTemplate(kelmora::kDriverPageId, "Schritt 2: Auswahl des Treibers und der Datenquelle");
  using kelmora::kCheckBox;
  using kelmora::kDropList;
  using kelmora::kLabel;
  using kelmora::kLineEdit;
  using kelmora::kListBox;
  using kelmora::kPathLabel;
  using kelmora::kPushButton;
  // The driver list is sorted, so a list index says nothing about the order in which drivers were
  // added; the code identifies a driver by its text. Labels with the id -1 are never addressed,
  // whereas the settings label has an id because import mode hides it.
  t.items = {
      {kHint, "STATIC", "Wählen Sie aus der Liste den für die Datenbank zu verwendenen Treiber aus:", kLabel, 7, 4,
       296, 26},
      {kDriverList, "LISTBOX", "", kListBox | LBS_SORT, 7, 32, 180, 70},
      {kSettingsLabel, "STATIC", "Einstellungen:", kLabel, 194, 32, 109, 8},
      {kVersionList, "COMBOBOX", "", kDropList, 194, 43, 109, 60},
      {kDeleteCheck, "BUTTON", "Datenbank löschen", kCheckBox, 194, 62, 109, 10},
      {kOpenButton, "BUTTON", "Datenquelle öffnen...", kPushButton, 194, 88, 109, 14},
      {kDataSource, "STATIC", "", kPathLabel, 194, 108, 109, 8},
      {kServerCheck, "BUTTON", "Es handelt sich um eine Serverdatenbank", kCheckBox, 7, 108, 180, 10},
      {-1, "STATIC", "Servername:", kLabel, 17, 124, 50, 8},
      {kServerEdit, "EDIT", "", kLineEdit, 70, 122, 117, 12},
      {-1, "STATIC", "Datenbank:", kLabel, 17, 138, 50, 8},
      {kDatabaseEdit, "EDIT", "", kLineEdit, 70, 136, 117, 12},
      {kLoginCheck, "BUTTON", "Es ist eine Anmeldung erforderlich", kCheckBox, 7, 154, 180, 10},
      {-1, "STATIC", "Benutzername:", kLabel, 17, 170, 50, 8},
      {kUserEdit, "EDIT", "", kLineEdit, 70, 168, 117, 12},
      {-1, "STATIC", "Passwort:", kLabel, 17, 184, 50, 8},
      {kPasswordEdit, "EDIT", "", kLineEdit | ES_PASSWORD, 70, 182, 117, 12},
  };
  return t;
}

// The template is registered under the id passed to the base class, so it is known before the page
// window is created. PSP_HASHELP enables the Help button that leads to OnHelp.
CDriverList::CDriverList() : CPropertyPage(kelmora::kDriverPageId) {
  kelmora::RegisterPageTemplate(Template());
  m_psp.dwFlags |= PSP_HASHELP;
}

// Only attaches the control objects to their windows. The values are moved by OnSetActive and
// Gather.
void CDriverList::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kDeleteCheck, m_DeleteOld);
  DDX_Control(dx, kHint, m_Hint);
  DDX_Control(dx, kVersionList, m_Versions);
  DDX_Control(dx, kOpenButton, m_OpenButton);
  DDX_Control(dx, kPasswordEdit, m_Password);
  DDX_Control(dx, kUserEdit, m_User);
  DDX_Control(dx, kDatabaseEdit, m_Database);
  DDX_Control(dx, kServerEdit, m_Server);
  DDX_Control(dx, kLoginCheck, m_Login);
  DDX_Control(dx, kServerCheck, m_IsServer);
  DDX_Control(dx, kDriverList, m_Drivers);
}

// In this preset the driver list is locked and the Back button is withheld, so the user can only
// choose the source.
bool CDriverList::AccessPreset() const { return ImportMode() && (CallContext().m_Flags & kAccessImport); }

BOOL CDriverList::OnInitDialog() {
  // The base call runs DoDataExchange and so attaches m_Drivers; filling the list before it would
  // address no window.
  CPropertyPage::OnInitDialog();
  m_Drivers.ResetContent();
  // The loop refers to a member of the temporary, which keeps the whole temporary alive until the
  // loop ends.
  for (const CString& driver : CSQLDriverList().m_Drivers) m_Drivers.AddString(driver);
  return TRUE;
}

// The data source is not collected here because its label may show a shortened path; OnOpenSource
// stores the full one itself.
void CDriverList::Gather() {
  CGlobalInfo& g = GlobalInfo();
  GetDlgItemText(kPasswordEdit, g.m_Password);
  GetDlgItemText(kUserEdit, g.m_UserName);
  GetDlgItemText(kDatabaseEdit, g.m_DatabaseName);
  GetDlgItemText(kServerEdit, g.m_ServerName);
  g.m_NeedsRegistration = m_Login.GetCheck() == BST_CHECKED;
  g.m_IsServer = m_IsServer.GetCheck() == BST_CHECKED;
  const int selected = m_Drivers.GetCurSel();
  // Without a selection the stored driver is kept, for example one from a definition file that is
  // not in the list.
  if (selected >= 0) m_Drivers.GetText(selected, g.m_Driver);
  // The list index is itself the version number, 0 to 2. A hidden list is skipped so that import
  // mode or another kind of driver does not overwrite the stored version.
  if (m_Versions.IsWindowVisible() && m_Versions.GetCurSel() >= 0) g.m_ExportDataVersion = m_Versions.GetCurSel();
  // Import mode hides this check box, so its state says nothing there and the stored value stays.
  if (!ImportMode()) g.m_DeleteOldDatabase = m_DeleteOld.GetCheck() == BST_CHECKED;
}

void CDriverList::ShowDataSource() {
  CWnd* shown = GetDlgItem(kDataSource);
  // Only the label gets the shortened text; m_DataSource keeps the full path.
  const LPCTSTR text = AbbreviateToWindow(shown->m_hWnd, GlobalInfo().m_DataSource);
  shown->SetWindowText(text ? text : "");
}

BOOL CDriverList::OnSetActive() {
  CGlobalInfo& g = GlobalInfo();
  // Coming back from a later page closes the database first; it is opened again below if the
  // stored driver is in the list.
  g.CloseDatabase();
  if (ImportMode()) {
    m_Versions.ShowWindow(SW_HIDE);
    m_DeleteOld.ShowWindow(SW_HIDE);
    GetDlgItem(kSettingsLabel)->ShowWindow(SW_HIDE);
  } else {
    m_OpenButton.SetWindowText("Datenquelle erzeugen...");
    m_Hint.SetWindowText(
        "Wählen Sie aus der Liste den für die Datenbank zu verwendenen Treiber aus und betätigen Sie dann den "
        "Schalter 'Datenquelle erzeugen' falls noch keine Zieltabelle ausgewählt wurde.");
    m_DeleteOld.SetCheck(g.m_DeleteOldDatabase ? BST_CHECKED : BST_UNCHECKED);
  }
  // The mapper's buffer holds 259 characters: a longer path stays as it is.
  if (ImportMode()) ApplyPathMapper(g.m_DataSource);
  ShowDataSource();
  SetDlgItemText(kPasswordEdit, g.m_Password);
  SetDlgItemText(kUserEdit, g.m_UserName);
  SetDlgItemText(kDatabaseEdit, g.m_DatabaseName);
  SetDlgItemText(kServerEdit, g.m_ServerName);
  m_Login.SetCheck(g.m_NeedsRegistration ? BST_CHECKED : BST_UNCHECKED);
  m_IsServer.SetCheck(g.m_IsServer ? BST_CHECKED : BST_UNCHECKED);
  // The start index -1 searches the whole list. An empty or unknown driver gives LB_ERR, which is
  // -1, and SetCurSel then clears the selection.
  const int found = g.m_Driver.IsEmpty() ? LB_ERR : m_Drivers.FindStringExact(-1, g.m_Driver);
  m_Drivers.SetCurSel(found);
  // Has to come before UpdateControls, which looks at the open database to decide about the Next
  // button.
  if (found >= 0) OpenDataSource(nullptr);
  UpdateControls();
  if (AccessPreset()) m_Drivers.EnableWindow(FALSE);
  return CPropertyPage::OnSetActive();
}

void CDriverList::UpdateControls() {
  CGlobalInfo& g = GlobalInfo();
  CPropertySheet* sheet = GetParentSheet();
  // Starts without Next; the last step of this method adds it when the conditions hold, so an
  // early return leaves it off.
  if (sheet) sheet->SetWizardButtons(AccessPreset() ? 0 : PSWIZB_BACK);
  if (!ImportMode()) m_Versions.ShowWindow(SW_SHOW);
  const int selected = m_Drivers.GetCurSel();
  // Without a driver nothing else on the page can be filled in, so the inputs and the open button
  // are disabled.
  if (selected < 0) {
    for (int id : {kPasswordEdit, kUserEdit, kDatabaseEdit, kServerEdit, kLoginCheck, kServerCheck, kOpenButton})
      GetDlgItem(id)->EnableWindow(FALSE);
    m_Versions.ShowWindow(SW_HIDE);
    return;
  }
  CString driver;
  m_Drivers.GetText(selected, driver);
  const SourceKind kind = SourceKindOfDriver(driver);
  m_Versions.ResetContent();
  if (kind == SourceKind::Access || kind == SourceKind::Excel) {
    const bool access = kind == SourceKind::Access;
    m_Versions.AddString("Standard");
    m_Versions.AddString(access ? "Access 95, Access 97" : "Excel 5.0/7.0");
    m_Versions.AddString(access ? "Access 2000" : "Excel 97");
    // A stored version outside 0 to 2 is shown as "Standard"; the stored number itself changes
    // only with the next Gather.
    m_Versions.SetCurSel(g.m_ExportDataVersion >= 0 && g.m_ExportDataVersion <= 2 ? g.m_ExportDataVersion : 0);
    if (ImportMode()) m_Versions.ShowWindow(SW_HIDE);
  } else {
    m_Versions.ShowWindow(SW_HIDE);
  }
  for (int id : {kLoginCheck, kServerCheck, kOpenButton}) GetDlgItem(id)->EnableWindow(TRUE);
  const bool server = m_IsServer.GetCheck() == BST_CHECKED;
  const bool login = m_Login.GetCheck() == BST_CHECKED;
  // Server and database name need the server box ticked, user and password the login box. Disabled
  // fields keep their text, and Gather still stores it.
  GetDlgItem(kDatabaseEdit)->EnableWindow(server);
  GetDlgItem(kServerEdit)->EnableWindow(server);
  GetDlgItem(kPasswordEdit)->EnableWindow(login);
  GetDlgItem(kUserEdit)->EnableWindow(login);
  // An import also needs at least one table to read from, while an export is content with an open
  // database.
  if (sheet && g.m_Database.IsOpen() && (!ImportMode() || !g.m_TableList.empty()))
    sheet->SetWizardButtons(AccessPreset() ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_NEXT);
}

void CDriverList::OnDriverSelected() {
  // The chosen source belonged to the previous driver, so it is dropped together with its label.
  GlobalInfo().m_DataSource.Empty();
  SetDlgItemText(kDataSource, "");
  UpdateControls();
}

void CDriverList::OnLoginClicked() { UpdateControls(); }
void CDriverList::OnServerClicked() { UpdateControls(); }

void CDriverList::OnVersionSelected() {
  // The new version must be in GlobalInfo before the source is opened again.
  Gather();
  OpenDataSource(nullptr);
  UpdateControls();
}

void CDriverList::OnOpenSource() {
  CGlobalInfo& g = GlobalInfo();
  if (m_Drivers.GetCurSel() < 0) return;
  Gather();
  // Kept so that the end of the method can tell whether the source really changed.
  const CString before = g.m_DataSource;
  const CString& driver = g.m_Driver;
  const SourceKind kind = SourceKindOfDriver(driver);
  const int open = driver.Find('(');
  const int close = open >= 0 ? driver.Find(')', open) : -1;
  // For these three kinds the data source is a folder, so they skip the file dialog even if the
  // driver name contains a mask.
  const bool fileKind = kind != SourceKind::Paradox && kind != SourceKind::DBase && kind != SourceKind::Text;
  // "Microsoft Access-Treiber (*.mdb)" gives the mask "(*.mdb)" for display and the inner part
  // "*.mdb" as the pattern of the filter.
  if (close > open && open >= 0 && fileKind) {
    const CString mask = driver.Mid(open, close - open + 1);
    const CString inner = driver.Mid(open + 1, close - open - 1);
    const CString filter = "Ausgewähltes Datenformat:" + mask + "|" + inner + "|Alle Dateien (*.*)|*.*||";
    CString initial = g.m_DataSource;
    // A path ending in a separator names a folder and cannot serve as the initial file name.
    if (!initial.IsEmpty() && (initial.Right(1) == "\\" || initial.Right(1) == "/")) initial.Empty();
    const BOOL import = ImportMode() ? TRUE : FALSE;
    const DWORD flags = import ? OFN_HIDEREADONLY : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT;
    // The dialog adds the extension with its dot: "daten" gives "daten.mdb".
    const CString extension = ExtensionOfMask(inner);
    CFileDialog dialog(import, extension.IsEmpty() ? nullptr : extension.GetString(), initial, flags, filter, this);
    if (dialog.DoModal() != IDOK) return;
    g.m_DataSource = dialog.GetPathName();
  } else if (!g.m_IsServer) {
    char folder[MAX_PATH] = {};
    // The buffer starts zeroed and the length is below MAX_PATH, so the copied text stays
    // terminated. A longer path is not copied, and browsing starts with an empty folder.
    if (g.m_DataSource.GetLength() < MAX_PATH)
      std::memcpy(folder, g.m_DataSource.GetString(), static_cast<size_t>(g.m_DataSource.GetLength()));
    if (!BrowseForFolder(m_hWnd, folder, "Bitte wählen Sie das Datenverzeichnis aus:")) return;
    g.m_DataSource = folder;
  }
  ShowDataSource();
  OpenDataSource(nullptr);
  UpdateControls();
  // The statement was written for the previous source. Choosing the same source again keeps it,
  // and so does cancelling a dialog, which returns earlier.
  if (g.m_DataSource != before) g.m_SqlStatement.Empty();
}

BOOL CDriverList::OnKillActive() {
  // Saves the inputs whenever the page loses activation, so going back keeps them as well.
  Gather();
  return CPropertyPage::OnKillActive();
}

// The wizard jumps to the page whose id is returned, which need not be the neighbour in the sheet.
LRESULT CDriverList::OnWizardBack() { return kelmora::kChoicePageId; }

LRESULT CDriverList::OnWizardNext() {
  // The two modes part here: an import goes on to the field selection, an export to its own field
  // page.
  return ImportMode() ? kelmora::FieldSelectPageId() : kelmora::kExportFieldsPageId;
}

void CDriverList::OnHelp() { kelmora::ShowWizardHelp(m_hWnd); }
