// The row loop of the calculation worker, apart from any window: it
// computes one row per gross-wage step and hands it to a sink.
#pragma once

#include <atomic>

#include "tarvenko/calculator_form.h"

// Receives the rows of one run, on the thread that runs it.
class TableRowSink {
 public:
  virtual ~TableRowSink() = default;
  // Once before the first row: the progress bar's range, 0 to `range`
  // (at most 65535).
  virtual void BeginRows(int range) = 0;
  // Row `index` (from 0): the gross wage, wage tax, solidarity surcharge and
  // church tax as shown (2 decimals, thousands points). The texts are valid
  // during the call. `progress` is the position after this row.
  virtual void AddRow(int index, const char* const cells[4], int progress) = 0;
};

// The progress bar's largest range.
inline constexpr int kLargestProgressRange = 65535;

// Runs the table from settings.start to settings.end by settings.interval
// (the wage accumulated, so rounding errors add up as in the program),
// checking `cancel` before each row. Returns the number of rows made.
int RunTableRows(const TableSettings& settings, TableRowSink& sink,
                 const std::atomic<bool>& cancel);
