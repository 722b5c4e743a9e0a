// The yearly constants of the wage-tax computation, 2001 (DM) to 2007.
#include "tarvenko/steuer_tabellen.h"

namespace {

// clang-format off
constexpr CYearConstants kYears[] = {
  // year, step, employee, pension ls, wage ls, special I/II/IV, III, single parent,
  // child I-III, child IV, extra VI,
  // pension share, max pension cent, relief share, max relief cent,
  // prior deduction, first max, second max, short,
  // ceiling, pension share, rate,
  // first limit, second limit, top rate, minimum rate, exemption
  {2001, 54, 2000, 0, 0, 108, 216, 5616, 6912, 3456, 2,
   0.4, 600000, 0.4, 372000,
   6000, 2610, 1305, 2214,
   0, 0, 0,
   53784, 17442, 0.485, 0.199, 1836},
  {2002, 36, 1044, 0, 0, 36, 72, 2340, 5808, 2904, 0,
   0.4, 307200, 0.4, 190800,
   3068, 1334, 667, 1134,
   0, 0, 0,
   27306, 8946, 0.485, 0.199, 972},
  {2004, 36, 920, 0, 0, 36, 72, 1308, 5808, 2904, 0,
   0.4, 307200, 0.4, 190800,
   3068, 1334, 667, 1134,
   0, 0, 0,
   26072, 9228, 0.45, 0.16, 972},
  {2005, 36, 0, 102, 920, 36, 72, 1308, 5808, 2904, 0,
   0.4, 300000, 0.4, 190000,
   3068, 1334, 667, 1134,
   62400, 0.2, 0.0975,
   25812, 9144, 0.42, 0.15, 972},
  {2006, 36, 0, 102, 920, 36, 72, 1308, 5808, 2904, 0,
   0, 0, 0, 0,
   3068, 1334, 667, 1134,
   63000, 0.24, 0.0975,
   25812, 9144, 0.42, 0.15, 972},
  {2007, 36, 0, 102, 920, 36, 72, 1308, 5808, 2904, 0,
   0, 0, 0, 0,
   3068, 1334, 667, 1134,
   63000, 0.28, 0.0995,
   25812, 9144, 0.42, 0.15, 972},
};
// clang-format on

}  // namespace

const CYearConstants* FindYearConstants(int year) {
  for (const CYearConstants& c : kYears)
    if (c.Year == year) return &c;
  return nullptr;
}
