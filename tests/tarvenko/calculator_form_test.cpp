/*
 * Follows a form from its raw texts and list indexes to table rows and severance figures.
 * BuildTableSettings turns the form into settings, and RunTableRows hands each finished row to a
 * sink while it watches a cancel flag. CheckTableForm and TableRowCount judge the same form
 * without running it. Where tax amounts are compared, the expected ones come from calling the
 * computation directly, so these tests pin the wiring and the units rather than the tax law.
 */
#include "tarvenko/calculator_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tarvenko/number_text.h"
#include "tarvenko/table_run.h"

namespace {

// Collects the rows of a run; optionally raises the cancel flag after a row.
class RecordingSink : public TableRowSink {
 public:
  // The cancel count is a number of rows, not an index. With the default of -1 it can't match,
  // because at least one row is stored before the comparison.
  explicit RecordingSink(std::atomic<bool>* cancel = nullptr, int cancel_after = -1)
      : cancel_(cancel), cancel_after_(cancel_after) {}
  void BeginRows(int range) override { range_ = range; }
  void AddRow(int index, const char* const cells[4], int progress) override {
    // The index must equal the number of rows already stored, so rows have to arrive from 0 upward
    // without gaps or repeats.
    EXPECT_EQ(index, static_cast<int>(rows_.size()));
    rows_.push_back({cells[0], cells[1], cells[2], cells[3]});
    last_progress_ = progress;
    // Raising the flag from inside the callback stops the run at an exact row without a second
    // thread, which keeps the cancel tests repeatable.
    if (cancel_ && static_cast<int>(rows_.size()) == cancel_after_) cancel_->store(true);
  }
  std::vector<std::vector<std::string>> rows_;
  int range_ = -1;
  int last_progress_ = -1;

 private:
  std::atomic<bool>* cancel_;
  int cancel_after_;
};

// A valid form that each test changes only where it matters. Year index 2 stands for 2006, and the
// interval text stays empty unless a test sets it.
CalculatorForm DefaultForm() {
  CalculatorForm form;
  form.start_text = "0";
  form.end_text = "0";
  form.birth_text = "15.06.1970";
  form.year_index = 2;
  form.period_index = 0;
  form.class_index = 0;
  form.church_index = 0;
  form.social_index = 1;
  form.child_text = "0";
  return form;
}

std::vector<std::vector<std::string>> RunRows(const CalculatorForm& form, int* range = nullptr) {
  TableSettings settings;
  EXPECT_TRUE(BuildTableSettings(form, &settings));
  std::atomic<bool> cancel{false};
  RecordingSink sink;
  const int rows = RunTableRows(settings, sink, cancel);
  // The returned count and the rows seen by the sink must agree, so a row can be neither counted
  // without delivery nor delivered twice.
  EXPECT_EQ(rows, static_cast<int>(sink.rows_.size()));
  if (range) *range = sink.range_;
  return sink.rows_;
}

TEST(TableRun, RowCountsOfTheRange) {
  CalculatorForm form = DefaultForm();
  form.start_text = "1000";
  form.end_text = "1000";
  form.interval_text = "100";
  auto rows = RunRows(form);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "1.000,00");

  // Interval 0 or empty runs with the single-precision 0.1: ten rows.
  for (const char* interval : {"0", "", "0,05"}) {
    form.start_text = "0";
    form.end_text = "1";
    form.interval_text = interval;
    int range = 0;
    rows = RunRows(form, &range);
    // The single-precision 0.1 is slightly larger than 0.1, so ten steps give about 1.000000015,
    // which is above the end of 1. The last row is therefore nine steps up, 0,90. The range of 9
    // is the index of that last row, not the number of rows.
    ASSERT_EQ(rows.size(), 10u) << interval;
    EXPECT_EQ(rows[9][0], "0,90");
    EXPECT_EQ(range, 9);
  }

  form.start_text = "10";
  form.end_text = "5";
  // A start above the end is a valid form with an empty table, not an error.
  EXPECT_TRUE(RunRows(form).empty());
}

