// What the library-wide export lock costs on the calculator's road (and
// per call): the same linked exports with the lock and, switched off for
// measuring only, without it.
#include <benchmark/benchmark.h>

#include "bench/vorlan/interface/road.h"
#include "vorlan/interface/interface.h"

namespace {

const TRoadExports kLinked{&VORLAN_OpenDB,    &VORLAN_CloseDB,  &VORLAN_AddField,
                           &VORLAN_EmptyData, &VORLAN_AddRecord, &VORLAN_SetData};

void BM_RoadWithLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = true;
  for (auto _ : state) RunRoad(kLinked);
}
BENCHMARK(BM_RoadWithLock)->Unit(benchmark::kMillisecond);

void BM_RoadWithoutLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = false;
  for (auto _ : state) RunRoad(kLinked);
  vorlan_interface::g_exportLocking = true;
}
BENCHMARK(BM_RoadWithoutLock)->Unit(benchmark::kMillisecond);

// The lock alone: the cheapest export, with and without it.
void BM_LastErrorWithLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = true;
  for (auto _ : state) benchmark::DoNotOptimize(VORLAN_GetLastError());
}
BENCHMARK(BM_LastErrorWithLock);

void BM_LastErrorWithoutLock(benchmark::State& state) {
  vorlan_interface::g_exportLocking = false;
  for (auto _ : state) benchmark::DoNotOptimize(VORLAN_GetLastError());
  vorlan_interface::g_exportLocking = true;
}
BENCHMARK(BM_LastErrorWithoutLock);

}  // namespace
