// A private odbcinst.ini for tests: the SQLite ODBC driver registered under
// labels of the test's choice (driver names are labels there), so a test
// can pose as any installed driver.
#pragma once

#include <string>
#include <vector>

namespace vorlan_test {

// The installed SQLite 3 ODBC driver library; empty when it is missing.
std::string SqliteOdbcDriverPath();

// Writes an odbcinst.ini in a new folder below the scratch folder that
// registers the SQLite driver under each label, in order, and points
// ODBCSYSINI at it. Each call uses a new folder (the driver manager caches
// by path). Returns the folder.
std::string UseTestDrivers(const std::vector<std::string>& labels);

// The same with further drivers: pairs of label and driver library.
std::string UseTestDrivers(const std::vector<std::string>& labels,
                           const std::vector<std::pair<std::string, std::string>>& others);

// The rows a query gives on an SQLite file, each as its values joined by
// "|" (NULL as ""); empty when the file cannot be opened or the query fails.
std::vector<std::string> SqliteRows(const std::string& file, const std::string& query);

// Loads the shared library once more so that it stays mapped until the
// process ends, whoever unloads it: the leak checker then still sees the
// memory its globals hold at exit (the exchange library, the ODBC driver).
void KeepLoadedUntilExit(const std::string& path);

}  // namespace vorlan_test
