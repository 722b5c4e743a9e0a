// The per-cell text routines of printing and the query language:
// fixed-point numbers, thousands points, wildcard matching and
// formatting into a growing buffer.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"

// Times four text routines, each in its own loop with fixed or slowly changing input. Where a
// routine works on a heap buffer, the benchmark owns that buffer and frees it with delete[].
static void BM_FormatNumber(benchmark::State& state) {
  char out[64];
  long double value = 1234567.891L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(out, sizeof out, value, 2, true));
    value += 0.01L;
  }
}
BENCHMARK(BM_FormatNumber);

static void BM_GroupThousands(benchmark::State& state) {
  for (auto _ : state) {
    // Each pass starts again from ungrouped digits, so allocation and copying are measured too.
    char* text = new char[16];
    strcpy(text, "1234567,89");
    GroupThousands(text);
    benchmark::DoNotOptimize(text);
    delete[] text;
  }
}
BENCHMARK(BM_GroupThousands);

static void BM_MatchWildcard(benchmark::State& state) {
  // The leading x's are text the first * must skip before it reaches "steuer", so the argument
  // sets the search length.
  std::string text(static_cast<size_t>(state.range(0)), 'x');
  text += "Lohnsteuer 2007 Monat";
  int start = 0, length = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        MatchWildcard("*steuer*monat", text.c_str(), false, false, start, length, 0));
}
BENCHMARK(BM_MatchWildcard)->Arg(16)->Arg(1024);

static void BM_FormatToBuffer(benchmark::State& state) {
  // Starts null and is carried from pass to pass, then freed once after the loop.
  char* buffer = nullptr;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        FormatToBuffer(buffer, "[%s] = %d (%s)", "Bruttolohn bis", 42, "Jahr"));
  delete[] buffer;
}
BENCHMARK(BM_FormatToBuffer);

BENCHMARK_MAIN();
