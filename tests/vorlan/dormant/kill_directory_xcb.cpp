// The question before a folder tree is deleted, answered on a real X
// server: a click on No keeps the tree, Return (Yes) deletes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/dormant/system/kill_directory.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::XUser;

// Runs KillDirectory with Ask set while a UserSession answers the question through real X input.
// Each session is started before the call, since KillDirectory does not return until the box is
// answered, and is finished before the disk is checked.
TKillDirOptions Asking(const std::string& path) {
  TKillDirOptions o;
  o.Path = path;
  o.Mask = "*.*";
  o.Ask = true;
  return o;
}

TEST(RealKillDirectoryTest, NoKeepsTheTreeAndReturnDeletesIt) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string root = vorlan_test::MakeTempDir("xkill") + "/tree";
  std::filesystem::create_directories(root + "/sub");
  ASSERT_TRUE(vorlan_test::WriteFile(root + "/sub/a.txt", "a"));

  UserSession no;
  no.Run([&](XUser& x) {
    HWND box = vorlan_test::WaitForActiveWindow("Verzeichnis löschen?");
    ASSERT_NE(box, nullptr);
    // The button is looked up on the GUI thread, and only the click goes through the X server.
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDNO); }));
  });
  EXPECT_FALSE(KillDirectory(Asking(root)));
  no.Finish();
  EXPECT_TRUE(std::filesystem::exists(root + "/sub/a.txt"));

  UserSession yes;
  yes.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow("Verzeichnis löschen?"), nullptr);
    // Return presses the default button, so the deletion also shows that Yes is the default.
    x.Key("Return");
  });
  EXPECT_TRUE(KillDirectory(Asking(root)));
  yes.Finish();
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
