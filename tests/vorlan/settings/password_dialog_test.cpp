// The password and compression dialog through TDBManager::ConfigurePassword,
// answered by the responder; and the password prompt of an encrypted file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owl/frame_window.h"
#include "platform/owl/owl.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/memory_file.h"
#include "vorlan/BASE_SOURCE/password_dialog.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/settings/password_dialog.h"

namespace {

// Returns the text as it stands in the control, cut to 255 characters by the buffer.
std::string Text(HWND window, int id) {
  char buffer[256] = "";
  GetDlgItemTextA(window, id, buffer, sizeof buffer);
  return buffer;
}

// A click, and the messages it queues handled.
void Click(HWND window, int id) {
  SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
  // Configure asks IsWindow right after each click, so whatever the click has queued must be done
  // by then.
  ProcessPendingMessages();
}

std::string Caption(HWND window) {
  char buffer[256] = "";
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// One step of the dialog: what to type, then OK or Cancel.
struct Step {
  // Both texts are typed as given, so a step can hold a pair that the dialog must refuse.
  std::string password;
  std::string repetition;
  bool compress;
  int button;
};

// The first five fields are the dialog as it opened, before any step. The three vectors run in
// parallel, one element for each message box.
struct Seen {
  std::string password, repetition, caption, templateName;
  bool compress = false;
  std::vector<std::string> boxes;
  std::vector<UINT> boxTypes;
  std::vector<std::string> boxCaptions;
};

// Runs ConfigurePassword with the steps as one user's answers.
Seen Configure(TDBManager& database, const std::vector<Step>& steps) {
  Seen seen;
  // The counter lives outside the responder, so the steps go on where they stopped even if the
  // responder is called again.
  size_t next = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // A refusal raises its message box while a step's click is still being handled. The box comes
    // to the responder as a call of its own, is recorded and closed, and the loop below then goes
    // on with the next step.
    if (context.kind == ModalKind::kMessageBox) {
      seen.boxes.push_back(context.text);
      seen.boxTypes.push_back(context.type);
      seen.boxCaptions.push_back(context.caption);
      EndDialog(context.window, IDOK);
      return;
    }
    // The fields are read before the first step overwrites them, so they show what
    // ConfigurePassword put into the dialog.
    seen.templateName = context.templateName;
    seen.caption = Caption(context.window);
    seen.password = Text(context.window, TPassWordDialog::kPasswordId);
    seen.repetition = Text(context.window, TPassWordDialog::kRepetitionId);
    seen.compress = IsDlgButtonChecked(context.window, TPassWordDialog::kCompressId) == BST_CHECKED;
    // The loop ends when the steps run out or when a click has closed the dialog. Steps left over
    // after a successful OK are not used.
    while (next < steps.size() && IsWindow(context.window)) {
      const Step& step = steps[next++];
      SetDlgItemTextA(context.window, TPassWordDialog::kPasswordId, step.password.c_str());
      SetDlgItemTextA(context.window, TPassWordDialog::kRepetitionId, step.repetition.c_str());
      CheckDlgButton(context.window, TPassWordDialog::kCompressId,
                     step.compress ? BST_CHECKED : BST_UNCHECKED);
      Click(context.window, step.button);
    }
    // If the last step was refused, the dialog is still open. Cancelling it lets ConfigurePassword
    // return.
    if (IsWindow(context.window)) EndDialog(context.window, IDCANCEL);
  });
  database.ConfigurePassword(nullptr);
  return seen;
}

class PasswordDialog : public testing::Test {
 protected:
  void SetUp() override { InstallPasswordDialogHook(); }
  FakeEnvironment environment_;
};

TEST_F(PasswordDialog, ShowsCurrentStateAndEmptyEntriesClearThePassword) {
  TDBManager database;
  database.password = "altes Passwort";
  database.encrypted = 1;
  // Two empty entries pass the length check and mean no password, so encrypted falls to 0. The
  // compression box is taken over separately and becomes 1.
  const Seen seen = Configure(database, {{"", "", true, IDOK}});
  EXPECT_EQ(seen.templateName, "IDD_CONFIGURE_PASSWORD");
  EXPECT_EQ(seen.caption, "Passwort und Kompression einstellen");
  EXPECT_EQ(seen.password, "altes Passwort");
  EXPECT_EQ(seen.repetition, "altes Passwort");
  EXPECT_FALSE(seen.compress);
  EXPECT_TRUE(seen.boxes.empty());
  EXPECT_EQ(database.password, "");
  EXPECT_EQ(database.encrypted, 0);
  EXPECT_EQ(database.compressed, 1);
}

