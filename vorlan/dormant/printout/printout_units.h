// Length units of the print-outs: inches, millimetres and points of
// 1/72.27 inch (a point taken as 0.351 mm). Each conversion multiplies by
// one double constant. Pure functions.
#pragma once

namespace printout_units {

inline double InchToMm(double x) { return x * 25.4; }
inline double MmToInch(double x) { return x * 0.03937; }
inline double InchToTenthPoints(double x) { return x * 722.7; }
inline double TenthPointsToMm(double x) { return x * 0.0351; }
inline double TenthPointsToInch(double x) { return x * 0.0013837; }
inline double MmToTenthPoints(double x) { return x * 28.49; }
inline double InchToPoints(double x) { return x * 72.27; }
inline double PointsToMm(double x) { return x * 0.351; }
// LOGPIXELS x this factor = device pixels per point.
inline double PointsToInch(double x) { return x * 0.013837; }
inline double MmToPoints(double x) { return x * 2.849; }

}  // namespace printout_units
