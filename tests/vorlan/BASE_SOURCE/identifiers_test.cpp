// GUID texts, entry points, the critical-section holder, threads, folder
// placeholders, shortcuts and file associations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "tests/support/test_support.h"

namespace {

bool IsHex(char c, bool lower) {
  return (c >= '0' && c <= '9') || (lower ? (c >= 'a' && c <= 'f') : (c >= 'A' && c <= 'F'));
}

TEST(IdentifiersTest, GuidTexts) {
  std::string first, second;
  MakeGuidString(first);
  MakeGuidString(second);
  ASSERT_EQ(first.size(), 36u);
  EXPECT_NE(first, second);
  for (size_t i = 0; i < first.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(first[i], '-');
    } else {
      EXPECT_TRUE(IsHex(first[i], i > 13 && i < 18)) << first << " at " << i;
    }
  }
  char* buffer = nullptr;
  MakeGuidStringCStr(buffer);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(strlen(buffer), 36u);
  delete[] buffer;
}

struct Counter : TThreadObject {
  std::atomic<int> runs{0};
  void Run() override { ++runs; }
};

TEST(IdentifiersTest, ThreadsAndLocks) {
  Counter counter;
  HANDLE thread = StartThread(&counter, THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(counter.ThreadHandle, thread);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(counter.runs.load(), 1);
  EXPECT_EQ(counter.Running, 0);
  CloseHandle(thread);
  EXPECT_EQ(StartThread(nullptr, 0), nullptr);

  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    TCriticalSectionLock lock(&section, 0, true);
    lock.Release();
    lock.Release();  // once only
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
  }
  DeleteCriticalSection(&section);
}

TEST(IdentifiersTest, FolderPlaceholdersAndShortcuts) {
  std::string text = "<TEMPDIR>daten";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  EXPECT_EQ(text, std::string(getenv("TMPDIR")) + "/daten");
  text = "<WINDIR>";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  EXPECT_EQ(text, std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan/");
  text = "<USERPROFILE>\\x";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  EXPECT_EQ(text, std::string(getenv("HOME")));
  text = "<NOSUCHDIR>x";
  EXPECT_FALSE(ExpandFolderPlaceholder(text));
  text = "ohne";
  EXPECT_FALSE(ExpandFolderPlaceholder(text));
  std::string folder;
  EXPECT_TRUE(GetSpecialFolder(folder, 0x0005));
  EXPECT_EQ(folder, std::string(getenv("HOME")));
  // No shortcut files here: the folder is made, the link is not.
  SetLastError(0);
  EXPECT_FALSE(CreateShortcut(0, "<DESKTOPDIR>", "\\Vorlan ", "/usr/bin/true", "Test", "Link.lnk"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(std::filesystem::is_directory(std::string(getenv("HOME")) + "/Desktop/Vorlan"));
  EXPECT_FALSE(std::filesystem::exists(std::string(getenv("HOME")) + "/Desktop/Vorlan/Link.lnk"));
}

TEST(IdentifiersTest, FileAssociations) {
  ASSERT_TRUE(RegisterFileAssociation("qlv", "Vorschau", "/usr/bin/viewer"));
  std::string command;
  ASSERT_TRUE(GetAssociatedCommand(".qlv", command));
  EXPECT_EQ(command, "/usr/bin/viewer ");
  EXPECT_TRUE(UnregisterFileAssociation("qlv"));
  EXPECT_FALSE(GetAssociatedCommand(".qlv", command));
  EXPECT_EQ(DeleteRegistryTree(HKEY_CLASSES_ROOT, ""), ERROR_BADKEY);
}

}  // namespace
