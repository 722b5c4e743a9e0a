/*
 * Checks the program folder against the running executable and the separators against their
 * defaults, then against changed profile settings.
 */
#include "tarvenko/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(SystemInfo, ProgramFolderAndSeparators) {
  char folder[MAX_PATH];
  GetModuleDirectory(folder);
  char self[MAX_PATH] = {};
  // readlink adds no terminating zero; the cleared buffer and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string expected(self);
  expected.erase(expected.rfind('/') + 1);
  EXPECT_EQ(std::string(folder), expected);

  TSystemInfo defaults;
  EXPECT_EQ(defaults.program_folder, expected);
  EXPECT_EQ(defaults.date_separator, '.');
  EXPECT_EQ(defaults.decimal_separator, ',');
  EXPECT_EQ(defaults.time_separator, ',');
  EXPECT_EQ(defaults.windows_folder, std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan/");
  EXPECT_NE(defaults.instance, nullptr);

  // Written after the defaults were checked. Only a newly built object reads them, and of "/-"
  // only the first character counts.
  WriteProfileStringA("intl", "sDate", "/-");
  WriteProfileStringA("intl", "sTime", ":");
  TSystemInfo changed;
  EXPECT_EQ(changed.date_separator, '/');
  EXPECT_EQ(changed.time_separator, ':');
}

}  // namespace
