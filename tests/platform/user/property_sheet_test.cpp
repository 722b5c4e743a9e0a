// Property sheets and wizards answered by the responder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/user.h"

namespace {

// Runs property sheets and wizards with no user: a ScopedModalResponder callback gets the running
// sheet and operates it through PSM messages until a button ends it. The page templates must be
// registered before a sheet that names them is opened. The pages write their notifications to
// g_log, which shows the order in which the sheet asked, left and applied them.
std::vector<std::string> g_log;
// While true, the pages answer Next with a refusal; only PSN_WIZNEXT reads it.
bool g_refuseNext = false;

// Logs the page's notifications under the number kept in its user slot. Leaving a page is logged
// here too, so the expected logs show both sides of each page change.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
    SetWindowLongPtrA(page, DWLP_USER, description->lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    std::string name = std::to_string(GetWindowLongPtrA(page, DWLP_USER));
    switch (nm->code) {
      case PSN_SETACTIVE: g_log.push_back("active " + name); break;
      case PSN_KILLACTIVE: g_log.push_back("leave " + name); break;
      case PSN_APPLY: g_log.push_back("apply " + name); break;
      case PSN_RESET: g_log.push_back("reset " + name); break;
      case PSN_WIZNEXT:
        g_log.push_back("next " + name);
        // A result of -1 keeps the wizard on its page and 0 lets it go on. This case returns by
        // itself because the shared ending below would overwrite the refusal with 0.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, g_refuseNext ? -1 : 0);
        return TRUE;
      case PSN_WIZFINISH: g_log.push_back("finish " + name); break;
      default: return FALSE;
    }
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}

// Page only refers to these templates by number. Each test registers them itself, so none depends
// on another having run first.
void RegisterPages() {
  for (int id : {501, 502, 503}) {
    DialogTemplate t;
    t.id = id;
    t.caption = "Seite " + std::to_string(id);
    t.cx = 150;
    t.cy = 80;
    t.style = WS_CHILD | DS_CONTROL;
    t.items = {{10, "EDIT", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 80, 12}};
    RegisterDialogTemplate(nullptr, t);
  }
}

PROPSHEETPAGEA Page(int id) {
  PROPSHEETPAGEA p{};
  p.dwSize = sizeof p;
  p.pszTemplate = MAKEINTRESOURCEA(id);
  p.pfnDlgProc = PageProc;
  p.lParam = id;
  return p;
}

TEST(PropertySheet, PagesAppliedOnOkAndChangedWhileRunning) {
  RegisterPages();
  PROPSHEETPAGEA pages[] = {Page(501), Page(502)};
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.pszCaption = "Druckeinstellungen";
  header.nPages = 2;
  header.ppsp = pages;
  g_log.clear();
  ModalContext seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Copied so that kind and caption can be checked after the sheet has closed.
    seen = context;
    HWND sheet = context.window;
    EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0));
    HWND current = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(GetWindowLongPtrA(current, DWLP_USER), 502);
    // Page 503 raises the tab count to 3 but is never selected, so it leaves no entry in the log.
    PROPSHEETPAGEA third = Page(503);
    HPROPSHEETPAGE added = CreatePropertySheetPageA(&third);
    EXPECT_TRUE(SendMessageA(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(added)));
    HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(sheet, PSM_REMOVEPAGE, 0, 0));  // the first page goes
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    // By now 501 is removed and 502 is still the current page, so OK concerns 502 alone among the
    // pages that were shown.
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(PropertySheetA(&header), 1);
  EXPECT_EQ(seen.kind, ModalKind::kPropertySheet);
  EXPECT_EQ(seen.caption, "Druckeinstellungen");
  // A page is left before it is applied. Page 501 was left when 502 was selected and removed
  // before OK, so it has no "apply" entry.
  std::vector<std::string> expected = {"active 501", "leave 501", "active 502", "leave 502", "apply 502"};
  EXPECT_EQ(g_log, expected);
}

