// What the library-wide export lock costs on the calculator's road (four
// number fields, 10,000 rows of one new record and four values): the same
// exports called with the lock and, switched off for measuring only,
// without it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "vorlan/interface/interface.h"

namespace {

constexpr int kRows = 10000;

void Road() {
  char text[32];
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  for (const char* name : {"a", "b", "c", "d"}) {
    FieldDescription d{};
    d.dataType = 1;
    d.maxChars = -1;
    d.decimals = 2;
    d.mayBeEmpty = 1;
    d.duplicatesAllowed = 1;
    d.name = name;
    VORLAN_AddField(db, &d, -1, 1);
  }
  VORLAN_EmptyData(db, 1);
  for (int row = 0; row < kRows; ++row) {
    const int id = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
    std::snprintf(text, sizeof text, "%d,67", row);
    for (int field = 0; field < 4; ++field) VORLAN_SetData(db, field, text, id, 0, nullptr, nullptr);
  }
  VORLAN_CloseDB(db);
}

void BM_RoadWithLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = true;
  for (auto _ : state) Road();
}
BENCHMARK(BM_RoadWithLock)->Unit(benchmark::kMillisecond);

void BM_RoadWithoutLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = false;
  for (auto _ : state) Road();
  vorlan_interface::g_exportLocking = true;
}
BENCHMARK(BM_RoadWithoutLock)->Unit(benchmark::kMillisecond);

}  // namespace
