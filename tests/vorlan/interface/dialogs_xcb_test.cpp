// The dialog exports on a real X server, answered by real keys and clicks:
// the backup dialog with the host's entries, left with OK; the password
// and compression dialog filled in by keys.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/backup/backup.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::XUser;

TEST(RealDialogExportsTest, BackupShowsTheEntriesAndOkKeepsThem) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string folder = vorlan_test::MakeTempDir("xexport_backup") + "/";
  const std::string a = folder + "a.dbd", b = folder + "b.dbd";
  // Each temporary stream closes at once, so both files exist with their content before the dialog
  // opens.
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  const char* names[] = {a.c_str(), b.c_str()};
  // Starts at -1 so that a script that never got this far cannot be taken for an empty list.
  int listed = -1;
  UserSession user;
  // Scheduled before VORLAN_Backup, which blocks until the dialog is left. The count is read
  // before the click on OK, as the list goes away with the window, and it is compared only after
  // Finish.
  user.Run([&](XUser& x) {
    HWND window = vorlan_test::WaitForActiveWindow("Backup-/Kopierfunktion");
    ASSERT_NE(window, nullptr);
    listed = OnGuiThread([&] {
      return static_cast<int>(
          SendDlgItemMessageA(window, TBackupDialog::kEntryList, LB_GETCOUNT, 0, 0));
    });
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(window, IDOK); }));
  });
  VORLAN_Backup(0, 2, names, 1, nullptr, folder.c_str());
  user.Finish();
  EXPECT_EQ(listed, 2);
  // OK must have written the entries to the target folder, with their full paths.
  const std::string ini = vorlan_test::ReadFile(folder + "Backup.Ini");
  EXPECT_NE(ini.find(a), std::string::npos) << ini;
  EXPECT_NE(ini.find(b), std::string::npos) << ini;
}

TEST(RealDialogExportsTest, PasswordEnteredByKeys) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  UserSession user;
  user.Run([&](XUser& x) {
    // The handle is not needed later, but the wait is: keys typed before the dialog is active
    // would go elsewhere.
    ASSERT_NE(vorlan_test::WaitForActiveWindow("Passwort und Kompression einstellen"), nullptr);
    // The keys rely on the tab order: password, repetition, check box. Space ticks the box and
    // Return leaves with OK; both passwords must be the same.
    x.Type("geheim42");
    x.Key("Tab");
    x.Type("geheim42");
    x.Key("Tab");
    x.Key("space");  // "Datenbank komprimieren"
    x.Key("Return");
  });
  char password[64] = "";
  // Neither 0 nor 1, so the check below shows that the call really wrote the flag.
  int compressed = -1;
  const int result = VORLAN_ConfigurePWDAndCompression(db, nullptr, password, &compressed);
  user.Finish();
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(password, "geheim42");
  EXPECT_EQ(compressed, 1);
  VORLAN_CloseAllDBs();
}

}  // namespace
