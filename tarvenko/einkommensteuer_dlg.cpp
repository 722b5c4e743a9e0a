// The main dialog: inputs, profile, hidden severance figures, links and
// the system menu. The worker lives in calc_worker.cpp, the output
// commands in table_output.cpp.
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/table_database.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tarvenko/clipboard_text.h"
#include "tarvenko/edit_number.h"
#include "tarvenko/number_text.h"
#include "tarvenko/table_messages.h"
#include "tarvenko/vorlan_library.h"

namespace {

// Connects the main window's controls with the computation. OnInitDialog fills the combo boxes,
// sets up links and list and then restores the saved inputs; after that the mapped input changes
// lead to OnInputChanged, which gathers the controls into a CalculatorForm and writes the
// severance figures back. The output commands take their rows from the list control, as clipboard
// text or through the table database. OnDestroy saves the inputs while the controls still exist
// and waits for the worker.
constexpr const char* kSection = "MAIN";

// Set by the constructor and cleared when the window is destroyed. It lets TableHeaderCallback, a
// free function, find the dialog.
CEinkommensteuerDlg* g_dialog = nullptr;
// Suppresses OnInputChanged while the profile is loaded.
bool g_restoring = false;

// The links' targets. Neutral placeholders: the program names no real site.
constexpr const char* kTaxInfoAddress = "https://www.example.org/lohnsteuer/";
constexpr const char* kTaxInfoTitle = "Informationen zur Lohnsteuer";
constexpr const char* kMakerAddressText = "www.example.com";
constexpr const char* kMakerAddress = "https://www.example.com/";
constexpr const char* kMakerTooltip = "Brennvik Gmbh";
constexpr const char* kVendorsAddress = "https://www.example.com/softwarehersteller/";

CString WindowText(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text;
}

// CB_GETCURSEL gives -1 without a selection, the same value CalculatorForm uses for it.
int Selection(CWnd* dialog, int id) {
  return static_cast<int>(dialog->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
}

// An index of -1 clears the selection, so a missing selection that was saved in the profile is
// restored as such.
void SelectIndex(CWnd* dialog, int id, int index) {
  dialog->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

}  // namespace

// Null before a dialog is constructed and again from OnDestroy on, so callers have to check it.
CEinkommensteuerDlg* TheCalculatorDialog() { return g_dialog; }

CEinkommensteuerDlg::CEinkommensteuerDlg(CWnd* parent) : CDialog(IDD_EINKOMMENSTEUER_DIALOG, parent) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  // From here on the pointer is set, but the window itself does not exist until DoModal creates
  // it.
  g_dialog = this;
}

CEinkommensteuerDlg::~CEinkommensteuerDlg() {
  if (m_worker) {
    // The thread has to end before its object is deleted. The dialog owns m_worker and deletes it
    // itself.
    WaitForSingleObject(m_worker->m_hThread, INFINITE);
    delete m_worker;
  }
  // Clears the pointer only if it still refers to this dialog.
  if (g_dialog == this) g_dialog = nullptr;
}

// The first exchange, run from CDialog::OnInitDialog, attaches m_list and m_progress to their
// controls; before that neither may be used.
void CEinkommensteuerDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_LISTE, m_list);
  DDX_Control(exchange, IDC_FORTSCHRITT, m_progress);
}

BEGIN_MESSAGE_MAP(CEinkommensteuerDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_EN_CHANGE(IDC_ZVK, OnInputChanged)
  ON_WM_DESTROY()
  ON_CBN_SELCHANGE(IDC_JAHR, OnYearChanged)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_BERECHNEN, OnBerechnen)
  ON_BN_CLICKED(IDC_ZWISCHENABLAGE, OnZwischenablage)
  ON_BN_CLICKED(IDC_DRUCKEN, OnDrucken)
  ON_BN_CLICKED(IDC_EXPORTIEREN, OnExportieren)
  ON_CBN_SELCHANGE(IDC_KIRCHENSTEUER, OnInputChanged)
  ON_CBN_SELCHANGE(IDC_STEUERKLASSE, OnInputChanged)
  ON_CBN_SELCHANGE(IDC_SOZIALPFLICHTIG, OnInputChanged)
  ON_EN_CHANGE(IDC_ENDWERT, OnInputChanged)
  ON_EN_CHANGE(IDC_INTERVALL, OnInputChanged)
  ON_EN_CHANGE(IDC_GEBURTSDATUM, OnInputChanged)
  ON_BN_CLICKED(IDC_VOLLBESTEUERUNG, OnInputChanged)
  ON_BN_CLICKED(IDC_FUENFTELREGELUNG, OnInputChanged)
  ON_MESSAGE(WM_TABLE_BEGIN, OnTableBegin)
  ON_MESSAGE(WM_TABLE_ROWS, OnTableRows)
  ON_MESSAGE(WM_TABLE_END, OnTableEnd)
