// A recording stand-in for the exchange library and the MySQL access
// library: one small table (rows by key, columns by name), every call
// recorded with its arguments as texts. It can fail a chosen call, leave a
// warning, cut texts at a width and give defaults to new rows. Installed
// for the lifetime of the object.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vorlan/engine/external_libraries.h"

// Replaces the functions of ExternalLibraries() with lambdas that record a call and then act on a
// small table in memory. Record runs first and decides whether the call fails, so failed calls are
// in the list too. The insertion functions of both libraries share Stage and the update functions
// share Update; they differ only in name and arguments. Tests set the public members before a call
// and read rows, columns and calls after it. Only one table is in force at a time, so nested
// objects must end in reverse order of their creation.
class TFakeExternalTable {
 public:
  struct Call {
    std::string name;
    std::vector<std::string> args;
  };

  // Saves the former functions before replacing them. The lambdas hold this pointer, so the object
  // must stay where it is while installed; copying is therefore deleted.
  TFakeExternalTable() {
    saved_ = ExternalLibraries();
    TDBExternalLibraries& l = ExternalLibraries();
    l.LoadKelmora = [this] { return kelmoraLoads; };
    l.LoadPentavel = [this] { return pentavelLoads; };
    l.ODBC_CLOSE_DBHANDLE = [this](int32_t link) {
      return Record("ODBC_CLOSE_DBHANDLE", {S(link)}) ? 1 : 0;
    };
    // A row is built over several calls, one per column. The clear flag starts a new row and the
    // execute flag writes it.
    l.ODBC_EXEC_ADDNEW = [this](int32_t link, const char* table, const char* key, const char* type,
                                const char* value, const char* field, int clear, int execute,
                                char* error, int size, int* newKey) {
      if (!Record("ODBC_EXEC_ADDNEW", {S(link), table, key, type, value, field, S(clear),
                                       S(execute), S(size)}))
        return Fail(error);
      return Stage(key, type, value, field, clear, execute, error, newKey);
    };
    l.ODBC_EXEC_UPDATE = [this](int32_t link, const char* table, const char* key, int id,
                                const char* type, const char* value, const char* field, int clear,
                                int execute, char* error, int size) {
      if (!Record("ODBC_EXEC_UPDATE", {S(link), table, key, S(id), type, value, field, S(clear),
                                       S(execute), S(size)}))
        return Fail(error);
      return Update(id, field, value, error);
    };
    // A missing row or cell is still a success, but leaves *out untouched, so the caller has to
    // set it beforehand. A found text is allocated with malloc and handed to the caller; allocated
    // counts these texts.
    l.ODBC_EXEC_GETVALUE = [this](int32_t link, const char* table, const char* field,
                                  const char* key, int id, char** out) {
      if (!Record("ODBC_EXEC_GETVALUE", {S(link), table, field, key, S(id)})) return 0;
      const auto row = rows.find(id);
      if (row == rows.end()) return 1;
      const auto cell = row->second.find(field);
      if (cell == row->second.end()) return 1;
      *out = static_cast<char*>(std::malloc(cell->second.size() + 1));
      std::memcpy(*out, cell->second.c_str(), cell->second.size() + 1);
      ++allocated;
      return 1;
    };
    l.ODBC_EXEC_DEL = [this](int32_t link, const char* table, const char* key, int id, char* error,
                             int size) {
      if (!Record("ODBC_EXEC_DEL", {S(link), table, key, S(id), S(size)})) return Fail(error);
      // Erasing a row that is not there does nothing, so the deletion succeeds all the same.
      rows.erase(id);
      return 1;
    };
    l.ODBC_EXEC_ADDFIELD = [this](int32_t link, const char* table, const char* field, int sqlType,
                                  int width, char* error, int size) {
      // Recorded even when the column exists, because Record stands first in the condition.
      if (!Record("ODBC_EXEC_ADDFIELD",
                  {S(link), table, field, S(sqlType), S(width), S(size)}) ||
          columns.count(field) != 0)
        return Fail(error);
      columns.insert(field);
      return 1;
    };
    l.ODBC_EXEC_DELETEFIELD = [this](int32_t link, const char* table, const char* field,
                                     char* error, int size) {
      if (!Record("ODBC_EXEC_DELETEFIELD", {S(link), table, field, S(size)}) ||
          columns.count(field) == 0)
        return Fail(error);
      columns.erase(field);
      // The cells go with the column, so a test can see whether the data of an old column
      // survived.
      for (auto& row : rows) row.second.erase(field);
      return 1;
    };
    // Only recorded: neither the columns nor the rows change, and an unknown old name is accepted.
    l.ODBC_EXEC_CHANGEFIELD = [this](int32_t link, const char* table, const char* old,
                                     const char* field, int sqlType, int width, char* error,
                                     int size) {
      if (!Record("ODBC_EXEC_CHANGEFIELD",
                  {S(link), table, old, field, S(sqlType), S(width), S(size)}))
        return Fail(error);
      return 1;
    };
    l.MySQLNewRec = [this](int32_t link, const char* database, const char* table, const char* key,
                           const char* type, const char* value, const char* field, int first,
                           int last, char* error, int size, int* newKey) {
      if (!Record("MySQLNewRec", {S(link), database, table, key, type, value, field, S(first),
                                  S(last), S(size)}))
        return Fail(error);
      return Stage(key, type, value, field, first, last, error, newKey);
    };
    l.MySQLUpdateRec = [this](int32_t link, const char* database, const char* table,
                              const char* key, int id, const char* type, const char* value,
                              const char* field, int first, int last, char* error, int size) {
      if (!Record("MySQLUpdateRec", {S(link), database, table, key, S(id), type, value, field,
                                     S(first), S(last), S(size)}))
        return Fail(error);
      return Update(id, field, value, error);
    };
    l.MySQLDelRec = [this](int32_t link, const char* database, const char* table, const char* key,
                           int id, char* error, int size) {
      if (!Record("MySQLDelRec", {S(link), database, table, key, S(id), S(size)}))
        return Fail(error);
      rows.erase(id);
      return 1;
    };
    l.MySQLDeleteCon = [this](int32_t link) { return Record("MySQLDeleteCon", {S(link)}) ? 1 : 0; };
  }
  // Puts the saved functions back; a database that still needs the fake must be destroyed before.
  ~TFakeExternalTable() { ExternalLibraries() = saved_; }
  TFakeExternalTable(const TFakeExternalTable&) = delete;
  TFakeExternalTable& operator=(const TFakeExternalTable&) = delete;

