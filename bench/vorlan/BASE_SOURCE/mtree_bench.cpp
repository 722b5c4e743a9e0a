// MTREE against the standard containers: 1,000,000 random inserts (against
// std::multiset), then 1,000,000 positional reads (against std::vector).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "vorlan/BASE_SOURCE/mtree.h"

namespace {

// Compares MTREE with a standard container on the same elements, first for inserting and then for
// reading by position. Keys and Positions build their data once from fixed seeds and hand out the
// same vectors afterwards, so both sides get identical input in identical order. The read
// benchmarks fill their container before timing starts and sum the keys so that the reads are not
// dropped.
constexpr int kCount = 1000000;

struct SortElement {  // the engine's 20-byte sort element
  int32_t Key;
  int32_t Rest[4];
  // Equality and order look at Key alone, so elements with the same Key but different Rest count
  // as duplicates.
  bool operator==(const SortElement& o) const { return Key == o.Key; }
  bool operator<(const SortElement& o) const { return Key < o.Key; }
};

const std::vector<SortElement>& Keys() {
  static const std::vector<SortElement> keys = [] {
    std::mt19937 rng(42);
    std::vector<SortElement> v(kCount);
    // The cast turns the upper half of the 32-bit range into negative keys. Rest[0] records the
    // insertion index.
    for (int i = 0; i < kCount; ++i) v[static_cast<size_t>(i)] = SortElement{static_cast<int32_t>(rng()), {i, 0, 0, 0}};
    return v;
  }();
  return keys;
}

const std::vector<int32_t>& Positions() {
  static const std::vector<int32_t> positions = [] {
    std::mt19937 rng(7);
    std::vector<int32_t> v(kCount);
    // The remainder lies between 0 and 999,999, so every position is a valid index into a
    // container of kCount elements.
    for (auto& p : v) p = static_cast<int32_t>(rng() % kCount);
    return v;
  }();
  return positions;
}

void BM_MTreeInsert(benchmark::State& state) {
  for (auto _ : state) {
    // A new tree per pass, so its destruction is timed as well, as is that of the multiset below.
    MTREE<SortElement> tree;
    for (const auto& k : Keys()) tree.Insert(k, 0);
    benchmark::DoNotOptimize(tree.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MTreeInsert)->Unit(benchmark::kMillisecond);

void BM_MultisetInsert(benchmark::State& state) {
  for (auto _ : state) {
    std::multiset<SortElement> set;
    for (const auto& k : Keys()) set.insert(k);
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultisetInsert)->Unit(benchmark::kMillisecond);

void BM_MTreeGetAt(benchmark::State& state) {
  MTREE<SortElement> tree;
  for (const auto& k : Keys()) tree.Insert(k, 0);
  for (auto _ : state) {
    int64_t sum = 0;
    SortElement e{};
    for (int32_t p : Positions()) {
      tree.GetAt(p, &e);
      sum += e.Key;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MTreeGetAt)->Unit(benchmark::kMillisecond);

void BM_VectorAt(benchmark::State& state) {
  std::vector<SortElement> sorted = Keys();
  // The stable sort keeps elements with equal keys in insertion order, as std::multiset does.
  std::stable_sort(sorted.begin(), sorted.end());
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t p : Positions()) sum += sorted[static_cast<size_t>(p)].Key;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorAt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
