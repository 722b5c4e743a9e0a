/*
 * Builds a shell script that records its arguments and polls for the record; the script renames
 * the finished file into place, so the poll finds only complete records.
 */
#include "tests/platform/shell/shell_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/test_support.h"

namespace shell_test {

std::string WriteRecorder(const std::string& folder, const std::string& name,
                          const std::string& record) {
  std::string path = folder + "/" + name;
  vorlan_test::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record +
                                   ".part'\nmv '" + record + ".part' '" + record + "'\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::string WaitForFile(const std::string& path) {
  // 6000 rounds of 10 ms make up the minute; a timeout returns an empty string.
  for (int i = 0; i < 6000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return vorlan_test::ReadFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

}  // namespace shell_test
