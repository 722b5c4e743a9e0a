// An MFC wizard on a real X server: typing into a page (its edit bound to
// a CEdit), Enter on Next and
// then on Finish (the default button once it replaces Next), Esc and
// Alt+F4; the owner is enabled again after each run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/mfc.h"
#include "platform/mfc/mfc_file.h"
#include "tests/support/x_controls.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::WaitForActiveWindow;
using vorlan_test::XUser;

constexpr UINT kFirst = 4811, kSecond = 4812;
constexpr int kNumber = 1001;

INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class NumberPage : public CPropertyPage {
 public:
  NumberPage(UINT id, bool last) : CPropertyPage(id), last_(last) {}
  int m_number = 0;
  BOOL OnSetActive() override {
    GetParentSheet()->SetWizardButtons(last_ ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_NEXT);
    return TRUE;
  }

 protected:
  // The edit is subclassed: typed keys still arrive once.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kNumber, m_edit);
    DDX_Text(dx, kNumber, m_number);
  }
  CEdit m_edit;

 private:
  bool last_;
};

// A wizard page's template.
void RegisterPage(UINT id, const char* caption, std::vector<DialogItemTemplate> items) {
  DialogTemplate t;
  t.id = static_cast<int>(id);
  t.caption = caption;
  t.cx = 220;
  t.cy = 90;
  t.style = WS_CHILD | DS_CONTROL;
  t.items = std::move(items);
  RegisterDialogTemplate(nullptr, t);
}

TEST(MfcWizardOnX, KeysGoNextFinishOrCancel) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  for (UINT id : {kFirst, kSecond})
    RegisterPage(id, id == kFirst ? "Schritt 1: Auswahl der Zieldatenbank" : "Schritt 2",
                 {{kNumber, "EDIT", "", WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12, 0}});
  DialogTemplate o;
  o.caption = "Besitzer";
  o.cx = 120;
  o.cy = 40;
  o.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND owner = CreateDialogIndirectParamA(nullptr, &o, nullptr, OwnerProc, 0);
  ASSERT_NE(owner, nullptr);
  struct Case {
    const char* name;
    const char* lastKey;  // on the second page; null: Esc on the first
    INT_PTR result;
  } cases[] = {{"Finish by Enter", "Return", ID_WIZFINISH}, {"Alt+F4", "alt+F4", IDCANCEL}, {"Esc", nullptr, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberPage first(kFirst, false), second(kSecond, true);
    CPropertySheet sheet("Export", CWnd::FromHandle(owner));
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.SetWizardMode();
    UserSession user;
    user.Run([&](XUser& x) {
      HWND window = WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank");
      ASSERT_NE(window, nullptr);
      if (!c.lastKey) {
        x.Key("Escape");
        return;
      }
      x.ClickWindow(OnGuiThread([&] { return GetDlgItem(first.m_hWnd, kNumber); }));
      x.Key("ctrl+a");
      x.Type("42");
      x.Key("Return");  // Next
      ASSERT_NE(WaitForActiveWindow("Schritt 2"), nullptr);
      x.Key(c.lastKey);
    });
    INT_PTR result = sheet.DoModal();
    user.Finish();
    EXPECT_EQ(result, c.result);
    if (c.lastKey) {
      EXPECT_EQ(first.m_number, 42);
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  DestroyWindow(owner);
}

// A page whose "..." button opens a nested modal run (the save file dialog
// or a message box), as the export wizard's first page does.
constexpr UINT kBrowsePage = 4813, kLastPage = 4814;
constexpr int kBrowse = 1002, kPath = 1003;

class BrowsePage : public CPropertyPage {
 public:
  BrowsePage(UINT id, bool fileDialog) : CPropertyPage(id), fileDialog_(fileDialog) {}
  int m_browsed = 0;
  BOOL OnSetActive() override {
    GetParentSheet()->SetWizardButtons(PSWIZB_NEXT);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) != kBrowse || HIWORD(wParam) != BN_CLICKED) return CPropertyPage::OnCommand(wParam, lParam);
    ++m_browsed;
    if (fileDialog_) {
      CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY, "Text-Dateien (*.txt)|*.txt||", this);
      if (dialog.DoModal() == IDOK) SetDlgItemTextA(m_hWnd, kPath, dialog.GetPathName());
    } else {
      MessageBoxA(m_hWnd, "Weiter?", "Hinweis", MB_OK);
      SetDlgItemTextA(m_hWnd, kPath, "gefragt");
    }
    return TRUE;
  }

 private:
  bool fileDialog_;
};

