// Window routines on the real window layer: the message-pump rules, text
// fitting, centring, the font record and the password dialog answered by
// the responder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/owl/owl.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/password_dialog.h"
#include "tests/support/test_support.h"

namespace {

// Drives window, dialog and program-start routines through real messages and checks what is left
// in the queue, on the window or on disk. The tests based on WindowsTest share one visible popup
// of 300 by 200 at 100, 100, and start and end with a drained queue, because posted messages
// outlive the test that posted them. Dialogs and message boxes block inside the call under test,
// so their responder has to be set up before it. Programs are replaced by a script that records
// its arguments.
class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "Fenster", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ProcessPendingMessages();
  }
  void TearDown() override {
    DestroyWindow(window_);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND window_ = nullptr;
};

TEST_F(WindowsTest, PeekAbortKeyDropsInputKeepsTheRest) {
  // Five kinds of message wait at once: an application message, a click, a timer, a close and a
  // quit. Of these the pump may take only the click.
  PostMessageA(window_, WM_APP + 7, 1, 2);
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(window_, WM_TIMER, 1, 0);
  PostMessageA(window_, WM_CLOSE, 0, 0);
  PostQuitMessage(3);
  int aborted = 0;
  EXPECT_TRUE(PeekAbortKey(&aborted));  // the click is taken and lost
  EXPECT_EQ(aborted, 0);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  PostMessageA(window_, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(PeekAbortKey(&aborted));
  // Enter sets the flag and turns the result to false, which ends a loop of the form while
  // (PeekAbortKey(...)).
  EXPECT_EQ(aborted, 1);
  // The flag pointer may be null for callers that need only the result.
  EXPECT_TRUE(PeekAbortKey(nullptr));  // nothing more to take
  // What the normal loop needs is still there, in order.
  std::vector<UINT> left;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) left.push_back(message.message);
  // Each search looks for presence alone, so other messages left by the window layer do no harm.
  EXPECT_NE(std::find(left.begin(), left.end(), static_cast<UINT>(WM_APP + 7)), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), static_cast<UINT>(WM_TIMER)), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), static_cast<UINT>(WM_CLOSE)), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), static_cast<UINT>(WM_QUIT)), left.end());
}

TEST_F(WindowsTest, ClickThenEscapeStillCancels) {
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
  int aborted = 0;
  // Counts the calls that asked to go on. The click may use up one of them before Esc is seen; the
  // limit of 5 in the loop keeps a failure from hanging the test.
  int rounds = 0;
  while (PeekAbortKey(&aborted) && rounds < 5) ++rounds;
  EXPECT_EQ(aborted, 1);
  EXPECT_LE(rounds, 1);
  // The directory-import pump: Esc cancels, Enter does not.
  PostMessageA(window_, WM_KEYDOWN, VK_RETURN, 0);
  aborted = 0;
  EXPECT_TRUE(PumpMessageCheckEscape(&aborted));
  PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
  // One message per call: the character of the translated Enter comes first.
  rounds = 0;
  while (PumpMessageCheckEscape(&aborted) && rounds < 5) ++rounds;
  EXPECT_EQ(aborted, 1);
  // A quit met by the pump must still be there afterwards, or the main loop would never learn that
  // the program is to end.
  PostQuitMessage(0);
  EXPECT_EQ(PumpAllMessages(), 0);
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WindowsTest, FitTextToWindowShortensFromTheFront) {
  HWND label = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, window_,
                               nullptr, nullptr, nullptr);
  TWindow control(label);
  std::string path = "/home/anwender/daten/lohnsteuer/tabellen/2007/monat.dbd";
  const char* shown = FitTextToWindow(&control, path, true);
  std::string text = shown;
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "...");
  // The text after the dots must be the exact end of the path: a result of 13 characters would be
  // "..." and the last 10, "/monat.dbd".
  EXPECT_EQ(path.substr(path.size() - (text.size() - 3)), text.substr(3));
  EXPECT_EQ(control.GetWindowText(), text);
  EXPECT_STREQ(FitTextToWindow(&control, "kurz", true), "kurz");
  // In a width of 2 pixels nothing fits, and the three dots are the shortest result.
  MoveWindow(label, 0, 0, 2, 20, TRUE);
  EXPECT_STREQ(FitTextToWindow(&control, path, false), "...");
  // With no window there is nothing to measure against, so the text comes back whole.
  EXPECT_STREQ(FitTextToWindow(nullptr, "x", true), "x");
}

TEST_F(WindowsTest, CenterWindowOnParent) {
  HWND wide = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 100, nullptr,
                              nullptr, nullptr, nullptr);
  TWindow child(wide);
  TWindow parent(window_);
  CenterWindowOnParent(&child, &parent);
  RECT own, outer;
  GetWindowRect(wide, &own);
  GetWindowRect(window_, &outer);
  // The child is wider than the parent: (300 - 500) / 2 is -100, so it sticks out by the same
  // amount on both sides and is not pushed back to the parent's edge.
  EXPECT_EQ(own.left - outer.left, ((outer.right - outer.left) - 500) / 2);  // negative
  EXPECT_LT(own.left, outer.left);
  EXPECT_EQ(own.right - own.left, 500);
  DestroyWindow(wide);
}

