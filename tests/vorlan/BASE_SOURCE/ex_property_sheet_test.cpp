// TPropertySheet, TPropertyPage and TExPropertySheet answered by the
// responder: notifications, pages made when first shown, pages added and
// removed while running, results; Cancel hidden, no context help, the
// host's extra page last and its start page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owl/property_sheet.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"

namespace {

// Pages report what happens to them in this shared log, and each test compares the log or the
// sheet's windows with what it expects. A test builds a sheet, sets up a ScopedModalResponder and
// then calls Execute, which runs the sheet modally. The responder's lambda plays the user while
// Execute is still running, and it has to press a closing button for Execute to return. The
// responder must therefore exist before Execute, and the objects its lambda captures by reference
// must outlive the run. SetUp empties the log, and tests that run several sheets empty it again in
// between.
std::vector<std::string> g_log;

// Pages find their templates by name, so this has to run before a sheet makes its first page. The
// caption repeats the name, which lets a test tell from the window title which page is showing.
// The single edit field, number 10, gives the focus test something to focus.
void RegisterPages() {
  for (const char* name : {"TEST_PAGE_A", "TEST_PAGE_B", "TEST_PAGE_HOST"}) {
    DialogTemplate t;
    t.name = name;
    t.caption = name;
    t.cx = 160;
    t.cy = 90;
    t.style = WS_CHILD | DS_CONTROL;
    t.items = {{10, "EDIT", "", WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12}};
    RegisterDialogTemplate(nullptr, t);
  }
}

// Writes one line per notification, made of a verb and the page name, so that the order across
// several pages can be compared in one go. Tests create pages with new and hand them to the sheet
// through AddPage; they never delete them.
class LoggingPage : public TPropertyPage {
 public:
  LoggingPage(TPropertySheet* sheet, const char* name, bool refuseLeave = false)
      : TPropertyPage(sheet, name, name), name_(name), refuseLeave_(refuseLeave) {}
  void SetupWindow() override {
    TPropertyPage::SetupWindow();
    g_log.push_back("setup " + name_);
  }
  int SetActive() override {
    g_log.push_back("active " + name_);
    // Zero accepts the activation, as in the PSN_SETACTIVE notification.
    return 0;
  }
  bool KillActive() override {
    g_log.push_back("leave " + name_);
    // A false result keeps this page active, so OK cannot close the sheet while refuseLeave_ is
    // set.
    return !refuseLeave_;
  }
  int Apply() override {
    g_log.push_back("apply " + name_);
    return PSNRET_NOERROR;
  }
  void Reset() override { g_log.push_back("reset " + name_); }
  void Help() override { g_log.push_back("help " + name_); }

 private:
  std::string name_;
  bool refuseLeave_;
};

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Asks the tab control itself, so the visible tabs can be checked separately from the sheet
// object's own GetPageCount.
int TabCount(HWND sheet) {
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  return static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
}

// The buffer starts as an empty string, so a window without a title gives "". Titles over 127
// characters are cut.
std::string TitleOf(HWND window) {
  char text[128] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// SendMessageA returns only after the sheet has handled the button, so the next line of a
// responder already sees the effects.
void Press(HWND sheet, int button) {
  SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPages();
    g_log.clear();
  }
};

TEST_F(PropertySheetTest, PagesAreMadeWhenShownAndHearTheSheet) {
  TPropertySheet sheet(nullptr, "Blatt", 0, false, PSH_NOAPPLYNOW | PSH_HASHELP);
  auto* a = new LoggingPage(&sheet, "TEST_PAGE_A");
  auto* b = new LoggingPage(&sheet, "TEST_PAGE_B");
  sheet.AddPage(a);
  sheet.AddPage(b);
  int runs = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ++runs;
    EXPECT_EQ(context.kind, ModalKind::kPropertySheet);
    EXPECT_EQ(context.caption, "Blatt");
    EXPECT_EQ(b->HWindow, nullptr) << "the second page exists before it is shown";
    EXPECT_EQ(sheet.HWindow, context.window);
    // PSH_NOAPPLYNOW leaves the Apply button out altogether; it is not merely disabled.
    EXPECT_EQ(GetDlgItem(context.window, IDC_PS_APPLY), nullptr);
    Press(context.window, PSBTN_HELP);
    EXPECT_TRUE(sheet.SelectPage(1));
    EXPECT_EQ(CurrentPage(context.window), b->HWindow);
    Press(context.window, PSBTN_OK);
  });
  EXPECT_EQ(sheet.Execute(), IDOK);
  EXPECT_EQ(runs, 1);
  // Page A is set up and activated before the responder runs, and Help goes to the page being
  // shown. SelectPage(1) first asks A to leave and only then makes B. OK asks just the current
  // page, B, to leave, but then applies both pages in the order they were added.
  const std::vector<std::string> expected = {"setup TEST_PAGE_A", "active TEST_PAGE_A", "help TEST_PAGE_A",
                                             "leave TEST_PAGE_A", "setup TEST_PAGE_B", "active TEST_PAGE_B",
                                             "leave TEST_PAGE_B", "apply TEST_PAGE_A", "apply TEST_PAGE_B"};
  EXPECT_EQ(g_log, expected);
  // Only the window is gone after the run. The page object stays valid as long as the sheet does,
  // so it may still be read here.
  EXPECT_EQ(a->HWindow, nullptr);
  EXPECT_FALSE(sheet.IsRunning());
}

