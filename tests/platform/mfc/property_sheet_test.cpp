// CPropertySheet in wizard mode with CPropertyPage pages, answered by the
// responder: the page handlers in their order, the title of the page shown,
// the wizard buttons, Help, data exchange keeping a page, and the results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"

namespace {

// Runs wizards inside the test process and compares the order in which the sheet calls its pages'
// handlers. Each page handler appends to one shared log, which a test clears before its run. While
// DoModal blocks, the responder presses the sheet's buttons and reads titles and the active page;
// results and page data are checked after it returns. The page templates must be registered before
// a sheet runs.
constexpr UINT kFirst = 4801, kSecond = 4802, kThird = 4803;
constexpr int kNumber = 1001;
std::vector<std::string> g_log;

void RegisterPages() {
  for (UINT id : {kFirst, kSecond, kThird}) {
    DialogTemplate t;
    t.id = static_cast<int>(id);
    // The number comes from the id: 4801 gives "Schritt 1".
    t.caption = "Schritt " + std::to_string(id - 4800);
    t.cx = 200;
    t.cy = 100;
    // A page is a child window inside the sheet, hence no popup or caption style.
    t.style = WS_CHILD | DS_CONTROL;
    t.items = {{kNumber, "EDIT", "", WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12, 0}};
    RegisterDialogTemplate(nullptr, t);
  }
}

class Page : public CPropertyPage {
 public:
  Page(UINT id, std::string name) : CPropertyPage(id), name_(std::move(name)) { m_psp.dwFlags |= PSP_HASHELP; }
  int m_number = 0;
  // 0 goes to the following page; a page id such as kThird jumps to that page.
  LRESULT next = 0;  // what OnWizardNext answers
  bool last = false;

  BOOL OnSetActive() override {
    g_log.push_back("active " + name_);
    // The buttons belong to the sheet, not to the page, so each page sets them again whenever it
    // becomes active.
    GetParentSheet()->SetWizardButtons(last ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
  }
  BOOL OnKillActive() override {
    // Logged before the base call, so a refused attempt to leave appears in the log as well.
    g_log.push_back("leave " + name_);
    // The base class runs the data exchange and answers FALSE if it fails, which keeps the page
    // active.
    return CPropertyPage::OnKillActive();
  }
  LRESULT OnWizardNext() override {
    g_log.push_back("next " + name_);
    return next;
  }
  LRESULT OnWizardBack() override {
    g_log.push_back("back " + name_);
    return 0;
  }
  BOOL OnWizardFinish() override {
    g_log.push_back("finish " + name_);
    return TRUE;
  }
  void OnHelp() override { g_log.push_back("help " + name_); }

 protected:
  // The int overload accepts whole numbers only; "3,5" brings up a message box and fails the
  // exchange.
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kNumber, m_number); }

 private:
  std::string name_;
};

std::string Caption(HWND window) {
  // Starts empty, so a failed call yields an empty string; longer titles are cut to 127
  // characters.
  char text[128] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(MfcWizard, PagesInOrderWithTitlesButtonsHelpAndDataExchange) {
  RegisterPages();
  Page first(kFirst, "1"), second(kSecond, "2"), third(kThird, "3");
  first.next = kThird;  // skips the second page
  third.last = true;
  // Replaces the template's caption, so the title reads "Felder" and not "Schritt 3".
  third.m_strCaption = "Felder";
  CPropertySheet sheet("Export");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  sheet.AddPage(&third);
  sheet.SetWizardMode();
  sheet.m_psh.dwFlags |= PSH_HASHELP;
  g_log.clear();
  std::vector<std::string> titles, boxes;
  bool finishIsDefault = false, helpShown = false;
  // Called for the sheet and, nested inside PressButton, once more for the message box about the
  // bad number.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kMessageBox) {
      boxes.push_back(context.text);
      // Closes the box; until then the outer PressButton does not return.
      SendDlgItemMessageA(context.window, IDOK, BM_CLICK, 0, 0);
      return;
    }
    HWND window = context.window;
    EXPECT_EQ(sheet.m_hWnd, window);
    EXPECT_EQ(sheet.GetActivePage(), &first);
    titles.push_back(Caption(window));
    helpShown = IsWindowVisible(GetDlgItem(window, IDHELP)) && IsWindowEnabled(GetDlgItem(window, IDHELP));
    sheet.PressButton(PSBTN_HELP);
    // A non-integer keeps the first page.
    SetDlgItemTextA(first.m_hWnd, kNumber, "3,5");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &first);
    SetDlgItemTextA(first.m_hWnd, kNumber, "35");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &third);
    titles.push_back(Caption(window));
    // Back follows the order of the pages, not the path taken: from the third page it reaches the
    // second, although that one was skipped before.
    sheet.PressButton(PSBTN_BACK);
    titles.push_back(Caption(window));
    sheet.PressButton(PSBTN_NEXT);  // the second page goes on to the third
    // The low word holds the default button's id and the high word DC_HASDEFID, so both are
    // compared at once.
    finishIsDefault = SendMessageA(window, DM_GETDEFID, 0, 0) == MAKELONG(ID_WIZFINISH, DC_HASDEFID);
    g_log.push_back("--");
    sheet.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(first.m_number, 35);
  EXPECT_TRUE(helpShown);
  EXPECT_TRUE(finishIsDefault);
  EXPECT_EQ(boxes, std::vector<std::string>{"Geben Sie bitte eine ganze Zahl ein."});
  EXPECT_EQ(titles, (std::vector<std::string>{"Schritt 1", "Felder", "Schritt 2"}));
  // The first "next 1", "leave 1" pair is the refused "3,5", the second the accepted "35" that
  // jumps to page 3. Finish logs no "leave 3".
  std::vector<std::string> expected = {
      "active 1", "help 1",   "next 1",   "leave 1", "next 1", "leave 1", "active 3", "back 3",
      "leave 3",  "active 2", "next 2",   "leave 2", "active 3", "--",    "finish 3"};
  EXPECT_EQ(g_log, expected);
}

TEST(MfcWizard, CancelAndRefusedFinishGiveIdCancel) {
  RegisterPages();
  struct RefusingPage : Page {
    using Page::Page;
    // Calls the base version for its log entry, then answers FALSE whatever it returned.
    BOOL OnWizardFinish() override { return Page::OnWizardFinish() && false; }
  } only(kFirst, "1");
  only.last = true;
  CPropertySheet sheet("Import");
  sheet.AddPage(&only);
  sheet.SetWizardMode();
  g_log.clear();
  ScopedModalResponder responder([&](const ModalContext& context) {
    sheet.PressButton(PSBTN_FINISH);  // refused: the wizard stays
    EXPECT_TRUE(IsWindowVisible(context.window));
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // Cancel asks neither OnKillActive nor OnWizardNext, so no "leave 1" follows.
  EXPECT_EQ(g_log, (std::vector<std::string>{"active 1", "finish 1"}));
  CPropertySheet empty("Leer");
  // With no page to show, the result is -1 instead of a button id.
  EXPECT_EQ(empty.DoModal(), -1);
}

}  // namespace