TEST(FontDataTest, Defaults) {
  TChooseFontDialog::TData data;
  InitChooseFontData(data, 10, true, nullptr);
  // The third argument makes the difference between 0x30103 here and 0x10103 below, the bit
  // 0x20000.
  EXPECT_EQ(data.Flags, 0x30103u);
  // PointSize counts tenths of a point, so 10 points are 100.
  EXPECT_EQ(data.PointSize, 100);
  EXPECT_STREQ(data.LogFont.lfFaceName, "Arial");
  EXPECT_EQ(data.FontType, 0x6000);
  EXPECT_EQ(data.LogFont.lfOutPrecision, 11);
  EXPECT_EQ(data.LogFont.lfQuality, 6);
  HDC screen = GetDC(nullptr);
  // The height is negative and in pixels: at 96 dots per inch, 10 * 96 / 72 is 13.3 and gives -13.
  // The raw variant below stores its 12 unchanged.
  EXPECT_EQ(data.LogFont.lfHeight, -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);
  InitChooseFontDataRaw(data, 12, false, "Courier New");
  EXPECT_EQ(data.Flags, 0x10103u);
  EXPECT_EQ(data.LogFont.lfHeight, 12);
  EXPECT_STREQ(data.LogFont.lfFaceName, "Courier New");
}

TEST(PasswordDialogTest, EntryIsMaskedLimitedAndReturned) {
  char buffer[32] = "";
  ModalContext seen;
  std::string prompt;
  char caption[64] = "";
  // Runs while Execute is blocked in the dialog, so whatever the test wants to know about the
  // window is copied out here; the window is gone once Execute returns.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    GetWindowTextA(context.window, caption, sizeof caption);
    HWND field = GetDlgItem(context.window, TInputDialogPWD::kPasswordId);
    EXPECT_NE(GetWindowLongPtrA(field, GWL_STYLE) & ES_PASSWORD, 0);
    char text[128];
    GetDlgItemTextA(context.window, TInputDialogPWD::kPromptId, text, sizeof text);
    prompt = text;
    SetFocus(field);
    // The buffer of 32 leaves room for 31 characters and the NUL, so 40 keystrokes must end as 31.
    SimulateText(field, std::string(40, 'x').c_str());  // 9 keystrokes too many
    // The keystrokes have to reach the field before OK reads it.
    ProcessPendingMessages();
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  TInputDialogPWD dialog(nullptr, "Vorlan Version 1.0",
                         "Bitte geben Sie das Pa\xDFwort ein:", buffer, sizeof buffer);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(std::string(buffer), std::string(31, 'x'));
  EXPECT_EQ(seen.templateName, "IDD_INPUTDIA2");
  EXPECT_STREQ(caption, "Vorlan Version 1.0");
  EXPECT_EQ(prompt, "Bitte geben Sie das Pa\xDFwort ein:");
}

// The field already holds "neu" when the dialog is left, so the unchanged "alt" shows that the
// buffer is written on OK only. Closing through the system menu has to count as Cancel.
TEST(PasswordDialogTest, CancelAndCloseKeepTheBuffer) {
  for (bool viaClose : {false, true}) {
    char buffer[32] = "alt";
    ScopedModalResponder responder([&](const ModalContext& context) {
      SetDlgItemTextA(context.window, TInputDialogPWD::kPasswordId, "neu");
      if (viaClose)
        SendMessageA(context.window, WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        SendMessageA(GetDlgItem(context.window, IDCANCEL), BM_CLICK, 0, 0);
      ProcessPendingMessages();
    });
    TInputDialogPWD dialog(nullptr, "T", "P", buffer, sizeof buffer);
    EXPECT_EQ(dialog.Execute(), IDCANCEL) << viaClose;
    EXPECT_STREQ(buffer, "alt");
  }
  char empty[8] = "";
  ScopedModalResponder responder([](const ModalContext& context) {
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  TInputDialogPWD dialog(nullptr, "T", "P", empty, sizeof empty);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_STREQ(empty, "");
}

}  // namespace

namespace {

// Sets up a script as the program that opens documents. It writes each argument on a line of its
// own into opened.txt, so a test can read what was passed, and how it was split, without starting
// a real application.
class ExecuteTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("exec");
    record_ = folder_ + "/opened.txt";
    std::string opener = folder_ + "/opener.sh";
    // Written aside and renamed, so the record appears only when complete.
    vorlan_test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_ + ".part'\nmv '" +
                                       record_ + ".part' '" + record_ + "'\n");
    // The script is started as a program, so it needs the execute right.
    chmod(opener.c_str(), 0755);
    WriteProfileStringA("SHELL", "OPENER", opener.c_str());
  }
  std::string folder_;
  std::string record_;
};

