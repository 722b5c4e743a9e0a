// Drawing with float coordinates: clipped lines and line series, hatch
// fills, frames, thick frames, filled rectangles, circles, a rounded label
// box with text, a clipped Bézier curve and polylines with cut or rounded
// corners. Coordinates become DC coordinates through RoundToInt unless a
// routine says truncated; the objects selected for a call are put back.
#pragma once

#include "vorlan/dormant/draw/draw_style.h"

namespace draw {

// 0 without a pen, else 1 (also when the clip leaves nothing to draw).
int DrawClippedLine(TDC& dc, const TPen* p, FloatPoint a, FloatPoint b, const FloatRect* clip);
// The segments start + i * startStep to end + i * endStep, each clipped,
// up to the first that lies outside (count < 0: no limit).
void DrawLineSeries(TDC& dc, const TPen* p, FloatPoint start, FloatPoint end, FloatPoint startStep,
                    FloatPoint endStep, const FloatRect& clip, int count);
// kind 0 horizontal, 1 vertical, 2 and 3 diagonals, 4 grid, 5 diagonal
// cross; lines `spacing` apart (at least half the pen's width, at least 1).
void HatchRect(TDC& dc, const TPen* p, int kind, float spacing, const FloatRect& r);
void FrameFloatRect(TDC& dc, const TPen* p, const FloatRect& r);
void DrawThickFrame(TDC& dc, COLORREF colour, float thickness, const FloatRect& r);
// PatBlt PATCOPY with the brush; the DC's brush is put back.
int PatFillRect(TDC& dc, const TBrush* b, const FloatRect& r);
// FillRect; with extend one device pixel larger to the right and bottom.
void FillFloatRect(TDC& dc, const TBrush* b, const FloatRect& r, bool extend);
// Text in a box with rounded corners; h and w 0 take the font's.
void DrawLabelBox(TDC& dc, const DrawStyle* s, FloatPoint at, const char* text, bool centred, float height,
                  float width, int rop2, bool shadow);
void DrawCircle(TDC& dc, const TPen* p, FloatPoint c, float radius);
void DrawCrossedCircle(TDC& dc, const TPen* p, FloatPoint c, float radius);
// 0 without a pen; 2 when the curve's box lies outside the clip (nothing
// drawn); else 1.
int DrawClippedBezier(TDC& dc, const TPen* p, const FloatPoint pts[4], const FloatRect* clip);

// The point list DrawCornerPolyline draws: points and kinds (PT_MOVETO,
// PT_LINETO, PT_BEZIERTO).
struct CornerPoint {
  FloatPoint point;
  int kind;
};
// corners 0 sharp, 1 cut, 2 rounded; cornerSize the most taken off a leg.
std::vector<CornerPoint> CornerPolylinePoints(const FloatPoint* pts, int count, float cornerSize, int corners);
// 0 without a pen or with fewer than 2 points, else 1.
int DrawCornerPolyline(TDC& dc, const TPen* p, const FloatPoint* pts, int count, float cornerSize, int corners,
                       const FloatRect* clip);

}  // namespace draw
