// The provision lump sum (Vorsorgepauschale): the rule before 2005, the
// rule from 2005 with its comparison against the old one, and for 2006 and
// 2007 the official decimal form of both.
#include <cmath>

#include "tarvenko/steuer_berechnung.h"
#include "tarvenko/steuer_festkomma.h"

namespace fk = steuer_festkomma;

namespace {

// Millionths of a euro (hundredths of a cent): the unit in which every
// product of the official provision rules is exact.
constexpr int64_t kMicroPerEuro = 1000000;
constexpr int64_t kMicroPerCent = 10000;

}  // namespace

double CSteuerBerechnung::ProvisionBase() const {
  if (Year <= 2002) return TableProvisionBase;
  if (Year >= 2006 && SecondPassMark == 1) return ProvisionBaseCopy;
  return AnnualProvisionBase;
}

void CSteuerBerechnung::CalcProvisionLumpSum() {
  if (UsesOfficialDecimals()) {
    CalcProvisionLumpSumInCents();
    return;
  }
  const CYearConstants& c = Constants();
  const double provisional = ProvisionBase() * 0.2;
  const double shortLumpSum = SplittingFactor * c.ProvisionShortLumpSum;
  if (Input.NoPensionInsurance)
    ProvisionLumpSum = provisional > shortLumpSum ? shortLumpSum : provisional;
  else
    CalcProvisionDeduction();
  if (Year <= 2002) ProvisionLumpSum = RoundToTableStep(ProvisionLumpSum, TableStep);
}

void CSteuerBerechnung::CalcProvisionDeduction() {
  if (UsesOfficialDecimals()) {
    ProvisionLumpSumInCents = CalcProvisionDeductionInCents(
        SecondPassMark == 1 ? ProvisionBaseCopyInCents : AnnualProvisionBaseInCents);
    ProvisionLumpSum = static_cast<double>(ProvisionLumpSumInCents) / 100.0;
    return;
  }
  const CYearConstants& c = Constants();
  const double k = SplittingFactor;
  const double base = ProvisionBase();
  const double provisional = base * 0.2;
  const double firstMaximum = k * c.ProvisionFirstMaximum;
  const double secondMaximum = k * c.ProvisionSecondMaximum;
  double priorDeduction = k * c.ProvisionPriorDeduction;
  priorDeduction -= base * 0.16;
  if (priorDeduction < 0) priorDeduction = 0;
  double lumpSum = provisional;
  if (provisional > priorDeduction) {
    const double rest = provisional - priorDeduction;
    if (rest > firstMaximum) {
      double half = RoundToInteger((rest - firstMaximum) * 0.5);
      if (half > secondMaximum) half = secondMaximum;
      lumpSum = priorDeduction + firstMaximum + half;
    }
  }
  if (Year == 2005) lumpSum = RoundToInteger(lumpSum);
  ProvisionLumpSum = lumpSum;
}

void CSteuerBerechnung::CalcProvisionLumpSum2005() {
  if (UsesOfficialDecimals()) {
    CalcProvisionLumpSum2005InCents();
    return;
  }
  const CYearConstants& c = Constants();
  const double k = SplittingFactor;
  AnnualProvisionBase = AnnualReducedWage;
  double pensionPart = 0;
  if (!Input.NoPensionInsurance) {
    if (AnnualProvisionBase > c.ContributionCeiling) AnnualProvisionBase = c.ContributionCeiling;
    pensionPart = AnnualProvisionBase * c.PensionPartShare * c.PensionContributionRate;
  }
  double healthPart = AnnualProvisionBase * 0.11;
  if (healthPart > 1500 * k) healthPart = 1500 * k;
  const double newLumpSum = RoundToInteger(pensionPart + healthPart);
  CalcProvisionLumpSum();
  if (newLumpSum > ProvisionLumpSum) ProvisionLumpSum = newLumpSum;
}

// --- 2006 and 2007: the official decimal rules -----------------------------

