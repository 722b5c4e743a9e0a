// What the wizard tests share: exchange files, a stand-in for the text page
// and reading the sheet's pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelmora/wizard.h"
#include "platform/mfc/mfc.h"

namespace wizard_test {

struct Column {
  std::string name, caption;
  int type, width;
};

// Writes the low byte first: 1000 in 4 bytes becomes E8 03 00 00. At most 4 bytes may be asked
// for, as the shift must stay below the 32 bits of the value.
inline void PutInt(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// The length counts bytes, not characters: "Müller" in UTF-8 has the length 7.
inline void PutString(std::string& out, const std::string& s) {
  PutInt(out, static_cast<uint32_t>(s.size()), 4);
  out += s;
}

// Rows hold (exchange value, display text) per column.
inline std::string ExchangeFile(const std::vector<Column>& columns,
                                const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  // The counts take 4 and 2 bytes, so the first column name's length starts at offset 6.
  std::string out;
  PutInt(out, static_cast<uint32_t>(rows.size()), 4);
  PutInt(out, static_cast<uint32_t>(columns.size()), 2);
  for (const Column& c : columns) {
    PutString(out, c.name);
    PutString(out, c.caption);
    PutInt(out, static_cast<uint32_t>(c.type), 2);
    PutInt(out, static_cast<uint32_t>(c.width), 4);
  }
  // No count is written per row, so a row must hold exactly one pair per column.
  for (const auto& row : rows)
    for (const auto& value : row) {
      PutString(out, value.first);
      PutString(out, value.second);
    }
  return out;
}

// Names and captions differ in case, which lets a test tell whether a page or a file uses the one
// or the other.
inline const std::vector<Column> kColumns = {
    {"NAME", "Name", 12, 40}, {"BETRAG", "Betrag", 8, 10}, {"DATUM", "Datum", 11, 19}};
// Value and display text differ as well, "1.50" against "1,50", and the second row has an empty
// date.
inline const std::vector<std::vector<std::pair<std::string, std::string>>> kRows = {
    {{"Müller", "Müller"}, {"1.50", "1,50"}, {"24.12.2005.10.30.00.0", "24.12.2005 10:30"}},
    {{"Schmidt", "Schmidt"}, {"2", "2,00"}, {"", ""}},
};

// Stands in for the separator page (2006): ';' as separator, on to 2008.
class StandInTextPage : public CPropertyPage {
 public:
  StandInTextPage() : CPropertyPage(kelmora::kTextPageId) {
    DialogTemplate t = kelmora::WizardPageTemplate(kelmora::kTextPageId, "Schritt 2: Trennzeichen");
    kelmora::RegisterPageTemplate(t);
  }
  BOOL OnSetActive() override {
    GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
  }
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override { return kelmora::kChoicePageId; }
};

// Installs the stand-in for the lifetime of the object.
struct StandInPages {
  // The maker is a single setting that the destructor clears, so two of these objects must not
  // overlap.
  StandInPages();
  ~StandInPages();
};

inline HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
// Finds the page by the dialog id that MFC keeps in m_nIDHelp; 0 means that the window has no
// permanent dialog object.
inline int PageId(HWND sheet) {
  HWND page = CurrentPage(sheet);
  CWnd* wnd = CWnd::FromHandlePermanent(page);
  auto* dialog = dynamic_cast<CDialog*>(wnd);
  return dialog ? static_cast<int>(dialog->m_nIDHelp) : 0;
}
inline std::string Text(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}
inline std::string ItemText(HWND sheet, int id) { return Text(GetDlgItem(CurrentPage(sheet), id)); }
inline bool Enabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(CurrentPage(sheet), id)) != FALSE; }
inline bool Visible(HWND sheet, int id) { return IsWindowVisible(GetDlgItem(CurrentPage(sheet), id)) != FALSE; }
inline bool Checked(HWND sheet, int id) { return IsDlgButtonChecked(CurrentPage(sheet), id) == BST_CHECKED; }
// The wizard buttons are children of the sheet, not of the page.
inline bool SheetButton(HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  return button && IsWindowVisible(button) && IsWindowEnabled(button);
}
// The message is sent, not posted, so the click's handler, with any modal dialog it runs, is done
// on return.
inline void Click(HWND sheet, int id) { SendMessageA(GetDlgItem(CurrentPage(sheet), id), BM_CLICK, 0, 0); }
inline void Press(HWND sheet, int button) { SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }
// Selects a list or combo entry as a user does: the selection, then the
// notification to the page.
inline void SelectList(HWND sheet, int id, int index) {
  HWND page = CurrentPage(sheet);
  HWND list = GetDlgItem(page, id);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // LB_SETCURSEL sends no notification by itself, so without this message the page would not learn
  // of the change.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}
inline void SelectCombo(HWND sheet, int id, int index) {
  HWND page = CurrentPage(sheet);
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}
inline int ListCount(HWND sheet, int id) {
  return static_cast<int>(SendDlgItemMessageA(CurrentPage(sheet), id, LB_GETCOUNT, 0, 0));
}
inline std::vector<std::string> ListTexts(HWND sheet, int id) {
  std::vector<std::string> texts;
  for (int i = 0; i < ListCount(sheet, id); ++i) {
    // LB_GETTEXT is given no buffer size, so list entries must be shorter than 256 bytes.
    char text[256] = "";
    SendDlgItemMessageA(CurrentPage(sheet), id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

}  // namespace wizard_test
