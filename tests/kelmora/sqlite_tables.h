// The tables of an SQLite file, read with libsqlite3, for the exchange
// library's tests.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kelmora_test {

// The table names in order; empty when the file cannot be opened.
inline std::vector<std::string> SqliteTables(const std::string& file) {
  std::vector<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
          return 0;
        },
        &names, nullptr);
  }
  sqlite3_close(db);
  return names;
}

}  // namespace kelmora_test
