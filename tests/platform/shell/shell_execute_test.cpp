// ShellExecuteA/ExA: opening through the opener setting as an argument
// list, running executables, printing, waiting, and the error codes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "tests/platform/shell/shell_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Replaces the opener and the printer by scripts that write their arguments to record_, so a test
// sees exactly what would have been launched. SetUp writes both settings again for each test,
// which also undoes a test that changes them.
class ShellExecuteTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("shell");
    record_ = folder_ + "/opened.txt";
    std::string opener = shell_test::WriteRecorder(folder_, "opener.sh", record_);
    // The setting holds a command with an argument of its own, so records made through the opener
    // start with the line "--from-test".
    WriteProfileStringA("SHELL", "OPENER", (opener + " --from-test").c_str());
    std::string printer = shell_test::WriteRecorder(folder_, "printer.sh", record_);
    WriteProfileStringA("SHELL", "PRINTER", printer.c_str());
  }

  std::string folder_;
  std::string record_;
};

TEST_F(ShellExecuteTest, OpensLinkThroughOpenerAsOneArgument) {
  // Shell syntax in the link must stay text: no command interpreter runs.
  const char* link = "https://example.org/a b?x=1&y=$(touch pwned);z";
  HINSTANCE result = ShellExecuteA(nullptr, "open", link, nullptr, nullptr, 1);
  // ShellExecute reports success as a value above 32; smaller values are error codes.
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_EQ(shell_test::WaitForFile(record_), std::string("--from-test\n") + link + "\n");
  // A shell would have run the touch and left this file in the current directory.
  EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(ShellExecuteTest, OpensDocumentWithBackslashesAndUmlaut) {
  std::string document = folder_ + "/Bericht \xE4.txt";  // Windows-1252 "ä"
  // The file is created under its UTF-8 name, while the call gets the Windows-1252 form with
  // backslashes. The opener must receive the UTF-8 name with slashes.
  vorlan_test::WriteFile(std::string(Utf8FromAnsi(document)), "text");
  std::string windowsForm = document;
  for (char& c : windowsForm)
    if (c == '/') c = '\\';
  HINSTANCE result = ShellExecuteA(nullptr, nullptr, windowsForm.c_str(), nullptr, nullptr, 1);
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_EQ(shell_test::WaitForFile(record_), "--from-test\n" + Utf8FromAnsi(document) + "\n");
}

TEST_F(ShellExecuteTest, OpensAFoundNameThatIsNoUtf8AsItsOwnBytes) {
  vorlan_test::WriteFile(folder_ + "/latin\xFC.txt", "text");  // Latin-1 bytes on disk
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder_ + "/latin*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The name was already copied into `found`, so the search can be closed before it is used.
  FindClose(search);
  // Passes the name on just as the search returned it. The record must show the single byte 0xFC
  // from the disk, not a UTF-8 form of it.
  HINSTANCE result = ShellExecuteA(nullptr, "open", (folder_ + "/" + found.cFileName).c_str(), nullptr, nullptr, 1);
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_EQ(shell_test::WaitForFile(record_), "--from-test\n" + folder_ + "/latin\xFC.txt\n");
}

TEST_F(ShellExecuteTest, ReportsMissingFileAndMissingFolder) {
  // The folder decides between the two codes: a missing file in an existing folder is "file not
  // found", a missing folder is "path not found". An empty name counts as a missing file.
  struct Case {
    std::string file;
    intptr_t code;
    DWORD error;
  } cases[] = {
      {folder_ + "/missing.txt", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {folder_ + "/no-folder/missing.txt", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpFile = c.file.c_str();
    EXPECT_FALSE(ShellExecuteExA(&info)) << c.file;
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.code) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  // No record exists, so no case has started the opener.
  EXPECT_EQ(access(record_.c_str(), F_OK), -1);
}

TEST_F(ShellExecuteTest, UnknownVerbAndMissingOpenerFailCleanly) {
  std::string document = folder_ + "/doc.txt";
  vorlan_test::WriteFile(document, "x");
  // The document exists, so only the verb can be the cause of the failure.
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "frobnicate", document.c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  // Now the verb is known but the opener's program is missing, which gives the same code.
  WriteProfileStringA("SHELL", "OPENER", (folder_ + "/no-such-opener").c_str());
  EXPECT_EQ(reinterpret_cast<intptr_t>(
                ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
}

TEST_F(ShellExecuteTest, RunsExecutableWithSplitParametersAndWaits) {
  std::string program = shell_test::WriteRecorder(folder_, "tool.sh", record_);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the process handle in hProcess. The caller then owns it and must close it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = program.c_str();
  // Split at spaces, with quotes keeping words together, into three arguments: one, two words and
  // $HOME. The last stays as written because no shell expands it.
  info.lpParameters = "one \"two words\" $HOME";
  info.lpDirectory = folder_.c_str();
  ASSERT_TRUE(ShellExecuteExA(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // The process has ended: the record is complete without polling.
  EXPECT_EQ(vorlan_test::ReadFile(record_), "one\ntwo words\n$HOME\n");
}

TEST_F(ShellExecuteTest, FindsABareProgramNameInThePath) {
  shell_test::WriteRecorder(folder_, "vorlan-test-browser", record_);
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string saved = getenv("PATH");
  setenv("PATH", (folder_ + ":" + saved).c_str(), 1);
  HINSTANCE result =
      ShellExecuteA(nullptr, "open", "vorlan-test-browser", "https://example.org/?a=1", nullptr, 1);
  // Restored right after the call, so the changed path does not reach other tests.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_EQ(shell_test::WaitForFile(record_), "https://example.org/?a=1\n");
}

TEST_F(ShellExecuteTest, PrintsThroughPrinterSetting) {
  std::string document = folder_ + "/page.txt";
  vorlan_test::WriteFile(document, "x");
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "print";
  info.lpFile = document.c_str();
  ASSERT_TRUE(ShellExecuteExA(&info));
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hProcess);
  // The PRINTER setting has no argument of its own, so the document is the only line.
  EXPECT_EQ(vorlan_test::ReadFile(record_), document + "\n");
}

}  // namespace
