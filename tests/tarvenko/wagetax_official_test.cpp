// Every case of the official wage-tax case file must come out exactly:
// wage tax, solidarity surcharge and church-tax base of the period.
//
// WAGETAX_CASES may name another file with the same columns (any of the
// years 2001 to 2007); the test then checks that file's cases instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tarvenko/wagetax_cases.h"

namespace {

using wagetax_test::WageTaxCase;

std::string CaseFilePath() {
  const char* named = std::getenv("WAGETAX_CASES");
  if (named && *named) return named;
  return vorlan_test::DataPath("wagetax/official-2006-2007.csv");
}

TEST(WageTaxOfficial, EveryCaseMatches) {
  const std::string path = CaseFilePath();
  std::vector<WageTaxCase> cases;
  std::string error;
  ASSERT_TRUE(wagetax_test::ReadCases(path, cases, error)) << error;
  ASSERT_FALSE(cases.empty()) << path << " holds no cases";

  int mismatches = 0;
  for (const WageTaxCase& c : cases) {
    const COutputParms out = wagetax_test::ComputeCase(c);
    if (out.WageTax == c.wageTaxCent && out.SolidaritySurcharge == c.solidarityCent &&
        out.ChurchTaxBase == c.churchBaseCent)
      continue;
    ++mismatches;
    std::printf(
        "line %d: year %d period %d class %d wage %.17g children %g church %d no-pension %d "
        "age-relief %d/%d: wage tax %.17g (expected %.17g), surcharge %.17g (expected %.17g), "
        "church base %.17g (expected %.17g)\n",
        c.line, c.year, c.payPeriod, c.taxClass, c.wageCent, c.childAllowances, c.church,
        c.noPensionInsurance, c.ageRelief, c.ageReliefYear, out.WageTax, c.wageTaxCent,
        out.SolidaritySurcharge, c.solidarityCent, out.ChurchTaxBase, c.churchBaseCent);
  }
  std::printf("%s: %zu cases, %d mismatches\n", path.c_str(), cases.size(), mismatches);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