// The rule before 2005 on a base in euro cents: the provisional 20 %, the
// prior deduction less 16 %, half of the rest above the first maximum
// rounded up to cents, the sum rounded up to euros (2006) or down (2007).
// Returns whole euros in cents.
int64_t CSteuerBerechnung::CalcProvisionDeductionInCents(int64_t baseInCents) const {
  const CYearConstants& c = Constants();
  const int64_t k = SplittingFactor;
  const fk::Wide base = baseInCents;
  const fk::Wide provisional = base * 2000;
  const fk::Wide firstMaximum = fk::Wide(k * std::llround(c.ProvisionFirstMaximum)) * kMicroPerEuro;
  const fk::Wide secondMaximum =
      fk::Wide(k * std::llround(c.ProvisionSecondMaximum)) * kMicroPerEuro;
  fk::Wide priorDeduction =
      fk::Wide(k * std::llround(c.ProvisionPriorDeduction)) * kMicroPerEuro - base * 1600;
  if (priorDeduction < 0) priorDeduction = 0;

  auto toEuros = [this](fk::Wide micro) {
    return Year == 2006 ? fk::DivideAwayFromZero(micro, kMicroPerEuro)
                        : fk::DivideTowardZero(micro, kMicroPerEuro);
  };
  fk::Wide euros;
  if (provisional > priorDeduction) {
    fk::Wide rest = provisional - priorDeduction;
    if (rest > firstMaximum) {
      rest = fk::DivideAwayFromZero(rest - firstMaximum, 2 * kMicroPerCent) * kMicroPerCent;
      if (rest > secondMaximum) rest = secondMaximum;
      euros = toEuros(priorDeduction + firstMaximum + rest);
    } else {
      euros = toEuros(provisional);
    }
  } else {
    euros = toEuros(provisional);
  }
  return static_cast<int64_t>(euros * 100);
}

// The comparison value of the rule before 2005; without pension insurance
// the short lump sum caps 20 % of the base, which 2006 rounds up to cents
// and 2007 down to euros.
void CSteuerBerechnung::CalcProvisionLumpSumInCents() {
  const CYearConstants& c = Constants();
  const int64_t base = SecondPassMark == 1 ? ProvisionBaseCopyInCents : AnnualProvisionBaseInCents;
  if (Input.NoPensionInsurance) {
    const fk::Wide provisional = fk::Wide(base) * 2000;
    const fk::Wide shortLumpSum =
        fk::Wide(SplittingFactor * std::llround(c.ProvisionShortLumpSum)) * kMicroPerEuro;
    fk::Wide cents;
    if (provisional > shortLumpSum)
      cents = shortLumpSum / kMicroPerCent;
    else if (Year == 2006)
      cents = fk::DivideAwayFromZero(provisional, kMicroPerCent);
    else
      cents = fk::DivideTowardZero(provisional, kMicroPerEuro) * 100;
    ProvisionLumpSumInCents = static_cast<int64_t>(cents);
  } else {
    ProvisionLumpSumInCents = CalcProvisionDeductionInCents(base);
  }
  ProvisionLumpSum = static_cast<double>(ProvisionLumpSumInCents) / 100.0;
}

// The rule from 2005 as the official code has it: the base is the annual
// provision wage with cents, capped at the contribution ceiling; the
// pension part is cut to cents twice, the sum of both parts rounded up to
// euros, and the larger of it and the old rule wins.
void CSteuerBerechnung::CalcProvisionLumpSum2005InCents() {
  const CYearConstants& c = Constants();
  const int64_t k = SplittingFactor;
  int64_t& base = AnnualProvisionBaseInCents;
  fk::Wide pensionPartCents = 0;
  if (!Input.NoPensionInsurance) {
    const int64_t ceiling = std::llround(c.ContributionCeiling * 100);
    if (base > ceiling) base = ceiling;
    const int64_t share = std::llround(c.PensionPartShare * 100);          // hundredths
    const int64_t rate = std::llround(c.PensionContributionRate * 10000);  // ten-thousandths
    pensionPartCents = fk::DivideTowardZero(fk::Wide(base) * share, 100);
    pensionPartCents = fk::DivideTowardZero(pensionPartCents * rate, 10000);
  }
  fk::Wide healthPart = fk::Wide(base) * 1100;  // 11 %, in millionths of a euro
  const fk::Wide healthMaximum = fk::Wide(1500 * k) * kMicroPerEuro;
  if (healthPart > healthMaximum) healthPart = healthMaximum;
  const fk::Wide newEuros =
      fk::DivideAwayFromZero(pensionPartCents * kMicroPerCent + healthPart, kMicroPerEuro);
  AnnualProvisionBase = static_cast<double>(base) / 100.0;

  CalcProvisionLumpSumInCents();
  if (newEuros * 100 > ProvisionLumpSumInCents) {
    ProvisionLumpSumInCents = static_cast<int64_t>(newEuros * 100);
    ProvisionLumpSum = static_cast<double>(newEuros);
  }
}