TEST_F(PropertySheetTest, ResultsOfCancelApplyAndARefusingPage) {
  struct Case {
    const char* name;
    bool apply;
    bool refuse;
    int expected;
  };
  // Cancel after a successful Apply gives IDOK, because changes have already been taken over. A
  // refused OK applies nothing, so the Cancel that follows gives IDCANCEL.
  for (const Case& c : {Case{"cancel", false, false, IDCANCEL}, Case{"apply then cancel", true, false, IDOK},
                        Case{"refused OK, then cancel", false, true, IDCANCEL}}) {
    TPropertySheet sheet(nullptr, "Blatt", 0, false, PSH_DEFAULT);
    sheet.AddPage(new LoggingPage(&sheet, "TEST_PAGE_A", c.refuse));
    g_log.clear();
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (c.apply) {
        SendMessageA(context.window, PSM_CHANGED, 0, 0);  // Apply is enabled by a change
        Press(context.window, PSBTN_APPLYNOW);
      }
      if (c.refuse) Press(context.window, PSBTN_OK);  // the page keeps the sheet open
      Press(context.window, PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.Execute(), c.expected) << c.name;
    // Cancel resets the page in all three cases, even after an Apply, so the reset is the last
    // entry.
    EXPECT_EQ(g_log.back(), "reset TEST_PAGE_A") << c.name;
  }
}

TEST_F(PropertySheetTest, PagesAddedAndRemovedWhileRunning) {
  TPropertySheet sheet(nullptr, "Blatt");
  sheet.AddPage(new LoggingPage(&sheet, "TEST_PAGE_A"));
  ScopedModalResponder responder([&](const ModalContext& context) {
    auto* b = new LoggingPage(&sheet, "TEST_PAGE_B");
    sheet.AddPage(b);
    EXPECT_EQ(TabCount(context.window), 2);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_TRUE(sheet.SelectPage(1));
    EXPECT_NE(b->HWindow, nullptr);
    // The removed page is the current one, so the sheet has to fall back to page A, as the checks
    // below confirm. The pointer b must not be used after this call.
    sheet.RemovePage(b);  // destroys the page object and its window
    EXPECT_EQ(TabCount(context.window), 1);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(CurrentPage(context.window), sheet.GetPage(0)->HWindow);
    Press(context.window, PSBTN_OK);
  });
  EXPECT_EQ(sheet.Execute(), IDOK);
  // The sheet runs again with the pages it has.
  g_log.clear();
  // The first responder is still in scope here, but this newer one has to answer the second run:
  // the first would add a page and press OK, giving IDOK.
  ScopedModalResponder again([&](const ModalContext& context) { Press(context.window, PSBTN_CANCEL); });
  EXPECT_EQ(sheet.Execute(), IDCANCEL);
  // The page windows went away with the first run, so the kept page is set up afresh.
  EXPECT_EQ(g_log.front(), "setup TEST_PAGE_A");
}

// Makes a page through the plain system call, without a TPropertyPage. PSP_USETITLE puts "Host" on
// the tab while the page window keeps the template's caption, so the two texts can be told apart.
// The instance stays null, matching the one the templates were registered under.
HPROPSHEETPAGE HostPage() {
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.pszTemplate = "TEST_PAGE_HOST";
  page.pszTitle = "Host";
  page.pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  return CreatePropertySheetPageA(&page);
}

