// A query bound to one open database and its current entry: the constants,
// the built-in functions, the fields under identifier forms of their names,
// filter texts with "\eval{" terms, and the test whether an entry matches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/engine/items.h"
#include "vorlan/query/query.h"

class TDBManager;

// One file opened by WriteTextFile; it stays open until the query ends.
struct TQXWriteTextFile {
  std::string fileName;
  int descriptor = -1;
};

// The services the query takes from components built on top of it. Each
// is a hook its component installs; until then the stand-ins apply.
struct TQXQueryHooks {
  // The query text of the database's named filter; false when there is no
  // such filter. Stand-in: none (no filter is found).
  std::function<bool(TDBManager&, const char* name, std::string& text)> filterQueryText;
  // The calculation text of the database's calculation settings entry of
  // that name (ignoring case); false when there is none. Stand-in: none.
  std::function<bool(TDBManager&, const char* name, std::string& text)> calculationText;
  // Writes a value as the records export does (index, text, entry, with
  // check); true on success. Stand-in: the stored form with check, stored
  // in the entry's record (4095: the entry's text).
  std::function<bool(TDBManager&, int index, const char* text, EntryId entry)> setData;
};

TQXQueryHooks& QueryHooks();

// The identifier form of a field name: characters that the language uses
// become one letter each, a leading digit gets "_" in front.
std::string MakeQueryIdentifier(const std::string& name);

class QX_QueryCache : public QueryExpr {
 public:
  // Filter mode (declareAllFields false): text is expanded and compiled.
  // Script mode: every field is declared, nothing compiled.
  QX_QueryCache(TDBManager* database, const std::string& text, bool declareAllFields);
  ~QX_QueryCache() override;

  // Evaluates the query for entry. The first failure stays: compileError
  // holds it and every later call answers false.
  bool Matches(EntryId entry);

  QX_Message GetField(char*& out, int index) override;
  // Texts and numbers are read in place; dates and links shown by their
  // display text are not.
  bool PeekField(int index, const char*& text) override;
  QX_Message SetField(int index, const char* text) override;

  EntryId currentEntry = kEntryNone;
  QX_Message compileError = nullptr;
  std::string expandedText;
  bool testMode = false;
  int setCount = 0;
  // Files and the clipboard are reached only when this is set: by callers
  // that run a script the user chose to run. Filter texts come from files.
  bool allowExternalAccess = false;

  // For the built-in functions.
  TDBManager* Database() const { return database_; }
  char* SetResult(const std::string& text);
  std::string clipboardText;
  bool clipboardUsed = false;
  std::vector<EntryId> resultList;
  std::vector<TQXWriteTextFile> openFiles;
  std::vector<int> linkFlags;

 private:
  void Expand(std::string& text, std::vector<std::string>& fieldsToDeclare);
  // The stored text of field for the current entry, or null.
  const std::string* StoredValue(const TDBFieldInfo* field) const;
  bool LinkShownAsStored(int index) const;

  TDBManager* database_;
  std::unique_ptr<char[]> result_;
  size_t resultSize_ = 0;
  // While Matches evaluates: the entry and its record, resolved once.
  bool matching_ = false;
  EntryId matchEntry_ = kEntryNone;
  const TDBRecordData* matchRecord_ = nullptr;
};

// Defines the 19 built-in functions in the query's own table.
void DefineQueryBuiltins(QX_QueryCache& query);

// The number of temporary queries (DBInitResult, DBInclude) that may nest.
constexpr int kMaxTemporaryQueryDepth = 16;
