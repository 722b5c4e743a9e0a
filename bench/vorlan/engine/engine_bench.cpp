// Speed of the engine's commonest operations: id lookups, value
// conversions and comparisons, new records and identity lookups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/identity.h"

namespace {

// Measures single engine calls in tight loops, with the data prepared before the loop or while
// timing is paused. The first argument of a lookup benchmark is the number of items and the second
// goes to the TDBManager constructor. Lookups step by 7919, a prime that shares no factor with the
// counts, so they jump about and reach each item before repeating one: with 10,000 items the
// positions run 0, 7919, 5838.
void BM_EntryLookup(benchmark::State& state) {
  TDBManager db(static_cast<int>(state.range(1)));
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) db.NewEntry(-2, -1, false, -1, -1);
  int32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.GetEntry(id));
    id = (id + 7919) % count;
  }
}
BENCHMARK(BM_EntryLookup)->Args({10000, 1})->Args({100000, 1})->Args({100000, 2});

void BM_ConvertNumber(benchmark::State& state) {
  TDBFieldInfo field;
  field.type.dataType = kDataTypeNumber;
  std::string out;
  for (auto _ : state) {
    field.type.ConvertToStorage("1.234.567,891", out, true, nullptr);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ConvertNumber);

void BM_ConvertDate(benchmark::State& state) {
  TDBFieldInfo field;
  field.type.dataType = kDataTypeDate;
  std::string out;
  for (auto _ : state) {
    field.type.ConvertToStorage("24.12.07", out, true, nullptr);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ConvertDate);

void BM_CompareDates(benchmark::State& state) {
  TDBFieldInfo field;
  field.type.dataType = kDataTypeDateTime;
  for (auto _ : state) {
    // The first date is the later one, although its text starts with the smaller character, so a
    // plain text comparison would give the opposite order.
    benchmark::DoNotOptimize(TDataTypeInfo::CompareValues(&field, "1.2.2007.10.11.12.0",
                                                          "31.1.2007.23.59.59.999", false, false,
                                                          false, nullptr, nullptr));
  }
}
BENCHMARK(BM_CompareDates);

void BM_NewRecord(benchmark::State& state) {
  for (auto _ : state) {
    // Each pass gets an empty database with four fields, so records do not pile up from pass to
    // pass; only the 1000 NewRecord calls are timed.
    state.PauseTiming();
    auto db = std::make_unique<TDBManager>(2);
    for (const char* name :
         {"Bruttolohn bis", "Lohnsteuer", "Solidaritätszuschlag", "Kirchensteuer"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      db->InsertField(field, -1);
    }
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(db->NewRecord("Zeile"));
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  // Makes the reported rate one per record instead of one per pass of 1000.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NewRecord);

void BM_FindIdentity(benchmark::State& state) {
  TDBManager db(static_cast<int>(state.range(1)));
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> keys;
  // The identifiers are copied, so the loop searches with its own strings and not with the
  // record's storage.
  for (int i = 0; i < count; ++i) keys.push_back(db.NewRecord("r")->identifier);
  // Called once all records exist, and before the first FindIdentity, so that the timed calls are
  // lookups alone.
  db.InitIdentity();
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.FindIdentity(keys[next].c_str()));
    next = (next + 7919) % keys.size();
  }
}
BENCHMARK(BM_FindIdentity)->Args({10000, 1})->Args({100000, 2});

}  // namespace
