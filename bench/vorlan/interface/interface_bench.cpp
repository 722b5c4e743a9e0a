// The calculator's road (10,000 rows of one new record and four values)
// through the loaded database library, beside the same work on the engine
// and SQLite's in-memory prepared INSERT of the same values.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "vorlan/engine/engine.h"
#include "bench/vorlan/interface/road.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

constexpr int kRows = kRoadRows;

struct TLoaded {
  void* library = dlopen(VORLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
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
    TDBManager db(1);
    for (const char* name : {"a", "b", "c", "d"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      db.InsertField(field, -1);
    }
    db.Clear(true, true);
    for (int row = 0; row < kRows; ++row) {
      TDBRecordData* record = db.NewRecord("");
      TDBCategoryData* entry = db.NewEntry(-2, record->recordId, false, -1, kEntryNone);
      db.cursor = entry->entryId;
      std::snprintf(text, sizeof text, "%d,67", row);
      for (int f = 0; f < 4; ++f) {
        TDBFieldInfo* field = db.GetField(f);
        std::string stored;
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
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int row = 0; row < kRows; ++row) {
      std::snprintf(text, sizeof text, "%d.67", row);
      for (int f = 1; f <= 4; ++f) sqlite3_bind_text(insert, f, text, -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);

}  // namespace
