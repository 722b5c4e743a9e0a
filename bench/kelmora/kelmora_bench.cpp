// SELECT * of a 1,000,000-row, 5-column CSV through the text driver,
// against SQLite's prepared INSERT of the same rows into an in-memory table
// plus a SELECT of them, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/mfc/mfc_database.h"

namespace {

// Measures how long a recordset takes to walk a large CSV file in blocks, and sets that beside a
// full SQLite round trip. The fixture writes the CSV and the ODBC configuration and keeps the same
// values in memory, where the SQLite side gets its input. Both benchmarks fetch the fixture ahead
// of their loop, so building it is not timed, and both check the row count to catch a run that
// read too little.
constexpr int kRows = 1000000;
// Serves as section name in odbcinst.ini and as DRIVER in the connection string; the two must
// match exactly for the driver to be found.
const char kDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

struct Fixture {
  std::string folder;
  // Stored by column: rows[c][i] is column c of row i.
  std::vector<std::string> rows[5];
  Fixture() {
    const char* tmp = getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelmora-bench-XXXXXX";
    if (!mkdtemp(folder.data())) abort();
    FILE* ini = fopen((folder + "/odbcinst.ini").c_str(), "w");
    fprintf(ini, "[%s]\nDriver=%s\n", kDriver, KELMORA_BENCH_TEXT_DRIVER);
    fclose(ini);
    fclose(fopen((folder + "/odbc.ini").c_str(), "w"));
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
    FILE* csv = fopen((folder + "/daten.csv").c_str(), "w");
    fprintf(csv, "Nummer;Name;Ort;Betrag;Code\n");
    for (int i = 0; i < kRows; ++i) {
      // Row 1234 becomes "1234;Name 257;Ort 55;234,34;C10". The comma in the amount does not clash
      // with the separator, which is a semicolon.
      std::string values[5] = {std::to_string(i), "Name " + std::to_string(i % 977), "Ort " + std::to_string(i % 131),
                               std::to_string(i % 1000) + "," + std::to_string(i % 100), "C" + std::to_string(i % 17)};
      fprintf(csv, "%s;%s;%s;%s;%s\n", values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str(),
              values[4].c_str());
      for (int c = 0; c < 5; ++c) rows[c].push_back(values[c]);
    }
    fclose(csv);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

class AllColumns : public CRecordset {
 public:
  using CRecordset::CRecordset;
  // Binds the five columns to blocks of cells, 32 bytes per value. The pointers are passed by
  // address and start as null, leaving it to the recordset to supply the buffers.
  void DoBulkFieldExchange(CFieldExchange* fx) override {
    for (int c = 0; c < 5; ++c) RFX_Text_Bulk(fx, "c", &values[c], &lengths[c], 32);
  }
  LPSTR values[5] = {};
  long* lengths[5] = {};
};

void BM_TextDriverSelectAll(benchmark::State& state) {
  Fixture& data = Data();
  for (auto _ : state) {
    CDatabase db;
    std::string connect = std::string("DRIVER={") + kDriver + "};DBQ=" + data.folder + ";COLNAMEHEADER=TRUE;";
    db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog | CDatabase::openReadOnly);
    AllColumns set(&db);
    // Has to be set before Open. With 500 rows per block, the million rows take 2000 fetches.
    set.SetRowsetSize(500);
    set.Open(CRecordset::forwardOnly, "SELECT * FROM [daten.csv]", CRecordset::readOnly | CRecordset::useMultiRowFetch);
    long rows = 0;
    while (!set.IsEOF()) {
      // Under useMultiRowFetch, MoveNext advances by a whole block, so the rows are counted per
      // block and not per call.
      rows += static_cast<long>(set.GetRowsFetched());
      set.MoveNext();
    }
    if (rows != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_TextDriverSelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteInsertAndSelect(benchmark::State& state) {
  Fixture& data = Data();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t (a TEXT, b TEXT, c TEXT, d TEXT, e TEXT)", nullptr, nullptr, nullptr);
    // Keeps the inserts in one transaction and so avoids the overhead of a commit per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      for (int c = 0; c < 5; ++c) {
        const std::string& v = data.rows[c][static_cast<size_t>(i)];
        // The text is bound without a copy, which the fixture's lifetime allows.
        sqlite3_bind_text(insert, c + 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr);
    long rows = 0, bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < 5; ++c) bytes += sqlite3_column_bytes(select, c);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (rows != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_SqliteInsertAndSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
