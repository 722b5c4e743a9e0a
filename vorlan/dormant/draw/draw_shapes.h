// Shape outlines of a float rectangle: plain, chamfered (kind 1) or with
// rounded corners of 20 points each (kind 2), as a GDI path for filling
// and stroking or as points for a clipping region.
#pragma once

#include "vorlan/dormant/draw/draw_geometry.h"
#include "platform/owl/owl_gdi.h"

namespace draw {

enum ShapeKind { kShapeChamfered = 1, kShapeRounded = 2 };

// The shape's outline as the DC's path (ended, not yet used).
bool BuildShapePath(TDC& dc, const FloatRect& rect, int kind, float radius);
// Replaces *points (freed with array delete first) with a new array of the
// outline (4, 8 or 80 points); returns the count. The caller owns it.
int BuildShapePoints(const FloatRect& rect, int kind, float radius, POINT** points);
// A polygon region (WINDING) of the outline in device units; the caller
// owns it.
TRegion* CreateShapeRegion(TDC& dc, const FloatRect& rect, int kind, float radius);
// Clips the DC to the shape (and to *extra when given and not empty);
// false, with the clip unchanged, when nothing would be left.
bool ClipToShape(TDC& dc, const FloatRect& rect, int kind, float radius, const HRGN* extra);
// Fills and/or outlines the shape; false without brush and pen.
bool PaintShape(TDC& dc, const TBrush* fill, const TPen* outline, const FloatRect& rect, int kind, float radius);

}  // namespace draw
