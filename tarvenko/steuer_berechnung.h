// The wage-tax computation: wage tax, solidarity surcharge and church-tax
// base of one gross wage of one pay period, by the official yearly rules
// for 2001 (amounts in DM), 2002, 2004, 2005, 2006 and 2007.
//
// Use: a default-constructed (all zero) CSteuerBerechnung, set `Input`,
// `Year` and `TableStep`, call Calculate() once, read `Output`. The object
// is a plain value without pointers; it touches no global state, so any
// number of objects may compute at once on different threads. Calling
// Calculate() twice on one object is not supported (the one-off passes
// change the inputs).
//
// The calculator sets Input.Wage, PayPeriod, TaxClass, ChurchTaxFlag,
// NoPensionInsurance, ChildAllowances, AgeReliefFlag and, for 2006 and
// 2007, AgeReliefYear (birth year + 65 for the usual case: the year after
// the one in which the employee turned 64); everything else stays 0. It
// reads Output.WageTax, SolidaritySurcharge and ChurchTaxBase (cent).
#pragma once

#include <cstdint>

#include "tarvenko/steuer_rundung.h"
#include "tarvenko/steuer_tabellen.h"

// Inputs of one computation. Amounts marked cent are cents of the pay
// period (pfennigs for 2001); every field starts at 0.
struct CInputParms {
  // True when the employee completed age 64 before the start of the tax
  // year (old-age relief applies).
  bool AgeReliefFlag = false;
  double WageAddition = 0;      // cent: added to the wage of the period
  double WageAdditionEuro = 0;  // euro companion of WageAddition (2001 only)
  // True when the employee is not in the statutory pension insurance.
  bool NoPensionInsurance = false;
  int PayPeriod = 0;                  // 1 year, 2 month, 3 week, 4 day
  int ChurchTaxFlag = 0;              // greater than 0 when church tax is due
  double Wage = 0;                    // cent: gross wage of the period
  double WageEuro = 0;                // euro companion of Wage (2001 only)
  int TaxClass = 0;                   // 1 to 6
  double Pension = 0;                 // cent: pension payments contained in Wage
  double PensionEuro = 0;             // euro companion of Pension (2001 only)
  double WageAllowance = 0;           // cent: allowance deducted from the wage
  double WageAllowanceEuro = 0;       // euro companion of WageAllowance (2001 only)
  double ChildAllowances = 0;         // number of child allowances, steps of 0.5
  double OtherPayments = 0;           // cent: one-off payment
  double AnnualAllowance = 0;         // cent: annual allowance (one-off passes)
  double AnnualAddition = 0;          // cent: annual addition (one-off passes)
  double AnnualWage = 0;              // cent: expected annual wage without the one-off payment
  double AnnualPension = 0;           // cent: pension payments in AnnualWage
  double OtherPaymentsPension = 0;    // cent: pension payments in OtherPayments
  double MultiYearPay = 0;            // cent: pay for several years
  double MonthlyPension = 0;          // cent: monthly pension payment (2005+)
  double SpecialPensionPayments = 0;  // cent: expected special pension payments (2005+)
  double PensionMonths = 0;           // months for which pension is paid (2005+)
  double CapitalisedPension = 0;      // cent: capitalised pension payments (2006+)
  double DeathBenefit = 0;            // cent: death benefit (2006+)
  int PensionStartYear = 0;           // year in which the pension began (2006+)
  // The year after the one in which the employee turned 64 (2006+); selects
  // the share and maximum of the old-age relief. Below 2006 counts as 2005.
  int AgeReliefYear = 0;
};

// Results, in cent of the period (of the year for the one-off results).
struct COutputParms {
  double ChurchTaxBase = 0;               // church-tax base of the period
  double OtherPaymentsChurchTaxBase = 0;  // church-tax base of the one-off payment
  double MultiYearChurchTaxBase = 0;      // church-tax base of the multi-year pay
  double WageTax = 0;                     // wage tax of the period
  double SolidaritySurcharge = 0;         // solidarity surcharge of the period
  double OtherPaymentsSolidarity = 0;     // solidarity surcharge of the one-off payment
  double MultiYearSolidarity = 0;         // solidarity surcharge of the multi-year pay
  double OtherPaymentsTax = 0;            // wage tax of the one-off payment
  double MultiYearTax = 0;                // wage tax of the multi-year pay
  // 2001 only: the three period results in euro cent (pfennig / 1.95583, rounded).
  double ChurchTaxBaseEuro = 0;
  double WageTaxEuro = 0;
  double SolidaritySurchargeEuro = 0;
};

class CSteuerBerechnung {
 public:
  // Runs the whole computation for `Year`. Years without their own rules
  // give all results 0. Never fails; inputs outside their ranges give a
  // defined result (a pay period other than 1 to 3 counts as a day, a
  // class from 5 up as class V/VI).
  void Calculate();