TEST(TableRun, RowsEqualTheComputation) {
  CalculatorForm form = DefaultForm();
  form.period_index = 1;  // monthly
  form.class_index = 2;   // III
  form.church_index = 2;  // 9 %
  form.social_index = 0;
  form.start_text = "2000";
  form.end_text = "5000";
  form.interval_text = "500";
  auto rows = RunRows(form);
  ASSERT_EQ(rows.size(), 7u);
  for (size_t i = 0; i < rows.size(); ++i) {
    CInputParms record{};
    // The record takes the wage in cents, so row 0 is 2000 euros or 200000 cents, and row 6 is
    // 5000 euros or 500000 cents.
    record.Wage = (2000 + 500.0 * i) * 100;
    record.PayPeriod = 2;
    record.TaxClass = 3;
    record.ChurchTaxFlag = 1;
    // Someone born on 15.06.1970 completes 64 years during 2034, so 2035 is the first year that
    // begins with them completed.
    record.AgeReliefYear = 2035;
    CSteuerBerechnung computation{};
    computation.Input = record;
    computation.Year = 2006;
    computation.TableStep = 36;
    computation.Calculate();
    const COutputParms& out = computation.Output;
    EXPECT_EQ(rows[i][0], FormatNumberText(2000 + 500.0 * i, 2, true, true));
    EXPECT_EQ(rows[i][1], FormatNumberText(out.WageTax / 100, 2, true, true));
    EXPECT_EQ(rows[i][2], FormatNumberText(out.SolidaritySurcharge / 100, 2, true, true));
    // The church tax isn't taken from the output directly: it is worked out from the base in cents
    // and the rate in percent. The other two amounts only need dividing by 100 to become euros.
    EXPECT_EQ(rows[i][3], FormatNumberText(ChurchTaxEuro(out.ChurchTaxBase, 9), 2, true, true));
  }
  // Without these two checks the loop above would also pass if both sides came out as zero
  // throughout.
  EXPECT_NE(rows.back()[1], "0,00");
  EXPECT_NE(rows.back()[3], "0,00");
}

TEST(TableRun, ChurchTaxOfABase) {
  // 9 % of 123456 cents is 11111.04 cents, shown as 111,11 euros; 8 % is 9876.48 cents, shown as
  // 98,76.
  EXPECT_EQ(FormatNumberText(ChurchTaxEuro(123456, 9), 2, true, true), "111,11");
  EXPECT_EQ(FormatNumberText(ChurchTaxEuro(123456, 8), 2, true, true), "98,76");
  EXPECT_EQ(ChurchTaxEuro(123456, 0), 0);
}

TEST(TableRun, CancelKeepsTheRowsDone) {
  CalculatorForm form = DefaultForm();
  form.start_text = "0";
  form.end_text = "100000";
  form.interval_text = "1000";
  TableSettings settings;
  ASSERT_TRUE(BuildTableSettings(form, &settings));
  std::atomic<bool> cancel{false};
  RecordingSink sink(&cancel, 3);
  // The flag goes up during the third row, so the rows for 0, 1000 and 2000 stay and no fourth one
  // is added.
  EXPECT_EQ(RunTableRows(settings, sink, cancel), 3);
  EXPECT_EQ(sink.rows_.size(), 3u);
  EXPECT_EQ(sink.rows_[2][0], "2.000,00");
}

TEST(TableRun, ProgressStaysInASixteenBitRange) {
  TableSettings settings;
  CalculatorForm form = DefaultForm();
  form.end_text = "20000";
  form.interval_text = "0,1";
  ASSERT_TRUE(BuildTableSettings(form, &settings));
  std::atomic<bool> cancel{false};
  // 70,000 rows are more than sixteen bits can count (65,535), so a progress that simply repeated
  // the row index would already have left the range when this sink cancels.
  RecordingSink sink(&cancel, 70000);
  RunTableRows(settings, sink, cancel);
  EXPECT_EQ(sink.range_, kLargestProgressRange);
  EXPECT_LE(sink.last_progress_, kLargestProgressRange);
  EXPECT_GT(sink.last_progress_, 0);
  // A whole run of 200,000 rows ends with the bar full.
  cancel.store(false);
  // The flag is lowered again first, because the previous sink left it raised. 20000 divided by
  // the single-precision 0.1 is about 199,999.997, so the last index is 199,999 and the table has
  // 200,000 rows.
  RecordingSink whole;
  EXPECT_EQ(RunTableRows(settings, whole, cancel), 200000);
  EXPECT_EQ(whole.last_progress_, kLargestProgressRange);
}

