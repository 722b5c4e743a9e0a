// The backup dialog on a real X server: a run started and its summary box
// answered by real keys, the dialog ended by a click on OK; Alt+F4 on an idle
// dialog ends it without saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/backup/backup.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// The script handed to Run is set up before the dialog is on screen: Execute below shows the
// windows, so the script waits for each one before it sends a key. Window calls inside it go
// through OnGuiThread, while keys and clicks go through the X server.
TEST(RealBackupDialogTest, StartAnswerTheSummaryAndLeaveWithOk) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string dir = vorlan_test::MakeTempDir("xbackup");
  std::filesystem::create_directories(dir + "/Daten");
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/Daten/a.txt", "a"));
  const std::string entry = dir + "/Daten/";
  const char* names[] = {entry.c_str()};
  const std::string ini = dir + "/";
  TBackupDialog dialog(nullptr, 1, names, true, ini.c_str(), nullptr, "", -1);
  // The default path is "A:\", a target that a run refuses, so a folder inside the temporary
  // directory has to be set before Start.
  dialog.Settings.BACKUPPATH = dir + "/Ziel/";

  std::string summary;
  bool cancelEnabledWhileIdle = true;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND window = vorlan_test::WaitForActiveWindow("Backup-/Kopierfunktion");
    ASSERT_NE(window, nullptr);
    cancelEnabledWhileIdle = OnGuiThread([&] { return IsWindowEnabled(GetDlgItem(window, IDCANCEL)) != FALSE; });
    x.Key("alt+s");  // "&Starten"
    HWND box = vorlan_test::WaitForActiveWindow("Info:");
    ASSERT_NE(box, nullptr);
    // The box's text is one of several child windows, so the children are walked and the one
    // containing "Vorgang" is kept.
    summary = OnGuiThread([&] {
      std::string text;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (vorlan_test::TextOf(child).find("Vorgang") != std::string::npos) text = vorlan_test::TextOf(child);
      return text;
    });
    x.Key("Return");
    // Return has to close the summary box first. The click on OK waits until the worker is done,
    // the dialog is active again and its OK button is enabled; an earlier click could hit a
    // disabled button.
    ASSERT_TRUE(WaitFor([&] { return dialog.Running.load() == 0 && GetActiveWindow() == window; }));
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(window, IDOK)) != FALSE; }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(window, IDOK); }));
  });
  // Execute returns when the script's click ends the dialog. Finish comes before the checks,
  // because they read variables the script fills.
  const int result = dialog.Execute();
  user.Finish();
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(cancelEnabledWhileIdle);
  EXPECT_NE(summary.find("Der Vorgang wurde beendet!"), std::string::npos) << summary;
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/Ziel/Daten/a.txt"), "a");
  EXPECT_TRUE(std::filesystem::exists(dir + "/Backup.Ini"));
}

TEST(RealBackupDialogTest, AltF4OnAnIdleDialogEndsItWithoutSaving) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string dir = vorlan_test::MakeTempDir("xbackup");
  const std::string ini = dir + "/";
  TBackupDialog dialog(nullptr, 0, nullptr, false, ini.c_str(), nullptr, "", -1);
  UserSession user;
  user.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow("Backup-/Kopierfunktion"), nullptr);
    x.Key("alt+F4");
  });
  const int result = dialog.Execute();
  user.Finish();
  // Alt+F4 gives the same result as the Cancel button, and the missing Backup.Ini shows that this
  // way out writes no settings.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists(dir + "/Backup.Ini"));
}

}  // namespace
