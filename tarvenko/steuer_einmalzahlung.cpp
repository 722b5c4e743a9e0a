// The annual passes for a one-off payment (other payments) and for pay
// for several years (taxed as five times the tax on one fifth). They run
// after the period results are final and overwrite the pay period, the
// wage, the pension and the working values.
#include <cmath>

#include "tarvenko/steuer_berechnung.h"

// The tax is the difference of two annual passes, one on the annual wage alone and one with the
// other payments added. Pension and Wage are set afresh before each pass.
void CSteuerBerechnung::CalcOtherPayments() {
  const double rounded = RoundDecimals(Input.OtherPayments, 2);
  // 2007 also computes a negative payment, which may give a negative tax; the other years return
  // zeros for it.
  const bool runs = Year == 2007 ? rounded != 0 : rounded > 0;
  if (!runs) {
    Output.OtherPaymentsTax = 0;
    Output.OtherPaymentsSolidarity = 0;
    Output.OtherPaymentsChurchTaxBase = 0;
    return;
  }
  Input.Pension = Input.AnnualPension;
  Input.PayPeriod = 1;
  if (Year == 2004) {
    Input.WageAllowance = Input.AnnualAllowance;
    Input.WageAddition = Input.AnnualAddition;
  }
  Input.Wage = Input.AnnualWage;
  CalcReliefAmounts();
  if (Year >= 2005) DeductAllowances();
  if (Year == 2004 || Year == 2005) {
    AnnualizeWage();
    // The second pass does not repeat this call.
    CalcTableAllowances();
  }
  CalcAnnualTax();
  // AnnualTax is in whole currency units, the pass results in cents.
  FirstPassTax = AnnualTax * 100;

  Input.Pension = Input.OtherPaymentsPension + Input.AnnualPension;
  Input.Wage = Input.AnnualWage + Input.OtherPayments;
  // The sum stays in the input, so a second call would add the death benefit again.
  if (Year >= 2006) Input.SpecialPensionPayments += Input.DeathBenefit;
  CalcReliefAmounts();
  if (Year == 2004) {
    AnnualizeWage();
  } else if (Year == 2005) {
    DeductAllowances();
    AnnualizeWage();
  } else {
    DeductAllowances();
  }
  CalcAnnualTax();
  SecondPassTax = AnnualTax * 100;

  double tax = SecondPassTax - FirstPassTax;
  // Only a positive payment is held at zero or more.
  if (Year == 2007 && tax < 0 && rounded > 0) tax = 0;
  Output.OtherPaymentsTax = tax;
  // Floors toward minus infinity: 12345 gives 678, but -12300 (-676.5) gives -677.
  Output.OtherPaymentsSolidarity = RoundDown(tax * 0.055);
  Output.OtherPaymentsChurchTaxBase = Input.ChurchTaxFlag > 0 ? tax : 0;
}

// Three passes up to 2005: without the pay, with all of it (ThirdPassTax, the upper limit), then
// with one fifth (SecondPassTax).
void CSteuerBerechnung::CalcMultiYearPay() {
  if (Year >= 2006) {
    CalcMultiYearPay2006();
    return;
  }
  if (!(Input.MultiYearPay > 0)) {
    Output.MultiYearTax = 0;
    Output.MultiYearSolidarity = 0;
    Output.MultiYearChurchTaxBase = 0;
    return;
  }
  Input.Pension = Input.OtherPaymentsPension + Input.AnnualPension;
  Input.PayPeriod = 1;
  Input.Wage = Input.OtherPayments + Input.AnnualWage;
  if (Year == 2004) {
    Input.WageAllowance = Input.AnnualAllowance;
    Input.WageAddition = Input.AnnualAddition;
  }
  CalcReliefAmounts();
  if (Year == 2005) DeductAllowances();
  AnnualizeWage();
  CalcTableAllowances();
  CalcAnnualTax();
  FirstPassTax = AnnualTax * 100;

  Input.Wage = Input.MultiYearPay + Input.OtherPayments + Input.AnnualWage;
  CalcReliefAmounts();
  if (Year == 2005) DeductAllowances();
  AnnualizeWage();
  ProvisionBaseCopy = AnnualProvisionBase;
  SecondPassMark = 1;
  CalcAnnualTax();
  ThirdPassTax = AnnualTax * 100;

  if (Year == 2004) {
    Input.Wage = Input.MultiYearPay * 0.2 + Input.OtherPayments + Input.AnnualWage;
    CalcReliefAmounts();
  } else {
    Input.Wage = Input.OtherPayments + Input.AnnualWage;
    // The reliefs are taken before the fifth is added, so it cannot change them.
    CalcReliefAmounts();
    Input.Wage = Input.MultiYearPay * 0.2 + Input.OtherPayments + Input.AnnualWage;
    DeductAllowances();
  }
  AnnualizeWage();
  CalcAnnualTax();
  SecondPassTax = AnnualTax * 100;

  Output.MultiYearTax = (SecondPassTax - FirstPassTax) * 5;
  FinishMultiYearPay();
}