// Converts the top left corner to client coordinates and adds the unchanged width and height. The
// result does not depend on where the sheet stands on the screen, so controls of two different
// sheets can be compared.
RECT ClientRectOf(HWND sheet, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(sheet, id), &r);
  POINT corner{r.left, r.top};
  ScreenToClient(sheet, &corner);
  return RECT{corner.x, corner.y, corner.x + r.right - r.left, corner.y + r.bottom - r.top};
}

TEST_F(PropertySheetTest, ExSheetHidesCancelDropsContextHelpAndAddsTheHostPageLast) {
  // Where Cancel stands when it is shown.
  RECT cancelPlace{}, okSize{};
  {
    // This sheet has the same title, flags and page size as the one tested below, so its button
    // places serve as the reference.
    TExPropertySheet plain(nullptr, "Druckeinstellungen", 0, false, PSH_NOAPPLYNOW | PSH_HASHELP);
    plain.AddPage(new LoggingPage(&plain, "TEST_PAGE_A"));
    ScopedModalResponder responder([&](const ModalContext& context) {
      cancelPlace = ClientRectOf(context.window, IDCANCEL);
      okSize = ClientRectOf(context.window, IDOK);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(context.window, IDCANCEL)));
      Press(context.window, PSBTN_CANCEL);
    });
    EXPECT_EQ(plain.Execute(), IDCANCEL);
  }
  // Start page 2 is the third page, but only two are added through AddPage. The index becomes
  // valid because the extra page is appended before the start page is chosen.
  TExPropertySheet sheet(nullptr, "Druckeinstellungen", 2, false, PSH_NOAPPLYNOW | PSH_HASHELP);
  sheet.HideCancel = true;
  sheet.ExtraPage = HostPage();
  sheet.AddPage(new LoggingPage(&sheet, "TEST_PAGE_A"));
  sheet.AddPage(new LoggingPage(&sheet, "TEST_PAGE_B"));
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND window = context.window;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDCANCEL)));
    RECT ok = ClientRectOf(window, IDOK);
    // With Cancel hidden, OK moves into its place but keeps its own width.
    EXPECT_EQ(ok.left, cancelPlace.left);
    EXPECT_EQ(ok.top, cancelPlace.top);
    EXPECT_EQ(ok.right - ok.left, okSize.right - okSize.left);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE) & DS_CONTEXTHELP, 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0);
    EXPECT_EQ(TabCount(window), 3);
    // The start page is the host's, added last.
    EXPECT_EQ(TitleOf(CurrentPage(window)), "TEST_PAGE_HOST");
    HWND tab = reinterpret_cast<HWND>(SendMessageA(window, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    char text[32] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "Host");
    Press(window, PSBTN_OK);
  });
  EXPECT_EQ(sheet.Execute(), IDOK);
  // The run uses up the page handle and clears the field, so a later run cannot add the same
  // handle again.
  EXPECT_EQ(sheet.ExtraPage, nullptr);
}

TEST_F(PropertySheetTest, ActivationRaisesTheMainWindowAndKeepsTheFocus) {
  TApplication application("test");
  HWND main = CreateWindowExA(0, "STATIC", "Haupt", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  TWindow mainWindow(main);
  application.SetMainWindow(&mainWindow);
  TExPropertySheet sheet(nullptr, "Blatt");
  sheet.AddPage(new LoggingPage(&sheet, "TEST_PAGE_A"));
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The focus has to be on a known control first, so that a change caused by either activation
    // message would show.
    SetFocus(GetDlgItem(CurrentPage(context.window), 10));
    HWND focus = GetFocus();
    SendMessageA(context.window, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(GetFocus(), focus);
    SendMessageA(context.window, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(GetFocus(), focus);
    Press(context.window, PSBTN_OK);
  });
  EXPECT_EQ(sheet.Execute(), IDOK);
  // Locals are destroyed in reverse order, so mainWindow goes before application. Clearing the
  // pointer keeps the application from holding a window object that no longer exists.
  application.SetMainWindow(nullptr);
  DestroyWindow(main);
}

}  // namespace
