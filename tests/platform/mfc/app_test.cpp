// CWinApp: the program's profile in the Windows folder, the application's
// names and AfxMessageBox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/mfc/mfc.h"
#include "tests/support/test_support.h"

namespace {

// Creates application objects and checks what they derive from the running program: names, profile
// file and message box caption. The profile test writes with one object and reads with a second,
// so the values have to survive outside the object. Message boxes are answered by a responder that
// records each one before it clicks a button. The newest CWinApp becomes the current application,
// which the free functions such as AfxGetAppName consult.
TEST(WinApp, NamesComeFromTheProgramFile) {
  CWinApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_STREQ(app.m_pszExeName, "platform_mfc_tests");
  EXPECT_STREQ(app.m_pszAppName, "platform_mfc_tests");
  EXPECT_STREQ(app.m_pszProfileName, "platform_mfc_tests.INI");
  EXPECT_TRUE(app.Enable3dControls());
  AfxEnableControlContainer();
  CWinApp named("Tarvenko");
  EXPECT_STREQ(AfxGetAppName(), "Tarvenko");
}

// The names follow the program file, not argv[0]: a renamed link or a
// relative path starts the same program with the same profile.
TEST(WinApp, NamesIgnoreArgvZero) {
  // Copies the names while the application starts. Returning FALSE from InitInstance makes
  // AfxWinMain finish without entering a message loop, so the loop below can go on to the next
  // name.
  struct App : CWinApp {
    std::string exe, profile;
    BOOL InitInstance() override {
      exe = m_pszExeName;
      profile = m_pszProfileName;
      return FALSE;
    }
  };
  for (const char* argv0 : {"/usr/local/bin/rechner", "./anders.exe", "platform_mfc_tests"}) {
    SCOPED_TRACE(argv0);
    App app;
    std::string arg = argv0;
    char* argv[] = {arg.data(), nullptr};
    AfxWinMain(1, argv);
    EXPECT_EQ(app.exe, "platform_mfc_tests");
    EXPECT_EQ(app.profile, "platform_mfc_tests.INI");
  }
}

TEST(WinApp, ProfileRoundTrip) {
  CWinApp app("Tarvenko");
  char folder[1024];
  GetWindowsDirectoryA(folder, sizeof folder);
  std::string path = std::string(folder) + "/platform_mfc_tests.INI";
  // Values left by an earlier run would hide the defaults checked next.
  std::filesystem::remove(path);

  // A first start: every key gives its default.
  EXPECT_STREQ(app.GetProfileString("MAIN", "ZVK", "0"), "0");
  EXPECT_STREQ(app.GetProfileString("MAIN", "GEBURTSDATUM"), "");
  EXPECT_EQ(app.GetProfileInt("MAIN", "SOZIALPFLICHTIG", 1), 1u);

  EXPECT_TRUE(app.WriteProfileString("MAIN", "ZVK", "12.345,67 \x80"));
  EXPECT_TRUE(app.WriteProfileString("MAIN", "GEBURTSDATUM", "01.01.1940"));
  EXPECT_TRUE(app.WriteProfileInt("MAIN", "KSTEUER", 2));
  EXPECT_TRUE(app.WriteProfileInt("MAIN", "LZZ", -1));
  // Long enough to overrun a small fixed read buffer; the value must come back whole, all 6000
  // bytes above 127.
  const std::string longValue(6000, '\xE4');
  EXPECT_TRUE(app.WriteProfileString("MAIN", "LANG", longValue.c_str()));
  EXPECT_TRUE(std::filesystem::exists(path));

  CWinApp again("Tarvenko");
  EXPECT_STREQ(again.GetProfileString("MAIN", "ZVK", "0"), "12.345,67 \x80");
  // Section and key are found regardless of case.
  EXPECT_STREQ(again.GetProfileString("main", "geburtsdatum"), "01.01.1940");
  EXPECT_EQ(again.GetProfileInt("MAIN", "KSTEUER", 0), 2u);
  // The function returns an unsigned number, so a stored -1 comes back as 4294967295 and needs the
  // cast.
  EXPECT_EQ(static_cast<int>(again.GetProfileInt("MAIN", "LZZ", 0)), -1);
  EXPECT_EQ(again.GetProfileString("MAIN", "LANG").str(), longValue);
  // A null value removes the key, so the default applies again.
  EXPECT_TRUE(again.WriteProfileString("MAIN", "ZVK", nullptr));
  EXPECT_STREQ(again.GetProfileString("MAIN", "ZVK", "0"), "0");
}

TEST(WinApp, MessageBoxIsCaptionedWithTheApplicationName) {
  CWinApp app("Tarvenko");
  std::vector<ModalContext> seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen.push_back(context);
    // The context was stored just before, so the size is 1 for the first box, answered with OK,
    // and 2 for the second, answered with No.
    SendDlgItemMessageA(context.window, seen.size() == 1 ? IDOK : IDNO, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(AfxMessageBox("Bitte geben Sie ein g\xFCltiges Geburtsdatum ein!"), IDOK);
  EXPECT_EQ(AfxMessageBox("Weiter?", MB_YESNO | MB_ICONSTOP), IDNO);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Tarvenko");
  EXPECT_EQ(seen[0].text, "Bitte geben Sie ein g\xFCltiges Geburtsdatum ein!");
  // Without a given type the box gets an OK button and the exclamation icon. The second type
  // brings its own icon and arrives unchanged.
  EXPECT_EQ(seen[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(seen[1].type, static_cast<UINT>(MB_YESNO | MB_ICONSTOP));
}

}  // namespace
