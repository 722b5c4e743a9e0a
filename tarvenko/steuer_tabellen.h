// Yearly constants of the wage-tax computation: allowances, lump sums,
// class V/VI limits, the surcharge exemption, and the tables TAB1 to TAB5
// of the pension allowance and the old-age relief (2006 on).
//
// Everything here is a compile-time constant; nothing is written at run
// time, so the tables are safe to read from any thread.
#pragma once

#include <array>

// Amounts are whole euros of the year (DM for 2001) unless marked cent.
struct CYearConstants {
  int Year;
  int TableStep;  // grid of the 2001 and 2002 tables
  // Table allowances.
  double EmployeeLumpSum;       // classes I to V, fixed (2001, 2002, 2004)
  double PensionLumpSum;        // 2005 on
  double WageLumpSum;           // 2005 on
  double SpecialExpenseSingle;  // classes I, II, IV
  double SpecialExpenseCouple;  // class III
  double SingleParentRelief;    // class II
  double ChildAllowance;        // per allowance, classes I to III
  double ChildAllowanceClass4;  // per allowance, class IV
  double ExtraAllowanceClass6;
  // Pension allowance and old-age relief before 2006.
  double PensionAllowanceShare;
  double MaximumPensionAllowanceCent;  // per year
  double OldAgeReliefShare;
  double MaximumOldAgeReliefCent;  // per year
  // Provision lump sum, rule before 2005 (times the splitting factor).
  double ProvisionPriorDeduction;
  double ProvisionFirstMaximum;
  double ProvisionSecondMaximum;
  double ProvisionShortLumpSum;
  // Provision lump sum from 2005.
  double ContributionCeiling;
  double PensionPartShare;
  double PensionContributionRate;
  // Classes V and VI.
  double FirstLimit;
  double SecondLimit;
  double TopRate;
  double MinimumRate;
  // Solidarity surcharge exemption (times the splitting factor).
  double SurchargeExemption;
};

// Returns the constants of a year with its own rules (2001, 2002, 2004,
// 2005, 2006, 2007), or null for any other year.
const CYearConstants* FindYearConstants(int year);

// TAB1 to TAB5: index i from 1 to 36 stands for the year 2004 + i (1 also
// for every earlier year, 36 for 2040 and later); index 0 holds 0. Each
// entry is the double nearest the decimal value of its rule.
using CTaxTable = std::array<double, 37>;

// Thousandths of the share of TAB1 and TAB4 at index i (400, 384, ... 0).
constexpr int TableShareInThousandths(int i) {
  if (i <= 0 || i > 36) return 0;
  return i <= 16 ? 400 - 16 * (i - 1) : 160 - 8 * (i - 16);
}

// Whole euros of TAB2, TAB3 and TAB5 at index i.
constexpr int TableMaximumPensionAllowance(int i) {
  if (i <= 0 || i > 36) return 0;
  return i <= 16 ? 3000 - 120 * (i - 1) : 1200 - 60 * (i - 16);
}
constexpr int TablePensionSupplement(int i) {
  if (i <= 0 || i > 36) return 0;
  return i <= 16 ? 900 - 36 * (i - 1) : 360 - 18 * (i - 16);
}
constexpr int TableMaximumOldAgeRelief(int i) {
  if (i <= 0 || i > 36) return 0;
  return i <= 16 ? 1900 - 76 * (i - 1) : 760 - 38 * (i - 16);
}

constexpr CTaxTable InitTab1() {
  CTaxTable t{};
  for (int i = 1; i <= 36; ++i) t[i] = TableShareInThousandths(i) / 1000.0;
  return t;
}
constexpr CTaxTable InitTab2() {
  CTaxTable t{};
  for (int i = 1; i <= 36; ++i) t[i] = TableMaximumPensionAllowance(i);
  return t;
}
constexpr CTaxTable InitTab3() {
  CTaxTable t{};
  for (int i = 1; i <= 36; ++i) t[i] = TablePensionSupplement(i);
  return t;
}
constexpr CTaxTable InitTab4() { return InitTab1(); }
constexpr CTaxTable InitTab5() {
  CTaxTable t{};
  for (int i = 1; i <= 36; ++i) t[i] = TableMaximumOldAgeRelief(i);
  return t;
}

inline constexpr CTaxTable TAB1 = InitTab1();  // share of the pension allowance
inline constexpr CTaxTable TAB2 = InitTab2();  // maximum pension allowance, euro
inline constexpr CTaxTable TAB3 = InitTab3();  // supplement to the pension allowance, euro
inline constexpr CTaxTable TAB4 = InitTab4();  // share of the old-age relief
inline constexpr CTaxTable TAB5 = InitTab5();  // maximum old-age relief, euro

// The table index of a pension start year or an age-relief year: 1 below
// 2006, year - 2004 below 2040, else 36.
constexpr int TableIndexOfYear(int year) {
  if (year < 2006) return 1;
  if (year < 2040) return year - 2004;
  return 36;
}