// A page added while the sheet runs that is larger than the others grows
// the sheet: the page, the tab control and the buttons stay inside it.
TEST(PropertySheet, ALargerPageAddedLaterGrowsTheSheet) {
  RegisterPages();
  DialogTemplate large;
  large.id = 504;
  large.caption = "Gross";
  large.cx = 260;
  large.cy = 200;
  large.style = WS_CHILD | DS_CONTROL;
  large.items = {{10, "BUTTON", "Unten rechts", WS_TABSTOP | WS_VISIBLE, 200, 180, 55, 14}};
  RegisterDialogTemplate(nullptr, large);
  PROPSHEETPAGEA pages[] = {Page(501)};
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  // The help flag gives the sheet a Help button, whose position is checked along with that of OK.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
  header.nPages = 1;
  header.ppsp = pages;
  // Touching edges count as inside.
  auto inside = [](const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
  };
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND sheet = context.window;
    RECT before{};
    GetWindowRect(sheet, &before);
    PROPSHEETPAGEA added = Page(504);
    EXPECT_TRUE(SendMessageA(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(CreatePropertySheetPageA(&added))));
    // The added page has index 1 and must be selected, because only the current page is fetched
    // and measured below.
    EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0));
    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    RECT client{}, control{}, tab{}, help{}, ok{};
    GetClientRect(sheet, &client);
    // The client rectangle starts out relative to the sheet, while GetWindowRect gives screen
    // positions. Mapping its two corners makes them comparable.
    MapWindowPoints(sheet, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(GetDlgItem(page, 10), &control);
    GetWindowRect(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)), &tab);
    GetWindowRect(GetDlgItem(sheet, IDHELP), &help);
    GetWindowRect(GetDlgItem(sheet, IDOK), &ok);
    // The control ends at 255 of 260 across and 194 of 200 down in the template, so it would stick
    // out if the sheet had kept the size of the smaller page.
    EXPECT_TRUE(inside(client, control)) << "the page's last control is shown";
    EXPECT_TRUE(inside(client, help) && inside(client, ok));
    EXPECT_GE(help.top, control.bottom) << "the buttons moved below the page";
    EXPECT_GE(tab.right, control.right) << "the tabs span the page";
    RECT after{};
    GetWindowRect(sheet, &after);
    // The top left corner must stay where it was; the sheet may grow only to the right and
    // downwards.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(PropertySheetA(&header), 1);
}

TEST(PropertySheet, WizardNextCanStayAndFinishEnds) {
  RegisterPages();
  PROPSHEETPAGEA pages[] = {Page(501), Page(502)};
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD;
  header.nPages = 2;
  header.ppsp = pages;
  g_log.clear();
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND sheet = context.window;
    // The first press is refused and logs just "next 501". After the flag is cleared, the second
    // press logs "next 501" again and then leaves 501 for 502.
    g_refuseNext = true;
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    g_refuseNext = false;
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    // Finish has to be put up before it is pressed, as in any wizard that has reached its last
    // page.
    SendMessageA(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  });
  EXPECT_EQ(PropertySheetA(&header), 1);
  std::vector<std::string> expected = {"active 501", "next 501", "next 501", "leave 501", "active 502", "finish 502"};
  EXPECT_EQ(g_log, expected);
}

TEST(PropertySheet, UnattendedCancelResetsPages) {
  RegisterPages();
  PROPSHEETPAGEA pages[] = {Page(501)};
  PROPSHEETHEADERA header{};
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.nPages = 1;
  header.ppsp = pages;
  g_log.clear();
  // A responder without a callback leaves the sheet unanswered, and the run must then end as if
  // cancelled, with result 0 and a reset of the page.
  ScopedModalResponder none(nullptr);
  EXPECT_EQ(PropertySheetA(&header), 0);
  EXPECT_EQ(g_log.back(), "reset 501");
}

}  // namespace
