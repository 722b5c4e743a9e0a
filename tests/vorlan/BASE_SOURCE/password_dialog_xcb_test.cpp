// The password prompt on a real X server: typed into by real keys,
// answered by Enter, Esc or a click, with its owner disabled meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_display.h"
#include "vorlan/BASE_SOURCE/password_dialog.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Drives TInputDialogPWD with real key presses and clicks while its modal loop runs. The simulated
// user is started before the dialog is built, waits for its window, types and answers, and Execute
// then returns the result to the test. Window calls made from the user's side go through
// OnGuiThread. One owner window serves all the cases, so each must leave it enabled and with the
// focus back on its button.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(RealPasswordDialogTest, TypedEntryEnterEscAndClick) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  DialogTemplate t;
  t.caption = "Datenbank";
  t.x = 10;
  t.y = 10;
  t.cx = 160;
  t.cy = 60;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  t.items = {{100, "BUTTON", "Knopf", WS_TABSTOP | WS_VISIBLE, 10, 10, 50, 14, 0}};
  HWND ownerWindow = CreateDialogIndirectParamA(nullptr, &t, nullptr, OwnerProc, 0);
  ASSERT_NE(ownerWindow, nullptr);
  HWND button = GetDlgItem(ownerWindow, 100);
  SetFocus(button);
  // The button must hold the focus before the first dialog opens, because each case checks that
  // the focus returns to it.
  ASSERT_TRUE(PumpMessagesUntil([&] { return GetFocus() == button; }, 15000));
  TWindow owner(ownerWindow);

  struct Case {
    const char* name;
    const char* typed;
    const char* answer;  // key, or "click" for a click on OK
    int expected;
    const char* buffer;
  };
  const Case cases[] = {
      {"Enter", "geheim", "Return", IDOK, "geheim"},
      {"Esc", "geheim", "Escape", IDCANCEL, "alt"},
      {"click OK", "Zahl7", "click", IDOK, "Zahl7"},
      {"Alt+F4", "x", "alt+F4", IDCANCEL, "alt"},
      {"too long", "abcdefghijk", "Return", IDOK, "abcdefg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled anew for each case: a cancelled dialog must leave "alt" in place, whatever was typed.
    char buffer[8] = "alt";
    bool masked = false, ownerDisabled = false;
    UserSession user;
    user.Run([&](XUser& x) {
      HWND dialog = vorlan_test::WaitForActiveWindow("Vorlan");
      ASSERT_NE(dialog, nullptr);
      HWND field = OnGuiThread([&] { return GetDlgItem(dialog, TInputDialogPWD::kPasswordId); });
      // Keys go to the window with the focus, so typing earlier could lose characters.
      ASSERT_TRUE(WaitFor([&] { return GetFocus() == field; })) << "the field has no focus";
      OnGuiThread([&] {
        masked = (GetWindowLongPtrA(field, GWL_STYLE) & ES_PASSWORD) != 0;
        ownerDisabled = !IsWindowEnabled(ownerWindow);
        // Empties the field so that the entry consists of the typed characters alone.
        SetWindowTextA(field, "");
      });
      x.Type(c.typed);
      if (std::string(c.answer) == "click") x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDOK); }));
      else x.Key(c.answer);
    });
    TInputDialogPWD dialog(&owner, "Vorlan", "Bitte geben Sie das Pa\xDFwort ein:", buffer, sizeof buffer);
    int result = dialog.Execute();
    // The user's steps write masked and ownerDisabled by reference, so both are read only after
    // the session has finished.
    user.Finish();
    EXPECT_EQ(result, c.expected);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_TRUE(masked);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetFocus() == button; }, 15000)) << "focus not returned";
  }
  DestroyWindow(ownerWindow);
}

}  // namespace
