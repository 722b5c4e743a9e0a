// The platform layer is one copy per process: a loaded library sees the
// program's last error, file handles, global memory and test clock, and
// the database library holds none of the layer's functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_time.h"

namespace {

// Loads libraries at run time and checks that they and the program work on one platform layer. The
// first test changes state on one side, directly or through a probe library's small functions, and
// reads it on the other. The second asks which file the layer's functions were loaded from. The
// type given to Bind must match the real signature, since a lookup by name checks nothing.
template <class F>
F Bind(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

TEST(PlatformSharing, LoadedLibrarySharesTheLayer) {
  void* probe = dlopen(LAYER_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(probe, nullptr) << dlerror();
  auto getLastError = Bind<DWORD (*)()>(probe, "probe_GetLastError");
  auto setLastError = Bind<void (*)(DWORD)>(probe, "probe_SetLastError");
  auto openFile = Bind<HANDLE (*)(const char*)>(probe, "probe_OpenFile");
  auto readByte = Bind<int (*)(HANDLE)>(probe, "probe_ReadByte");
  auto globalAlloc = Bind<HGLOBAL (*)(char)>(probe, "probe_GlobalAlloc");
  auto globalFirstByte = Bind<int (*)(HGLOBAL)>(probe, "probe_GlobalFirstByte");
  auto tickCount = Bind<DWORD (*)()>(probe, "probe_GetTickCount");
  ASSERT_TRUE(getLastError && setLastError && openFile && readByte && globalAlloc &&
              globalFirstByte && tickCount);

  // Each direction is tried with its own value, so a private copy on either side would show.
  SetLastError(1234);
  EXPECT_EQ(getLastError(), 1234u);
  setLastError(4321);
  EXPECT_EQ(GetLastError(), 4321u);

  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/probe.txt";
  std::ofstream(path) << "AB";
  HANDLE file = openFile(path.c_str());
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char byte = 0;
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
  EXPECT_EQ(byte, 'A');
  EXPECT_EQ(readByte(file), 'B');  // the same handle, the same position
  EXPECT_TRUE(CloseHandle(file));

  // The probe allocates and the program writes 'y'; the probe reading it back proves that the
  // handle leads both to the same block.
  HGLOBAL theirs = globalAlloc('x');
  char* mine = static_cast<char*>(GlobalLock(theirs));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine[0], 'x');
  mine[0] = 'y';
  GlobalUnlock(theirs);
  EXPECT_EQ(globalFirstByte(theirs), 'y');
  GlobalFree(theirs);

  SYSTEMTIME when{2026, 12, 0, 27, 10, 0, 0, 0};
  // A frozen clock moves only when told to, so exact tick counts can be expected: 777000, then
  // 777005.
  SetTestClock(when, TestClockMode::Frozen, 777000);
  EXPECT_EQ(tickCount(), 777000u);
  AdvanceTestClock(5);
  EXPECT_EQ(tickCount(), 777005u);
  ClearTestClock();
  dlclose(probe);
}

TEST(PlatformSharing, DatabaseLibraryHoldsNoneOfTheLayer) {
  void* library = dlopen(VORLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // Found through the library's dependencies, the layer's functions live in
  // the layer's own libraries.
  for (const char* name : {"_Z12GetTickCountv", "_Z12GetLastErrorv"}) {
    // dlsym knows C++ functions only by their mangled names.
    void* function = dlsym(library, name);
    ASSERT_NE(function, nullptr) << name;
    Dl_info info{};
    ASSERT_NE(dladdr(function, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libplatform_kernel.so"), std::string::npos)
        << name << " " << info.dli_fname;
  }
  dlclose(library);
  // RTLD_NOLOAD gives a handle only for a library that is still mapped, so null shows that dlclose
  // unloaded it.
  EXPECT_EQ(dlopen(VORLAN_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
