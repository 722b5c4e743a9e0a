// A benchmark main that prints, after the usual table, how this library's
// benchmark compares with its peer's in the same run: the ratio of their
// times (medians when repeated), by CPU time and by real time, and each
// one's "mse" counter when it has one.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace peer_ratio {

struct Figures {
  double cpu = 0, real = 0, mse = -1;
};

class Reporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  Reporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      Figures& f = figures[r.run_name.function_name];
      f.cpu = r.GetAdjustedCPUTime();
      f.real = r.GetAdjustedRealTime();
      auto mse = r.counters.find("mse");
      if (mse != r.counters.end()) f.mse = mse->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Figures> figures;
};

// speedRatio: true to report the peer's time over ours (above 1: faster
// than the peer), false for ours over the peer's (below 1: faster).
inline int Main(int argc, char** argv, const char* ours, const char* peer, bool speedRatio, const char* target) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto a = reporter.figures.find(ours), b = reporter.figures.find(peer);
  if (a != reporter.figures.end() && b != reporter.figures.end() && a->second.cpu > 0 && b->second.cpu > 0) {
    const Figures& o = a->second;
    const Figures& p = b->second;
    double cpu = speedRatio ? p.cpu / o.cpu : o.cpu / p.cpu;
    double real = speedRatio ? p.real / o.real : o.real / p.real;
    std::printf("\n%s against %s: %s ratio %.2fx by CPU time, %.2fx by real time (target %s)\n", ours, peer,
                speedRatio ? "speed" : "time", cpu, real, target);
    if (o.mse >= 0 && p.mse >= 0) std::printf("mean squared error: %.1f against %.1f\n", o.mse, p.mse);
  } else {
    std::printf("\nno ratio: %s and %s did not both run\n", ours, peer);
  }
  benchmark::Shutdown();
  return 0;
}

// One comparison for MainWithPairs.
struct Pair {
  const char* ours;
  const char* peer;
  bool speedRatio;
  const char* target;
};

// Main for a program with several comparisons: each pair's ratio is
// printed after the table, in the order given.
inline int MainWithPairs(int argc, char** argv, const std::vector<Pair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const Pair& pair : pairs) {
    auto a = reporter.figures.find(pair.ours), b = reporter.figures.find(pair.peer);
    if (a == reporter.figures.end() || b == reporter.figures.end() || a->second.cpu <= 0 ||
        b->second.cpu <= 0) {
      std::printf("no ratio: %s and %s did not both run\n", pair.ours, pair.peer);
      continue;
    }
    const Figures& o = a->second;
    const Figures& p = b->second;
    const double cpu = pair.speedRatio ? p.cpu / o.cpu : o.cpu / p.cpu;
    const double real = pair.speedRatio ? p.real / o.real : o.real / p.real;
    std::printf("%s against %s: %s ratio %.2fx by CPU time, %.2fx by real time (target %s)\n",
                pair.ours, pair.peer, pair.speedRatio ? "speed" : "time", cpu, real, pair.target);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace peer_ratio
