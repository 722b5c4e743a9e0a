// The worker's row loop: one computation per gross-wage step.
#include "tarvenko/table_run.h"

#include <cmath>

#include "tarvenko/number_text.h"

namespace {

// Maps the step count of a run onto a progress range of at most 65535.
class ProgressScale {
 public:
  ProgressScale(double start, double end, double interval) : start_(start), interval_(interval) {
    steps_ = std::floor((end - start) / interval);
    // Written as a negation so that NaN, as from 0/0 with a zero interval, becomes 0 along with
    // negative counts.
    if (!(steps_ > 0)) steps_ = 0;
    // The comparison runs on the double, since converting a value too large for int is undefined.
    range_ = steps_ > kLargestProgressRange ? kLargestProgressRange : static_cast<int>(steps_);
  }
  int range() const { return range_; }
  int PositionOf(double current) const {
    if (steps_ == 0) return 0;
    double position = std::floor((current - start_) / interval_);
    // Long runs are squeezed into the range: with 100000 steps, step 50000 lands on 50000 * 65535
    // / 100000 = 32767.
    if (steps_ > kLargestProgressRange)
      position = std::floor(position * kLargestProgressRange / steps_);
    if (!(position > 0)) return 0;
    // The position after the last row can pass the end: 0 to 10 by 5 has 2 steps but 3 rows, and
    // the third would report 3.
    return position > range_ ? range_ : static_cast<int>(position);
  }

 private:
  double start_;
  double interval_;
  double steps_;
  int range_;
};

}  // namespace

int RunTableRows(const TableSettings& settings, TableRowSink& sink,
                 const std::atomic<bool>& cancel) {
  ProgressScale progress(settings.start, settings.end, settings.interval);
  sink.BeginRows(progress.range());
  // A private copy, as only the wage changes from row to row and the settings stay as given.
  CInputParms record = settings.record;
  char cells[4][kNumberBufferSize];
  const char* const cell_pointers[4] = {cells[0], cells[1], cells[2], cells[3]};
  int rows = 0;
  double current = settings.start;
  // The end wage is included. A start above the end gives no rows, though BeginRows has already
  // been called.
  while (current <= settings.end && !cancel.load()) {
    // The record takes the wage times 100, so 25.5 goes in as 2550, while the row shows 25.5
    // itself.
    record.Wage = current * 100;
    TaxFigures figures = ComputeTax(record, settings.year, settings.church_rate);
    FormatNumber(cells[0], current, 2, true, true);
    FormatNumber(cells[1], figures.wage_tax, 2, true, true);
    FormatNumber(cells[2], figures.surcharge, 2, true, true);
    FormatNumber(cells[3], figures.church_tax, 2, true, true);
    // Computed before AddRow because the sink is told the position after this row.
    const double next = current + settings.interval;
    sink.AddRow(rows, cell_pointers, progress.PositionOf(next));
    ++rows;
    // Guards a step that no longer changes the wage.
    if (next == current) break;
    current = next;
  }
  return rows;
}
