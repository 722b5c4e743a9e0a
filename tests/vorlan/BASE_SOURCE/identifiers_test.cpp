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

// Tries the system helpers on their real surroundings: threads, modules, the registry, folders and
// a started program. The folder tests build their expected paths from HOME, TMPDIR and
// XDG_CONFIG_HOME, which must be set, because a std::string cannot be made from a null pointer.
// Some calls change state outside the test, such as registered texts, the library module and file
// associations, so the tests take the last two back before they end.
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
      // Hyphens split the 32 digits into groups of 8, 4, 4, 4 and 12. The third group, positions
      // 14 to 17, is expected in lower case and the others in upper case.
      EXPECT_TRUE(IsHex(first[i], i > 13 && i < 18)) << first << " at " << i;
    }
  }
  char* buffer = nullptr;
  MakeGuidStringCStr(buffer);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(strlen(buffer), 36u);
  delete[] buffer;
}

// Run executes on the new thread while the test reads the count from its own, hence the atomic.
struct Counter : TThreadObject {
  std::atomic<int> runs{0};
  void Run() override { ++runs; }
};

TEST(IdentifiersTest, ThreadsAndLocks) {
  Counter counter;
  HANDLE thread = StartThread(&counter, THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(counter.ThreadHandle, thread);
  // The counter lives on this stack, so the thread must have ended before the test returns. The
  // wait also makes sure that the values below are final.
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
    // A second release must do nothing, as leaving a critical section the thread no longer owns
    // would damage its state.
    lock.Release();  // once only
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
  }
  // The inner block has ended, so the lock's destructor ran while the section still existed.
  DeleteCriticalSection(&section);
}