END_MESSAGE_MAP()

void CEinkommensteuerDlg::FillChoices() {
  // Positions matter in these arrays: the selected index goes into CalculatorForm and, except for
  // the year, into the profile. Index 2 here means 2004 + 2 = 2006, so entries must not be
  // reordered.
  static const std::array<const char*, 4> years = {"2004", "2005", "2006", "2007"};
  static const std::array<const char*, 4> periods = {"Jährlich", "Monatlich", "Wöchentlich",
                                                     "Täglich"};
  static const std::array<const char*, 6> classes = {"I", "II", "III", "IV", "V", "VI"};
  static const std::array<const char*, 3> church = {"keine", "8%", "9%"};
  static const std::array<const char*, 2> social = {"Ja", "Nein"};
  // Here the computation gets the text and not the index, so the decimal comma is part of the
  // value; the index only serves the profile.
  static const std::array<const char*, 15> children = {"0",   "0,5", "1",   "1,5", "2",
                                                       "2,5", "3",   "3,5", "4",   "4,5",
                                                       "5",   "5,5", "6",   "6,5", "7"};
  auto fill = [this](int id, const auto& items) {
    // A combo box that already has entries is left alone, so a repeated call adds no duplicates.
    if (SendDlgItemMessage(id, CB_GETCOUNT, 0, 0) > 0) return;
    for (const char* item : items) {
      SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
  };
  fill(IDC_JAHR, years);
  fill(IDC_LZZ, periods);
  fill(IDC_STEUERKLASSE, classes);
  fill(IDC_KIRCHENSTEUER, church);
  fill(IDC_SOZIALPFLICHTIG, social);
  fill(IDC_KINDERFREIBETRAEGE, children);
}

BOOL CEinkommensteuerDlg::OnInitDialog() {
  // Must come first: it attaches m_list, which gets its columns below.
  CDialog::OnInitDialog();
  // Has to precede RestoreProfile, since an index can only be selected once the entries exist.
  FillChoices();

  // No result is checked here; a table database that cannot be opened is reported when the user
  // asks for printing or export.
  TheVorlanLibrary().Load();

  // The template has already created the button; subclassing attaches the link object to that
  // window, and the settings follow.
  m_link_taxinfo.SubclassDlgItem(IDC_LINK_TAXINFO, this);
  m_link_taxinfo.SetText(kTaxInfoAddress);
  m_link_taxinfo.SetURL(kTaxInfoAddress);
  m_link_taxinfo.SetToolTip(kTaxInfoTitle);
  m_link_maker.SubclassDlgItem(IDC_LINK_MAKER, this);
  m_link_maker.SetText(kMakerAddressText);
  m_link_maker.SetURL(kMakerAddress);
  m_link_maker.SetToolTip(kMakerTooltip);
  // No text is set for this link, so it keeps the "hier..." of the template.
  m_link_vendors.SubclassDlgItem(IDC_LINK_VENDORS, this);
  m_link_vendors.SetURL(kVendorsAddress);
  m_link_vendors.SetToolTip(kMakerTooltip);

  // The first column of a report list is always left-aligned. An empty column of width 0 takes
  // that place, so the four real columns can be right-aligned; this is why they count from 1 to 4
  // wherever the list is read.
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 0);
  for (int column = 1; column <= 4; ++column) {
    m_list.InsertColumn(column, kTableColumnTitles[column - 1], LVCFMT_RIGHT, 100);
  }

  // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
  // reset it.
  CMenu* system_menu = GetSystemMenu(FALSE);
  if (system_menu) {
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      system_menu->AppendMenu(MF_SEPARATOR);
      system_menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }

  // TRUE sets the large icon, FALSE the small one.
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  RestoreProfile();
  // Selecting an index by message sends no change notification, and text changes were suppressed
  // during loading, so the figures are computed once here from the complete form.
  OnYearChanged();
  // TRUE leaves the initial focus to the dialog manager.
  return TRUE;
}

