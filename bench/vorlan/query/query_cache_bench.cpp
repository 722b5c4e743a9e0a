// «\eval{Betrag|>|100} and \eval{Name|*=|"er"|4}» as a bound query over a
// database of 1,000,000 records (Matches per entry), and SQLite counting
// the same rows with the same condition in memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/query/query_cache.h"

namespace {

// Matches a bound query against each entry of a large database and has SQLite count the same rows
// under the equivalent condition. Data supplies the generated texts to both sides; TestDatabase
// loads them into a TDBManager and keeps the entry ids that the benchmark walks through. main
// passes the benchmark names in pairs to the peer-ratio runner, which takes the place of the
// library's own main.
constexpr int kRecords = 1000000;

// Parallel columns: names[i] and amounts[i] belong to record i. Amounts exist as text alone here;
// the SQLite side converts them while loading.
struct Data {
  std::vector<std::string> names;
  std::vector<std::string> amounts;  // stored form, "123.45"
};

const Data& Rows() {
  static const Data data = [] {
    static const char* const names[] = {"Meier",    "Schmidt", "Fischer", "Wagner", "Becker",
                                        "Hoffmann", "Koch",    "Richter", "Wolf",   "Braun"};
    Data made;
    // The seed and the steps are those of query_bench.cpp, so both benchmarks filter the same
    // sequence of amounts and names.
    unsigned state = 12345;
    for (int i = 0; i < kRecords; ++i) {
      state = state * 1103515245u + 12345u;
      // Drops the low eight bits and keeps 0 to 19999, that is amounts up to "199.99".
      const int cents = static_cast<int>((state >> 8) % 20000);
      char text[32];
      std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
      made.amounts.emplace_back(text);
      made.names.emplace_back(names[(state >> 4) % 10]);
    }
    return made;
  }();
  return data;
}

struct Database {
  TDBManager db{3};
  std::vector<EntryId> entries;
};

Database& TestDatabase() {
  // Created on first use and not deleted, so no time goes into tearing down a million records at
  // exit.
  static Database* database = [] {
    auto* made = new Database;
    TDBManager& db = made->db;
    const struct {
      const char* name;
      int16_t type;
    } fields[] = {{"Name", kDataTypeText},
                  {"Betrag", kDataTypeNumber},
                  {"Geboren", kDataTypeDate},
                  {"Aktiv", kDataTypeYesNo},
                  {"1. Preis (EUR)", kDataTypeNumber}};
    // The insertion order matters: the loop below reaches "Name" as field 0 and "Betrag" as field
    // 1. The other three fields get no values.
    for (const auto& f : fields) {
      TDBFieldInfo field;
      field.name = f.name;
      field.type.dataType = f.type;
      db.InsertField(field, -1);
    }
    const Data& rows = Rows();
    std::vector<TDBCategoryData*> made_entries;
    made_entries.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      TDBRecordData* record = db.NewRecord("r");
      // Writes straight into the record's value slots, located through each field's valuePosition.
      record->values[db.GetField(0)->valuePosition] = rows.names[i];
      record->values[db.GetField(1)->valuePosition] = rows.amounts[i];
      made_entries.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
      // Matches() takes entry ids, so they are gathered here in record order.
      made->entries.push_back(made_entries.back()->entryId);
    }
    db.AddEntriesToViews(made_entries, false);
    return made;
  }();
  return *database;
}

// The query is constructed once, and its compileError has to be checked before Matches is called.
// The expression names its fields by their database names, so renaming a field in TestDatabase
// would require a change here too.
void BM_QueryCacheMatches(benchmark::State& state) {
  Database& database = TestDatabase();
  QX_QueryCache query(&database.db, "\\eval{Betrag|>|100} and \\eval{Name|*=|\"er\"|4}", false);
  if (query.compileError != nullptr) {
    state.SkipWithError(query.compileError);
    return;
  }
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    // The result is added as a number, so each matching entry raises the count by one.
    for (EntryId entry : database.entries) matches += query.Matches(entry);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_QueryCacheMatches)->Unit(benchmark::kMillisecond);

// The table is filled before the loop, so the timing covers the counting query alone.
void BM_SqliteUpperLike(benchmark::State& state) {
  const Data& rows = Rows();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t(name TEXT, betrag REAL)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  for (int i = 0; i < kRecords; ++i) {
    // The strings live in the static Data, so SQLite may refer to them without a copy.
    sqlite3_bind_text(insert, 1, rows.names[i].c_str(), -1, SQLITE_STATIC);
    // Parsing the text happens during loading, so the comparison in the query works on numbers.
    sqlite3_bind_double(insert, 2, std::stod(rows.amounts[i]));
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*) FROM t WHERE (betrag > 100 AND upper(name) LIKE '%ER%')",
                     -1, &count, nullptr);
  int64_t matches = 0;
  for (auto _ : state) {
    sqlite3_reset(count);
    if (sqlite3_step(count) == SQLITE_ROW) matches = sqlite3_column_int64(count, 0);
    benchmark::DoNotOptimize(matches);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteUpperLike)->Unit(benchmark::kMillisecond);

}  // namespace

// The second pair names benchmarks that query_bench.cpp registers. That file defines no main, so
// the pair depends on both being linked into one program.
int main(int argc, char** argv) {
  return peer_ratio::MainWithPairs(
      argc, argv,
      {{"BM_QueryCacheMatches", "BM_SqliteUpperLike", false, "<= 1.2x"},
       {"BM_FilterExpression", "BM_SqliteFilter", false, "<= 1.2x"}});
}