TEST(IdentifiersTest, FolderPlaceholdersAndShortcuts) {
  std::string text = "<TEMPDIR>daten";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  // The folder is joined to the rest with a slash that the input lacks.
  EXPECT_EQ(text, std::string(getenv("TMPDIR")) + "/daten");
  text = "<WINDIR>";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  EXPECT_EQ(text, std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan/");
  text = "<USERPROFILE>\\x";
  ASSERT_TRUE(ExpandFolderPlaceholder(text));
  EXPECT_EQ(text, std::string(getenv("HOME")));
  text = "<NOSUCHDIR>x";
  // A name in brackets that is not known fails, and so does a text without a placeholder.
  EXPECT_FALSE(ExpandFolderPlaceholder(text));
  text = "ohne";
  EXPECT_FALSE(ExpandFolderPlaceholder(text));
  std::string folder;
  EXPECT_TRUE(GetSpecialFolder(folder, 0x0005));
  EXPECT_EQ(folder, std::string(getenv("HOME")));
  // No shortcut files here: the folder is made, the link is not.
  SetLastError(0);
  // The subfolder is given as "\Vorlan " and arrives as "Desktop/Vorlan": the separator is
  // converted and the blank at the end dropped.
  EXPECT_FALSE(CreateShortcut(0, "<DESKTOPDIR>", "\\Vorlan ", "/usr/bin/true", "Test", "Link.lnk"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(std::filesystem::is_directory(std::string(getenv("HOME")) + "/Desktop/Vorlan"));
  EXPECT_FALSE(std::filesystem::exists(std::string(getenv("HOME")) + "/Desktop/Vorlan/Link.lnk"));
}

TEST(IdentifiersTest, FileAssociations) {
  ASSERT_TRUE(RegisterFileAssociation("qlv", "Vorschau", "/usr/bin/viewer"));
  std::string command;
  // The extension is registered without a point and asked for with one; both must lead to the same
  // entry.
  ASSERT_TRUE(GetAssociatedCommand(".qlv", command));
  EXPECT_EQ(command, "/usr/bin/viewer ");
  EXPECT_TRUE(UnregisterFileAssociation("qlv"));
  EXPECT_FALSE(GetAssociatedCommand(".qlv", command));
  // An empty name would mean the root itself and with it every association, so it is refused.
  EXPECT_EQ(DeleteRegistryTree(HKEY_CLASSES_ROOT, ""), ERROR_BADKEY);
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/kernel.h"
#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

TEST(IdentifiersTest, EntryPointsOfAModule) {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  void* freeSpace = nullptr;
  // Two invalid values that aren't null tell apart a pointer set to null and one never touched.
  void* missing = reinterpret_cast<void*>(1);
  void* never = reinterpret_cast<void*>(2);
  EXPECT_TRUE(ResolveEntryPoints(kernel, 1, &freeSpace, "GetDiskFreeSpaceExA"));
  EXPECT_NE(freeSpace, nullptr);
  EXPECT_FALSE(ResolveEntryPoints(kernel, 2, &missing, "NoSuchEntry", &never, "GetDiskFreeSpaceA"));
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(never, reinterpret_cast<void*>(2));  // stopped at the first missing one
  // No names to look up succeed as long as there is a module; without one even an empty list
  // fails.
  EXPECT_TRUE(ResolveEntryPoints(kernel, 0));
  EXPECT_FALSE(ResolveEntryPoints(nullptr, 0));
  FreeLibrary(kernel);
}

TEST(IdentifiersTest, ResourceTexts) {
  // Static, because the table stays registered after the test has ended.
  static const StringResource strings[] = {{3000, "Sicherung"}};
  RegisterStringResources(nullptr, strings, 1);
  TModule module("vorlan");
  SetLibraryModule(&module);
  std::string text;
  EXPECT_EQ(LoadResString(text, 3000), "Sicherung");
  EXPECT_EQ(LoadResString(text, 3999), "");
  // The module is a local object, so the global pointer must be taken back before it goes out of
  // scope.
  SetLibraryModule(nullptr);
  EXPECT_EQ(LoadResStringEx(text, 3000, nullptr, false), "Sicherung");
  EXPECT_EQ(LoadResStringEx(text, 3999, nullptr, false), "");
  // The last argument chooses between an empty text and an exception for an unknown number.
  EXPECT_THROW(LoadResStringEx(text, 3999, nullptr, true), TEasyThrow);
}

TEST(IdentifiersTest, RunProgramWithoutAShell) {
  std::string folder = vorlan_test::MakeTempDir("run");
  std::string record = folder + "/args.txt";
  std::string program = folder + "/mein programm.sh";
  // The script writes to a second name and renames the file when it is complete, so the loop below
  // never sees a half-written record.
  vorlan_test::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part'\nmv '" +
                                      record + ".part' '" + record + "'\n");
  chmod(program.c_str(), 0755);
  // The blanks behind the path are dropped but the one inside it stays. The argument must arrive
  // as one piece; a shell would split it at the blank and the semicolon and run "$(x)".
  EXPECT_TRUE(RunProgram((program + "  ").c_str(), "zwei Worte;$(x)", true, 1, false));
  // The call does not wait for the program, so the test looks for the file every 10 ms, for about
  // 60 seconds at the most.
  for (int i = 0; i < 6000 && access(record.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(vorlan_test::ReadFile(record), "zwei Worte;$(x)\n");
  EXPECT_FALSE(RunProgram((folder + "/fehlt").c_str(), "", false, 1, false));
}

TEST(IdentifiersTest, ProgramFolderAndCommandLine) {
  TSystemInfo info;
  char fromCommandLine[MAX_PATH];
  info.GetProgramFolder(fromCommandLine);
  // The program's path as it was started (relative or not), cut after "/".
  std::string started = fromCommandLine;
  // Stops here on an empty text, for which back() is undefined.
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back(), '/');
  // The two forms may differ in spelling, so the started path is resolved before it is compared.
  EXPECT_EQ(std::filesystem::canonical(started).string() + "/", info.GetProgramFolder());
  std::string name;
  MakeUnusedProgramFileName(name, "probe", ".tmp");
  // Numbering begins at 0, and the first name not in use is taken.
  EXPECT_EQ(name, info.GetProgramFolder() + "probe0.tmp");
  std::string argument = "untouched";
  EXPECT_FALSE(GetCommandLineArgument(argument, true));  // names no file
}

}  // namespace
