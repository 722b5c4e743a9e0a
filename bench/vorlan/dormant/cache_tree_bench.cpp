// The cache's access update, RemoveKey then Insert, on 10^6 access records,
// against erase and insert on std::multiset.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "vorlan/dormant/animation/cache_access.h"

namespace {

constexpr int kCount = 1000000;

std::vector<TCacheAccessInfo> Records() {
  // One byte per record gives every Item a distinct address. The array is static because the
  // records returned still point into it.
  static std::vector<char> items(kCount);
  std::vector<TCacheAccessInfo> v(kCount);
  std::mt19937_64 rng(3);
  for (int i = 0; i < kCount; ++i) {
    v[static_cast<size_t>(i)].LastAccess = rng() % 100000000;
    v[static_cast<size_t>(i)].Item = &items[static_cast<size_t>(i)];
    v[static_cast<size_t>(i)].Resident = static_cast<uint8_t>(i % 2);
  }
  return v;
}

// records mirrors what the tree holds. A record must be removed while its fields still equal the
// stored copy, and only then changed and inserted again. The starting values of LastAccess are
// below 100000000, so each ++now is newer than all of them.
void BM_MtreeRemoveKeyInsert(benchmark::State& state) {
  std::vector<TCacheAccessInfo> records = Records();
  TCacheAccessTree tree;
  for (const auto& r : records) tree.Insert(r, 0);
  std::mt19937 rng(5);
  uint64_t now = 100000000;
  for (auto _ : state) {
    TCacheAccessInfo& r = records[rng() % kCount];
    tree.RemoveKey(r, 0);
    r.LastAccess = ++now;
    r.Count += 1.0;
    tree.Insert(r, 0);
  }
}
BENCHMARK(BM_MtreeRemoveKeyInsert)->Iterations(kCount);

void BM_MultisetEraseInsert(benchmark::State& state) {
  std::vector<TCacheAccessInfo> records = Records();
  std::multiset<TCacheAccessInfo> set(records.begin(), records.end());
  std::mt19937 rng(5);
  uint64_t now = 100000000;
  for (auto _ : state) {
    TCacheAccessInfo& r = records[rng() % kCount];
    // Erasing through the iterator removes one element; erasing by value would remove all equal
    // ones. The find must succeed, so r may change only afterwards.
    set.erase(set.find(r));
    r.LastAccess = ++now;
    r.Count += 1.0;
    set.insert(r);
  }
}
BENCHMARK(BM_MultisetEraseInsert)->Iterations(kCount);

}  // namespace

BENCHMARK_MAIN();