void CEinkommensteuerDlg::RestoreProfile() {
  CWinApp* app = AfxGetApp();
  // Setting an edit field's text raises EN_CHANGE; without the flag each of the four calls would
  // compute from a half-loaded form.
  g_restoring = true;
  SetDlgItemText(IDC_ZVK, app->GetProfileString(kSection, "ZVK", "0"));
  // The keys must match those in SaveProfile. ABFINDUNG holds the end value and IN_FIRMA_SEIT,
  // below, the interval field.
  SetDlgItemText(IDC_ENDWERT, app->GetProfileString(kSection, "ABFINDUNG", "0"));
  SetDlgItemText(IDC_GEBURTSDATUM, app->GetProfileString(kSection, "GEBURTSDATUM", ""));
  SetDlgItemText(IDC_INTERVALL, app->GetProfileString(kSection, "IN_FIRMA_SEIT", ""));
  g_restoring = false;

  // The year is not kept in the profile, so the dialog opens with index 2, which is 2006.
  SelectIndex(this, IDC_JAHR, 2);
  SelectIndex(this, IDC_KIRCHENSTEUER, 0);
  SelectIndex(this, IDC_STEUERKLASSE, 0);
  SelectIndex(this, IDC_SOZIALPFLICHTIG, 1);

  SelectIndex(this, IDC_KIRCHENSTEUER, app->GetProfileInt(kSection, "KSTEUER", 0));
  SelectIndex(this, IDC_LZZ, app->GetProfileInt(kSection, "LZZ", 0));
  SelectIndex(this, IDC_KINDERFREIBETRAEGE, app->GetProfileInt(kSection, "ZKFB", 0));
  const bool full = app->GetProfileInt(kSection, "VOLLBESTEUERUNG", 0) != 0;
  // CheckDlgButton does not clear the other radio button, so both are set from the one stored
  // value and exactly one ends up checked.
  CheckDlgButton(IDC_VOLLBESTEUERUNG, full ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_FUENFTELREGELUNG, full ? BST_UNCHECKED : BST_CHECKED);
  SelectIndex(this, IDC_SOZIALPFLICHTIG, app->GetProfileInt(kSection, "SOZIALPFLICHTIG", 1));
  SelectIndex(this, IDC_STEUERKLASSE, app->GetProfileInt(kSection, "STEUERKLASSE", 0));
}

// Reads straight from the controls and therefore needs the window to exist still.
void CEinkommensteuerDlg::SaveProfile() {
  CWinApp* app = AfxGetApp();
  app->WriteProfileString(kSection, "ZVK", WindowText(this, IDC_ZVK));
  app->WriteProfileString(kSection, "ABFINDUNG", WindowText(this, IDC_ENDWERT));
  app->WriteProfileString(kSection, "GEBURTSDATUM", WindowText(this, IDC_GEBURTSDATUM));
  app->WriteProfileString(kSection, "IN_FIRMA_SEIT", WindowText(this, IDC_INTERVALL));
  app->WriteProfileInt(kSection, "KSTEUER", Selection(this, IDC_KIRCHENSTEUER));
  app->WriteProfileInt(kSection, "VOLLBESTEUERUNG", IsDlgButtonChecked(IDC_VOLLBESTEUERUNG) ? 1 : 0);
  app->WriteProfileInt(kSection, "SOZIALPFLICHTIG", Selection(this, IDC_SOZIALPFLICHTIG));
  app->WriteProfileInt(kSection, "STEUERKLASSE", Selection(this, IDC_STEUERKLASSE));
  app->WriteProfileInt(kSection, "LZZ", Selection(this, IDC_LZZ));
  app->WriteProfileInt(kSection, "ZKFB", Selection(this, IDC_KINDERFREIBETRAEGE));
}

CalculatorForm CEinkommensteuerDlg::ReadForm() {
  CalculatorForm form;
  form.start_text = static_cast<const char*>(WindowText(this, IDC_ZVK));
  form.end_text = static_cast<const char*>(WindowText(this, IDC_ENDWERT));
  form.interval_text = static_cast<const char*>(WindowText(this, IDC_INTERVALL));
  form.birth_text = static_cast<const char*>(WindowText(this, IDC_GEBURTSDATUM));
  form.year_index = Selection(this, IDC_JAHR);
  form.period_index = Selection(this, IDC_LZZ);
  form.class_index = Selection(this, IDC_STEUERKLASSE);
  form.church_index = Selection(this, IDC_KIRCHENSTEUER);
  form.social_index = Selection(this, IDC_SOZIALPFLICHTIG);
  const int child = Selection(this, IDC_KINDERFREIBETRAEGE);
  // Without a selection child_text stays empty, as the form defines it.
  if (child >= 0) {
    CComboBox* children = static_cast<CComboBox*>(GetDlgItem(IDC_KINDERFREIBETRAEGE));
    CString text;
    children->GetLBText(child, text);
    form.child_text = static_cast<const char*>(text);
  }
  form.full_taxation = IsDlgButtonChecked(IDC_VOLLBESTEUERUNG) == BST_CHECKED;
  return form;
}