// The file is null and the document comes as the parameters. Since the call waits for the opener
// to finish, the record can be read straight away, without the polling used in the help tests.
TEST_F(ExecuteTest, OpensDocumentGivenAsParametersAndWaits) {
  std::string document = folder_ + "/error.txt";
  vorlan_test::WriteFile(document, "Fehlerliste");
  EXPECT_TRUE(
      ExecuteFile(nullptr, document.c_str(), nullptr, SW_SHOWNORMAL, 0, "open", true, nullptr));
  EXPECT_EQ(vorlan_test::ReadFile(record_), document + "\n");
}

TEST_F(ExecuteTest, MissingFileShowsTheReason) {
  ModalContext seen;
  // EndDialog closes the message box, without which ExecuteFile would not return.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    EndDialog(context.window, IDOK);
  });
  std::string missing = folder_ + "/fehlt.exe";
  EXPECT_FALSE(
      ExecuteFile(missing.c_str(), "-a", nullptr, SW_SHOWNORMAL, 0, "open", false, nullptr));
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
  EXPECT_EQ(seen.caption, "Error");
  // The text is the full command line, an empty line and then the reason.
  EXPECT_EQ(seen.text, missing + " -a\n\nThe specified file was not found.");
}

TEST_F(ExecuteTest, ShowHelpRoutes) {
  std::string chm = folder_ + "/HILFE.CHM";
  vorlan_test::WriteFile(chm, "x");
  ShowHelp(nullptr, "", 30);  // nothing
  ShowHelp(nullptr, chm.c_str(), -1);
  // ShowHelp returns without waiting for the opener, so the test looks for the record every 10 ms,
  // for at most 60 seconds.
  for (int i = 0; i < 6000 && access(record_.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(vorlan_test::ReadFile(record_), chm + "\n");
  HMODULE slot = nullptr;
  EXPECT_NE(LoadHtmlHelp(&slot), nullptr);
  EXPECT_NE(slot, nullptr);
  static const BuiltinProcedure nothing[] = {{"Other", nullptr}};
  RegisterBuiltinModule("hhctrl.ocx", nothing, 1);  // loads, but lacks the entry point
  HMODULE other = nullptr;
  // A module without the entry point counts as not loaded: the result is null and the slot stays
  // null, so no caller keeps a handle it can't use.
  EXPECT_EQ(LoadHtmlHelp(&other), nullptr);
  EXPECT_EQ(other, nullptr);
}

}  // namespace

namespace {

// Reading takes either a comma or a dot as the decimal sign and stops at a second one: "1.234,5"
// is read as 1.234 and rounded to 1.23, not taken as a number with a thousands dot. A text without
// a number gives 0.
TEST(EditNumberTest, ReadAndWriteNumbers) {
  HWND edit =
      CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  TWindow control(edit);
  struct Case {
    const char* text;
    long double value;
  } cases[] = {{"3,1415", 3.14L}, {"1.234,5", 1.23L}, {"abc", 0}, {"-2,5", -2.5L}, {"", 0}};
  for (const Case& c : cases) {
    SetWindowTextA(edit, c.text);
    EXPECT_NEAR(static_cast<double>(GetEditNumber(2, &control)), static_cast<double>(c.value), 1e-9)
        << c.text;
  }
  // Writing uses a comma, fills up to the asked decimals and puts in no thousands dots.
  SetEditNumber(1234.5L, 2, &control);
  EXPECT_EQ(control.GetWindowText(), "1234,50");
  // 1e200 has 201 digits before the comma. Keeping the old text is better than showing the first
  // part of a number, which would look like a valid one.
  SetEditNumber(1e200L, 2, &control);  // too long for the field: left as it was
  EXPECT_EQ(control.GetWindowText(), "1234,50");
  DestroyWindow(edit);
}

}  // namespace

#include "vorlan/BASE_SOURCE/help_button.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

TEST_F(ExecuteTest, HelpButtonOpensItsHelpAtTheClick) {
  std::string help = folder_ + "/zuvudo.hlp";
  vorlan_test::WriteFile(help, "x");
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  // The control number 9 has to match the one given to THelpButton below, which stands for this
  // existing button.
  CreateWindowExA(0, "BUTTON", "Hilfe", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                  frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(9)), nullptr, nullptr);
  TWindow parent(frame);
  THelpButton button(&parent, 9, 4300, help.c_str());
  // HWindow is usable only after SetupWindow, so this comes before the click.
  button.SetupWindow();
  ASSERT_NE(button.HWindow, nullptr);
  SimulateClick(button.HWindow);
  // The click arrives as messages, and the help is opened while these are handled.
  ProcessPendingMessages();
  for (int i = 0; i < 6000 && access(record_.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(vorlan_test::ReadFile(record_), help + "\n");
  // No default help file is set, so the recorded path can only be the one passed to the button.
  EXPECT_TRUE(DefaultHelpFileName().empty());
  DestroyWindow(frame);
}

}  // namespace
