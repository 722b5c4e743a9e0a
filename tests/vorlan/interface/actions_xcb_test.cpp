// The boxes and the dialog of the actions on a real X server, answered by
// real keys and clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/profile.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Two records and a calculation and an e-mail set.
class RealActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_TEST_DISPLAY();
    folder = vorlan_test::MakeTempDir("actions_xcb") + "/";
    db = VORLAN_OpenDB((folder + "a.dbd").c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
    FieldDescription name{};
    name.maxChars = -1;
    name.mayBeEmpty = 1;
    name.duplicatesAllowed = 1;
    name.name = "Name";
    ASSERT_GE(VORLAN_AddField(db, &name, -1, 1), 0);
    ids[0] = VORLAN_AddRecord(db, -2, "Meier", 0, "Meier", 0, 1, nullptr);
    ids[1] = VORLAN_AddRecord(db, -2, "Huber", 0, "Huber", 0, 1, nullptr);
    sets = SettingsOf(*DatabasePool().Find(db));
    ASSERT_NE(sets, nullptr);
  }
  void TearDown() override {
    // db is still null when SetUp ends at or before the failed open, and TearDown runs even then.
    if (db) VORLAN_CloseDB(db);
  }
  VORLAN_DB db = nullptr;
  // The order matters: the actions get this array as it stands, and the plug-in's log is expected
  // to name "Huber", ids[1], as record 1 of 2.
  EntryId ids[2] = {};
  TDBSettingsSets* sets = nullptr;
  std::string folder;
};

// Answers a box by Enter or by a click on its OK button.
void Answer(XUser& x, HWND box, bool click) {
  // Only the button lookup goes through the GUI thread; the click comes from the user's side.
  // Enter names no window and goes to whatever has the focus, so callers first wait until the box
  // is active.
  if (click) x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDOK); }));
  else x.Key("Return");
}

// The parser's box (captioned with the token) and the evaluation's box
// (the product caption; "Meier" has no tenth character).
TEST_F(RealActionsTest, CalculationErrorBoxesByClickAndEnter) {
  TCalcData* calc = sets->Calc.EntryAt(sets->Calc.Add("Rechnen"));
  ASSERT_NE(calc, nullptr);
  struct Case {
    const char* script;
    // Compared as a prefix, so the parser's caption needs only its fixed start.
    const char* caption;
  } cases[] = {{"Name := ;", "Zeichenkette: '"}, {"Name := char_at(Name, 9); 1;", "Vorlan Version 1.0"}};
  for (const Case& c : cases) {
    // Both cases reuse the one entry, so the script is replaced before the action runs.
    calc->Script = c.script;
    for (bool click : {true, false}) {
      SCOPED_TRACE(std::string(c.script) + (click ? " click" : " Enter"));
      UserSession user;
      // The answer has to be scheduled before the action, because VORLAN_ExecAction does not
      // return until its box is closed. Finish then ends the user's part before the next pass
      // starts a new session.
      user.Run([&](XUser& x) {
        HWND box = vorlan_test::WaitForActiveCaptionPrefix(c.caption);
        ASSERT_NE(box, nullptr);
        Answer(x, box, click);
      });
      // Kind 12 and the name pick the calculation. Either box and either answer must end in 0 with
      // code 13, so the way the box is closed does not change the outcome.
      EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 12, "Rechnen", 2, ids), 0);
      user.Finish();
      EXPECT_EQ(VORLAN_GetLastError(), 13);
    }
  }
}

TEST_F(RealActionsTest, MailSummaryBoxByClickAndEnter) {
  const std::string sendmail = folder + "sendmail.sh";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before anything can run it. It reads its input to the end, which keeps the writer from hitting
  // a closed pipe.
  std::ofstream(sendmail) << "#!/bin/sh\ncat > /dev/null\n";
  WriteProfileStringA("MAIL", "MAPI", "1");
  WriteProfileStringA("MAIL", "SENDMAIL", sendmail.c_str());
  TEmailData* mail = sets->Email.EntryAt(sets->Email.Add("Post"));
  ASSERT_NE(mail, nullptr);
  mail->Fields.Add("Name");  // no addresses: the summary shows three zeros
  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Enter");
    UserSession user;
    user.Run([&](XUser& x) {
      HWND box = vorlan_test::WaitForActiveWindow("Vorlan Version 1.0");
      ASSERT_NE(box, nullptr);
      Answer(x, box, click);
    });
    EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 8, "Post", 2, ids), 1);
    user.Finish();
  }
}

TEST_F(RealActionsTest, PluginDialogByTypedPathOrEsc) {
  const std::string log = folder + "plugin.log";
  setenv("VORLAN_PLUGIN_LOG", log.c_str(), 1);
  for (bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "Esc");
    UserSession user;
    user.Run([&](XUser& x) {
      // An empty prefix fits every caption, so the first active window counts as the dialog.
      HWND dialog = vorlan_test::WaitForActiveCaptionPrefix("");
      ASSERT_NE(dialog, nullptr);
      if (enter) x.Type(RECEIVE_PLUGIN);
      x.Key(enter ? "Return" : "Escape");
    });
    // No name is passed, so the plug-in comes from the dialog's path. The handle 0x1234 is there
    // to be recognised: the log shows it in hexadecimal as "1234".
    const int result = VORLAN_ExecAction(db, 0x1234, 0, 11, nullptr, 2, ids);
    user.Finish();
    EXPECT_EQ(result, enter ? 1 : 0);
    if (!enter) {
      EXPECT_EQ(VORLAN_GetLastError(), 8);
    }
  }
  // Read once after both passes; the Esc pass returns 0 and code 8, and the lines checked below
  // come from the Enter pass.
  std::ifstream in(log);
  std::stringstream lines;
  lines << in.rdbuf();
  // Nine characters cover the handle, a zero and the start of the record counter, which counts
  // from 0: "0/" is the first record and "1/2" the second of two.
  EXPECT_EQ(lines.str().substr(0, 9), "1234 0 0/");
  EXPECT_NE(lines.str().find("1234 0 1/2 Name[4]=Huber"), std::string::npos) << lines.str();
}

}  // namespace
