// The income-tax tariffs of 2001 (DM) to 2007 and the class V/VI procedure.
//
// The zone formulas compute in doubles exactly as the flow charts write
// them (zone variables by multiplying with 0.0001); for 2004 to 2007 that
// gives the results of exact decimal arithmetic.
#include "tarvenko/steuer_berechnung.h"

namespace {

double T(double x) { return TruncateTo3Decimals(x); }

double Zones2001(double x) {
  if (x < 14094) return 0;
  if (x < 18090) {
    const double y = (x - 14040) * 0.0001;
    return RoundDown(T(T(387.89 * y) + 1990) * y);
  }
  if (x < 107568) {
    const double z = (x - 18036) * 0.0001;
    return RoundDown(T((T(142.49 * z) + 2300) * z) + 857);
  }
  return RoundDown(0.485 * x - 19299);
}

double Zones2002(double x) {
  if (x < 7236) return 0;
  if (x < 9252) {
    const double y = (x - 7200) * 0.0001;
    return RoundDown((T(768.85 * y) + 1990) * y);
  }
  if (x < 55008) {
    const double z = (x - 9216) * 0.0001;
    return RoundDown(T((T(278.65 * z) + 2300) * z) + 432);
  }
  return RoundDown(0.485 * x - 9872);
}

double Zones2004(double x) {
  if (x < 7665) return 0;
  if (x < 12740) {
    const double y = (x - 7664) * 0.0001;
    return RoundDown((793.1 * y + 1600) * y);
  }
  if (x < 52152) {
    const double z = (x - 12739) * 0.0001;
    return RoundDown((265.785 * z + 2405) * z + 1016);
  }
  return RoundDown(0.45 * x - 8845);
}

double Zones2005(double x) {
  if (x < 7665) return 0;
  if (x < 12740) {
    const double y = (x - 7664) * 0.0001;
    return RoundDown((883.74 * y + 1500) * y);
  }
  if (x < 52152) {
    const double z = (x - 12739) * 0.0001;
    return RoundDown((228.74 * z + 2397) * z + 989);
  }
  return RoundDown(0.42 * x - 7914);
}

double Zones2007(double x) {
  if (x < 52152) return Zones2005(x);
  if (x < 250001) return RoundDown(0.42 * x - 7914);
  return RoundDown(0.45 * x - 15414);
}

// The floored zone result of the year's tariff, before the splitting factor.
double Zones(int year, double x) {
  switch (year) {
    case 2001:
      return Zones2001(x);
    case 2002:
      return Zones2002(x);
    case 2004:
      return Zones2004(x);
    case 2005:
    case 2006:
      return Zones2005(x);
    case 2007:
      return Zones2007(x);
    default:
      return 0;
  }
}

}  // namespace

double CSteuerBerechnung::Tariff2001(double x) const { return Zones2001(x) * SplittingFactor; }
double CSteuerBerechnung::Tariff2002(double x) const { return Zones2002(x) * SplittingFactor; }
double CSteuerBerechnung::Tariff2004(double x) const { return Zones2004(x) * SplittingFactor; }
double CSteuerBerechnung::Tariff2005(double x) const { return Zones2005(x) * SplittingFactor; }
double CSteuerBerechnung::Tariff2007(double x) const { return Zones2007(x) * SplittingFactor; }

double CSteuerBerechnung::Tariff(double x) const { return Zones(Year, x) * SplittingFactor; }

// Tariffs here run with a splitting factor of 1.
double CSteuerBerechnung::TaxClass5And6Step(double x) const {
  const double first = Zones(Year, x * 1.25);
  const double second = Zones(Year, x * 0.75);
  const double difference = (first - second) * 2;
  const double minimum = RoundDown(x * Constants().MinimumRate);
  return minimum > difference ? minimum : difference;
}

void CSteuerBerechnung::CalcTaxClass5And6() {
  const CYearConstants& c = Constants();
  const double z = TariffInput;
  if (z > c.FirstLimit) {
    double tax = TaxClass5And6Step(c.FirstLimit);
    if (Year == 2007 && z > 200000) {
      // As the official code: the 0.42 part up to 200000 (73158.96) is
      // added and cut first, then the 0.45 part beyond 200000.
      // Both sums are exact in doubles: whole numbers, and 45 (z - 200000)
      // divided by 100 lies at least 0.01 from a whole number or on one.
      tax += 73158;
      tax += RoundDown((z - 200000) * 45 / 100);
    } else {
      tax = RoundDown(tax + (z - c.FirstLimit) * c.TopRate);
    }
    AnnualTax = tax;
    return;
  }
  double tax = TaxClass5And6Step(z);
  if (z > c.SecondLimit) {
    const double kept = tax;
    tax = TaxClass5And6Step(c.SecondLimit);
    const double high = RoundDown(tax + (z - c.SecondLimit) * c.TopRate);
    tax = high < kept ? high : kept;
  }
  AnnualTax = tax;
}
