// The calculator's road (10,000 rows of one new record and four values)
// through the loaded database library, beside the same work on the engine
// and SQLite's in-memory prepared INSERT of the same values; and opening a
// plain .dbd of 200,000 records through the library, beside saving it and
// SQLite reading the same rows from a file.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/engine/engine.h"
#include "bench/vorlan/interface/road.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

// Taken from road.h, so the engine and SQLite loops handle as many rows as RunRoad.
constexpr int kRows = kRoadRows;

// Owns one handle to the library. Function pointers taken from it must not be used after it is
// destroyed, since dlclose may unload the code.
struct TLoaded {
  void* library = dlopen(VORLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // F must be the pointer type of the named export, as the cast checks nothing. Test library
  // before calling: with glibc a null handle means RTLD_DEFAULT, and dlsym would search the
  // program itself.
  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
  }
  ~TLoaded() {
    if (library) dlclose(library);
  }
};

void BM_RoadThroughLibrary(benchmark::State& state) {
  TLoaded loaded;
  if (!loaded.library) {
    state.SkipWithError("libvorlan.so not loaded");
    return;
  }
  // The entries follow the member order of TRoadExports. They are looked up once, before the loop,
  // so dlsym isn't part of the measured time.
  const TRoadExports api{loaded.Get<decltype(&VORLAN_OpenDB)>("VORLAN_OpenDB"),
                         loaded.Get<decltype(&VORLAN_CloseDB)>("VORLAN_CloseDB"),
                         loaded.Get<decltype(&VORLAN_AddField)>("VORLAN_AddField"),
                         loaded.Get<decltype(&VORLAN_EmptyData)>("VORLAN_EmptyData"),
                         loaded.Get<decltype(&VORLAN_AddRecord)>("VORLAN_AddRecord"),
                         loaded.Get<decltype(&VORLAN_SetData)>("VORLAN_SetData")};
  for (auto _ : state) RunRoad(api);
}
BENCHMARK(BM_RoadThroughLibrary)->Unit(benchmark::kMillisecond);

