// The wage-tax computation beyond the official cases: whole computations
// of 2001 to 2005, the edge cases of the flow, the tables, the mended
// 2006/2007 rules one by one, the one-off passes, and objects computing on
// several threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "tarvenko/steuer_berechnung.h"
#include "tests/support/test_support.h"
#include "tests/tarvenko/wagetax_cases.h"

namespace {

// Rows fill this by position, so the order of the fields is part of every table below. Periods are
// 1 year, 2 month, 3 week and 4 day; the wage is for one such period, in the smallest coin.
struct Case {
  int year;
  int period;
  int taxClass;
  double wage;
  double children;
  int church;
  bool noPensionInsurance;
  bool ageRelief;
};

// Runs one whole computation and returns the object, not just its output, so that tests can also
// read intermediate values such as TaxableIncome or TariffInput.
CSteuerBerechnung Compute(const Case& c) {
  CSteuerBerechnung s;
  s.Year = c.year;
  // The step of the tax table's grid, 54 for 2001 and 36 for the rest. It is set for every other
  // year, also for those whose tariff needs no table.
  s.TableStep = c.year == 2001 ? 54 : 36;
  s.Input.PayPeriod = c.period;
  s.Input.TaxClass = c.taxClass;
  s.Input.Wage = c.wage;
  s.Input.ChildAllowances = c.children;
  s.Input.ChurchTaxFlag = c.church;
  s.Input.NoPensionInsurance = c.noPensionInsurance;
  s.Input.AgeReliefFlag = c.ageRelief;
  s.Calculate();
  return s;
}

// Whole computations of the years without official cases, worked out
// step by step from the yearly rules. Amounts in cent (pfennig for 2001);
// 2001 to 2005 keep the unrounded yearly surcharge, hence the half cents.
TEST(WageTax2001To2005, WholeComputations) {
  struct Row {
    Case in;
    double wageTax, surcharge, churchBase;
  };
  // Without children the surcharge is 5.5 % of the wage tax where no relief applies: 776700 *
  // 0.055 = 42718.5. With children, surcharge and church base follow from a lower tax, so the
  // church base is below the wage tax. Without the church flag it is 0.
  const Row rows[] = {
      {{2001, 1, 1, 5000000, 0, 1, false, false}, 776700, 42718.5, 776700},
      {{2001, 2, 3, 600000, 2, 1, false, false}, 66866, 1346, 37333},
      {{2001, 4, 6, 30000, 0, 0, false, false}, 12258, 674, 0},
      {{2001, 3, 2, 150000, 1, 1, true, true}, 27671, 1263, 22973},
      {{2002, 1, 1, 4000000, 0, 1, false, false}, 895500, 49252.5, 895500},
      {{2002, 2, 5, 300000, 0, 1, false, false}, 106250, 5843, 106250},
      {{2002, 3, 4, 100000, 1.5, 1, true, false}, 27408, 1302, 23675},
      {{2002, 1, 6, 3600, 0, 1, false, false}, 1000, 0, 1000},  // first grid step
      {{2004, 1, 1, 4000000, 0, 1, false, false}, 843100, 46370.5, 843100},
      {{2004, 2, 3, 500000, 2, 1, false, false}, 85766, 3101, 56383},
      {{2004, 4, 6, 20000, 0, 1, false, false}, 7996, 439, 7996},
      {{2004, 1, 2, 6000000, 1, 0, true, true}, 1576700, 72501, 0},
      {{2005, 1, 1, 4000000, 0, 1, false, false}, 806800, 44374, 806800},
      {{2005, 2, 5, 250000, 0, 1, false, false}, 75850, 4171, 75850},
      {{2005, 3, 3, 150000, 3, 1, true, false}, 31118, 1098, 19977},
      {{2005, 1, 1, 2000000, 0, 0, false, true}, 153500, 8442.5, 0},
  };
  for (const Row& r : rows) {
    const CSteuerBerechnung s = Compute(r.in);
    SCOPED_TRACE(testing::Message() << "year " << r.in.year << " period " << r.in.period
                                    << " class " << r.in.taxClass << " wage " << r.in.wage);
    // The comparisons are exact; whole and half cents have exact double values.
    EXPECT_EQ(s.Output.WageTax, r.wageTax);
    EXPECT_EQ(s.Output.SolidaritySurcharge, r.surcharge);
    EXPECT_EQ(s.Output.ChurchTaxBase, r.churchBase);
  }
}

TEST(WageTax, ZeroWageGivesZeroInEveryYearClassAndPeriod) {
  for (int year : {2001, 2002, 2004, 2005, 2006, 2007})
    for (int taxClass = 1; taxClass <= 6; ++taxClass)
      for (int period = 1; period <= 4; ++period) {
        // Child allowances and age relief are set as well, so deductions larger than the wage must
        // not push a result below zero.
        const CSteuerBerechnung s = Compute({year, period, taxClass, 0, 2, 1, false, true});
        EXPECT_EQ(s.Output.WageTax, 0) << year << " class " << taxClass << " period " << period;
        EXPECT_EQ(s.Output.SolidaritySurcharge, 0) << year << " class " << taxClass;
        EXPECT_EQ(s.Output.ChurchTaxBase, 0) << year << " class " << taxClass;
      }
}

TEST(WageTax, YearsWithoutRulesGiveZero) {
  // 2003 has no rules although 2002 and 2004 do.
  for (int year : {0, 2000, 2003, 2008}) {
    const CSteuerBerechnung s = Compute({year, 1, 1, 5000000, 0, 1, false, false});
    EXPECT_EQ(s.Output.WageTax, 0) << year;
    EXPECT_EQ(s.Output.ChurchTaxBase, 0) << year;
  }
}

TEST(WageTax, DailyZeroWageHasAnnualValueTwo) {
  // floor(0.56 * 3.6) = 2, which the allowances then absorb.
  for (int year : {2004, 2005, 2006, 2007}) {
    // A day's wage is scaled to the year by 360 / 100 = 3.6, which turns cents into euros as well.
    const CSteuerBerechnung s = Compute({year, 4, 1, 0, 0, 0, false, false});
    EXPECT_EQ(s.AnnualReducedWage, 2) << year;
    EXPECT_EQ(s.TariffInput, 0) << year;
  }
}

TEST(WageTax, TaxableIncomeAtTheThresholdIsTaxed) {
  // 2005 class I yearly: 1196 - 956 - 239 = 1; one euro less gives 0.
  CSteuerBerechnung at = Compute({2005, 1, 1, 119600, 0, 0, false, false});
  EXPECT_EQ(at.TaxableIncome, 1);
  EXPECT_EQ(at.TariffInput, 1);
  CSteuerBerechnung below = Compute({2005, 1, 1, 119500, 0, 0, false, false});
  EXPECT_EQ(below.TaxableIncome, 0);
  EXPECT_EQ(below.TariffInput, 0);
  // The table years start at the grid step: 36 gives the middle of the
  // first step, 35 nothing.
  CSteuerBerechnung grid = Compute({2002, 1, 6, 3600, 0, 0, false, false});
  // 3600 cent are 36 euro, one full step; half a step is added to reach its middle, 36 + 18 = 54.
  EXPECT_EQ(grid.TariffInput, 54);
  CSteuerBerechnung belowGrid = Compute({2002, 1, 6, 3599, 0, 0, false, false});
  EXPECT_EQ(belowGrid.TariffInput, 0);
}

TEST(WageTax, ChildAllowancesOfClassFourCountOnlyForSurchargeAndChurch) {
  // The two computations differ only in the child allowances, so each difference below comes from
  // them.
  const CSteuerBerechnung with = Compute({2004, 2, 4, 300000, 1.5, 1, false, false});
  const CSteuerBerechnung without = Compute({2004, 2, 4, 300000, 0, 1, false, false});
  // 1.5 * 2904 = 4356 euro. It lowers only the tax behind surcharge and church base: 46058 * 0.055
  // = 2533.19, cut to 2533, against 58283 * 0.055 = 3205.565, cut to 3205.
  EXPECT_EQ(with.ChildAllowanceAmount, 1.5 * 2904);
  EXPECT_EQ(with.Output.WageTax, 58283);
  EXPECT_EQ(without.Output.WageTax, 58283);
  EXPECT_EQ(with.Output.SolidaritySurcharge, 2533);
  EXPECT_EQ(without.Output.SolidaritySurcharge, 3205);
  EXPECT_EQ(with.Output.ChurchTaxBase, 46058);
  EXPECT_EQ(without.Output.ChurchTaxBase, 58283);
}

TEST(WageTax, NoChurchTaxGivesNoChurchBase) {
  for (int year : {2001, 2004, 2007}) {
    const CSteuerBerechnung s = Compute({year, 2, 1, 600000, 0, 0, false, false});
    // A positive tax shows that the church base is 0 because of the flag and not because nothing
    // was taxed.
    EXPECT_GT(s.Output.WageTax, 0);
    EXPECT_EQ(s.Output.ChurchTaxBase, 0);
  }
}

TEST(WageTax, SurchargeBefore2006ConvertsTheUnroundedValue) {
  struct Row {
    int year, period;
    double surchargeBase, expected;
  };
  // The base is a yearly tax in euros, the result is in cents for the period. 18471 * 0.055 =
  // 1015.905 euro, so 101590.5 cent before 2006 and 101590 after the cut. For 2001 the yearly
  // value 110.055 euro becomes 11005.
  const Row rows[] = {
      {2004, 1, 18471, 101590.5},  // 5.5 % of an odd tax: half a cent
      {2004, 2, 2544, 1165},       // the double 13992 * (1/12) lies below 1166
      {2005, 2, 2544, 1165},      {2006, 1, 18471, 101590},  // the official code cuts to cents
      {2007, 2, 2544, 1166},      {2006, 1, 2001, 11005},    // cut to cents, not to euros (11000)
  };
  for (const Row& r : rows) {
    CSteuerBerechnung s;
    s.Year = r.year;
    s.Input.PayPeriod = r.period;
    s.SplittingFactor = 1;
    s.SurchargeBase = r.surchargeBase;
    // This step is called alone; it needs only the year, the period, the splitting factor and the
    // base set above.
    s.CalcSolidarityAndChurchBase();
    EXPECT_EQ(s.Output.SolidaritySurcharge, r.expected) << r.year << " base " << r.surchargeBase;
  }
}

TEST(WageTax, TariffZoneBoundaries) {
  CSteuerBerechnung s;
  // The tariff methods multiply by this factor, so it must be set before they are called directly.
  s.SplittingFactor = 1;
  EXPECT_EQ(s.Tariff2004(7664), 0);
  EXPECT_EQ(s.Tariff2004(7665), 0);      // y = 0.0001
  EXPECT_EQ(s.Tariff2004(12740), 1016);  // z = 0.0001
  // 0.42 * 52152 - 7914 = 13989.84; the fraction is cut, which leaves 13989.
  EXPECT_EQ(s.Tariff2005(52152), 0.42 * 52152 - 7914 - 0.84);
  EXPECT_EQ(s.Tariff2007(250000), 97086);  // 0.42 zone
  // 250000 still belongs to the lower zone. The 100 euro above it are taxed at 0.45: 97086 + 45 =
  // 97131.
  EXPECT_EQ(s.Tariff2007(250100), 97131);  // 0.45 zone (0.42 would give 97128)
  s.SplittingFactor = 2;
  // The argument is the income already divided by the factor; only the resulting tax is
  // multiplied, 2 * 1016 = 2032.
  EXPECT_EQ(s.Tariff2004(12740), 2032);
}

TEST(WageTax, ClassFiveAndSixAbove200000In2007CutsBothTerms) {
  // Step of the first limit: 7730; then 73158.96 is added and cut, then
  // the 0.45 part: one cut over both terms would give 80893 for 200010.
  struct Row {
    double z, expected;
  };
  // 7730 + 73158.96 is cut to 80888 first. For 200010 the rest adds 10 * 0.45 = 4.5, and 80892.5
  // is cut to 80892. The first two rows tell two cuts from one; for 200020 both ways give 80897.
  for (const Row& r : {Row{200001, 80888}, Row{200010, 80892}, Row{200020, 80897}}) {
    CSteuerBerechnung s;
    s.Year = 2007;
    s.SplittingFactor = 1;
    s.Input.TaxClass = 5;
    // The step takes its income from this field, which a whole computation would have filled
    // before.
    s.TariffInput = r.z;
    s.CalcTaxClass5And6();
    EXPECT_EQ(s.AnnualTax, r.expected) << r.z;
  }
}

TEST(WageTax, ReliefCapsAreThePeriodSharesOfTheAnnualMaxima) {
  struct Row {
    int year, period;
    double wage, pension, pensionAllowance, oldAgeRelief;
  };
  // Wages and pensions are in cents for the period. For the first row 40 % of the pension is
  // 40000, above the share 3072 / 12 = 256 euro, so 25600 remains; likewise 1908 / 12 = 159 euro.
  // In the weekly row 3720 * 7 / 360 = 72.333 gives 7233. 1900 / 12 = 158.333 gives 15833 or,
  // rounded up, 15834.
  const Row rows[] = {
      // 40 % capped at the share of 3072 / 1908 euro a year.
      {2004, 2, 300000, 100000, 25600, 15900},
      {2001, 3, 100000, 0, 0, 7233},  // 3720 DM * 7/360, rounded
      // 2005: 1900 euro / 12 rounded; 2006 rounds the share up.
      {2005, 2, 300000, 0, 0, 15833},
      {2006, 2, 300000, 0, 0, 15834},
      {2007, 2, 300000, 0, 0, 15834},
  };
  for (const Row& r : rows) {
    CSteuerBerechnung s;
    s.Year = r.year;
    s.Input.PayPeriod = r.period;
    s.Input.Wage = r.wage;
    s.Input.Pension = r.pension;
    s.Input.AgeReliefFlag = true;
    // Selects the 40 % share and the 1900 euro maximum for the years that look them up in the
    // tables.
    s.Input.AgeReliefYear = 2005;
    s.CalcReliefAmounts();
    EXPECT_EQ(s.PensionAllowance, r.pensionAllowance) << r.year;
    EXPECT_EQ(s.OldAgeRelief, r.oldAgeRelief) << r.year;
  }
}

TEST(WageTax, OldAgeReliefIsRoundedUpFrom2006) {
  // 40 % of 123.45 euro is 49.38 exactly; of 123.46 it is 49.384: 2006
  // rounds up to whole cents, 2007 keeps hundredths of a cent, 2005 rounds
  // to the nearest cent.
  struct Row {
    int year;
    double wage, relief;
  };
  for (const Row& r : {Row{2006, 12345, 4938}, Row{2006, 12346, 4939}, Row{2007, 12346, 4938.4},
                       Row{2005, 12346, 4938}}) {
    CSteuerBerechnung s;
    s.Year = r.year;
    // The monthly maximum is above 15800 cent, far over these reliefs, so only the rounding of the
    // share decides the result.
    s.Input.PayPeriod = 2;
    s.Input.Wage = r.wage;
    s.Input.AgeReliefFlag = true;
    s.Input.AgeReliefYear = 2005;  // 40 %
    s.CalcReliefAmounts();
    EXPECT_EQ(s.OldAgeRelief, r.relief) << r.year << " " << r.wage;
  }
}

TEST(WageTax, AgeReliefYearSelectsShareAndMaximum) {
  // Index 4 (2008): 35.2 % and at most 1672 euro a year.
  CSteuerBerechnung s;
  s.Year = 2007;
  s.Input.PayPeriod = 1;
  // 35.2 % of 1000000 would be 352000, so the maximum of 167200 cent applies. With the lower wage
  // further down, 35200 stays under it and the share itself is the result.
  s.Input.Wage = 1000000;
  s.Input.AgeReliefFlag = true;
  s.Input.AgeReliefYear = 2008;
  s.CalcReliefAmounts();
  EXPECT_EQ(s.AgeIndex, 4);
  EXPECT_EQ(s.OldAgeRelief, 167200);
  s.Input.Wage = 100000;
  s.CalcReliefAmounts();
  EXPECT_EQ(s.OldAgeRelief, 35200);
  // The same object is used again: without the flag the step must set the relief back to 0 and not
  // leave the last value.
  s.Input.AgeReliefFlag = false;
  s.CalcReliefAmounts();
  EXPECT_EQ(s.OldAgeRelief, 0);
}

TEST(TaxTables, ValuesAndIndexes) {
  // Index 0 holds 0 in each table, so an index that was not chosen gives no relief.
  for (const CTaxTable* t : {&TAB1, &TAB2, &TAB3, &TAB4, &TAB5}) EXPECT_EQ((*t)[0], 0);
  // The share falls by 0.016 a year up to index 16 and by 0.008 after it: 0.4 - 15 * 0.016 = 0.16,
  // then 0.152, down to 0 at index 36.
  EXPECT_EQ(TAB1[1], 0.4);
  EXPECT_EQ(TAB1[2], 0.384);
  EXPECT_EQ(TAB1[16], 0.16);
  EXPECT_EQ(TAB1[17], 0.152);
  EXPECT_EQ(TAB1[35], 0.008);
  EXPECT_EQ(TAB1[36], 0);
  EXPECT_EQ(TAB4[9], 0.272);
  EXPECT_EQ(TAB2[16], 1200);
  EXPECT_EQ(TAB2[17], 1140);
  EXPECT_EQ(TAB3[17], 342);
  EXPECT_EQ(TAB5[2], 1824);
  EXPECT_EQ(TAB5[35], 38);
  // Years up to 2005 share index 1. After that the index is the year less 2004, held at 36 from
  // 2040 on, so it cannot run past the last entry checked above.
  EXPECT_EQ(TableIndexOfYear(1990), 1);
  EXPECT_EQ(TableIndexOfYear(2005), 1);
  EXPECT_EQ(TableIndexOfYear(2006), 2);
  EXPECT_EQ(TableIndexOfYear(2039), 35);
  EXPECT_EQ(TableIndexOfYear(2040), 36);
  EXPECT_EQ(TableIndexOfYear(2100), 36);
}

// The one-off passes against the period computation: the tax on a one-off
// payment is the yearly tax with it less the yearly tax without it; pay
// for several years is five times the tax on a fifth, at most the tax on
// the whole.
TEST(WageTax, OneOffPassesAgreeWithYearlyComputations) {
  // The reference value: a plain yearly computation without children or church tax.
  auto yearlyTax = [](int year, int taxClass, double wage) {
    return Compute({year, 1, taxClass, wage, 0, 0, false, false}).Output.WageTax;
  };
  for (int year : {2004, 2005, 2006, 2007})
    for (int taxClass : {1, 3, 5}) {
      const double annualWage = 8000000, payment = 1500000;
      CSteuerBerechnung s;
      s.Year = year;
      s.TableStep = 36;
      // The monthly wage is chosen apart from the yearly one: 12 * 600000 is 7200000, not 8000000.
      // The expected tax below rests on AnnualWage alone, so a pass that used the period's wage
      // would show.
      s.Input.PayPeriod = 2;
      s.Input.TaxClass = taxClass;
      s.Input.Wage = 600000;
      s.Input.ChurchTaxFlag = 1;
      s.Input.AnnualWage = annualWage;
      s.Input.OtherPayments = payment;
      s.Calculate();
      const double tax =
          yearlyTax(year, taxClass, annualWage + payment) - yearlyTax(year, taxClass, annualWage);
      EXPECT_EQ(s.Output.OtherPaymentsTax, tax) << year << " class " << taxClass;
      // The surcharge on one-off payments is cut to whole cents in all four years, also in 2004
      // and 2005, where the period surcharge keeps half cents.
      EXPECT_EQ(s.Output.OtherPaymentsSolidarity, std::floor(tax * 0.055)) << year;
      EXPECT_EQ(s.Output.OtherPaymentsChurchTaxBase, tax) << year;
      // No pay for several years was entered, so its pass must leave nothing behind.
      EXPECT_EQ(s.Output.MultiYearTax, 0);

      // A second object with no wage for the period and no church flag, so that the tax on pay for
      // several years stands alone and its church base is 0.
      CSteuerBerechnung m;
      m.Year = year;
      m.TableStep = 36;
      m.Input.PayPeriod = 1;
      m.Input.TaxClass = taxClass;
      m.Input.AnnualWage = annualWage;
      m.Input.MultiYearPay = payment;
      m.Calculate();
      const double base = yearlyTax(year, taxClass, annualWage);
      // A fifth of the payment is 300000, so the tax step from 8000000 to 8300000 is taken five
      // times.
      double multi = (yearlyTax(year, taxClass, annualWage + payment / 5) - base) * 5;
      const double limit = yearlyTax(year, taxClass, annualWage + payment) - base;
      // The tax on the whole payment is the upper bound; it applies when five times the fifth's
      // tax would be more.
      if (limit < multi) multi = limit;
      EXPECT_EQ(m.Output.MultiYearTax, multi) << year << " class " << taxClass;
      EXPECT_EQ(m.Output.MultiYearSolidarity, std::floor(multi * 0.055)) << year;
      EXPECT_EQ(m.Output.MultiYearChurchTaxBase, 0);
    }
}

TEST(WageTax, UnusualInputsGiveDefinedResults) {
  for (int year : {2001, 2004, 2005, 2006, 2007}) {
    // Age relief is on here although there is no positive wage to take it from.
    const CSteuerBerechnung negative = Compute({year, 2, 1, -500000, 0, 1, false, true});
    EXPECT_EQ(negative.Output.WageTax, 0) << year;
    EXPECT_EQ(negative.Output.SolidaritySurcharge, 0) << year;
    // A very large wage must come out between 40 and 50 % tax, which shows that no step overflows
    // or loses the value.
    const CSteuerBerechnung huge = Compute({year, 1, 5, 1e13, 0, 1, true, true});
    EXPECT_GT(huge.Output.WageTax, 0.4 * 1e13) << year;
    EXPECT_LT(huge.Output.WageTax, 0.5 * 1e13) << year;
    // Classes run from 1 to 6 and periods from 1 to 4, so these values lie just or far outside.
    // Only a result that is not negative is required.
    for (int taxClass : {0, 7})
      for (int period : {0, 9}) {
        const CSteuerBerechnung odd = Compute({year, period, taxClass, 300000, 1, 1, false, false});
        EXPECT_GE(odd.Output.WageTax, 0) << year << " class " << taxClass << " period " << period;
      }
  }
}

TEST(WageTax, ObjectsComputeIndependentlyOnSeveralThreads) {
  std::vector<wagetax_test::WageTaxCase> cases;
  std::string error;
  ASSERT_TRUE(wagetax_test::ReadCases(vorlan_test::DataPath("wagetax/official-2006-2007.csv"),
                                      cases, error))
      << error;
  std::vector<COutputParms> expected;
  // The expected results are computed on one thread before the others start; after that, cases and
  // expected are only read.
  for (const auto& c : cases) expected.push_back(wagetax_test::ComputeCase(c));

  constexpr int kThreads = 4;
  // Each thread writes only its own element and the vector keeps its size, so no lock is needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
          // Each thread walks the cases in another order.
          const size_t k = (i * (2 * t + 1) + t * 97) % cases.size();
          const COutputParms out = wagetax_test::ComputeCase(cases[k]);
          if (out.WageTax != expected[k].WageTax ||
              out.SolidaritySurcharge != expected[k].SolidaritySurcharge ||
              out.ChurchTaxBase != expected[k].ChurchTaxBase)
            ++mismatches[t];
        }
    });
  // The counts may be read only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
