// The text-file page of both wizards.
#include "kelmora/text_page.h"

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/utilities.h"
#include "kelmora/wizard.h"

namespace kelmora {
namespace {

// Lets the user choose how a text file is split into fields and, in import mode, name and type the
// columns of a preview. The settings live in GlobalInfo() and the controls mirror them:
// OnSetActive loads the controls, and a change of separator, delimiter or header runs
// RefreshPreview, which gathers the controls back, rescans the source and rebuilds the list.
// Title, type and decimals belong to the column in m_SelectedColumn, so they are stored before
// another column is loaded into them.
enum : int {
  kPreview = 2000, kHeader = 2001, kUserSeparator = 2003, kFieldTitle = 2004, kDecimals = 2006,
  kDelimiter = 2007, kType = 2015, kTab = 2017, kComma = 2018, kSemicolon = 2020, kBlank = 2021,
  kOther = 2022, kPreviewLabel = 2024, kClickLabel = 2025, kTitleLabel = 2026, kTypeLabel = 2027,
  kDecimalsLabel = 2036, kColumnGroup = 2045,
};

// The code is attached to the combo entry as item data, so a selection leads back to its type
// without relying on the entry's position or text.
struct TypeEntry {
  const char* text;
  int code;
};
constexpr TypeEntry kTypes[] = {{"Ja/Nein", -7},          {"Ganzzahl", 4}, {"Gleitkommazahl", 8},
                                {"Datum und Zeit", 11},   {"Datum", 9},    {"Zeit", 10},
                                {"Zeichenkette", 12},     {"Memo", -1}};
constexpr int kFloat = 8;

// The radios in the order the page reads them, with their separator types.
struct RadioEntry {
  int id;
  int32_t type;
};
// The type is not the position: kSemicolon stands third but has type 1. Loading and gathering
// therefore both go through this table.
constexpr RadioEntry kRadios[] = {{kTab, 0}, {kComma, 2}, {kSemicolon, 1}, {kBlank, 3}, {kOther, 4}};

// WS_GROUP on the first radio and again on the edit field after the fifth encloses the five
// radios, so checking one clears the other four.
DialogTemplate MakeTemplate() {
  constexpr DWORD radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
  constexpr DWORD label = SS_LEFT | WS_VISIBLE;
  constexpr DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
  constexpr DWORD dropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
  DialogTemplate t;
  t.id = CTextImport3::IDD;
  t.caption = "Schritt 2: Auswahl der Trennzeichen";
  t.cx = 310;
  t.cy = 200;
  t.style = WS_CHILD | DS_CONTROL;
  t.items = {
      {kTab, "BUTTON", "Tab", radio | WS_GROUP | WS_TABSTOP, 7, 7, 32, 10},
      {kComma, "BUTTON", "Komma", radio, 42, 7, 42, 10},
      {kSemicolon, "BUTTON", "Semikolon", radio, 87, 7, 52, 10},
      {kBlank, "BUTTON", "Leerzeichen", radio, 142, 7, 58, 10},
      {kOther, "BUTTON", "Sonstig:", radio, 203, 7, 42, 10},
      {kUserSeparator, "EDIT", "", edit | WS_GROUP, 248, 6, 18, 12},
      {kHeader, "BUTTON", "Die Feldnamen befinden sich in der ersten Zeile", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
       7, 22, 220, 10},
      {-1, "STATIC", "Zeichen, das als Textbegrenzer fungiert:", label, 7, 39, 170, 9},
      {kDelimiter, "COMBOBOX", "", dropList, 180, 37, 50, 60},
      {kPreviewLabel, "STATIC", "Vorschau:", label, 7, 53, 60, 9},
      {kPreview, "SysListView32", "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
       7, 63, 296, 72},
      {kColumnGroup, "BUTTON", "", BS_GROUPBOX | WS_VISIBLE, 7, 138, 296, 58},
      {kClickLabel, "STATIC", "Klicken Sie auf den Spaltennamen um Feldtitel und Datentyp zu \xE4ndern:", label, 13,
       147, 284, 9},
      {kTitleLabel, "STATIC", "Feldtitel:", label, 13, 162, 40, 9},
      {kFieldTitle, "EDIT", "", edit, 55, 160, 85, 12},
      {kTypeLabel, "STATIC", "Datentyp:", label, 150, 162, 40, 9},
      {kType, "COMBOBOX", "", dropList, 192, 160, 90, 90},
      {kDecimalsLabel, "STATIC", "Nachkommastellen:", label, 13, 179, 70, 9},
      {kDecimals, "EDIT", "", edit, 85, 177, 30, 12},
  };
  return t;
}

}  // namespace

const DialogTemplate& TextPageTemplate() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const DialogTemplate t = MakeTemplate();
  return t;
}

