// The sort dialog and the password and compression dialog on a real X
// server, answered by real keys and clicks.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_display.h"
#include "vorlan/settings/password_dialog.h"
#include "vorlan/settings/sort_dialog.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Captions are matched as single-byte text, so the umlaut is written as the byte E4. The escape
// ends at the g because g is no hex digit; a digit or a letter from a to f there would become part
// of it.
const char kSortCaption[] = "Datenbankeintr\xE4ge sortieren";
const char kPasswordCaption[] = "Passwort und Kompression einstellen";

TEST(RealSettingsDialogsTest, SortChoicesByClicksAndEnterCancelByEsc) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  uint8_t choices[6] = {1, 1, 1, 0, 0, 0};
  UserSession user;
  // The script is started before Execute because Execute blocks until the dialog closes. It waits
  // for the dialog to become active and looks up control handles on the GUI thread.
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kSortCaption);
    ASSERT_NE(dialog, nullptr);
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, TDbSortDlg::kDescendingId); }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, TDbSortDlg::kChildrenId); }));
    // The check mark is awaited before Enter, so the dialog cannot close before the second click
    // has taken effect.
    ASSERT_TRUE(WaitFor([&] { return IsDlgButtonChecked(dialog, TDbSortDlg::kChildrenId) == BST_CHECKED; }));
    x.Key("Return");
  });
  TDbSortDlg sort(nullptr, choices, true);
  EXPECT_EQ(sort.Execute(), IDOK);
  user.Finish();
  const uint8_t sorted[6] = {0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(choices[i], sorted[i]) << i;

  UserSession again;
  again.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow(kSortCaption), nullptr);
    x.Key("Escape");
  });
  uint8_t kept[6] = {1, 1, 1, 0, 0, 0};
  TDbSortDlg cancelled(nullptr, kept, false);
  EXPECT_EQ(cancelled.Execute(), IDCANCEL);
  again.Finish();
  EXPECT_EQ(kept[0], 1);
}

TEST(RealSettingsDialogsTest, PasswordTypedTwiceMismatchBoxAnsweredByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  bool sawMismatch = false;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kPasswordCaption);
    ASSERT_NE(dialog, nullptr);
    HWND first = OnGuiThread([&] { return GetDlgItem(dialog, TPassWordDialog::kPasswordId); });
    HWND second = OnGuiThread([&] { return GetDlgItem(dialog, TPassWordDialog::kRepetitionId); });
    OnGuiThread([&] {
      SetWindowTextA(first, "");
      SetWindowTextA(second, "");
    });
    x.ClickWindow(first);
    x.Type("geheim1");
    x.ClickWindow(second);
    x.Type("geheim2");
    x.Key("Return");  // the entries differ: a box, the dialog stays
    HWND box = vorlan_test::WaitForActiveWindow("Vorlan Version 1.0");
    // Recorded instead of asserted, so the script goes on to send Enter even when no box came up.
    // The value is read only after Finish.
    sawMismatch = box != nullptr;
    x.Key("Return");
    // Typing may go on only once the box is gone and the dialog is active again; earlier keys
    // could land in the box.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == dialog; }));
    // Only the repetition is emptied. The first field still holds "geheim1", so typing that once
    // more makes the two match.
    OnGuiThread([&] { SetWindowTextA(second, ""); });
    x.ClickWindow(second);
    x.Type("geheim1");
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, TPassWordDialog::kCompressId); }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDOK); }));
  });
  TPassWordDialog dialog(nullptr, "", false);
  EXPECT_EQ(dialog.Execute(), IDOK);
  user.Finish();
  EXPECT_TRUE(sawMismatch);
  EXPECT_EQ(dialog.Password, "geheim1");
  EXPECT_TRUE(dialog.Compress);
}

}  // namespace
