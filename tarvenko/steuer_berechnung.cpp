// The flow of the wage-tax computation: reliefs, annual values, table
// allowances, the annual tax, the period shares and the surcharge.
//
// 2001 to 2005 compute in doubles, step by step as the yearly flow charts
// prescribe. 2006 and 2007 follow the official decimal code where it
// rounds otherwise: their annual values keep euro cents, their period
// shares, old-age relief and surcharge are exact (see steuer_festkomma.h).
#include "tarvenko/steuer_berechnung.h"

#include <cmath>

#include "tarvenko/steuer_festkomma.h"

namespace fk = steuer_festkomma;

namespace {

// Lets Constants return a valid reference for a year without an entry. Calculate leaves before
// using it, but a step called on its own would still read defined values.
constexpr CYearConstants kNoRules = {0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Cents and pfennigs are both hundredths, so the same rate converts between them directly.
constexpr double kDMPerEuro = 1.95583;

// The period factors: the doubles nearest 1/12, 7/360 and 1/360.
constexpr double kMonthFactor = 1.0 / 12.0;
// The year counts as 360 days here, so a week is 7 of them and not one of 52 weeks.
constexpr double kWeekFactor = 7.0 / 360.0;
constexpr double kDayFactor = 1.0 / 360.0;

}  // namespace

const CYearConstants& CSteuerBerechnung::Constants() const {
  const CYearConstants* constants = FindYearConstants(Year);
  return constants ? *constants : kNoRules;
}

// Each step leaves its results in members for the next one: the reliefs reduce the period wage,
// the reduced wage is made annual, the allowances are chosen, and the tax is taken from both.
// Moving a step makes it read zeros or values of an earlier pass.
void CSteuerBerechnung::Calculate() {
  if (!FindYearConstants(Year)) {
    Output = COutputParms{};
    return;
  }
  // Must be settled before the annual values, because 2001 and 2002 divide by it.
  if (TableStep <= 0) TableStep = Constants().TableStep;
  if (Year == 2001) ConvertInputsToDM();
  CalcReliefAmounts();
  if (Year >= 2006) SecondPassMark = 0;
  // From 2005 CalcReliefAmounts returns early without setting the two reduced wages, so they are
  // formed here; for earlier years it has already done so.
  if (Year >= 2005) {
    ReducedWage =
        Input.Wage - PensionAllowance - OldAgeRelief - Input.WageAllowance + Input.WageAddition;
    // The personal allowance and addition are left out, so they change the taxable wage but not
    // the base of the provision lump sum.
    ReducedWageForProvision = Input.Wage - PensionAllowance - OldAgeRelief;
  }
  AnnualizeWage();
  CalcTableAllowances();
  CalcAnnualTax();

  // Saved because the pass with child allowances overwrites AnnualTax.
  FirstAnnualTax = AnnualTax;
  // The tax is in whole units and the outputs are in cents, hence the factor 100.
  ToPayPeriod(AnnualTax * 100);
  Output.WageTax = ShareDown;

  // Child allowances lower only the base of the surcharge and the church tax. Output.WageTax is
  // already stored and stays without them. TableAllowances remains raised until
  // CalcTableAllowances rebuilds it.
  if (Input.ChildAllowances > 0) {
    TableAllowances += ChildAllowanceAmount;
    CalcAnnualTax();
    SurchargeBase = AnnualTax;
  } else {
    SurchargeBase = FirstAnnualTax;
  }
  CalcSolidarityAndChurchBase();

  if (Year >= 2004) {
    CalcOtherPayments();
    CalcMultiYearPay();
  }
  // Comes last, since it converts finished pfennig results; the DM outputs are kept beside the
  // euro ones.
  if (Year == 2001) ConvertOutputsToEuro();
}

void CSteuerBerechnung::ConvertInputsToDM() {
  // The sum replaces the input, so a second run would add the euro amount again. A WageEuro of
  // 100000 cents alone becomes 195583 pfennigs.
  Input.Wage = RoundToInteger(Input.Wage + Input.WageEuro * kDMPerEuro);
  Input.Pension = RoundToInteger(Input.Pension + Input.PensionEuro * kDMPerEuro);
  Input.WageAllowance = RoundToInteger(Input.WageAllowance + Input.WageAllowanceEuro * kDMPerEuro);
  Input.WageAddition = RoundToInteger(Input.WageAddition + Input.WageAdditionEuro * kDMPerEuro);
}

void CSteuerBerechnung::ConvertOutputsToEuro() {
  Output.ChurchTaxBaseEuro = RoundToInteger(Output.ChurchTaxBase / kDMPerEuro);
  Output.WageTaxEuro = RoundToInteger(Output.WageTax / kDMPerEuro);
  Output.SolidaritySurchargeEuro = RoundToInteger(Output.SolidaritySurcharge / kDMPerEuro);
}

// --- Reliefs ---------------------------------------------------------------

void CSteuerBerechnung::CalcReliefAmounts() {
  if (Year >= 2006) {
    CalcReliefAmountsByTable();
    return;
  }
  if (Year == 2005) {
    CalcReliefAmounts2005();
    return;
  }
  const CYearConstants& c = Constants();
  if (Input.Pension == 0) {
    PensionAllowance = 0;
  } else {
    PensionAllowance = RoundToInteger(Input.Pension * c.PensionAllowanceShare);
    // ToPayPeriod returns its result through ShareDown and ShareNearest, so the cap must be read
    // before the next call overwrites them.
    ToPayPeriod(c.MaximumPensionAllowanceCent);
    if (PensionAllowance > ShareNearest) PensionAllowance = ShareNearest;
  }
  CalcOldAgeRelief(c.OldAgeReliefShare, c.MaximumOldAgeReliefCent);
  ReducedWage =
      Input.Wage - PensionAllowance - OldAgeRelief - Input.WageAllowance + Input.WageAddition;
  ReducedWageForProvision = Input.Wage - PensionAllowance - OldAgeRelief;
}

void CSteuerBerechnung::CalcOldAgeRelief(double share, double maximumCent) {
  if (!Input.AgeReliefFlag) {
    OldAgeRelief = 0;
    return;
  }
  // Pension payments have their own allowance and are taken out, so the age relief covers only the
  // rest of the wage.
  ReliefBase = Input.Wage - Input.Pension;
  OldAgeRelief = RoundToInteger(ReliefBase * share);
  // The maximum is annual and the relief belongs to the period, so the maximum is converted first.
  // A monthly wage of 300000 with a share of 0.4 and a maximum of 120000 gives 120000, capped to
  // 10000.
  ToPayPeriod(maximumCent);
  if (OldAgeRelief > ShareNearest) OldAgeRelief = ShareNearest;
}

void CSteuerBerechnung::CalcReliefAmounts2005() {
  const CYearConstants& c = Constants();
  if (Input.Pension == 0) {
    PensionAllowance = 0;
    PensionAllowanceSupplement = 0;
  } else {
    double base;
    // Only an annual computation counts the actual pension months; shorter periods assume twelve.
    // The supplement follows the same rule, as 12 * 75 = 900.
    if (Input.PayPeriod == 1) {
      base = Input.MonthlyPension * Input.PensionMonths + Input.SpecialPensionPayments;
      PensionAllowanceSupplement = Input.PensionMonths * 75;
    } else {
      base = Input.MonthlyPension * 12 + Input.SpecialPensionPayments;
      PensionAllowanceSupplement = 900;
    }
    PensionAllowance = RoundToInteger(base * c.PensionAllowanceShare);
    // Here the cap applies to the annual allowance and the period share is taken afterwards, the
    // reverse of the order for earlier years. The supplement stays annual.
    if (PensionAllowance > c.MaximumPensionAllowanceCent)
      PensionAllowance = c.MaximumPensionAllowanceCent;
    ToPayPeriod(PensionAllowance);
    PensionAllowance = ShareNearest;
  }
  CalcOldAgeRelief(c.OldAgeReliefShare, c.MaximumOldAgeReliefCent);
}

void CSteuerBerechnung::CalcReliefAmountsByTable() {
  if (Input.Pension == 0) {
    PensionAllowance = 0;
    PensionAllowanceSupplement = 0;
  } else {
    PensionIndex = TableIndexOfYear(Input.PensionStartYear);
    const int i = PensionIndex;
    double base;
    if (Input.PayPeriod == 1) {
      // A capitalised pension or death benefit keeps the full annual maximum and supplement;
      // otherwise both shrink with the number of pension months.
      if (Input.CapitalisedPension + Input.DeathBenefit > 0) {
        base = Input.PensionMonths * Input.MonthlyPension + Input.SpecialPensionPayments;
        PensionAllowanceMaximum = TAB2[i] * 100;
        PensionAllowanceSupplement = TAB3[i];
      } else {
        base = Input.MonthlyPension * Input.PensionMonths + Input.SpecialPensionPayments;
        // The factor is 100 / 12: it turns whole units into cents and takes one twelfth per month.
        // A table value of 3000 with 6 months gives about 150000 cents, half of the full 300000.
        PensionAllowanceMaximum = TAB2[i] * Input.PensionMonths * 8.333333333333332;
        PensionAllowanceSupplement = RoundToInteger(TAB3[i] * Input.PensionMonths * kMonthFactor);
      }
    } else {
      base = Input.MonthlyPension * 12 + Input.SpecialPensionPayments;
      PensionAllowanceMaximum = TAB2[i] * 100;
      PensionAllowanceSupplement = TAB3[i];
    }
    PensionAllowance = RoundToInteger(base * TAB1[i]);
    if (PensionAllowance > PensionAllowanceMaximum) PensionAllowance = PensionAllowanceMaximum;
    // Base, share and maximum were all annual up to here; from now on PensionAllowance is an
    // amount of the pay period.
    ToPayPeriod(PensionAllowance);
    PensionAllowance = ShareNearest;
  }
  CalcOldAgeReliefInCents();
}

// The official code rounds the old-age relief up: 2006 to whole cents,
// 2007 to hundredths of a cent; the cap is the period share of TAB5
// rounded up.
void CSteuerBerechnung::CalcOldAgeReliefInCents() {
  if (!Input.AgeReliefFlag) {
    OldAgeRelief = 0;
    return;
  }
  AgeIndex = TableIndexOfYear(Input.AgeReliefYear);
  ReliefBase = Input.Wage - Input.Pension;
  // Ten-thousandths of a cent times thousandths of the share.
  const fk::Wide product = fk::Wide(fk::ToUnits(ReliefBase)) * TableShareInThousandths(AgeIndex);
  // A step is the smallest amount the year keeps. For a base of 12345 cents and a share of 384
  // thousandths the exact relief is 4740.48 cents: 2006 rounds it up to 4741, while 2007 holds
  // 474048 steps and keeps the fraction.
  const int64_t stepsPerCent = Year == 2006 ? 1 : 100;
  const fk::Wide unitsPerStep = fk::Wide(fk::kUnitsPerCent) * 1000 / stepsPerCent;
  fk::Wide relief = fk::DivideAwayFromZero(product, unitsPerStep);
  ToPayPeriod(TAB5[AgeIndex] * 100);
  // The cap is scaled to the same steps as the relief, otherwise the comparison for 2007 would be
  // off by a factor of 100.
  const fk::Wide maximum = fk::Wide(std::llround(ShareNearest)) * stepsPerCent;
  if (relief > maximum) relief = maximum;
  // Back to cents; for 2007 the result may have a fraction, which ToUnits carries into the annual
  // values.
  OldAgeRelief = static_cast<double>(relief) / static_cast<double>(stepsPerCent);
}

void CSteuerBerechnung::DeductAllowances() {
  // Same deduction as in Calculate, but with the annual allowance and addition in place of those
  // of the period.
  ReducedWage =
      Input.Wage - PensionAllowance - OldAgeRelief - Input.AnnualAllowance + Input.AnnualAddition;
  ReducedWageForProvision = Input.Wage - PensionAllowance - OldAgeRelief;
  // From 2006 the employee lump sum depends on the annual wage, so a changed wage needs new annual
  // values and then new allowances, in this order. Earlier years stop at the reduced wages.
  if (Year >= 2006) {
    AnnualizeWage();
    CalcTableAllowances();
  }
}

// --- Annual values ---------------------------------------------------------

double CSteuerBerechnung::AnnualValue(double amount) const {
  // Turns cents of the period into whole annual units, so each factor is the periods per year
  // divided by 100: 12 months, 360 / 7 weeks or 360 days. A monthly 250000 gives 250000.67 * 0.12
  // = 30000.08, cut to 30000.
  switch (Input.PayPeriod) {
    case 1:
      return RoundDown(amount * 0.01);
    case 2:
      return RoundDown((amount + 0.67) * 0.12);
    case 3:
      return RoundDown((amount + 0.89) * 0.5142857142857142);
    default:
      return RoundDown((amount + 0.56) * 3.6);
  }
}

void CSteuerBerechnung::AnnualizeWage() {
  if (UsesOfficialDecimals()) {
    AnnualizeWageInCents();
    return;
  }
  AnnualReducedWage = AnnualValue(ReducedWage);
  AnnualProvisionBase = AnnualValue(ReducedWageForProvision);
  // For 2001 a negative annual wage is kept; CalcAnnualTax later turns a negative taxable income
  // into 0.
  if (Year != 2001 && !(AnnualReducedWage > 0)) AnnualReducedWage = 0;
  if (Year <= 2002) {
    const double step = TableStep;
    // The wage goes to the bottom of its table step and the provision base to the top. With a step
    // of 36, an annual 30000 becomes 833 * 36 = 29988 for the wage and 29988 + 35 = 30023 for the
    // base.
    TableWage = RoundToTableStep(AnnualReducedWage, step);
    TableProvisionBase = RoundToTableStep(AnnualProvisionBase, step) + step - 1;
  }
}

// The official annual values: euros cut to cents (toward zero).
void CSteuerBerechnung::AnnualizeWageInCents() {
  // Takes ten-thousandths of a cent and returns annual cents. The addends and factors are those of
  // AnnualValue scaled to integers: 0.67 becomes 6700 and 0.12 becomes 12 / 10000.
  auto annualCents = [this](int64_t units) -> int64_t {
    const fk::Wide x = units;
    switch (Input.PayPeriod) {
      case 1:
        return static_cast<int64_t>(fk::DivideTowardZero(x, fk::kUnitsPerCent));
      case 2:
        return static_cast<int64_t>(fk::DivideTowardZero((x + 6700) * 12, 10000));
      case 3:
        if (Year == 2006) {  // times the decimal 0.5142857142857143
          // This 16-digit factor times the wage soon exceeds 64 bits, so the product must be
          // formed in Wide.
          const fk::Wide factor = 5142857142857143LL;
          const fk::Wide scale = fk::Wide(1000000000000000000LL);
          return static_cast<int64_t>(fk::DivideTowardZero((x + 8900) * factor, scale));
        }
        return static_cast<int64_t>(fk::DivideTowardZero((x + 8900) * 36, 7000));  // * 3.6 / 7
      default:
        return static_cast<int64_t>(fk::DivideTowardZero((x + 5600) * 36, 1000));
    }
  };
  const int64_t wage = fk::ToUnits(ReducedWage);
  const int64_t provisionWage = fk::ToUnits(ReducedWageForProvision);
  int64_t annualWage = annualCents(wage);
  int64_t annualBase = annualCents(provisionWage);
  // 2006 tests the annual result and lets a negative provision base pass; 2007 tests the period
  // wages, before the addend. A monthly wage of -0.5 cents gives 2 annual cents, which 2006 keeps
  // and 2007 clears.
  if (Year == 2006) {
    if (annualWage < 0) annualWage = 0;
  } else {
    if (wage < 0) annualWage = 0;
    if (provisionWage < 0) annualBase = 0;
  }
  AnnualReducedWageInCents = annualWage;
  AnnualProvisionBaseInCents = annualBase;
  // The integer division drops the cents for the lump-sum comparisons, while CalcAnnualTax works
  // with the value in cents.
  AnnualReducedWage = static_cast<double>(annualWage / 100);
  AnnualProvisionBase = static_cast<double>(annualBase) / 100.0;

  AnnualPensionRemainder = AnnualValue(Input.Pension - PensionAllowance);
  if (Year == 2006) {
    if (!(AnnualPensionRemainder > 0)) AnnualPensionRemainder = 0;
  } else if ((Input.Pension == 0 && PensionAllowance == 0) ||
             (Input.Pension != 0 && Input.Pension - PensionAllowance < 0)) {
    AnnualPensionRemainder = 0;
  }
}

double CSteuerBerechnung::RoundToTableStep(double value, double step) {
  return step * RoundDown(value / step);
}

// --- Table allowances and the annual tax -----------------------------------

void CSteuerBerechnung::CalcTableAllowances() {
  const CYearConstants& c = Constants();
  const bool classOneToFive = Input.TaxClass < 6;
  SplittingFactor = 1;
  if (Year >= 2006) {
    EmployeeLumpSum = 0;
    const bool remainderCounts =
        Year == 2006 ? AnnualPensionRemainder > 0 : AnnualPensionRemainder >= 0;
    // Limits the supplement to the pension that is left. A remainder of exactly 0 clears it for
    // 2007 but not for 2006. The member itself is lowered, so repeating this step cannot raise it
    // again.
    if (remainderCounts && AnnualPensionRemainder < PensionAllowanceSupplement)
      PensionAllowanceSupplement = AnnualPensionRemainder;
    if (classOneToFive) {
      if (AnnualPensionRemainder > 0) {
        // The lump sum cannot exceed the income it belongs to. A remainder of 600 with a
        // supplement of 540 leaves 60, so a lump sum of 100 counts as only 60.
        const double rest = AnnualPensionRemainder - PensionAllowanceSupplement;
        EmployeeLumpSum = rest < c.PensionLumpSum ? rest : c.PensionLumpSum;
      }
      if (AnnualReducedWage > AnnualPensionRemainder) {
        // The part of the wage that is not pension gets its own lump sum with the same limit,
        // added to the pension one.
        const double rest = AnnualReducedWage - AnnualPensionRemainder;
        EmployeeLumpSum += rest < c.WageLumpSum ? rest : c.WageLumpSum;
      }
    }
  } else if (Year == 2005) {
    EmployeeLumpSum = 0;
    if (classOneToFive) {
      // For 2005 both lump sums count in full as soon as that kind of income exists, however small
      // it is.
      if (Input.Pension > 0) EmployeeLumpSum = c.PensionLumpSum;
      if (Input.Wage > Input.Pension) EmployeeLumpSum += c.WageLumpSum;
    }
  } else {
    EmployeeLumpSum = classOneToFive ? c.EmployeeLumpSum : 0;
  }

  SpecialExpenseLumpSum = 0;
  SingleParentRelief = 0;
  ChildAllowanceAmount = 0;
  // ChildAllowanceAmount is only prepared here; Calculate adds it after the wage tax is stored.
  // Classes from 5 up keep the zeros set above, and only class 3 splits the income.
  switch (Input.TaxClass) {
    case 1:
      SpecialExpenseLumpSum = c.SpecialExpenseSingle;
      ChildAllowanceAmount = Input.ChildAllowances * c.ChildAllowance;
      break;
    case 2:
      SpecialExpenseLumpSum = c.SpecialExpenseSingle;
      SingleParentRelief = c.SingleParentRelief;
      ChildAllowanceAmount = Input.ChildAllowances * c.ChildAllowance;
      break;
    case 3:
      SpecialExpenseLumpSum = c.SpecialExpenseCouple;
      SplittingFactor = 2;
      ChildAllowanceAmount = Input.ChildAllowances * c.ChildAllowance;
      break;
    case 4:
      SpecialExpenseLumpSum = c.SpecialExpenseSingle;
      ChildAllowanceAmount = Input.ChildAllowances * c.ChildAllowanceClass4;
      break;
    default:
      break;
  }
  // The official code keeps whole euros of the child allowances.
  if (UsesOfficialDecimals()) ChildAllowanceAmount = std::trunc(ChildAllowanceAmount);

  TableAllowances = SpecialExpenseLumpSum + EmployeeLumpSum + SingleParentRelief;
  if (Year >= 2005) TableAllowances += PensionAllowanceSupplement;
  if (Input.TaxClass == 6) TableAllowances += c.ExtraAllowanceClass6;
  // From 2006 Calculate clears the mark once instead; a reset here would also run whenever
  // DeductAllowances repeats this step.
  if (Year == 2004 || Year == 2005) SecondPassMark = 0;
}

void CSteuerBerechnung::CalcAnnualTax() {
  const bool classOneToFour = Input.TaxClass < 5;
  // SplittingFactor is 0 until CalcTableAllowances has run, and this keeps the divisions below
  // defined.
  const double factor = SplittingFactor > 0 ? SplittingFactor : 1;
  if (classOneToFour) {
    if (Year >= 2005)
      CalcProvisionLumpSum2005();
    else
      CalcProvisionLumpSum();
  } else {
    ProvisionLumpSum = 0;
    ProvisionLumpSumInCents = 0;
  }

  if (UsesOfficialDecimals()) {
    // Euros cut toward zero from the annual wage with cents.
    const fk::Wide cents = fk::Wide(AnnualReducedWageInCents) -
                           std::llround(TableAllowances * 100) - ProvisionLumpSumInCents;
    // Cents are cut only after all deductions. 25000.50 - 956 - 2000.75 leaves 22043.75 and gives
    // 22043; cutting each amount first would give 22044.
    TaxableIncome = static_cast<double>(fk::DivideTowardZero(cents, 100));
    if (TaxableIncome < 1) {
      TaxableIncome = 0;
      TariffInput = 0;
    } else {
      TariffInput = RoundDown(TaxableIncome / factor);
    }
  } else {
    const bool tableYear = Year <= 2002;
    TaxableIncome =
        (tableYear ? TableWage : AnnualReducedWage) - TableAllowances - ProvisionLumpSum;
    // Less than one full step, or less than one whole unit in years without a table, counts as no
    // income.
    const double threshold = tableYear ? TableStep : 1;
    if (TaxableIncome < threshold) {
      TaxableIncome = 0;
      TariffInput = 0;
    } else if (tableYear) {
      const double step = TableStep;
      // The tariff is applied to the middle of the table step. With a step of 36, an income of
      // 20000 gives 555 * 36 + 18 = 19998; with a factor of 2 it gives 277 * 36 + 18 = 9990.
      TariffInput = step * RoundDown(TaxableIncome / factor / step) + TableStep / 2;
    } else {
      TariffInput = RoundDown(TaxableIncome / factor);
    }
  }

  if (classOneToFour)
    AnnualTax = Tariff(TariffInput);
  else
    CalcTaxClass5And6();
}

// --- Period shares and the surcharge ---------------------------------------

void CSteuerBerechnung::ToPayPeriod(double annualAmount) {
  ShareInput = annualAmount;
  // An annual amount passes through unrounded, so both shares keep any fraction it has.
  if (Input.PayPeriod == 1) {
    ShareDown = annualAmount;
    ShareNearest = annualAmount;
    return;
  }
  if (UsesOfficialDecimals()) {
    // Exact share, cut toward zero and rounded away from zero to cents.
    int numerator = 1, denominator = 360;
    if (Input.PayPeriod == 2) {
      denominator = 12;
    } else if (Input.PayPeriod == 3) {
      numerator = 7;
    }
    const fk::Wide n = fk::Wide(fk::ToUnits(annualAmount)) * numerator;
    const fk::Wide d = fk::Wide(denominator) * fk::kUnitsPerCent;
    ShareDown = static_cast<double>(fk::DivideTowardZero(n, d));
    // Rounded up for positive amounts, not to the nearest cent: a monthly share of 100000 is 8333
    // in ShareDown and 8334 here.
    ShareNearest = static_cast<double>(fk::DivideAwayFromZero(n, d));
    return;
  }
  const double factor = Input.PayPeriod == 2   ? kMonthFactor
                        : Input.PayPeriod == 3 ? kWeekFactor
                                               : kDayFactor;
  // The double factors are kept for years before 2006; their ShareNearest comes from
  // RoundToInteger.
  ShareDown = RoundDown(annualAmount * factor);
  ShareNearest = RoundToInteger(annualAmount * factor);
}

void CSteuerBerechnung::CalcSolidarityAndChurchBase() {
  if (UsesOfficialDecimals()) {
    CalcSolidarityAndChurchBaseInCents();
    return;
  }
  const CYearConstants& c = Constants();
  const double exemption = SplittingFactor * c.SurchargeExemption;
  if (SurchargeBase > exemption) {
    double annual = SurchargeBase * 0.055;
    // Just above the exemption this limit is the smaller amount, so the surcharge starts
    // gradually. With an exemption of 1000 and a base of 1100, 5.5 % is 60.5 but the limit is 20,
    // so 2000 cents are shared out and a month gets 166.
    const double ceiling = (SurchargeBase - exemption) * 0.2;
    if (ceiling < annual) annual = ceiling;
    ToPayPeriod(annual * 100);
    Output.SolidaritySurcharge = ShareDown;
  } else {
    Output.SolidaritySurcharge = 0;
  }
  if (Input.ChurchTaxFlag > 0) {
    // The church-tax base is the share of the whole annual tax; the exemption does not apply to
    // it.
    ToPayPeriod(SurchargeBase * 100);
    Output.ChurchTaxBase = ShareDown;
  } else {
    Output.ChurchTaxBase = 0;
  }
}

// The official surcharge: 5.5 % of the annual tax cut to cents, at most
// 20 % of the part above the exemption, then the period share.
void CSteuerBerechnung::CalcSolidarityAndChurchBaseInCents() {
  const CYearConstants& c = Constants();
  const int64_t base = std::llround(SurchargeBase * 100);
  const int64_t exemption = std::llround(SplittingFactor * c.SurchargeExemption * 100);
  if (base > exemption) {
    const fk::Wide annual = fk::DivideTowardZero(fk::Wide(base) * 55, 1000);
    // Two tenths of the excess, held times ten so that the comparison stays in integers. A base of
    // 100333 with an excess of 333 gives 5518 for the full rate and 666 here; 666 is below 55180,
    // so 66 cents remain.
    const fk::Wide ceilingTimesTen = fk::Wide(base - exemption) * 2;
    fk::Wide cents = annual;
    if (ceilingTimesTen < annual * 10) cents = fk::DivideTowardZero(ceilingTimesTen, 10);
    ToPayPeriod(static_cast<double>(cents));
    Output.SolidaritySurcharge = ShareDown;
  } else {
    Output.SolidaritySurcharge = 0;
  }
  if (Input.ChurchTaxFlag > 0) {
    // The base is already in cents, so the factor 100 of the earlier years is not applied again.
    ToPayPeriod(static_cast<double>(base));
    Output.ChurchTaxBase = ShareDown;
  } else {
    Output.ChurchTaxBase = 0;
  }
}
