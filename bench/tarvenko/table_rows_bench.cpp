// The worker's row loop without windows: 10,000 rows of a yearly table,
// computed and formatted.
#include <benchmark/benchmark.h>

#include <atomic>

#include "tarvenko/table_run.h"

namespace {

// Runs the row loop against a sink that keeps no rows. The form is turned into settings once,
// outside the timing, and each pass hands a fresh sink to RunTableRows. Adding up one character
// per row makes the result depend on the formatted cells.
class CountingSink : public TableRowSink {
 public:
  void BeginRows(int) override {}
  void AddRow(int, const char* const cells[4], int) override { bytes += cells[1][0]; }
  int bytes = 0;
};

void BM_YearlyTableRows(benchmark::State& state) {
  CalculatorForm form;
  form.start_text = "0";
  form.end_text = "99990";
  form.interval_text = "10";
  form.birth_text = "15.06.1970";
  form.year_index = 3;
  form.period_index = 0;
  form.class_index = 0;
  form.church_index = 2;
  form.social_index = 0;
  form.child_text = "0";
  TableSettings settings;
  BuildTableSettings(form, &settings);
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    CountingSink sink;
    int rows = RunTableRows(settings, sink, cancel);
    benchmark::DoNotOptimize(sink.bytes);
    // From 0 to 99990 in steps of 10 makes 99990 / 10 + 1 = 10,000 rows.
    state.counters["rows"] = rows;
  }
}
BENCHMARK(BM_YearlyTableRows)->Unit(benchmark::kMillisecond);

}  // namespace