BEGIN_MESSAGE_MAP(CTextImport3, CPropertyPage)
  ON_BN_CLICKED(kTab, OnSeparatorClicked)
  ON_BN_CLICKED(kComma, OnSeparatorClicked)
  ON_BN_CLICKED(kSemicolon, OnSeparatorClicked)
  ON_BN_CLICKED(kBlank, OnSeparatorClicked)
  ON_BN_CLICKED(kOther, OnSeparatorClicked)
  ON_BN_CLICKED(kHeader, OnHeaderClicked)
  ON_CBN_SELCHANGE(kDelimiter, OnDelimiterChanged)
  ON_CBN_SELCHANGE(kType, OnTypeChanged)
  ON_EN_CHANGE(kUserSeparator, OnUserSeparatorChanged)
  ON_EN_CHANGE(kFieldTitle, OnFieldTitleChanged)
  ON_NOTIFY(LVN_COLUMNCLICK, kPreview, OnColumnClick)
  ON_NOTIFY(LVN_ITEMCHANGED, kPreview, OnItemChanged)
END_MESSAGE_MAP()

CTextImport3::CTextImport3() : CPropertyPage(IDD) {
  RegisterPageTemplate(TextPageTemplate());
  m_psp.dwFlags |= PSP_HASHELP;
}

void CTextImport3::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kDecimals, m_Decimals);
  DDX_Control(dx, kType, m_Type);
  DDX_Control(dx, kFieldTitle, m_FieldTitle);
  DDX_Control(dx, kPreview, m_Preview);
  DDX_Control(dx, kHeader, m_Header);
  DDX_Control(dx, kDelimiter, m_Delimiter);
  DDX_Control(dx, kUserSeparator, m_UserSeparator);
  DDX_Text(dx, kDecimals, m_DecimalsValue);
}

// Writes the three edit controls back to the selected column, or does nothing without a selection.
// The index is checked against each vector separately, since nothing here ensures that they have
// the same length.
void CTextImport3::StoreColumn(bool withName) {
  CGlobalInfo& g = GlobalInfo();
  if (m_SelectedColumn < 0) return;
  const size_t column = static_cast<size_t>(m_SelectedColumn);
  if (withName && column < g.m_TextFieldNames.size()) m_FieldTitle.GetWindowText(g.m_TextFieldNames[column]);
  if (column < g.m_TextFieldTypes.size()) {
    int selected = m_Type.GetCurSel();
    // Item data is unsigned and as wide as a pointer; the step through intptr_t brings back
    // negative codes such as -7. With no selection the stored type stays.
    if (selected >= 0) g.m_TextFieldTypes[column] = static_cast<int32_t>(static_cast<intptr_t>(m_Type.GetItemData(selected)));
  }
  if (column < g.m_TextFieldPrecisions.size()) {
    CString text;
    m_Decimals.GetWindowText(text);
    // An empty field, or text that does not start with a number, is stored as 0.
    g.m_TextFieldPrecisions[column] = static_cast<int32_t>(atoi(text));
  }
}

// RefreshPreview calls this too, so the controls must already hold the current settings, or stale
// values would overwrite them.
void CTextImport3::GatherPage() {
  CGlobalInfo& g = GlobalInfo();
  StoreColumn(true);
  m_UserSeparator.GetWindowText(g.m_TextUserSeparator);
  g.m_TextUseHeader = m_Header.GetCheck() == BST_CHECKED;
  int delimiter = m_Delimiter.GetCurSel();
  // Entry 0 is "kein" and -1 means no selection; both store an empty delimiter. The text of the
  // other entries is the delimiter itself.
  if (delimiter <= 0) g.m_TextStringDelimiter.Empty();
  else m_Delimiter.GetLBText(delimiter, g.m_TextStringDelimiter);
  for (const RadioEntry& radio : kRadios)
    if (IsDlgButtonChecked(radio.id) == BST_CHECKED) {
      g.m_TextSeparatorType = radio.type;
      break;
    }
}

void CTextImport3::EnableDecimalsForType() {
  int selected = m_Type.GetCurSel();
  bool isFloat = selected >= 0 && static_cast<int>(static_cast<intptr_t>(m_Type.GetItemData(selected))) == kFloat;
  m_Decimals.EnableWindow(isFloat);
}