void CEinkommensteuerDlg::OnOK() {
  // Enter in a field must not close the program.
}

void CEinkommensteuerDlg::OnYearChanged() { OnInputChanged(); }

void CEinkommensteuerDlg::OnInputChanged() {
  // Without a window there are no controls to read.
  if (g_restoring || !m_hWnd) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The fields are in the order day, month, year.
  const CalendarDate today{now.wDay, now.wMonth, now.wYear};
  SeveranceFigures figures;
  // On failure the fields keep their previous figures. While a birth date is being typed, "1.1"
  // has only two parts, so nothing changes until the third part is there.
  if (!ComputeSeverance(ReadForm(), today, &figures)) return;
  // The result fields have no change entry in the message map, so writing them does not lead back
  // into this method.
  SetEditNumber(figures.wage_tax, 2, GetDlgItem(IDC_ABFINDUNG_STEUER)->m_hWnd, true);
  SetEditNumber(figures.surcharge, 2, GetDlgItem(IDC_ABFINDUNG_SOLI)->m_hWnd, true);
  SetEditNumber(figures.church_tax, 2, GetDlgItem(IDC_ABFINDUNG_KIRCHE)->m_hWnd, true);
  SetEditNumber(figures.net, 2, GetDlgItem(IDC_NETTO_ABFINDUNG)->m_hWnd, true);
}

void CEinkommensteuerDlg::OnDestroy() {
  // Saving comes first because the child controls are still there to be read.
  SaveProfile();
  // The worker must be finished before the window it reports to goes away.
  WaitForWorker();
  g_dialog = nullptr;
  CDialog::OnDestroy();
}

void CEinkommensteuerDlg::OnSysCommand(UINT id, LPARAM lparam) {
  // Windows uses the low four bits of the command id internally, so they are masked off;
  // IDM_ABOUTBOX must have them zero to match.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(id, lparam);
  }
}