  // The steps of Calculate, in the order of the flow. Each reads and writes
  // the members below.
  void ConvertInputsToDM();
  void CalcReliefAmounts();
  void CalcReliefAmounts2005();
  void CalcReliefAmountsByTable();
  void DeductAllowances();
  void AnnualizeWage();
  void CalcTableAllowances();
  void CalcAnnualTax();
  void CalcProvisionLumpSum();
  void CalcProvisionDeduction();
  void CalcProvisionLumpSum2005();
  void CalcTaxClass5And6();
  void CalcSolidarityAndChurchBase();
  void CalcOtherPayments();
  void CalcMultiYearPay();
  void CalcMultiYearPay2006();
  void CalcMultiYearPayCore();
  void ConvertOutputsToEuro();

  // The tariff of the year applied to x (whole units), floored, times
  // SplittingFactor.
  double Tariff2001(double x) const;
  double Tariff2002(double x) const;
  double Tariff2004(double x) const;
  double Tariff2005(double x) const;  // also 2006
  double Tariff2007(double x) const;

  // The class V/VI step of x: twice the tariff difference between 1.25 x
  // and 0.75 x, at least the year's minimum rate of x.
  double TaxClass5And6Step(double x) const;

  // Puts the annual amount (cent) into ShareInput and its share of the pay
  // period into ShareDown (rounded down) and ShareNearest.
  void ToPayPeriod(double annualAmount);

  // Returns step * floor(value / step).
  static double RoundToTableStep(double value, double step);

  int Year = 0;
  int TableStep = 0;  // 54 for 2001, 36 otherwise; 0 takes the year's own
  CInputParms Input;
  COutputParms Output;

  // Working values (double unless said; cent of the period or whole annual
  // units as noted).
  double PensionAllowance = 0;            // cent of the period
  double PensionAllowanceSupplement = 0;  // annual (2005+)
  double PensionAllowanceMaximum = 0;     // cent (2006+)
  int PensionIndex = 0;                   // 1 to 36 into TAB1 to TAB3 (2006+)
  int AgeIndex = 0;                       // 1 to 36 into TAB4 and TAB5 (2006+)
  double OldAgeRelief = 0;                // cent of the period
  double ReliefBase = 0;                  // Wage - Pension
  double ShareDown = 0;
  double ShareNearest = 0;
  double ShareInput = 0;
  double ReducedWage = 0;              // cent: wage after reliefs and allowances
  double ReducedWageForProvision = 0;  // cent: wage after reliefs
  double AnnualReducedWage = 0;        // whole annual units
  double AnnualProvisionBase = 0;      // annual units (2006+: with cents)
  double ProvisionBaseCopy = 0;        // kept by the multi-year pass
  int SecondPassMark = 0;              // 1 while the multi-year pass computes its third tax
  double AnnualPensionRemainder = 0;   // annual pension after the allowance (2006+)
  double TableWage = 0;                // annual, on the table grid (2001, 2002)
  double TableProvisionBase = 0;       // annual, on the table grid (2001, 2002)
  double EmployeeLumpSum = 0;
  double SpecialExpenseLumpSum = 0;
  double SingleParentRelief = 0;
  double ChildAllowanceAmount = 0;
  int SplittingFactor = 0;  // 2 in class III, else 1
  double TableAllowances = 0;
  double ProvisionLumpSum = 0;  // annual (2006+: with cents)
  double TaxableIncome = 0;
  double TariffInput = 0;
  double AnnualTax = 0;       // whole annual units
  double FirstAnnualTax = 0;  // AnnualTax without child allowances
  double SurchargeBase = 0;   // annual tax with child allowances
  double FirstPassTax = 0;
  double SecondPassTax = 0;
  double ThirdPassTax = 0;

  // 2006 and 2007 keep the annual values in euro cents, as the official
  // rules do: the annual wage and provision base cut to cents, the copy of
  // the base for the multi-year pass and the provision lump sum.
  int64_t AnnualReducedWageInCents = 0;
  int64_t AnnualProvisionBaseInCents = 0;
  int64_t ProvisionBaseCopyInCents = 0;
  int64_t ProvisionLumpSumInCents = 0;

 private:
  const CYearConstants& Constants() const;
  bool UsesOfficialDecimals() const { return Year >= 2006; }
  double Tariff(double x) const;
  double AnnualValue(double amount) const;
  double ProvisionBase() const;
  void CalcOldAgeRelief(double share, double maximumCent);
  void CalcOldAgeReliefInCents();
  void AnnualizeWageInCents();
  void CalcProvisionLumpSumInCents();
  int64_t CalcProvisionDeductionInCents(int64_t baseInCents) const;
  void CalcProvisionLumpSum2005InCents();
  void CalcSolidarityAndChurchBaseInCents();
  void FinishMultiYearPay();
};
