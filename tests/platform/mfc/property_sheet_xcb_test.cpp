// An MFC wizard on a real X server: typing into a page (its edit bound to
// a CEdit), Enter on Next and
// then on Finish (the default button once it replaces Next), Esc and
// Alt+F4; the owner is enabled again after each run.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/mfc.h"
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

TEST(MfcWizardOnX, KeysGoNextFinishOrCancel) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  for (UINT id : {kFirst, kSecond}) {
    DialogTemplate t;
    t.id = static_cast<int>(id);
    t.caption = id == kFirst ? "Schritt 1: Auswahl der Zieldatenbank" : "Schritt 2";
    t.cx = 220;
    t.cy = 90;
    t.style = WS_CHILD | DS_CONTROL;
    t.items = {{kNumber, "EDIT", "", WS_TABSTOP | WS_VISIBLE | WS_BORDER, 5, 5, 80, 12, 0}};
    RegisterDialogTemplate(nullptr, t);
  }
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

}  // namespace
