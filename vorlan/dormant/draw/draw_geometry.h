// Float geometry of the drawing library: points and rectangles in float
// logical units, the unit factors, outcodes and the line clipper, and the
// size of one device pixel in 0.1 mm. Pure functions, thread-safe (except
// DevicePixelSize, which asks a device context).
#pragma once

#include <bitset>
#include <cstdint>

#include "platform/owl/owl.h"

namespace draw {

// Coordinates; default construction leaves both unset.
struct FloatPoint {
  float x, y;
};

// The y axis grows downward: top is the smaller y.
struct FloatRect {
  float left, top, right, bottom;
};

using Outcode = std::bitset<256>;

// A segment and its clip rectangle; ClipLine rewrites points and outcodes
// in place.
struct LineClipper {
  Outcode outcode1;
  Outcode outcode2;
  FloatRect rect;
  float x1, y1;
  float x2, y2;
};

// Outcode flags: 1 left of, 2 right of, 4 above, 8 below the rectangle.
enum : uint8_t { kOutLeft = 1, kOutRight = 2, kOutTop = 4, kOutBottom = 8 };

FloatPoint FloatPointFromPoint(FloatPoint& out, POINT p);
FloatPoint FloatPointFromInts(FloatPoint& out, int x, int y);
FloatRect FloatRectFromRect(FloatRect& out, const RECT& r);
uint8_t FloatRectOutcode(const FloatRect& r, const FloatPoint& p);
// The overlap of a and b; (0, 0, 0, 0) when they do not meet (touching
// rectangles keep their zero-width overlap).
void IntersectFloatRect(FloatRect& out, const FloatRect& a, const FloatRect& b);
void UnionFloatRect(FloatRect& out, const FloatRect& a, const FloatRect& b);
// Upper left, lower left, lower right, upper right.
void SplitFloatRectQuarters(const FloatRect& r, FloatRect out[4]);
FloatPoint LerpPoint(FloatPoint& out, const FloatPoint& a, const FloatPoint& b, float t);
// The parameter along a->b at distance d from a (absolute), or at distance
// -d before b (not absolute); 0 for a == b.
float SegmentFraction(const FloatPoint& a, const FloatPoint& b, float d, bool absolute);
void ComputeOutcode(const LineClipper& c, float x, float y, Outcode& out);
bool OutcodesShareSide(const Outcode& a, const Outcode& b);
// Clips the segment to the rectangle; true when a part lies inside (the
// points then hold it), false when it lies wholly outside.
bool ClipLine(LineClipper& c);
// One device pixel of the DC in 0.1 mm; (0, 0) for a null DC.
FloatPoint DevicePixelSize(FloatPoint& out, const TDC* dc);

// Unit factors: x times a single-precision constant, the product exact in
// double. Tenth points are tenths of a point of 1/72.27 inch.
namespace units {
double InchToMm(float x);
double MmToInch(float x);
double PointsToCm(float x);
double TenthPointsToInch(float x);
double InchToTenthPoints(float x);
double CmToPoints(float x);
double TenthPointsToTenthMm(float x);
double PointsToInch(float x);
double InchToPoints(float x);
double MmToPoints(float x);
double TenthMmToMm(float x);
double TenthMmToInch(float x);
double TenthMmToTenthPoints(float x);
double InchToTenthMm(float x);
double MmToTenthMm(float x);
double PointsToMm(float x);
double PointsToTenthMm(float x);
}  // namespace units

}  // namespace draw