void CSteuerBerechnung::CalcMultiYearPay2006() {
  if (Year == 2007 && Input.CapitalisedPension < 0) Input.CapitalisedPension = 0;
  if (!(Input.MultiYearPay + Input.CapitalisedPension > 0)) {
    Output.MultiYearTax = 0;
    Output.MultiYearSolidarity = 0;
    Output.MultiYearChurchTaxBase = 0;
    return;
  }
  Input.Pension = Input.OtherPaymentsPension + Input.AnnualPension;
  Input.PayPeriod = 1;
  Input.Wage = Input.OtherPayments + Input.AnnualWage;
  CalcReliefAmounts();
  DeductAllowances();
  CalcAnnualTax();
  FirstPassTax = AnnualTax * 100;

  // From here MultiYearPay includes the capitalised pension, and CalcMultiYearPayCore takes the
  // fifth of both: 1000000 and 500000 give 300000.
  Input.MultiYearPay += Input.CapitalisedPension;
  Input.SpecialPensionPayments += Input.CapitalisedPension;
  Input.Pension += Input.CapitalisedPension;
  Input.Wage = Input.MultiYearPay + Input.OtherPayments + Input.AnnualWage;
  CalcReliefAmounts();
  DeductAllowances();
  // Once SecondPassMark is 1, the provision rules read these copies, so they must be filled first.
  // CalcMultiYearPayCore leaves them alone, which keeps the full-pay base for the pass on one
  // fifth.
  ProvisionBaseCopy = AnnualProvisionBase;
  ProvisionBaseCopyInCents = AnnualProvisionBaseInCents;
  SecondPassMark = 1;
  CalcAnnualTax();
  ThirdPassTax = AnnualTax * 100;

  Input.Pension -= Input.CapitalisedPension;
  // 2006 keeps the capitalised pension in the special payments during the pass on one fifth.
  if (Year == 2007) Input.SpecialPensionPayments -= Input.CapitalisedPension;
  CalcMultiYearPayCore();
}

// Needs FirstPassTax, ThirdPassTax and the enlarged MultiYearPay from CalcMultiYearPay2006.
void CSteuerBerechnung::CalcMultiYearPayCore() {
  Input.Wage = Input.AnnualWage + Input.OtherPayments;
  CalcReliefAmounts();
  const double rest = Input.Wage - Input.AnnualAllowance + Input.AnnualAddition;
  if (rest < 0) {
    // The unused allowance reduces the whole pay before it is divided: pay 1000000 and rest
    // -200000 give 160000.
    Input.Wage = (Input.MultiYearPay + rest) * 0.2;
    // The rest already contains both amounts; left in place, they would count twice.
    Input.AnnualAllowance = 0;
    Input.AnnualAddition = 0;
    DeductAllowances();
    CalcAnnualTax();
    SecondPassTax = AnnualTax * 100;
    // FirstPassTax is not subtracted here, as the wage holds only the fifth of what remains.
    Output.MultiYearTax = SecondPassTax * 5;
  } else {
    Input.Wage += Input.MultiYearPay * 0.2;
    DeductAllowances();
    CalcAnnualTax();
    SecondPassTax = AnnualTax * 100;
    Output.MultiYearTax = (SecondPassTax - FirstPassTax) * 5;
  }
  FinishMultiYearPay();
}

// The tax on one fifth times five, at most the tax on the whole pay; the
// surcharge and the church-tax base on it.
void CSteuerBerechnung::FinishMultiYearPay() {
  // With passes of 500000, 560000 (one fifth) and 780000 (all), five times 60000 is 300000, so the
  // limit of 280000 applies.
  const double limit = ThirdPassTax - FirstPassTax;
  if (limit < Output.MultiYearTax) Output.MultiYearTax = limit;
  Output.MultiYearSolidarity = RoundDown(Output.MultiYearTax * 0.055);
  Output.MultiYearChurchTaxBase = Input.ChurchTaxFlag > 0 ? Output.MultiYearTax : 0;
}