void BM_RoadOnEngine(benchmark::State& state) {
  char text[32];
  for (auto _ : state) {
    // Created and destroyed inside the loop, so setup and teardown are timed, as opening and
    // closing are in RunRoad.
    TDBManager db(1);
    for (const char* name : {"a", "b", "c", "d"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      db.InsertField(field, -1);
    }
    // Stands at the same point as emptyData in RunRoad, after the fields and before the rows.
    db.Clear(true, true);
    for (int row = 0; row < kRows; ++row) {
      // A new row takes two steps here: the record that holds the values, then an entry that
      // refers to it by recordId.
      TDBRecordData* record = db.NewRecord("");
      TDBCategoryData* entry = db.NewEntry(-2, record->recordId, false, -1, kEntryNone);
      db.cursor = entry->entryId;
      // The same text with a decimal comma as in RunRoad, so row 12 gives "12,67".
      std::snprintf(text, sizeof text, "%d,67", row);
      for (int f = 0; f < 4; ++f) {
        TDBFieldInfo* field = db.GetField(f);
        std::string stored;
        // Turns the typed text into the stored form. The result goes to the field's valuePosition,
        // which need not equal f.
        field->type.ConvertToStorage(text, stored, false, nullptr);
        record->values[static_cast<size_t>(field->valuePosition)] = stored;
        record->modifiedTime = dbengine::EngineEnvironment().GetLocalTime();
        record->changed = 1;
      }
    }
  }
}
BENCHMARK(BM_RoadOnEngine)->Unit(benchmark::kMillisecond);

void BM_SqliteInsert(benchmark::State& state) {
  char text[32];
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(a REAL, b REAL, c REAL, d REAL)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    // One transaction around all rows, so SQLite doesn't commit after each insert.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int row = 0; row < kRows; ++row) {
      // A decimal point here, because the REAL columns turn "12.67" into a number but would keep
      // "12,67" as text.
      std::snprintf(text, sizeof text, "%d.67", row);
      // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the text, since the buffer
      // is reused for the next row.
      for (int f = 1; f <= 4; ++f) sqlite3_bind_text(insert, f, text, -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      // A stepped statement must be reset before new values can be bound to it.
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statement goes first, as sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);

// --- opening a plain file of 200,000 records ---

constexpr int kFileRecords = 200000;

// The values of row i: a title and four numbers with two decimals.
std::string FileTitle(int i) { return "Posten " + std::to_string(i); }
// For i = 1 and field = 0 the value is 7919: 7919 / 100 is 79, and 10 + 7919 % 90 is 99, giving
// "79.99". The part after the point runs from 10 to 99, so it has two digits without padding. The
// largest sum, for i = 199,999 and field 3, is 1,584,106,268 and still fits a 32-bit int.
std::string FileValue(int i, int field) {
  const int value = (i * 7919 + field * 104729) % 1000000;
  return std::to_string(value / 100) + "." + std::to_string(10 + value % 90);
}

// A .dbd file (neither packed nor encrypted) and an SQLite file of the same
// rows, made once through the library and SQLite, removed at exit.
class TFiles {
 public:
  TFiles() {
    char pattern[] = "/tmp/interface_bench_XXXXXX";
    if (mkdtemp(pattern)) folder_ = pattern;
    dbd = folder_ + "/posten.dbd";
    saved = folder_ + "/saved.dbd";
    sqlite = folder_ + "/posten.sqlite";
  }
  // The files go first because rmdir only removes an empty folder. Removing a file that was never
  // written just fails without effect.
  ~TFiles() {
    for (const std::string& path : {dbd, saved, sqlite}) std::remove(path.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  // The first successful call builds both files, and later calls return at once. The exports come
  // from the caller's TLoaded and are used only during this call, so each benchmark may pass its
  // own.
  bool Make(TLoaded& loaded) {
    if (made_) return true;
    auto openDB = loaded.Get<decltype(&VORLAN_OpenDB)>("VORLAN_OpenDB");
    auto closeDB = loaded.Get<decltype(&VORLAN_CloseDB)>("VORLAN_CloseDB");
    auto addField = loaded.Get<decltype(&VORLAN_AddField)>("VORLAN_AddField");
    auto addRecord = loaded.Get<decltype(&VORLAN_AddRecord)>("VORLAN_AddRecord");
    auto setData = loaded.Get<decltype(&VORLAN_SetData)>("VORLAN_SetData");
    auto save = loaded.Get<decltype(&VORLAN_Save)>("VORLAN_Save");
    VORLAN_DB db = openDB(nullptr, nullptr, 1, 0, nullptr, 2, 0, 1);
    for (const char* name : {"Menge", "Preis", "Rabatt", "Summe"}) {
      FieldDescription d = RoadNumberField(name);
      addField(db, &d, -1, 1);
    }
    sqlite3* peer = nullptr;
    sqlite3_open(sqlite.c_str(), &peer);
    // No journal and no syncing make the build faster. A crash could ruin the file, but it is only
    // temporary.
    sqlite3_exec(peer, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(peer, "CREATE TABLE t(title TEXT, a TEXT, b TEXT, c TEXT, d TEXT)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(peer, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(peer, "INSERT INTO t VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
    // One loop feeds both files the same title and value texts, so the later reads compare equal
    // rows.
    for (int i = 0; i < kFileRecords; ++i) {
      const std::string title = FileTitle(i);
      const int id = addRecord(db, -2, title.c_str(), 0, nullptr, -1, 1, nullptr);
      sqlite3_bind_text(insert, 1, title.c_str(), -1, SQLITE_TRANSIENT);
      for (int f = 0; f < 4; ++f) {
        const std::string value = FileValue(i, f);
        setData(db, f, value.c_str(), id, 0, nullptr, nullptr);
        // Parameter 1 is the title, so field 0 goes to parameter 2 and field 3 to parameter 5.
        sqlite3_bind_text(insert, f + 2, value.c_str(), -1, SQLITE_TRANSIENT);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(peer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(peer);
    // Only a save that returns 1 marks the files as made. Otherwise the calling benchmark is
    // skipped.
    made_ = save(db, dbd.c_str()) == 1;
    closeDB(db);
    return made_;
  }
  std::string dbd, saved, sqlite;

 private:
  std::string folder_;
  bool made_ = false;
};

// Built on first use and destroyed at normal program exit, so the benchmarks share one set of
// files.
TFiles& Files() {
  static TFiles files;
  return files;
}

void BM_OpenPlainFile(benchmark::State& state) {
  TLoaded loaded;
  // The files are built here if needed, before the loop and so outside the measured time.
  if (!loaded.library || !Files().Make(loaded)) return state.SkipWithError("no file");
  auto openDB = loaded.Get<decltype(&VORLAN_OpenDB)>("VORLAN_OpenDB");
  auto closeDB = loaded.Get<decltype(&VORLAN_CloseDB)>("VORLAN_CloseDB");
  for (auto _ : state) {
    VORLAN_DB db = openDB(Files().dbd.c_str(), nullptr, 1, 0, nullptr, 2, 1, 0);
    if (db == nullptr) return state.SkipWithError("open failed");
    state.PauseTiming();  // closing is not opening
    closeDB(db);
    state.ResumeTiming();
  }
  // Counts records rather than openings, so the report shows records per second.
  state.SetItemsProcessed(state.iterations() * kFileRecords);
}
BENCHMARK(BM_OpenPlainFile)->Unit(benchmark::kMillisecond);

void BM_SavePlainFile(benchmark::State& state) {
  TLoaded loaded;
  if (!loaded.library || !Files().Make(loaded)) return state.SkipWithError("no file");
  auto openDB = loaded.Get<decltype(&VORLAN_OpenDB)>("VORLAN_OpenDB");
  auto closeDB = loaded.Get<decltype(&VORLAN_CloseDB)>("VORLAN_CloseDB");
  auto save = loaded.Get<decltype(&VORLAN_Save)>("VORLAN_Save");
  // Opened once before the loop, so only saving is timed.
  VORLAN_DB db = openDB(Files().dbd.c_str(), nullptr, 1, 0, nullptr, 2, 0, 0);
  if (db == nullptr) return state.SkipWithError("open failed");
  for (auto _ : state) {
    // Written to a path of its own, which leaves the file that the open benchmark reads unchanged.
    if (save(db, Files().saved.c_str()) != 1) return state.SkipWithError("save failed");
  }
  closeDB(db);
  state.SetItemsProcessed(state.iterations() * kFileRecords);
}
BENCHMARK(BM_SavePlainFile)->Unit(benchmark::kMillisecond);

// SQLite reading every row of its file into memory, as the open does.
void BM_SqliteReadFile(benchmark::State& state) {
  TLoaded loaded;
  // The library is needed only because Make builds both files through it. The loop below uses
  // SQLite alone.
  if (!loaded.library || !Files().Make(loaded)) return state.SkipWithError("no file");
  struct Row {
    std::string texts[5];
  };
  // Opening, preparing, reading and closing all fall within the measured time.
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Files().sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT title, a, b, c, d FROM t", -1, &select, nullptr);
    std::vector<Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
      // The reference holds only until the next emplace_back, which may move the rows. The texts
      // are copied because SQLite's pointers end with the next step.
      Row& row = rows.emplace_back();
      for (int c = 0; c < 5; ++c)
        row.texts[c].assign(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                            static_cast<size_t>(sqlite3_column_bytes(select, c)));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // A short or failed read becomes an error instead of a fast result.
    if (rows.size() != kFileRecords) return state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kFileRecords);
}
BENCHMARK(BM_SqliteReadFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Each pair names a benchmark, the one it is set beside and a limit. The names are plain text, so
// renaming a benchmark above means changing it here too, and the compiler won't notice a mismatch.
int main(int argc, char** argv) {
  return peer_ratio::MainWithPairs(argc, argv,
                                   {{"BM_RoadThroughLibrary", "BM_SqliteInsert", false, "<= 4x"},
                                    {"BM_RoadOnEngine", "BM_SqliteInsert", false, "<= 4x"},
                                    {"BM_OpenPlainFile", "BM_SavePlainFile", false, "<= 1.5x"},
                                    {"BM_OpenPlainFile", "BM_SqliteReadFile", false, "<= 5x"}});
}
