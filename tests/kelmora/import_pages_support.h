// What the import page tests share: a fresh import state over the test
// drivers (SQLite as "SQLite3", the text driver under its German name).
#pragma once

#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace import_pages_test {

inline const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

// Registers the drivers and resets the state for an import; returns a new
// folder for the test's files (its exchange file "import.xch" there).
inline std::string PrepareImport(const std::string& prefix) {
  vorlan_test::UseTestDrivers({"SQLite3"}, {{kTextDriver, KELMORA_TEST_TEXT_DRIVER}});
  const std::string folder = vorlan_test::MakeTempDir(prefix);
  CGlobalInfo& g = GlobalInfo();
  g.CloseDatabase();
  g.Reset();
  g.m_ApplicationName = "Vorlan";
  g.m_SelectedDefinitionFile.Empty();
  g.m_ExchangeFilePath = (folder + "/import.xch").c_str();
  CallContext() = KelmoraCallContext();
  ImportMode() = true;
  return folder;
}

}  // namespace import_pages_test