  // The names of the calls made, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.name);
    return names;
  }
  std::vector<Call> CallsOf(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls)
      if (call.name == name) found.push_back(call);
    return found;
  }

  bool kelmoraLoads = true;
  bool pentavelLoads = true;
  // Calls of this name fail (failAfter: only once that many succeeded).
  std::string failName;
  // Counted down by matching calls: with 1 the first one succeeds, and the second and all later
  // ones fail until the test changes the setting.
  int failAfter = 0;
  std::string errorText = "Fehlertext";
  // Left in the error buffer by a successful call when not empty.
  std::string warning;
  // Texts longer than this are cut when stored (0: no cut).
  size_t width = 0;
  // Values a new row gets in columns that were not given.
  std::map<std::string, std::string> defaults;

  // Sorted by key, so the last element gives the highest key when a new row is numbered.
  std::map<int, std::map<std::string, std::string>> rows;
  // Looked at only when columns are added or dropped. Insertions and updates store a cell under
  // any field name.
  std::set<std::string> columns;
  std::vector<Call> calls;
  int allocated = 0;

 private:
  static std::string S(long long v) { return std::to_string(v); }

  // Records the call; false when it is to fail.
  bool Record(const std::string& name, std::vector<std::string> args) {
    // The entry is made before the failure is decided, so tests find the failing call at the end
    // of the list.
    calls.push_back({name, std::move(args)});
    if (name != failName) return true;
    if (failAfter > 0) {
      --failAfter;
      return true;
    }
    return false;
  }
  int Fail(char* error) {
    // Copies up to 1023 characters and fills the rest with zeros. The last byte of a 1024-byte
    // buffer is left alone, so its ending is up to the caller.
    std::strncpy(error, errorText.c_str(), 1023);
    return 0;
  }
  // With a width of 255 a text of 300 characters is stored as its first 255; no error or warning
  // is given for it.
  std::string Cut(const char* value) const {
    std::string text = value;
    if (width > 0 && text.size() > width) text.resize(width);
    return text;
  }
  // As the exchange library: a value without type and text stages nothing.
  int Stage(const char* key, const char* type, const char* value, const char* field, int clear,
            int execute, char* error, int* newKey) {
    // Staged columns stay after an execution as well, so a new row without this flag would take
    // over the old cells.
    if (clear) staged_.clear();
    if (*type != '\0' || *value != '\0') staged_[field] = Cut(value);
    // A warning uses the same buffer as an error; only the return value 1 tells them apart.
    if (!warning.empty()) std::strncpy(error, warning.c_str(), 1023);
    if (!execute) return 1;
    // An empty table starts at 1; with rows 2 and 4 the next key is 5, so gaps are not filled.
    const int id = rows.empty() ? 1 : rows.rbegin()->first + 1;
    // Defaults come first, then staged values, then the key. Each later step overwrites the one
    // before, so a staged empty text beats a default and a given key is replaced.
    std::map<std::string, std::string> row = defaults;
    for (const auto& [name, text] : staged_) row[name] = text;
    row[key] = std::to_string(id);
    rows[id] = row;
    if (newKey != nullptr) *newKey = id;
    return 1;
  }
  // Writes one cell directly, without staging, so the first and last flags of an update are
  // recorded but have no effect. An unknown row fails with its own text, not errorText.
  int Update(int id, const char* field, const char* value, char* error) {
    const auto row = rows.find(id);
    if (row == rows.end()) {
      std::strncpy(error, "Der Datensatz wurde nicht gefunden!", 1023);
      return 0;
    }
    row->second[field] = Cut(value);
    return 1;
  }

  // The functions that were installed before this object.
  TDBExternalLibraries saved_;
  // Columns of the row being built, shared by the ODBC and MySQL insertions.
  std::map<std::string, std::string> staged_;
};