TEST(TableForm, ChecksBeforeAWorkerStarts) {
  struct Case {
    const char* birth;
    const char* start;
    const char* end;
    const char* interval;
    FormProblem problem;
  } cases[] = {
      {"15.06.1970", "0", "1000", "100", FormProblem::kNone},
      {"01.01.0999", "0", "1000", "100", FormProblem::kBirthDate},
      {"1.1.45", "0", "1000", "100", FormProblem::kBirthDate},
      {"", "0", "1000", "100", FormProblem::kBirthDate},
      {"15.06.1970", "0", "1e300", "100", FormProblem::kAmount},
      {"15.06.1970", "1e300", "0", "100", FormProblem::kAmount},
      {"15.06.1970", "0", "1000", "1e300", FormProblem::kAmount},
      {"15.06.1970", "0", "1e17", "1", FormProblem::kAmount},  // the step no longer adds
      {"15.06.1970", "1e17", "2e17", "", FormProblem::kAmount},
      {"15.06.1970", "2e17", "1e17", "", FormProblem::kNone},    // no row at all
      {"15.06.1970", "inf", "nan", "0x10", FormProblem::kNone},  // no numbers: 0
      {"15.06.1970", "0", "999999", "1", FormProblem::kNone},    // 1,000,000 rows
      {"15.06.1970", "0", "1000000", "1", FormProblem::kRowCount},
      {"15.06.1970", "0", "1000000000000", "0,1", FormProblem::kRowCount},
  };
  // Near 1e17 neighbouring doubles are 16 apart, so adding 1 or 0.1 changes nothing and the run
  // would never reach its end; such a form is refused unless its start already lies above its end.
  // The end value counts as a row: 0 to 999999 by 1 is exactly the permitted 1,000,000 rows, and
  // one more is refused.
  for (const Case& c : cases) {
    CalculatorForm form = DefaultForm();
    form.birth_text = c.birth;
    form.start_text = c.start;
    form.end_text = c.end;
    form.interval_text = c.interval;
    EXPECT_EQ(CheckTableForm(form), c.problem) << c.birth << " " << c.start << " " << c.end;
  }
}

TEST(TableForm, RowCountAndItsMessage) {
  struct Case {
    const char* start;
    const char* end;
    const char* interval;
    // The count is a double because the larger cases exceed 32 bits; whole numbers of this size
    // are still exact, so EXPECT_EQ can compare them.
    double rows;
  } cases[] = {
      {"1000", "1000", "100", 1},
      {"0", "1", "", 10},  // the eleventh value lies above the end
      {"1000", "999", "1", 0},
      {"0", "1000000000000", "0,1", 9999999850989},  // the single-precision step
      {"0", "1000000000000", "1", 1000000000001},
  };
  // A trillion divided by the single-precision 0.1 is about 9,999,999,850,988.4 steps. The whole
  // steps plus the row for the start value give 9,999,999,850,989.
  for (const Case& c : cases) {
    CalculatorForm form = DefaultForm();
    form.start_text = c.start;
    form.end_text = c.end;
    form.interval_text = c.interval;
    EXPECT_EQ(TableRowCount(form), c.rows) << c.start << " " << c.end << " " << c.interval;
  }
  EXPECT_EQ(RowCountMessage(1000000000001),
            "Die Tabelle hätte 1.000.000.000.001 Zeilen. Bitte wählen Sie ein größeres Intervall "
            "oder einen kleineren Bereich.");
}

TEST(TableForm, InputRecordOfTheForm) {
  CalculatorForm form = DefaultForm();
  form.birth_text = "1.1.1943";
  form.child_text = "2,5";
  form.period_index = 3;
  // An index of -1 means that nothing is selected; the record then falls back to tax class 1.
  form.class_index = -1;
  form.social_index = 0;
  form.church_index = 1;
  // A negative wage is raised to 0 rather than refused.
  form.start_text = "-5";
  TableSettings settings;
  // The same person is built for 2006 and for 2007. The flag changes with the tax year, while
  // AgeReliefYear depends on the birth date alone and stays 2007.
  for (int year_index : {2, 3}) {
    form.year_index = year_index;
    ASSERT_TRUE(BuildTableSettings(form, &settings));
    EXPECT_EQ(settings.year, 2004 + year_index);
    EXPECT_EQ(settings.record.AgeReliefFlag, year_index == 3);  // 64 completed at the end of 2006
    EXPECT_EQ(settings.record.AgeReliefYear, 2007);
  }
  EXPECT_DOUBLE_EQ(settings.record.ChildAllowances, 2.5);
  // List indexes start at 0 and the record's codes at 1, so period index 3 becomes 4.
  EXPECT_EQ(settings.record.PayPeriod, 4);
  EXPECT_EQ(settings.record.TaxClass, 1);
  EXPECT_FALSE(settings.record.NoPensionInsurance);
  EXPECT_EQ(settings.record.ChurchTaxFlag, 1);
  EXPECT_EQ(settings.church_rate, 8);
  EXPECT_EQ(settings.record.Wage, 0);
  // Without a selected year the settings use 2002, not 2004 minus 1 as the sum for the other
  // indexes would give.
  form.year_index = -1;
  ASSERT_TRUE(BuildTableSettings(form, &settings));
  EXPECT_EQ(settings.year, 2002);
  form.birth_text = "1.1";
  EXPECT_FALSE(BuildTableSettings(form, &settings));
}

