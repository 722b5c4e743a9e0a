// Computations per second of the wage-tax computation on one core: a whole
// yearly table, gross 0 to 300,000 euro in steps of 36 euro, for each of
// the six tax classes, as the calculator's worker computes it row by row.
#include <benchmark/benchmark.h>

#include "tarvenko/steuer_berechnung.h"

namespace {

void YearlyTables(benchmark::State& state) {
  const int year = static_cast<int>(state.range(0));
  const int payPeriod = static_cast<int>(state.range(1));
  int64_t computations = 0;
  for (auto _ : state) {
    double sum = 0;
    for (int taxClass = 1; taxClass <= 6; ++taxClass) {
      for (double gross = 0; gross <= 300000; gross += 36) {
        CSteuerBerechnung calculation;
        calculation.Input.Wage = gross * 100;
        calculation.Input.PayPeriod = payPeriod;
        calculation.Input.TaxClass = taxClass;
        calculation.Input.ChurchTaxFlag = 1;
        calculation.Input.ChildAllowances = taxClass <= 4 ? 1 : 0;
        calculation.Year = year;
        calculation.TableStep = year == 2001 ? 54 : 36;
        calculation.Calculate();
        sum += calculation.Output.WageTax + calculation.Output.SolidaritySurcharge +
               calculation.Output.ChurchTaxBase;
        ++computations;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(computations);
  state.counters["computations_per_second"] =
      benchmark::Counter(static_cast<double>(computations), benchmark::Counter::kIsRate);
}

BENCHMARK(YearlyTables)
    ->ArgNames({"year", "period"})
    ->Args({2001, 1})
    ->Args({2002, 1})
    ->Args({2004, 1})
    ->Args({2005, 1})
    ->Args({2006, 1})
    ->Args({2007, 1})
    ->Args({2007, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
