/*
 * Builds the data the bound-query tests read: a database filled in the order fields, records with
 * one entry each, views, cursor, and a temporary folder that lives as long as its object. Records
 * are written through the value positions of the fields, so the fields have to exist first.
 * WithFolder puts the path of such a folder into a query text.
 */
#include "tests/vorlan/query/query_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace query_test {

namespace {

void AddField(TDBManager& db, const char* name, int16_t type) {
  TDBFieldInfo field;
  field.name = name;
  field.type.dataType = type;
  field.type.decimals = 2;
  field.type.dateFormat = "%d.%m.%Y";
  db.InsertField(field, -1);
}

}  // namespace

QueryFixture::QueryFixture() {
  AddField(db, "Name", kDataTypeText);
  AddField(db, "Betrag", kDataTypeNumber);
  AddField(db, "Geboren", kDataTypeDate);
  AddField(db, "Aktiv", kDataTypeYesNo);
  AddField(db, "1. Preis (EUR)", kDataTypeNumber);
  std::vector<TDBCategoryData*> made;
  const std::vector<std::vector<std::string>> rows = {
      {"Erster", "Meier", "5.00", "24.12.2006.0.0.0.0", "1", "12.50"},
      {"Zweiter", "Müller", "-3.25", "1.3.2004.0.0.0.0", "0", "0.00"},
      {"5", "Schmidt", "1000.00", "28.2.2004.0.0.0.0", "1", "7.00"},
  };
  for (const auto& row : rows) {
    TDBRecordData* record = db.NewRecord(row[0].c_str());
    // row[0] is the record name, so field i takes row[i + 1]; valuePosition picks the slot, not
    // the field's index.
    for (int i = 0; i < db.GetFieldCount(); ++i)
      record->values[db.GetField(i)->valuePosition] = row[i + 1];
    made.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
    entries.push_back(made.back()->entryId);
  }
  db.AddEntriesToViews(made, false);
  db.cursor = entries[0];
}

ScratchFolder::ScratchFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/query-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path = pattern + "/";
  std::ofstream(path + "hello.txt", std::ios::binary) << "Hallo";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // An empty path means mkdtemp failed, and then nothing is removed.
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string WithFolder(const std::string& text, const std::string& folder) {
  std::string out = text;
  // The search resumes behind the inserted folder, so a folder name that itself contains %TMP%
  // cannot loop.
  for (size_t at = out.find("%TMP%"); at != std::string::npos;
       at = out.find("%TMP%", at + folder.size()))
    out.replace(at, 5, folder);
  return out;
}

}  // namespace query_test