TEST(Severance, AllowanceByYearsOfServiceAndAge) {
  // The full allowance of 11000 needs both the years of service and the age: 25 years at 66 leave
  // 9000 of 20000. With 19 years, or at 54, the allowance is 9000, and with 14 years at 66 it is
  // 7200. An amount below the allowance gives 0, never a negative figure.
  EXPECT_EQ(TaxableSeverance(20000, 25, 66), 9000);
  EXPECT_EQ(TaxableSeverance(20000, 19, 66), 11000);
  EXPECT_EQ(TaxableSeverance(20000, 25, 54), 11000);
  EXPECT_EQ(TaxableSeverance(20000, 14, 66), 12800);
  EXPECT_EQ(TaxableSeverance(5000, 25, 66), 0);
}

// The severance calculation reuses the table's fields: the start is the yearly wage, the end the
// severance pay and the interval the years of service. The expected tax is the difference between
// the wage with and without the taxable part.
TEST(Severance, FiguresOfTheHiddenComputation) {
  CalculatorForm form = DefaultForm();
  form.birth_text = "1.1.1940";
  form.start_text = "30000";
  form.end_text = "20000";
  form.interval_text = "25";
  form.church_index = 2;
  // A fixed day makes the person born on 1.1.1940 exactly 66, which together with 25 years of
  // service selects the allowance of 11000.
  const CalendarDate today{1, 6, 2006};
  for (bool full : {true, false}) {
    form.full_taxation = full;
    SeveranceFigures figures;
    ASSERT_TRUE(ComputeSeverance(form, today, &figures));
    CInputParms record{};
    record.Wage = 3000000;
    record.PayPeriod = 1;
    record.TaxClass = 1;
    record.NoPensionInsurance = true;
    record.ChurchTaxFlag = 1;
    record.AgeReliefFlag = true;
    record.AgeReliefYear = 2004;
    TaxFigures base = ComputeTax(record, 2006, 9);
    // Of the 20000, 9000 are taxable. Full taxation adds all of it to the wage; otherwise only a
    // fifth, 1800, is added and the extra tax is multiplied by 5 below.
    record.Wage = 3000000 + (full ? 9000 : 1800) * 100.0;
    TaxFigures more = ComputeTax(record, 2006, 9);
    const double factor = full ? 1 : 5;
    EXPECT_DOUBLE_EQ(figures.wage_tax, (more.wage_tax - base.wage_tax) * factor);
    EXPECT_DOUBLE_EQ(figures.surcharge, (more.surcharge - base.surcharge) * factor);
    EXPECT_DOUBLE_EQ(figures.church_tax, (more.church_tax - base.church_tax) * factor);
    // The net amount starts from the whole severance of 20000, including its tax-free part, and
    // not from the taxable 9000.
    EXPECT_DOUBLE_EQ(figures.net,
                     20000 - figures.wage_tax - figures.surcharge - figures.church_tax);
    EXPECT_GT(figures.wage_tax, 0);
  }
  SeveranceFigures figures;
  form.birth_text = "1.1";
  EXPECT_FALSE(ComputeSeverance(form, today, &figures));
  // The birth date is made valid again, so that the next failure can only come from the amount.
  form.birth_text = "1.1.1940";
  form.end_text = "1e300";
  EXPECT_FALSE(ComputeSeverance(form, today, &figures));
}

}  // namespace
