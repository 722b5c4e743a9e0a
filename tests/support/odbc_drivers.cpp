// The test odbcinst.ini.
#include "tests/support/odbc_drivers.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdlib>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace vorlan_test {

// Prepares a private ODBC configuration for tests and reads SQLite files without going through
// ODBC. UseTestDrivers writes the ini files into a new folder and points the environment at them,
// so it has to run before the code under test looks up its drivers. SqliteOdbcDriverPath supplies
// the library for the labels, taking the first readable candidate.
std::string SqliteOdbcDriverPath() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                           "/usr/lib64/libsqlite3odbc.so"})
    if (access(path, R_OK) == 0) return path;
  return std::string();
}

std::string UseTestDrivers(const std::vector<std::string>& labels) { return UseTestDrivers(labels, {}); }

std::string UseTestDrivers(const std::vector<std::string>& labels,
                           const std::vector<std::pair<std::string, std::string>>& others) {
  std::string folder = MakeTempDir("odbc");
  std::string text = "[ODBC]\nTrace=No\n\n";
  for (const std::string& label : labels) text += "[" + label + "]\nDescription=test\nDriver=" + SqliteOdbcDriverPath() + "\n\n";
  for (const auto& [label, library] : others) text += "[" + label + "]\nDescription=test\nDriver=" + library + "\n\n";
  WriteFile(folder + "/odbcinst.ini", text);
  // The empty file keeps the data sources of the user's own odbc.ini out of the test.
  WriteFile(folder + "/odbc.ini", "");
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
  return folder;
}

std::vector<std::string> SqliteRows(const std::string& file, const std::string& query) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // Read-only also means that a missing file is not created.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, query.c_str(),
        [](void* out, int count, char** values, char**) {
          std::string row;
          // The values 1, NULL and x become "1||x".
          for (int i = 0; i < count; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
          static_cast<std::vector<std::string>*>(out)->push_back(row);
          // Any other value would make sqlite3_exec stop after this row.
          return 0;
        },
        &rows, nullptr);
  }
  // Needed after a failed open too, since SQLite usually hands out a handle even then; closing
  // null does nothing.
  sqlite3_close(db);
  return rows;
}

void KeepLoadedUntilExit(const std::string& path) {
  if (!path.empty()) dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace vorlan_test
