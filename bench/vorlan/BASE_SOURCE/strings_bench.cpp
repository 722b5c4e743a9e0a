// TUSStrings::Add on a long list of distinct texts, as when a text file is
// read into its lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace {

void BM_USStringsAddLines(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int64_t i = 0; i < state.range(0); ++i) lines.push_back("Zeile " + std::to_string(i));
  for (auto _ : state) {
    TUSStrings list(true);
    for (const auto& line : lines) list.Add(line);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_USStringsAddLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
