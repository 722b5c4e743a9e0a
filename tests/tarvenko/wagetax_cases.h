// Wage-tax cases as the official case files hold them: one line per case,
// the columns year, pay_period, tax_class, wage_cent, child_allowances,
// church, no_pension_insurance, age_relief, age_relief_year, then the
// expected wage_tax_cent, solidarity_cent and church_base_cent.
#pragma once

#include <string>
#include <vector>

#include "tarvenko/steuer_berechnung.h"

namespace wagetax_test {

struct WageTaxCase {
  int line = 0;  // line number in the file
  int year = 0;
  int payPeriod = 0;
  int taxClass = 0;
  double wageCent = 0;
  double childAllowances = 0;
  int church = 0;
  int noPensionInsurance = 0;
  int ageRelief = 0;
  int ageReliefYear = 0;
  double wageTaxCent = 0;
  double solidarityCent = 0;
  double churchBaseCent = 0;
};

// Reads a case file (header line first). Numbers are read without the
// locale. Returns false with a message in `error` when the file cannot be
// read or a line is malformed.
bool ReadCases(const std::string& path, std::vector<WageTaxCase>& cases, std::string& error);

// Computes one case as the calculator does: a fresh object, the inputs of
// the case, the year and its table step.
COutputParms ComputeCase(const WageTaxCase& c);

}  // namespace wagetax_test