void CEinkommensteuerDlg::OnPaint() {
  if (IsIconic()) {
    // Constructing the paint context also validates the window; without it WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int icon_width = GetSystemMetrics(SM_CXICON);
    const int icon_height = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // The added 1 rounds an odd remainder up: a width of 37 and an icon of 32 give (5 + 1) / 2 =
    // 3.
    const int x = (rect.Width() - icon_width + 1) / 2;
    const int y = (rect.Height() - icon_height + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CEinkommensteuerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

HBRUSH CEinkommensteuerDlg::OnCtlColor(CDC* dc, CWnd* window, UINT control_type) {
  // The base class chooses the brush for all controls; only the text colour and background mode of
  // the vendor label are changed.
  HBRUSH brush = CDialog::OnCtlColor(dc, window, control_type);
  if (window && window->GetDlgCtrlID() == IDC_VENDOR_TEXT) {
    // Lets the dialog's background show behind the letters.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(10, 36, 106));
  }
  return brush;
}

// The template starts these buttons disabled, so they cannot be clicked until this is called with
// true.
void CEinkommensteuerDlg::EnableOutputButtons(bool enable) {
  for (int id : {IDC_ZWISCHENABLAGE, IDC_DRUCKEN, IDC_EXPORTIEREN}) GetDlgItem(id)->EnableWindow(enable);
}

void CEinkommensteuerDlg::OnZwischenablage() {
  // Opening fails while another program holds the clipboard; the command then does nothing.
  if (!::OpenClipboard(m_hWnd)) return;
  // Emptying also makes this window the clipboard's owner, which it must be before it sets data.
  EmptyClipboard();
  const int rows = m_list.GetItemCount();
  if (rows == 0) {
    // The clipboard must be closed on this path too, or other programs could not open it.
    CloseClipboard();
    return;
  }
  std::string text;
  // A line is 4 * 21 characters plus "\r\n", so 86; one line is added for the heading and one byte
  // for the closing zero. Ten rows reserve 11 * 86 + 1 = 947 bytes. Longer cells only make the
  // string grow.
  text.reserve(static_cast<size_t>(rows + 1) * 86 + 1);
  AppendClipboardHeading(text);
  m_progress.SetRange32(0, rows);
  m_progress.ShowWindow(SW_SHOW);
  for (int row = 0; row < rows; ++row) {
    // The texts are held here because AppendClipboardLine receives views into their buffers.
    std::array<CString, 4> cells;
    for (int column = 1; column <= 4; ++column) cells[column - 1] = m_list.GetItemText(row, column);
    AppendClipboardLine(text, {static_cast<const char*>(cells[0]), static_cast<const char*>(cells[1]),
                               static_cast<const char*>(cells[2]), static_cast<const char*>(cells[3])});
    m_progress.SetPos(row);
  }
  m_progress.ShowWindow(SW_HIDE);
  // The block is sized to the text and its closing zero.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (block) {
    if (void* bytes = GlobalLock(block)) {
      // CF_TEXT data ends with a zero, so the terminator of c_str() is copied along.
      std::memcpy(bytes, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      // After success the system owns the block and it must not be freed here; after a failure it
      // still belongs to this method.
      if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

void CEinkommensteuerDlg::ShowTableDatabaseMissing() {
  AfxMessageBox("Die Datei 'standard.dbd' kann nicht gefunden werden", MB_OK);
}

// "Drucken" and "Exportieren" hand the table to the database library's
// "Standard.dbd"; without the library (or any of its exports) both report
// that the table database cannot be found.
namespace {

std::string SelectedText(HWND dialog, int id) {
  LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  // A negative index means nothing is selected.
  if (index < 0) return "";
  LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return "";
  // The list text is copied with its closing zero, which needs one byte more than the reported
  // length; the resize below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

// OnDrucken passes this function to PrintTable. It answers only code 1, and only while a dialog
// exists; on every false return the title in `data` is left as it was.
bool TableHeaderCallback(TPrintCallbackData* data, int code) {
  // Kept program-wide: the text must outlive the call.
  static std::string header;
  CEinkommensteuerDlg* calculator = TheCalculatorDialog();
  if (code != 1 || !data || !calculator) return false;
  HWND dialog = calculator->GetSafeHwnd();
  char birth[256] = "";
  GetDlgItemTextA(dialog, IDC_GEBURTSDATUM, birth, sizeof birth);
  int year_index = static_cast<int>(SendDlgItemMessageA(dialog, IDC_JAHR, CB_GETCURSEL, 0, 0));
  if (!BuildTableHeader(year_index, SelectedText(dialog, IDC_LZZ), SelectedText(dialog, IDC_STEUERKLASSE),
                        SelectedText(dialog, IDC_KIRCHENSTEUER), SelectedText(dialog, IDC_SOZIALPFLICHTIG),
                        SelectedText(dialog, IDC_KINDERFREIBETRAEGE), birth, header))
    return false;
  // Points into the static string, so the text is valid until the next call builds a new header.
  data->Title1Text = header.c_str();
  return true;
}

// Copies the list's rows into the table database and returns its handle, or null once the user has
// been told that it cannot be found. On success the progress bar is still visible and the caller
// has to hide it; on failure it was never shown.
VORLAN_DB CEinkommensteuerDlg::FillTableDatabase(bool empty_first) {
  CVorlanLibrary& library = TheVorlanLibrary();
  VORLAN_DB db = OpenTableDatabase(library);
  if (!db) {
    ShowTableDatabaseMissing();
    return nullptr;
  }
  const int count = m_list.GetItemCount();
  // The list texts are collected before the transfer; list column 1 becomes the first cell of each
  // row.
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row)
    for (int column = 1; column <= 4; ++column)
      rows[static_cast<size_t>(row)].push_back(static_cast<const char*>(m_list.GetItemText(row, column)));
  m_progress.SetRange32(0, count);
  m_progress.ShowWindow(SW_SHOW);
  TransferRows(library, db, rows, CalculatorDecimalCharacter(), empty_first, [&](int row) { m_progress.SetPos(row); });
  return db;
}

void CEinkommensteuerDlg::OnDrucken() {
  VORLAN_DB db = FillTableDatabase(false);
  // The message has already been shown, and there is no progress bar to hide.
  if (!db) return;
  m_progress.ShowWindow(SW_HIDE);
  // TableHeaderCallback takes no dialog argument and reads the title's inputs from the controls
  // through TheCalculatorDialog.
  TheVorlanLibrary().PrintTable(db, "Standard", nullptr, TableHeaderCallback, 0, nullptr, -1);
}

// The rows go into the emptied table database, then the library's export
// runs without a definition (its wizard) over every record of the main view.
void CEinkommensteuerDlg::OnExportieren() {
  VORLAN_DB db = FillTableDatabase(true);
  if (!db) return;
  TheVorlanLibrary().Export(db, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr);
  // Here the bar is hidden after the library call returns, whereas OnDrucken hides it before
  // printing.
  m_progress.ShowWindow(SW_HIDE);
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

// The map has no entries: CDialog itself closes the box on OK.
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
