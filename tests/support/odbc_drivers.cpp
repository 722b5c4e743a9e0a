// The test odbcinst.ini.
#include "tests/support/odbc_drivers.h"

#include <cstdlib>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace vorlan_test {

std::string SqliteOdbcDriverPath() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                           "/usr/lib64/libsqlite3odbc.so"})
    if (access(path, R_OK) == 0) return path;
  return std::string();
}

std::string UseTestDrivers(const std::vector<std::string>& labels) {
  std::string folder = MakeTempDir("odbc");
  std::string text = "[ODBC]\nTrace=No\n\n";
  for (const std::string& label : labels) text += "[" + label + "]\nDescription=test\nDriver=" + SqliteOdbcDriverPath() + "\n\n";
  WriteFile(folder + "/odbcinst.ini", text);
  WriteFile(folder + "/odbc.ini", "");
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
  return folder;
}

}  // namespace vorlan_test
