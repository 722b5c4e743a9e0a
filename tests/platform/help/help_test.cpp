// HtmlHelpA and WinHelpA: the help file goes to the opener; a missing
// file is told in a message box; "hhctrl.ocx" is a built-in module.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/help/help.h"
#include "platform/user/user.h"
#include "tests/platform/shell/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

class HelpTest : public testing::Test {
 protected:
  // Points the opener entry at a recorder script, so no real viewer starts and a test can read
  // from record_ what was opened.
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("help");
    record_ = folder_ + "/opened.txt";
    WriteProfileStringA("SHELL", "OPENER",
                        shell_test::WriteRecorder(folder_, "opener.sh", record_).c_str());
  }
  std::string folder_;
  std::string record_;
};

TEST_F(HelpTest, OpensTheHelpFileThroughTheModule) {
  std::string file = folder_ + "/zuvudo.chm";
  vorlan_test::WriteFile(file, "help");
  RegisterHtmlHelpModule();
  HMODULE module = LoadLibraryA("hhctrl.ocx");
  ASSERT_NE(module, nullptr);
  auto htmlHelp = reinterpret_cast<LPHTMLHELPA>(GetProcAddress(module, "HtmlHelpA"));
  ASSERT_NE(htmlHelp, nullptr);
  // The topic after "::" is not passed on: the recorder has to see the bare file path.
  htmlHelp(nullptr, (file + "::/topic.htm").c_str(), HH_HELP_CONTEXT, 30);
  EXPECT_EQ(shell_test::WaitForFile(record_), file + "\n");
  FreeLibrary(module);
  EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
}

TEST_F(HelpTest, MissingFileIsToldNotFailed) {
  ModalContext seen;
  // Answers the message box with IDOK, so the call under test returns without a user, and keeps
  // what the box showed.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    EndDialog(context.window, IDOK);
  });
  std::string missing = folder_ + "/backup.hlp";
  EXPECT_FALSE(WinHelpA(nullptr, missing.c_str(), HELP_CONTEXT, 4300));
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
  EXPECT_NE(seen.text.find(missing), std::string::npos) << seen.text;
  // Cleared so that the second check cannot pass on the first call's message box.
  seen = ModalContext{};
  EXPECT_EQ(HtmlHelpA(nullptr, (folder_ + "/x.chm").c_str(), HH_DISPLAY_INDEX, 0), nullptr);
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
}

}  // namespace