// The order matters: RefreshPreview at the end gathers the controls into the settings, so they
// must all be loaded before it.
BOOL CTextImport3::OnSetActive() {
  CGlobalInfo& g = GlobalInfo();
  // With no column selected, the gathering below cannot write the default type or a title left
  // from an earlier visit into a column.
  m_SelectedColumn = -1;
  suppressTitle_ = false;
  if (!ImportMode())
    for (int id : {kTypeLabel, kTitleLabel, kClickLabel, kPreviewLabel, kPreview, kFieldTitle, kType, kDecimalsLabel,
                   kDecimals, kColumnGroup})
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  // The page can become active more than once; without emptying the combo each visit would add the
  // entries again.
  m_Type.ResetContent();
  for (const TypeEntry& type : kTypes) {
    int at = m_Type.AddString(type.text);
    m_Type.SetItemData(at, static_cast<DWORD_PTR>(static_cast<intptr_t>(type.code)));
  }
  m_Type.SetCurSel(m_Type.FindStringExact(-1, "Zeichenkette"));
  GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  m_Preview.SetExtendedStyle(m_Preview.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // This limits typing only; text set by the program is not cut.
  m_UserSeparator.LimitText(1);
  m_Delimiter.ResetContent();
  for (const char* delimiter : {"kein", "\"", "'"}) m_Delimiter.AddString(delimiter);
  m_Delimiter.SetCurSel(0);
  if (!g.m_TextStringDelimiter.IsEmpty()) {
    // A stored delimiter that is not in the list leaves "kein" selected, and RefreshPreview then
    // stores it as empty.
    int found = m_Delimiter.FindString(-1, g.m_TextStringDelimiter);
    if (found >= 0) m_Delimiter.SetCurSel(found);
  }
  m_Header.SetCheck(g.m_TextUseHeader ? BST_CHECKED : BST_UNCHECKED);
  for (const RadioEntry& radio : kRadios)
    CheckDlgButton(radio.id, radio.type == g.m_TextSeparatorType ? BST_CHECKED : BST_UNCHECKED);
  // SetWindowText sends EN_CHANGE before it returns. Without the flag OnUserSeparatorChanged would
  // start a scan of its own here.
  updateSeparator_ = false;
  m_UserSeparator.SetWindowText(g.m_TextUserSeparator);
  updateSeparator_ = true;
  m_FieldTitle.EnableWindow(!g.m_TextUseHeader);
  RefreshPreview();
  return CPropertyPage::OnSetActive();
}

// Gathering comes first because the scan works on the shared settings. The list is emptied before
// the scan, so a failed one leaves no rows from earlier settings.
void CTextImport3::RefreshPreview() {
  CGlobalInfo& g = GlobalInfo();
  GatherPage();
  m_Preview.DeleteAllItems();
  // The remaining columns move down after each deletion; the call fails once none is left, which
  // ends the loop.
  while (m_Preview.DeleteColumn(0)) {
  }
  if (!ImportMode()) return;
  bool allFit = true;
  CString other;
  if (!g.ScanTextSource(allFit, &other) || g.m_TextPreviewLines.empty()) return;
  {
    // A new DC starts with the system font, so the list's own font is selected to measure the
    // titles: one 60 pixels wide gets a column of 75. The block gives the DC back before a message
    // box can open.
    CClientDC dc(&m_Preview);
    CFont* old = dc.SelectObject(m_Preview.GetFont());
    for (size_t i = 0; i < g.m_TextFieldNames.size(); ++i) {
      const CString& name = g.m_TextFieldNames[i];
      int width = dc.GetTextExtent(name, name.GetLength()).cx + 15;
      m_Preview.InsertColumn(static_cast<int>(i), name, LVCFMT_LEFT, width);
    }
    if (old) dc.SelectObject(old);
  }
  int row = 0;
  for (size_t line = g.m_TextUseHeader ? 1 : 0; line < g.m_TextPreviewLines.size(); ++line, ++row) {
    const CImportTXTLine& values = g.m_TextPreviewLines[line];
    m_Preview.InsertItem(row, values.empty() ? "" : values[0].GetString());
    // Fields beyond the last column are dropped, and a short line leaves its remaining cells
    // empty.
    for (size_t column = 1; column < values.size() && column < g.m_TextFieldNames.size(); ++column)
      m_Preview.SetItemText(row, static_cast<int>(column), values[column]);
  }
  const CString caption = g.m_ApplicationName;
  if (!allFit)
    MessageBox("Es wurde eine abweichende Anzahl von Datenfeldern gefunden.\n"
               "Evtl. befinden sich in den Feldinhalten Trennzeichen.",
               caption, MB_OK | MB_ICONINFORMATION);
  if (!other.IsEmpty())
    MessageBox("Es wurde in der Datei Text gefunden, der etvl. zu Dokumentationszwecken eingef\xFCgt wurde, "
               "dieser Text wurde ignoriert:\n\n" + other,
               caption, MB_OK | MB_ICONINFORMATION);
  // Loaded again after the scan, so that a separator the scan has put into the settings shows in
  // the controls.
  for (const RadioEntry& radio : kRadios)
    CheckDlgButton(radio.id, radio.type == g.m_TextSeparatorType ? BST_CHECKED : BST_UNCHECKED);
  // Without the flag this write would start RefreshPreview from within itself, again and again.
  updateSeparator_ = false;
  m_UserSeparator.SetWindowText(g.m_TextUserSeparator);
  updateSeparator_ = true;
}

void CTextImport3::OnSeparatorClicked() { RefreshPreview(); }
void CTextImport3::OnDelimiterChanged() { RefreshPreview(); }

void CTextImport3::OnHeaderClicked() {
  // OnColumnClick later reads this enabled state to decide whether the title is stored.
  m_FieldTitle.EnableWindow(m_Header.GetCheck() != BST_CHECKED);
  RefreshPreview();
}

void CTextImport3::OnUserSeparatorChanged() {
  if (updateSeparator_) RefreshPreview();
}

void CTextImport3::OnTypeChanged() { EnableDecimalsForType(); }

void CTextImport3::OnFieldTitleChanged() {
  if (suppressTitle_) return;
  CGlobalInfo& g = GlobalInfo();
  if (m_SelectedColumn >= 0 && static_cast<size_t>(m_SelectedColumn) < g.m_TextFieldNames.size())
    m_FieldTitle.GetWindowText(g.m_TextFieldNames[static_cast<size_t>(m_SelectedColumn)]);
}

// Stores the column being left, then loads the clicked one. StoreColumn works on m_SelectedColumn
// and the present control contents, so it must run before either changes.
void CTextImport3::OnColumnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  CGlobalInfo& g = GlobalInfo();
  // Read before the field is disabled below, otherwise the title would count as not editable and
  // would not be stored.
  const bool titleEnabled = m_FieldTitle.IsWindowEnabled();
  m_FieldTitle.EnableWindow(FALSE);
  m_Type.EnableWindow(FALSE);
  m_Decimals.EnableWindow(FALSE);
  StoreColumn(titleEnabled);
  m_SelectedColumn = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
  if (m_SelectedColumn < 0) {
    suppressTitle_ = true;
    m_FieldTitle.SetWindowText("");
    suppressTitle_ = false;
    return;
  }
  const size_t column = static_cast<size_t>(m_SelectedColumn);
  // For an index without a name the three fields stay disabled.
  if (column >= g.m_TextFieldNames.size()) return;
  CString precision;
  precision.Format("%d", column < g.m_TextFieldPrecisions.size() ? static_cast<int>(g.m_TextFieldPrecisions[column]) : 2);
  m_Decimals.SetWindowText(precision);
  // The page is only loading the title; the flag keeps OnFieldTitleChanged from taking it for user
  // input.
  suppressTitle_ = true;
  m_FieldTitle.SetWindowText(g.m_TextFieldNames[column]);
  suppressTitle_ = false;
  m_FieldTitle.EnableWindow(m_Header.GetCheck() != BST_CHECKED);
  m_Type.EnableWindow(TRUE);
  // A column without a stored type counts as 12, "Zeichenkette".
  const int type = column < g.m_TextFieldTypes.size() ? g.m_TextFieldTypes[column] : 12;
  // A code the combo does not offer clears the selection, and StoreColumn then leaves that code as
  // it is.
  if (!SelectComboItemByData(m_Type, static_cast<DWORD_PTR>(static_cast<intptr_t>(type))))
    m_Type.SetCurSel(-1);
  m_Decimals.EnableWindow(type == kFloat);
}

