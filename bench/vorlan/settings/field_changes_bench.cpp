// Applying the data-field page's edits to 100,000 records of 20 text
// fields: one deletion, beside SQLite dropping a column of the same rows in
// memory, and a full apply (a deletion, an addition with an initial value,
// 10 moves and 5 renames), which the user waits for at OK. Each run starts
// from a freshly built database; only the apply is timed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/field_changes.h"

namespace {

// Applies edits of a database's field list to many records, with SQLite's DROP COLUMN as the
// yardstick for a single deletion. An iteration builds its data with the timer paused, edits
// working copies of the fields as a settings page would, and then hands the new order and the
// deleted serials to ApplyFieldChanges. Rebuilding is needed because an apply changes the
// database. The result is checked, again with the timer paused, so that an apply without effect is
// reported as an error.
constexpr int kRecords = 100000;
constexpr int kFields = 20;

// Gives each cell its own text, the same for both databases: record 7, field 3 is "W7-3".
std::string ValueOf(int record, int field) {
  return "W" + std::to_string(record) + "-" + std::to_string(field);
}

// Creates fields "Feld0" to "Feld19" and then the records; the caller owns the result.
std::unique_ptr<TDBManager> BuildDatabase() {
  auto db = std::make_unique<TDBManager>();
  for (int f = 0; f < kFields; ++f) {
    TDBFieldInfo field;
    field.name = "Feld" + std::to_string(f);
    db->InsertField(field, -1);
  }
  for (int r = 0; r < kRecords; ++r) {
    TDBRecordData* record = db->NewRecord("");
    // In a newly built database the loop index serves as the value position, since the fields were
    // inserted in this order.
    for (int f = 0; f < kFields; ++f) record->SetValue(f, ValueOf(r, f).c_str());
  }
  return db;
}

// The page's working copies of every field, in the database's order.
std::vector<std::unique_ptr<TDBFieldInfo>> CopiesOf(const TDBManager& db) {
  std::vector<std::unique_ptr<TDBFieldInfo>> copies;
  // Copying the field info brings its serial along, which the callers read to name the deleted
  // field.
  for (int i = 0; i < db.GetFieldCount(); ++i) copies.push_back(std::make_unique<TDBFieldInfo>(*db.GetField(i)));
  return copies;
}

// The pointers do not own the fields, so the copies have to live until the apply is done. Call
// this after the edits, because it captures the order at that moment.
std::vector<TDBFieldInfo*> Pointers(const std::vector<std::unique_ptr<TDBFieldInfo>>& copies) {
  std::vector<TDBFieldInfo*> pointers;
  for (const auto& copy : copies) pointers.push_back(copy.get());
  return pointers;
}

void BM_ApplyOneDeletion(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TDBManager> db = BuildDatabase();
    auto copies = CopiesOf(*db);
    // The serial has to be read before the erase below destroys the copy.
    const std::vector<uint32_t> deleted{copies[5]->serial};
    // The order then lists 19 fields, and the removed one is passed through `deleted`.
    copies.erase(copies.begin() + 5);
    std::vector<TDBFieldInfo*> order = Pointers(copies);
    state.ResumeTiming();
    ApplyFieldChanges(*db, nullptr, order, deleted);
    state.PauseTiming();
    if (db->GetFieldCount() != kFields - 1) state.SkipWithError("the field was not deleted");
    // Destroyed while the timer is paused, so freeing 100,000 records is not measured.
    db.reset();
    state.ResumeTiming();
  }
}
// Five repetitions of three iterations, reported as aggregates rather than single runs.
BENCHMARK(BM_ApplyOneDeletion)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Stops the program on an SQL error, since timings from a half-built table would mean nothing.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    std::abort();
  }
}

// Returns an open in-memory database that the caller closes. The columns are c0 to c19, with one
// placeholder for each.
sqlite3* BuildTable() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string create = "CREATE TABLE t(";
  std::string insert = "INSERT INTO t VALUES(";
  for (int f = 0; f < kFields; ++f) {
    // The separator is left out before the first column, giving "c0 TEXT, c1 TEXT" and so on.
    create += (f ? ", c" : "c") + std::to_string(f) + " TEXT";
    insert += f ? ", ?" : "?";
  }
  Exec(db, (create + ")").c_str());
  Exec(db, "BEGIN");
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr);
  for (int r = 0; r < kRecords; ++r) {
    for (int f = 0; f < kFields; ++f) {
      const std::string value = ValueOf(r, f);
      // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because value dies at the end
      // of this pass. Parameters count from 1, hence f + 1.
      sqlite3_bind_text(statement, f + 1, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  Exec(db, "COMMIT");
  return db;
}

void BM_SqliteDropColumn(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = BuildTable();
    state.ResumeTiming();
    // Column c5 corresponds to the field at index 5 that BM_ApplyOneDeletion removes.
    Exec(db, "ALTER TABLE t DROP COLUMN c5");
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SqliteDropColumn)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The working copies go through the steps in a fixed order, and each step's indexes refer to the
// list the previous one left behind.
void BM_ApplyFullEdit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TDBManager> db = BuildDatabase();
    auto copies = CopiesOf(*db);
    const std::vector<uint32_t> deleted{copies[0]->serial};
    copies.erase(copies.begin());
    // Ten fields moved to the end, five renamed, one new with a value.
    for (int i = 0; i < 10; ++i) {
      // Moving the owner out first leaves an empty slot to erase. After ten rounds the list runs
      // Feld11 to Feld19 and then Feld1 to Feld10.
      auto copy = std::move(copies.front());
      copies.erase(copies.begin());
      copies.push_back(std::move(copy));
    }
    // Indexes 0, 3, 6, 9 and 12 hit Feld11, Feld14, Feld17, Feld1 and Feld4, so moved and unmoved
    // fields are both renamed.
    for (int i = 0; i < 5; ++i) copies[static_cast<size_t>(i * 3)]->name += " neu";
    // Built from scratch and not copied, so it has no counterpart in the database yet.
    auto added = std::make_unique<TDBFieldInfo>();
    added->name = "Zusatz";
    added->type.initialValue = "leer";
    copies.push_back(std::move(added));
    std::vector<TDBFieldInfo*> order = Pointers(copies);
    state.ResumeTiming();
    ApplyFieldChanges(*db, nullptr, order, deleted);
    state.PauseTiming();
    // One field went and one came, so the count is 20 before and after; the name at the end is
    // what shows that the edit took effect.
    if (db->GetFieldCount() != kFields || db->GetField(kFields - 1)->name != "Zusatz") {
      state.SkipWithError("the edit was not applied");
    }
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyFullEdit)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