class DonePage : public CPropertyPage {
 public:
  DonePage() : CPropertyPage(kLastPage) {}
  BOOL OnSetActive() override {
    GetParentSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
  }
};

// After the nested run ends the sheet takes keys again: Return presses the
// focused "..." button (a second run), Tab and Shift+Tab move the focus,
// Return on the field presses Next and Return on Finish ends the wizard.
TEST(MfcWizardOnX, KeysWorkAfterANestedModalRunOfAPage) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  RegisterPage(kBrowsePage, "Schritt 1: Auswahl der Zieldatenbank",
               {{kPath, "EDIT", "", WS_TABSTOP | WS_VISIBLE | WS_BORDER | ES_READONLY, 5, 5, 150, 12, 0},
                {kBrowse, "BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 160, 4, 20, 14, 0}});
  RegisterPage(kLastPage, "Schritt 2", {});
  const std::string folder = ::testing::TempDir();
  for (bool fileDialog : {true, false}) {
    SCOPED_TRACE(fileDialog ? "file dialog" : "message box");
    BrowsePage page(kBrowsePage, fileDialog);
    DonePage done;
    CPropertySheet sheet("Export", nullptr);
    sheet.AddPage(&page);
    sheet.AddPage(&done);
    sheet.SetWizardMode();
    HWND focusAfterTab = nullptr, browse = nullptr, next = nullptr;
    bool secondRun = false, turned = false;
    std::string focusOnLast;
    UserSession user;
    user.Run([&](XUser& x) {
      HWND window = WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank");
      ASSERT_NE(window, nullptr);
      browse = OnGuiThread([&] { return GetDlgItem(page.m_hWnd, kBrowse); });
      next = OnGuiThread([&] { return GetDlgItem(window, ID_WIZNEXT); });
      auto answer = [&] {
        HWND nested = vorlan_test::WaitForDialogOver(window);
        ASSERT_NE(nested, nullptr) << "no nested dialog";
        if (fileDialog) x.Type(folder + "/ziel");
        x.Key("Return");
        ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == window && GetFocus() == browse; }))
            << "the focus did not come back to the button";
      };
      x.ClickWindow(browse);
      answer();
      x.Key("Return");  // the focused "..." once more
      secondRun = WaitFor([&] { return page.m_browsed == 2; });
      if (secondRun) answer();
      x.Key("Tab");
      WaitFor([&] { return GetFocus() != browse; });
      focusAfterTab = OnGuiThread([] { return GetFocus(); });
      x.Key("shift+Tab");
      WaitFor([&] { return GetFocus() == browse; });
      // Return on the field goes to the sheet's default button, Next.
      x.Key("Tab");
      WaitFor([&] { return GetFocus() != browse; });
      x.Key("Return");
      turned = WaitForActiveWindow("Schritt 2") != nullptr;
      if (turned) {
        WaitFor([&] { return GetFocus() != nullptr; });
        focusOnLast = vorlan_test::TextOf(OnGuiThread([] { return GetFocus(); }));
        x.Key("Return");
      }
    });
    INT_PTR result = sheet.DoModal();
    user.Finish();
    EXPECT_TRUE(secondRun) << "Return did not press the focused button";
    EXPECT_NE(focusAfterTab, browse) << "Tab did not move the focus";
    EXPECT_NE(focusAfterTab, nullptr);
    EXPECT_TRUE(turned) << "Return did not press Next";
    EXPECT_EQ(result, ID_WIZFINISH) << focusOnLast;
    EXPECT_EQ(page.m_browsed, 2);
  }
}

}  // namespace
