// Error texts, language ids, version, names, programs and GUIDs.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

// Checks the kernel layer's system services: language ids and error texts picked from the locale
// variables, version and names, environment text, started programs, refused shutdown and GUIDs.
// The locale tests go through a fixture that writes process-wide variables, so they set all three
// before they ask for a result. The program tests start real children and watch them through a
// file, a process handle or a pipe. Several checks read GetLastError right after the call that
// failed, and no other kernel call may be put between the two.
extern char** environ;

namespace {

class LocaleEnvironment : public testing::Test {
 protected:
  // Null removes the variable while "" sets it to an empty value. The language table needs both,
  // because an empty variable must be passed over just like a missing one.
  void Set(const char* lc_all, const char* lc_messages, const char* lang) {
    auto put = [](const char* name, const char* value) {
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    };
    put("LC_ALL", lc_all);
    put("LC_MESSAGES", lc_messages);
    put("LANG", lang);
  }
};

// LC_ALL wins over LC_MESSAGES, which wins over LANG. An id is the sublanguage shifted left by 10
// plus the primary language: de_CH gives 2 * 1024 + 7 = 2055, de_AT gives 3 * 1024 + 7 = 3079. A
// German locale without an entry of its own, such as de_BE, falls back to 1031, and an unknown
// language to 1033.
TEST_F(LocaleEnvironment, LanguageIdTable) {
  struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    LANGID expected;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", 1031}, {nullptr, nullptr, "de_CH.UTF-8", 2055},
      {nullptr, nullptr, "de_AT@euro", 3079},  {nullptr, nullptr, "de_LU", 4103},
      {nullptr, nullptr, "de_LI.UTF-8", 5127}, {nullptr, nullptr, "en_US.UTF-8", 1033},
      {nullptr, nullptr, "C", 1033},           {nullptr, nullptr, "POSIX", 1033},
      {nullptr, nullptr, nullptr, 1033},       {nullptr, nullptr, "nl_NL.UTF-8", 1043},
      {nullptr, nullptr, "de_BE.UTF-8", 1031}, {nullptr, nullptr, "xx_YY", 1033},
      {"de_CH.UTF-8", "en_US", "nl_NL", 2055}, {nullptr, "de_AT", "en_US", 3079},
      {"", "", "de_DE", 1031},
  };
  for (const auto& c : cases) {
    Set(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << (c.lang ? c.lang : "(none)");
    EXPECT_EQ(GetUserDefaultLangID(), c.expected);
  }
  // With the default sort order the upper half of an LCID is zero, so it has the same number as
  // the language id.
  Set(nullptr, nullptr, "de_DE.UTF-8");
  EXPECT_EQ(GetUserDefaultLCID(), 1031u);
}

// Builds the string from the returned length, so a failed call (length 0) gives an empty string
// and the unset buffer is not read. Language 0 leaves the choice to the locale variables.
std::string SystemText(DWORD code, DWORD language = 0) {
  char buffer[512];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      language, buffer, sizeof buffer, nullptr);
  return std::string(buffer, length);
}

TEST_F(LocaleEnvironment, FormatMessageTexts) {
  Set(nullptr, nullptr, "en_US.UTF-8");
  EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(SystemText(ERROR_SHARING_VIOLATION, LANG_USER_DEFAULT),
            "The process cannot access the file because it is being used by another process.\r\n");
  EXPECT_EQ(SystemText(ERROR_BAD_EXE_FORMAT), "%1 is not a valid Win32 application.\r\n");  // inserts kept
  Set(nullptr, nullptr, "de_DE.UTF-8");
  EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND), "Das System kann die angegebene Datei nicht finden.\r\n");
  // An explicit language beats the German locale that is still set here.
  EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)),
            "The system cannot find the file specified.\r\n");
  char buffer[64];
  // A language that is asked for by name and has no texts is an error. It does not fall back to
  // the locale's language as 0 does.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                           MAKELANGID(0x0C, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // Five bytes cannot hold the text. The call must fail as a whole instead of returning a
  // shortened message.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessage, AllocatedBufferMessageLibrariesAndInserts) {
  // The way the foundation library asks for a network text.
  HMODULE netmsg = LoadLibraryExA("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(netmsg, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores the address of a new buffer here,
  // which is why the address of the pointer is passed, cast to LPSTR. The size 0 is then only a
  // minimum, and the caller has to release the buffer with LocalFree.
  LPSTR text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_HMODULE |
                         FORMAT_MESSAGE_FROM_SYSTEM,
                     netmsg, 2250, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_GT(length, 0u);
  EXPECT_STREQ(text, "The network connection could not be found.\r\n");
  EXPECT_EQ(LocalFree(text), nullptr);
  FreeLibrary(netmsg);
  HMODULE wininet = LoadLibraryExA("wininet.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  char buffer[128];
  // FORMAT_MESSAGE_FROM_SYSTEM is left out, so the text can only come from the module.
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, wininet, 12002, 0, buffer,
                           sizeof buffer, nullptr),
            0u);
  EXPECT_STREQ(buffer, "The operation timed out\r\n");
  FreeLibrary(wininet);

  // Each insert takes one pointer-sized slot: %1 reads a string address, %2!d! a number. In the
  // format below %% gives one percent sign and %0 ends the message, so "rest" is dropped and no
  // line break is added.
  const DWORD_PTR values[] = {reinterpret_cast<DWORD_PTR>("Datei"), 42};
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 hat %2!d! Byte, 100%% %0rest",
                           0, 0, buffer, sizeof buffer, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(values))),
            0u);
  EXPECT_STREQ(buffer, "Datei hat 42 Byte, 100% ");
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1 and %2!d!", 0, 0, buffer,
                           sizeof buffer, nullptr),
            0u);
  EXPECT_STREQ(buffer, "%1 and %2!d!");
}