void CTextImport3::OnItemChanged(NMHDR*, LRESULT* result) { *result = 0; }

BOOL CTextImport3::OnKillActive() {
  GatherPage();
  CGlobalInfo& g = GlobalInfo();
  // Type 4 is the "Sonstig:" radio, which needs a character in its field. FALSE keeps the page
  // active.
  if (g.m_TextSeparatorType == 4 && g.m_TextUserSeparator.IsEmpty()) {
    MessageBox("Bitte w\xE4hlen Sie zuerst einen Separator aus!", g.m_ApplicationName, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return CPropertyPage::OnKillActive();
}

// A page id as the result sends the wizard to that page instead of the neighbouring one.
LRESULT CTextImport3::OnWizardBack() { return kChoicePageId; }

LRESULT CTextImport3::OnWizardNext() {
  if (!ImportMode()) return kExportFieldsPageId;
  CGlobalInfo& g = GlobalInfo();
  CString name;
  GetFileNameOfPath(g.m_DataSource, name);
  // For a source "C:\data\orders.txt" the last argument is "[orders.txt]".
  g.ConnectDataSource(false, nullptr, "[" + name + "]");
  return FieldSelectPageId();
}

void CTextImport3::OnHelp() {
  ShowWizardHelp(m_hWnd);
}

}  // namespace kelmora
