// Modules: name mapping, unloading, built-in modules, handles by address.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

using SetCounter = void (*)(int*);
using Constructed = int (*)();

// Cuts the running program's own path at its last slash, so the result has no trailing slash and
// callers add one. The probe library is expected in this folder.
std::string ProgramFolder() {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer, length);
  return path.substr(0, path.rfind('/'));
}

// The three loads below yield one handle but three references, and the library goes only when the
// third is released.
TEST(Modules, LoadsByWindowsNameAndFreeLibraryRunsDestructors) {
  // A bare name is found beside the calling module ("x.dll" -> libx.so).
  HMODULE module = LoadLibraryA("kernel_probe.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto set_counter = reinterpret_cast<SetCounter>(GetProcAddress(module, "Probe_SetDestroyCounter"));
  auto constructed = reinterpret_cast<Constructed>(GetProcAddress(module, "Probe_Constructed"));
  ASSERT_NE(set_counter, nullptr);
  ASSERT_NE(constructed, nullptr);
  // Loading alone ran the constructor of the library's global object, and it ran once.
  EXPECT_EQ(constructed(), 1);
  EXPECT_EQ(GetProcAddress(module, "Hidden_Function"), nullptr);  // not in the version script
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  EXPECT_EQ(std::string(path, length), ProgramFolder() + "/libkernel_probe.so");
  char small[8];
  // On truncation the result is the buffer size, not the length needed. The 8 bytes hold the first
  // 7 characters of the path and a terminator.
  EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), 8u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(path, 7));

  // The same module by full Windows path, by handle lookup and by address.
  HMODULE again = LoadLibraryA((ProgramFolder() + "\\KERNEL_PROBE.DLL").c_str());
  // This takes the third reference. The GetModuleHandleA calls below take none, so they have no
  // matching FreeLibrary.
  HMODULE same = LoadLibraryA((ProgramFolder() + "/kernel_probe.dll").c_str());
  EXPECT_EQ(same, module);
  EXPECT_EQ(GetModuleHandleA("kernel_probe.dll"), module);
  EXPECT_EQ(GetModuleHandleA("KERNEL_PROBE"), module);
  HMODULE by_address = nullptr;
  // The UNCHANGED_REFCOUNT flag matters for the count: an extra reference here would keep the
  // library loaded past the last FreeLibrary, and destroyed would stay 0.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(set_counter), &by_address));
  EXPECT_EQ(by_address, module);

  // The library writes through this pointer while it unloads, so the variable has to outlive the
  // last FreeLibrary and be set before it.
  int destroyed = 0;
  set_counter(&destroyed);
  EXPECT_EQ(again, module);  // module names ignore case
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(same));
  EXPECT_EQ(destroyed, 0);  // still loaded once
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(destroyed, 1);  // unloaded: the destructor ran
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Here the library is opened with dlopen directly, so the reference belongs to code outside the
// module functions, and looking the module up must not add to it.
TEST(Modules, AskingForAModuleByAddressDoesNotKeepItLoaded) {
  // Another copy of this layer (in another library) may have loaded it.
  void* raw = dlopen((ProgramFolder() + "/libkernel_probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(raw, nullptr);
  auto set_counter = reinterpret_cast<SetCounter>(dlsym(raw, "Probe_SetDestroyCounter"));
  HMODULE module = nullptr;
  // Without the UNCHANGED_REFCOUNT flag the lookup may count a reference, yet that must not pin
  // the library.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(set_counter), &module));
  char path[MAX_PATH];
  GetModuleFileNameA(module, path, MAX_PATH);
  EXPECT_EQ(std::string(path), ProgramFolder() + "/libkernel_probe.so");
  int destroyed = 0;
  set_counter(&destroyed);
  // This drops the only dlopen reference, so the destructor has to run before dlclose returns.
  // module must not be used from here on.
  dlclose(raw);
  EXPECT_EQ(destroyed, 1);
}

TEST(Modules, MissingModulesFailCleanly) {
  const std::string dir = vorlan_test::MakeTempDir("mod");
  struct {
    std::string name;
    DWORD error;
  } cases[] = {
      {dir + "/kelmora.dll", ERROR_MOD_NOT_FOUND},  // not in that folder
      {"no_such_module.dll", ERROR_MOD_NOT_FOUND},
      {"MAPI32.DLL", ERROR_MOD_NOT_FOUND},  // no layer registered it here
      {"hhctrl.ocx", ERROR_MOD_NOT_FOUND},
  };
  // The last error is read straight after the failed load, and the name is printed so that a
  // failing row can be found.
  for (const auto& c : cases) {
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The file is found under its mapped name, so the error changes from "not found" to "bad
  // format".
  vorlan_test::WriteFile(dir + "/libbroken.so", "not a library");
  EXPECT_EQ(LoadLibraryA((dir + "/broken.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  // Existence tests see the file that stands for a module name.
  EXPECT_EQ(_access((dir + "/kelmora.dll").c_str(), 0), -1);
  // An empty file is enough, because the checks below ask only whether the name exists and do not
  // load it. The second one also needs the backslash and the upper case to be mapped.
  vorlan_test::WriteFile(dir + "/libkelmora.so", "");
  EXPECT_EQ(_access((dir + "/kelmora.dll").c_str(), 0), 0);
  EXPECT_NE(GetFileAttributesA((dir + "\\KELMORA.DLL").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Changes its argument so the test can see that the call arrived with it: 41 comes back as 42.
int WINAPI FakeSendMail(int value) { return value + 1; }

TEST(Modules, BuiltinModulesAndKernel32) {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")),
            reinterpret_cast<void*>(&GetDiskFreeSpaceExA));
  // A name the built-in module does not offer gives null, as with a loaded library.
  EXPECT_EQ(GetProcAddress(kernel, "CreateProcessW"), nullptr);
  FreeLibrary(kernel);

  // The table is static so that it stays valid after the test returns, since nothing here takes
  // the registration back. For the same reason MissingModulesFailCleanly, which expects MAPI32.DLL
  // to be absent, has to run before this test when both share a process.
  static const BuiltinProcedure kProcedures[] = {{"MAPISendMail", AsFarProc(&FakeSendMail)}};
  ASSERT_TRUE(RegisterBuiltinModule("MAPI32.DLL", kProcedures, 1));
  // A built-in module is found by its base name, whatever the folder, the case or the extension.
  HMODULE mapi = LoadLibraryA("C:\\Windows\\System32\\mapi32.dll");
  ASSERT_NE(mapi, nullptr);
  EXPECT_EQ(LoadLibraryA("MAPI32"), mapi);
  auto send = reinterpret_cast<int(WINAPI*)(int)>(GetProcAddress(mapi, "MAPISendMail"));
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send(41), 42);
  // One release for each of the two loads.
  EXPECT_TRUE(FreeLibrary(mapi));
  EXPECT_TRUE(FreeLibrary(mapi));
  EXPECT_FALSE(RegisterBuiltinModule("", kProcedures, 1));
}

TEST(Modules, ProgramHandleAndAddressLookup) {
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_NE(program, nullptr);
  HMODULE by_address = nullptr;
  // The address of a function in this program stands in for "the module that contains me", and it
  // must give the same handle as the null name.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCSTR>(&ProgramFolder), &by_address));
  EXPECT_EQ(by_address, program);
  char path[MAX_PATH];
  GetModuleFileNameA(by_address, path, MAX_PATH);
  EXPECT_EQ(std::string(path), ProgramFolder() + "/kernel_module_test");
  EXPECT_TRUE(FreeLibrary(by_address));  // the program is never unloaded
  EXPECT_EQ(GetModuleHandleA(nullptr), program);
}

TEST(Modules, MysqlClientMapsToTheSystemLibrary) {
  struct stat st;
  if (stat("/usr/lib/x86_64-linux-gnu/libmariadb.so.3", &st) != 0) GTEST_SKIP() << "MariaDB client not installed";
  // No library is put into the folder named here, so the load can succeed only by mapping the name
  // to the installed client.
  HMODULE client = LoadLibraryA((vorlan_test::MakeTempDir("mysql") + "\\libmysql.dll").c_str());
  ASSERT_NE(client, nullptr);
  EXPECT_NE(GetProcAddress(client, "mysql_init"), nullptr);
  FreeLibrary(client);
}

TEST(Modules, SearchPathTable) {
  const std::string dir = vorlan_test::MakeTempDir("search");
  vorlan_test::WriteFile(dir + "/tool.exe", "");
  vorlan_test::WriteFile(dir + "/readme", "");
  char buffer[MAX_PATH];
  LPSTR file_part = nullptr;
  // The first folder does not exist and is skipped. The result counts the path without its
  // terminator: the folder plus the 9 characters of "/tool.exe".
  EXPECT_EQ(SearchPathA(("/nonexistent;" + dir).c_str(), "tool", ".exe", MAX_PATH, buffer, &file_part),
            dir.size() + 9);
  EXPECT_EQ(std::string(buffer), dir + "/tool.exe");
  EXPECT_STREQ(file_part, "tool.exe");
  EXPECT_EQ(SearchPathA(dir.c_str(), "readme", ".txt", MAX_PATH, buffer, nullptr), 0u);  // only "readme.txt" is tried
  EXPECT_EQ(SearchPathA(dir.c_str(), "readme.md", nullptr, MAX_PATH, buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_GT(SearchPathA(nullptr, "sh", nullptr, MAX_PATH, buffer, nullptr), 0u);  // from $PATH
  // With only 4 bytes of room the result is the size needed, terminator included: 9 characters and
  // 1, so 10 more than the folder.
  EXPECT_EQ(SearchPathA(dir.c_str(), "tool.exe", nullptr, 4, buffer, nullptr), dir.size() + 10);
}

}  // namespace
