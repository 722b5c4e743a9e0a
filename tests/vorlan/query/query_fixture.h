// The database the bound-query tests run on: fields Name (text), Betrag
// (number, 2 decimals), Geboren (date), Aktiv (yes/no) and "1. Preis (EUR)"
// (number, 2 decimals); three top-level records "Erster", "Zweiter" and
// "5"; the cursor on the first; decimal ",".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/engine/dbmanager.h"

namespace query_test {

struct QueryFixture {
  QueryFixture();
  FakeEnvironment environment;
  TDBManager db;
  std::vector<EntryId> entries;  // in the order above
};

// A fresh folder holding hello.txt ("Hallo"), removed with the object.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  std::string path;  // ends with "/"
};

// Each "%TMP%" of text replaced by folder.
std::string WithFolder(const std::string& text, const std::string& folder);

}  // namespace query_test
