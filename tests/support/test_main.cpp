// Test main: gives each test process a private environment.
//
// CTest runs every test in its own process and many in parallel. Each one
// gets its own folder with XDG_CONFIG_HOME (WIN.INI, profiles, registry)
// and TMPDIR below it, so no test sees another's files or the user's. The
// process locale follows the environment, as it does once a GUI toolkit
// starts, so the suite run under LANG=de_DE.UTF-8 shows that nothing
// depends on it.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vorlan_test {
extern std::string g_scratch_dir;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);

  const char* tmp = getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string pattern = base + "/vorlan-test-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    perror("mkdtemp");
    return 2;
  }
  vorlan_test::g_scratch_dir = pattern;
  std::filesystem::create_directories(pattern + "/config");
  std::filesystem::create_directories(pattern + "/tmp");
  std::filesystem::create_directories(pattern + "/home");
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
  setenv("HOME", (pattern + "/home").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setlocale(LC_ALL, "");

  int result = RUN_ALL_TESTS();

  std::error_code ignored;
  if (!getenv("VORLAN_KEEP_SCRATCH")) std::filesystem::remove_all(pattern, ignored);
  return result;
}