TEST_F(PasswordDialog, RefusalsKeepTheDialogOpen) {
  // One refused entry with the message expected for it in the given language. "abcd" has four
  // characters where five are needed; "Geheim" and "geheim" differ only in case, which is enough
  // to be refused.
  struct Case {
    bool german;
    Step refused;
    const char* message;
  };
  const std::vector<Case> cases = {
      {true, {"abcd", "abcd", false, IDOK}, "Das Paßwort muß mindestens 5 Zeichen lang sein!"},
      {false, {"abcd", "abcd", false, IDOK}, "The password must be long at least 5 tokens!"},
      {true, {"Geheim", "geheim", false, IDOK},
       "Paßwort und Bestätigungspaßwort stimmen nicht überein!"},
      {false, {"geheim1", "geheim2", false, IDOK}, "Password and confirmation password must equal!"},
  };
  for (const Case& c : cases) {
    environment_.german = c.german;
    TDBManager database;
    // The second step is valid, so the database ends up with its values only if the refusal left
    // the dialog open.
    const Seen seen = Configure(database, {c.refused, {"fünf5", "fünf5", true, IDOK}});
    ASSERT_EQ(seen.boxes.size(), 1u) << c.message;
    EXPECT_EQ(seen.boxes[0], c.message);
    EXPECT_EQ(seen.boxTypes[0], static_cast<UINT>(MB_ICONERROR | MB_SETFOREGROUND));
    EXPECT_EQ(seen.boxCaptions[0], "Vorlan Version 1.0");
    // The second, valid entry is taken: the dialog stayed open.
    EXPECT_EQ(database.password, "fünf5");
    EXPECT_EQ(database.encrypted, 1);
    EXPECT_EQ(database.compressed, 1);
  }
}

TEST_F(PasswordDialog, CancelKeepsPasswordAndCompressionAndRecomputesEncryption) {
  TDBManager database;
  database.password = "bleibt123";
  database.compressed = 1;
  // The flag contradicts the password on purpose. After Cancel it is 1, which shows that it is
  // derived again from the password that was kept.
  database.encrypted = 0;
  Configure(database, {{"anders", "anders", false, IDCANCEL}});
  EXPECT_EQ(database.password, "bleibt123");
  EXPECT_EQ(database.compressed, 1);
  EXPECT_EQ(database.encrypted, 1);
}

TEST_F(PasswordDialog, LongCurrentPasswordKeeps31CharactersOnOk) {
  TDBManager database;
  // The text is longer than the edit takes, and OK is pressed without typing anything. The
  // database then holds the 31 characters that were shown, not the 40 it had before.
  const std::string longPassword(40, 'x');
  database.password = longPassword;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The edit's limit holds for the shown text too on this layer.
    EXPECT_EQ(Text(context.window, TPassWordDialog::kPasswordId), std::string(31, 'x'));
    Click(context.window, IDOK);
  });
  database.ConfigurePassword(nullptr);
  EXPECT_EQ(database.password, std::string(31, 'x'));
}

TEST_F(PasswordDialog, HostWindowBecomesTheMainWindowWhileTheDialogRuns) {
  TApplication application("test");
  // The window is read after the application is made and before the dialog, so it is the one that
  // must be back at the end.
  TWindow* before = application.GetMainWindow();
  TWindow* during = nullptr;
  ScopedModalResponder responder([&](const ModalContext& context) {
    during = application.GetMainWindow();
    EndDialog(context.window, IDCANCEL);
  });
  TDBManager database;
  // Even with no parent window given, the dialog runs under a main window of its own, different
  // from the one before.
  database.ConfigurePassword(nullptr);
  ASSERT_NE(during, nullptr);
  EXPECT_NE(during, before);
  EXPECT_EQ(application.GetMainWindow(), before);
}

TEST(PasswordPrompt, TheEnginePromptAsksWithTheProductCaption) {
  FakeEnvironment environment;
  const std::string bytes =
      vorlan_test::ReadFile(vorlan_test::DataPath("engine/dbd/v14_encrypted.dbd"));
  std::vector<std::string> prompts;
  int answer = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    prompts.push_back(Text(context.window, TInputDialogPWD::kPromptId));
    EXPECT_EQ(Caption(context.window), "Vorlan Version 1.0");
    // The first answer is wrong and the second right, so Load has to ask again by itself. That is
    // why the same prompt is expected twice.
    if (answer++ == 0) {
      SetDlgItemTextA(context.window, TInputDialogPWD::kPasswordId, "falsch");
    } else {
      SetDlgItemTextA(context.window, TInputDialogPWD::kPasswordId, "geheim123");
    }
    Click(context.window, IDOK);
  });
  TDBManager database;
  database.path = "/prompt/test.dbd";
  MemoryFile file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(database.Load(file));
  EXPECT_EQ(prompts, (std::vector<std::string>{"Bitte geben Sie das Paßwort ein:",
                                               "Bitte geben Sie das Paßwort ein:"}));
  EXPECT_EQ(database.password, "geheim123");

  environment.german = false;
  // The first responder is still in scope; the one made last answers from here on. It adds to the
  // same list, so the last prompt is the English one.
  ScopedModalResponder cancel([&](const ModalContext& context) {
    prompts.push_back(Text(context.window, TInputDialogPWD::kPromptId));
    Click(context.window, IDCANCEL);
  });
  TDBManager other;
  other.path = "/prompt/other.dbd";
  MemoryFile again(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // Cancelling the prompt makes the load fail and leaves no password behind.
  EXPECT_FALSE(other.Load(again));
  EXPECT_EQ(prompts.back(), "Please enter the password:");
  EXPECT_TRUE(other.password.empty());
}

}  // namespace