TEST(System, VersionNamesCommandLineAndEnvironment) {
  OSVERSIONINFOA info{};
  // The size field is still zero. The caller must fill it in before the call, since it tells which
  // of the two structures was passed.
  EXPECT_FALSE(GetVersionExA(&info));
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  // The cast is how the longer structure gets through the same function. Its size makes the call
  // fill the service pack fields too.
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
  EXPECT_EQ(extended.wServicePackMajor, 3);

  char buffer[MAX_PATH];
  // One byte is too small for a name, and the failing call writes the size it needs into the
  // variable. The second call relies on that value, so the two must stay in this order.
  DWORD size = 1;
  EXPECT_FALSE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  ASSERT_TRUE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(size, strlen(buffer));
  // The computer name is the bare host name without its domain.
  EXPECT_EQ(std::string(buffer).find('.'), std::string::npos);
  size = sizeof buffer;
  ASSERT_TRUE(GetUserNameA(buffer, &size));
  // Unlike GetComputerNameA, GetUserNameA counts the terminating zero.
  EXPECT_EQ(size, strlen(buffer) + 1);

  const std::string line = GetCommandLineA();
  EXPECT_NE(line.find("kernel_system_test"), std::string::npos);

  // The variable is set in Windows-1252 but kept in UTF-8 in the real environment: the 5
  // characters become 7 bytes there. The literal is split before the "e" because the hex escape
  // would otherwise take it as another digit.
  ASSERT_TRUE(SetEnvironmentVariableA("VORLAN_KERNEL_TEST", "Gr\xFC\xDF" "e"));
  EXPECT_STREQ(getenv("VORLAN_KERNEL_TEST"), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(GetEnvironmentVariableA("VORLAN_KERNEL_TEST", buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "Gr\xFC\xDF" "e");
  // A buffer that is too small returns the size needed with the terminator, 6, while a successful
  // read returns the length without it, 5.
  EXPECT_EQ(GetEnvironmentVariableA("VORLAN_KERNEL_TEST", buffer, 2), 6u);
  // A null value deletes the variable.
  ASSERT_TRUE(SetEnvironmentVariableA("VORLAN_KERNEL_TEST", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("VORLAN_KERNEL_TEST", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

// WinExec returns no handle to wait on, so the program's effect is polled for. The limit is 2000
// rounds of 5 ms, about ten seconds, after which false is returned.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 2000; ++i) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return true;
    Sleep(5);
  }
  return false;
}

TEST(Programs, WinExecRunsWithoutAShell) {
  const std::string dir = vorlan_test::MakeTempDir("exec");
  // Quoted arguments keep their blanks; shell characters stay literal.
  const std::string target = dir + "/a b;echo x";
  // A WinExec result above 31 means success, and smaller values are error codes.
  EXPECT_EQ(WinExec(("touch \"" + target + "\"").c_str(), 1), 33u);
  EXPECT_TRUE(WaitForFile(target));
  // A bare name that is not found gives "file not found", while a path through a missing directory
  // gives "path not found".
  EXPECT_EQ(WinExec("no-such-program-here arg", 1), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(WinExec((dir + "/missing/prog").c_str(), 1), static_cast<UINT>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(WinExec("   ", 1), 0u);
}

TEST(Programs, ChildProcessHandleWaitsAndReportsTheExitCode) {
  pid_t pid = 0;
  char program[] = "/bin/sh";
  char flag[] = "-c";
  // The short sleep keeps the child alive for the first query, which expects STILL_ACTIVE.
  char script[] = "sleep 0.05; exit 3";
  char* argv[] = {program, flag, script, nullptr};
  ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
  HANDLE process = OpenChildProcessHandle(pid);
  ASSERT_NE(process, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  // The exit code must stay readable after the wait has seen the child end, for as long as the
  // handle is open.
  ASSERT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_EQ(OpenChildProcessHandle(0), nullptr);
}

// Passed to the waiting thread by address, so it has to outlive that thread. The test waits for
// the thread before it closes the handles and returns.
struct ProcessWait {
  HANDLE process;
  HANDLE waiting;
};

DWORD WINAPI WaitForProcess(LPVOID parameter) {
  auto* wait = static_cast<ProcessWait*>(parameter);
  // Signals just before the wait begins, so the test knows the thread has got this far, though not
  // that it is already blocked.
  SetEvent(wait->waiting);
  return WaitForSingleObject(wait->process, INFINITE);
}

TEST(Programs, ExitCodeAnswersWhileAnotherThreadWaitsForTheProcess) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must drop its own copy of the write end. Otherwise its read would never see the
    // end of the pipe, and it would not exit when the parent closes the other copy.
    close(pipe_ends[1]);
    char byte;
    while (read(pipe_ends[0], &byte, 1) > 0) {
    }
    // _exit skips the exit handlers and stream buffers inherited from the test process.
    _exit(4);
  }
  close(pipe_ends[0]);
  ProcessWait wait{OpenChildProcessHandle(pid), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE waiter = CreateThread(nullptr, 0, WaitForProcess, &wait, 0, nullptr);
  ASSERT_NE(waiter, nullptr);
  WaitForSingleObject(wait.waiting, INFINITE);
  DWORD code = 0;
  // The query must answer at once although the other thread is waiting for the same process
  // without a time limit.
  ASSERT_TRUE(GetExitCodeProcess(wait.process, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  close(pipe_ends[1]);  // lets the child end
  EXPECT_EQ(WaitForSingleObject(waiter, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  // The thread returns the result of its wait, so its exit code shows that the wait ended
  // normally.
  ASSERT_TRUE(GetExitCodeThread(waiter, &code));
  EXPECT_EQ(code, static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(GetExitCodeProcess(wait.process, &code));
  EXPECT_EQ(code, 4u);
  CloseHandle(waiter);
  CloseHandle(wait.waiting);
  CloseHandle(wait.process);
}

TEST(Programs, ShutdownIsNeverDone) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges{};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  EXPECT_EQ(privileges.Privileges[0].Luid.LowPart, 19u);
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &privileges.Privileges[0].Luid));
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  // AdjustTokenPrivileges can return TRUE without having granted everything, and only the last
  // error tells the difference.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Must fail even though the privilege was just enabled. If this call were ever carried out, the
  // test would switch off the machine it runs on.
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  CloseHandle(token);
}

TEST(Guids, RandomVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    // The top four bits of Data3 hold the version, 4. The top two bits of Data4[0] are binary 10,
    // so that byte lies between 0x80 and 0xBF.
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    // The explicit length keeps zero bytes inside the GUID from ending the string early.
    seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

// GUIDs come from a per-thread block of random bytes: a forked child and
// other threads must still draw bytes of their own.
TEST(Guids, DistinctAcrossForkAndThreads) {
  GUID first{};
  ASSERT_EQ(CoCreateGuid(&first), S_OK);  // the block is filled now
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GUID guid{};
    CoCreateGuid(&guid);
    _exit(write(pipeEnds[1], &guid, sizeof guid) == sizeof guid ? 0 : 1);
  }
  GUID parent{};
  // Parent and child now both draw their first GUID after the fork. Had the child gone on with its
  // copy of the block, the two would be equal.
  ASSERT_EQ(CoCreateGuid(&parent), S_OK);
  GUID fromChild{};
  // Blocks until the child has written its GUID, so no other synchronisation is needed.
  ASSERT_EQ(read(pipeEnds[0], &fromChild, sizeof fromChild), static_cast<ssize_t>(sizeof fromChild));
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_NE(std::memcmp(&parent, &fromChild, sizeof parent), 0);

  std::set<std::string> seen;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        GUID guid{};
        CoCreateGuid(&guid);
        // The lock is taken after the GUID is drawn, so the draws really overlap and only the set
        // is guarded.
        std::lock_guard<std::mutex> lock(mutex);
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(seen.size(), 4000u);
}

}  // namespace
