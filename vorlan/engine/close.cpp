// Closing a database: write-back into its text source, synchronisation of
// its linked external table, auto-save, then link and file closed. Runs in
// the destructor, so nothing may leave it.
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/main_tree.h"

namespace {

// Brings a changed database's outside copies up to date and then releases what the database holds.
// For a modified, writable database, Close writes the text source, synchronises the linked table
// and saves, in that order, so the column count set by the synchronisation is in place before Save
// runs. The link is closed only afterwards, because the synchronisation works through it. Each
// stage catches its own exceptions, so a failure in one does not keep the later ones from running.
TDBFieldInfo ColumnField(const std::string& name, int16_t dataType, int16_t sqlType) {
  TDBFieldInfo field;
  field.name = name;
  field.type.dataType = dataType;
  field.type.sqlDataType = sqlType;
  field.type.decimals = 0;
  return field;
}

std::string CategoryColumn(int n) { return "CATEGORY_" + std::to_string(n); }

// The missing rows, the CATEGORY_n columns and the two bookkeeping columns
// of the linked table. Nothing here is reported: no window, results
// ignored.
void SynchroniseExternalTable(TDBManager& database) {
  dbengine::TMainTree tree(database);
  const int depth = tree.Depth();
  // Entries with a negative row id have no row in the table yet. They are inserted first because
  // the value loop below addresses rows by that id.
  for (TDBCategoryData* entry : tree.Entries())
    if (entry->externalRowId < 0) database.ExternalInsertRecord(nullptr, entry);

  const TDBFieldInfo info = ColumnField("QUORVANT_INFO", kDataTypeNumber, 4);
  const TDBFieldInfo id = ColumnField("QUORVANT_ID", kDataTypeNumber, 4);
  std::vector<TDBFieldInfo> categories;
  // One column more than the depth: a depth of 2 gives CATEGORY_1 to CATEGORY_3, held at indices 0
  // to 2.
  for (int n = 1; n <= depth + 1; ++n)
    categories.push_back(ColumnField(CategoryColumn(n), kDataTypeText, 12));

  // Only a link that is not MySQL has its columns dropped and rebuilt; for MySQL just the values
  // are written.
  if (database.mySqlLink == 0) {
    for (int n = 1; n <= database.categoryColumnCount + 1; ++n) {
      const TDBFieldInfo old = ColumnField(CategoryColumn(n), kDataTypeText, 12);
      database.ExternalDeleteField(nullptr, &old);
    }
    database.ExternalDeleteField(nullptr, &info);
    database.ExternalDeleteField(nullptr, &id);
    for (const TDBFieldInfo& column : categories) database.ExternalAddField(nullptr, &column);
    database.ExternalAddField(nullptr, &info);
    database.ExternalAddField(nullptr, &id);
    // The table now holds D + 1 of them: the next synchronisation drops
    // them all.
    database.categoryColumnCount = depth + 1;
  }

  std::vector<const char*> path;
  for (const TDBCategoryData* entry : tree.Entries()) {
    const int32_t row = entry->externalRowId;
    tree.PathTexts(entry, path);
    // Bounded by both the columns and the path: with three columns, a path of two texts fills the
    // first two and leaves the third unwritten.
    for (int n = 0; n <= depth && n < static_cast<int>(path.size()); ++n)
      database.ExternalSetValue(nullptr, path[n], row, &categories[n]);
    database.ExternalSetValue(nullptr, std::to_string(entry->entryId).c_str(), row, &id);
    int expanded = 0;
    if (entry->isCategory != 0) {
      const TDBCategoryInfo* category = database.GetCategoryInfo(entry->categoryId);
      expanded = category != nullptr ? category->expanded : 0;
    }
    // Packs path length, expanded state and entry kind into one number. An expanded category
    // (expanded 1) with a path of two texts gives 131072 + 256 + 34 = 131362; a plain entry with
    // three gives 196608 + 33 = 196641.
    const int64_t number = static_cast<int64_t>(path.size()) * 65536 + expanded * 256 +
                           (33 + (entry->isCategory != 0 ? 1 : 0));
    database.ExternalSetValue(nullptr, std::to_string(number).c_str(), row, &info);
  }
}

void CloseLink(TDBManager& database) {
  if (database.externalLink == 0) return;
  TDBExternalLibraries& libraries = ExternalLibraries();
  try {
    if (database.mySqlLink != 0) {
      if (libraries.LoadPentavel && libraries.LoadPentavel() && libraries.MySQLDeleteCon)
        libraries.MySQLDeleteCon(database.externalLink);
    } else {
      if (libraries.LoadKelmora && libraries.LoadKelmora() && libraries.ODBC_CLOSE_DBHANDLE)
        libraries.ODBC_CLOSE_DBHANDLE(database.externalLink);
    }
  } catch (...) {
  }
  // Cleared even if the library could not be loaded or the call threw, so a second call does
  // nothing.
  database.externalLink = 0;
}

}  // namespace

int TDBManager::Close(bool* failed) {
  bool writeFailed = false;
  if (modified != 0 && readOnly == 0) {
    try {
      // A text source that no longer exists is skipped and does not count as a failed write.
      if (writeBack != 0 && FileExists(textSourceDefinition.c_str())) {
        std::string source;
        if (!WriteBackTextSource(textSourceDefinition, source, false)) {
          writeFailed = true;
          DebugTrace("Closing %s: the text source could not be written back", path.c_str());
        }
      }
    } catch (...) {
      writeFailed = true;
    }
    try {
      // A positive column count without any categories still needs a run, since the table may hold
      // columns from an earlier synchronisation.
      if (externalLink != 0 && (categoryColumnCount > 0 || HasCategories()))
        SynchroniseExternalTable(*this);
    } catch (...) {
    }
    try {
      if (autoSave != 0 && !Save()) {
        writeFailed = true;
        DebugTrace("Closing %s: the database could not be saved", path.c_str());
      }
    } catch (...) {
      writeFailed = true;
    }
  }
  // From here on the steps run for unmodified and read-only databases too.
  CloseLink(*this);
  int result = 0;
  try {
    // Released before the temporary file is deleted, since Windows can refuse to delete a file
    // that is still open.
    file.reset();
  } catch (...) {
  }
  try {
    // The result is 1 only when a temporary file existed and its deletion succeeded; write
    // failures are reported through failed alone.
    if (!temporaryPath.empty() && FileExists(temporaryPath.c_str()))
      result = SecureDeleteFile(temporaryPath.c_str()) ? 1 : 0;
  } catch (...) {
  }
  if (failed != nullptr) *failed = writeFailed;
  return result;
}
