// Bézier curves, ellipses, rounded rectangles, raster operations, brushes
// from LOGBRUSH, paths and polygon regions on extended DCs.
#include <QPaintEngine>
#include <QPolygon>
#include <QRegion>
#include <cmath>
#include <unordered_map>

#include "platform/gdi/gdi_paths_internal.h"
#include "platform/gdi/metafile_internal.h"
#include "platform/gdi/qt_bridge.h"

using namespace gdi_internal;

namespace gdi_paths {

namespace {

// Keyed by the DC's record; an entry goes with its DC (Forget).
std::unordered_map<const DeviceContext*, PathState>& States() {
  // Allocated once and never destroyed, so a Forget during program exit still finds the map alive.
  static auto* states = new std::unordered_map<const DeviceContext*, PathState>();
  return *states;
}

QPainter::CompositionMode ModeOf(int rop2) {
  switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
  }
  // R2_COPYPEN, R2_BLACK, R2_WHITE and R2_NOP end up here. Black and white take effect through
  // DeviceDrawing::Colour, and R2_NOP through Draws().
  return QPainter::CompositionMode_SourceOver;
}

int Round(double v) { return ClampedRound(v); }

}  // namespace

// Never creates an entry, so a null result for a known DC means that its settings are still the
// defaults.
PathState* FindState(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return nullptr;
  auto it = States().find(dc);
  return it == States().end() ? nullptr : &it->second;
}

PathState* StateOf(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return nullptr;
  // Creates the default state when there is none. The pointer stays valid while other DCs are
  // added, because unordered_map does not move its elements, and ends with Forget.
  return &States()[dc];
}

void Forget(const DeviceContext* dc) { States().erase(dc); }

// Reads dc->ext, so callers run Extend on the DC first. A missing or inactive painter becomes
// null, which also tells the destructor that there is no save to undo.
DeviceDrawing::DeviceDrawing(DeviceContext* dc, int rop2) : painter_(dc->painter), rop2_(rop2) {
  if (!painter_ || !painter_->isActive()) {
    painter_ = nullptr;
    return;
  }
  painter_->save();
  // Replaces the painter's transform, since shapes arrive already mapped to device pixels. It
  // comes before the clip because Qt reads a clip region in the transform current at that moment.
  painter_->setWorldTransform(dc->ext->painterBase);
  if (dc->ext->clipped) painter_->setClipRegion(dc->ext->clip);
  painter_->setRenderHint(QPainter::Antialiasing, false);
  // Qt supports the RasterOp modes on its raster engine but not on every other one, so other
  // engines keep their current mode and draw plainly.
  if (painter_->paintEngine() && painter_->paintEngine()->type() == QPaintEngine::Raster)
    painter_->setCompositionMode(ModeOf(rop2));
}

DeviceDrawing::~DeviceDrawing() {
  if (painter_) painter_->restore();
}

QColor DeviceDrawing::Colour(const QColor& colour) const {
  if (rop2_ == R2_BLACK) return Qt::black;
  if (rop2_ == R2_WHITE) return Qt::white;
  return colour;
}

QPen DevicePen(const ExtendedState& ext, HGDIOBJ handle) { return gdi_internal::DevicePen(ext, FindObject(handle)); }

QBrush DeviceBrush(HGDIOBJ handle) { return gdi_internal::DeviceBrush(FindObject(handle)); }

bool RecordLineTo(HDC handle, int x, int y) {
  PathState* s = FindState(handle);
  if (!s || !s->recording) return false;
  DeviceContext* dc = FindDC(handle);
  QPointF from(dc->position.x, dc->position.y);
  // A position that differs from the end of the last segment means the DC has moved in between.
  // After a line to (10, 0) and a move to (50, 0), the next line starts a new figure at (50, 0).
  if (!s->figureOpen || s->last != from) {
    s->path.moveTo(from);
    s->figureOpen = true;
  }
  s->path.lineTo(x, y);
  s->last = QPointF(x, y);
  // Must advance together with s->last, or the next line would look like a move and split the
  // figure.
  dc->position = {x, y};
  return true;
}

}  // namespace gdi_paths

using namespace gdi_paths;

namespace {

// Draws a logical-unit painter path with the DC's pen and/or brush.
BOOL DrawPath(HDC handle, const QPainterPath& logical, bool fill, bool stroke) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  ExtendedState* ext = Extend(dc);
  if (IsRecording(dc)) return TRUE;
  PathState* s = StateOf(handle);
  DeviceDrawing drawing(dc, s->rop2);
  QPainter* p = drawing.painter();
  if (!p || !drawing.Draws()) return TRUE;
  // Mapping before stroking keeps the mapping from scaling the pen a second time; DevicePen has
  // already been given the DC's extended state.
  QPainterPath device = DeviceTransform(*ext).map(logical);
  device.setFillRule(s->fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  // The fill goes first so that the outline lies on top of it.
  if (fill) {
    QBrush b = DeviceBrush(dc->brush);
    if (b.style() != Qt::NoBrush) {
      b.setColor(drawing.Colour(b.color()));
      p->fillPath(device, b);
    }
  }
  if (stroke) {
    QPen pen = DevicePen(*ext, dc->pen);
    if (pen.style() != Qt::NoPen) {
      pen.setColor(drawing.Colour(pen.color()));
      p->strokePath(device, pen);
    }
  }
  return TRUE;
}

// The device box of a logical rectangle, corners ordered.
QRectF DeviceBox(const ExtendedState& ext, int left, int top, int right, int bottom) {
  QTransform t = DeviceTransform(ext);
  // A mapping with a flipped axis swaps the corners: if y is negated, top 100 and bottom 0 become
  // -100 and 0. Taking minimum and maximum keeps width and height from going negative.
  QPointF a = t.map(QPointF(left, top)), b = t.map(QPointF(right, bottom));
  double x1 = Round(std::min(a.x(), b.x())), x2 = Round(std::max(a.x(), b.x()));
  double y1 = Round(std::min(a.y(), b.y())), y2 = Round(std::max(a.y(), b.y()));
  return QRectF(x1, y1, x2 - x1, y2 - y1);
}

// Fills and outlines a shape given in device pixels inside `box`.
template <typename Shape>
BOOL DrawBoxShape(HDC handle, int left, int top, int right, int bottom, Shape shape) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  ExtendedState* ext = Extend(dc);
  if (IsRecording(dc)) return TRUE;
  PathState* s = StateOf(handle);
  DeviceDrawing drawing(dc, s->rop2);
  QPainter* p = drawing.painter();
  if (!p || !drawing.Draws()) return TRUE;
  QRectF box = DeviceBox(*ext, left, top, right, bottom);
  if (box.width() <= 0 || box.height() <= 0) return TRUE;
  QBrush b = DeviceBrush(dc->brush);
  if (b.style() != Qt::NoBrush) {
    b.setColor(drawing.Colour(b.color()));
    // The shape is built twice, here for the whole box and below for the inset one, so the
    // callable must depend on the box it is given.
    QPainterPath inside = shape(box);
    p->fillPath(inside, b);
  }
  QPen pen = DevicePen(*ext, dc->pen);
  if (pen.style() != Qt::NoPen) {
    pen.setColor(drawing.Colour(pen.color()));
    // The outline runs through the outermost pixels of the box.
    double inset = pen.widthF() / 2;
    // With a pen 1 wide and a box from 0 to 10, the line runs from 0.5 to 9.5 and its stroke
    // covers exactly 0 to 10.
    QRectF line = box.adjusted(inset, inset, -inset, -inset);
    // A pen wider than the box would turn it inside out: width 10 in a box of 6 leaves -4. The
    // outline then shrinks to the centre point.
    if (line.width() < 0 || line.height() < 0) line = QRectF(box.center(), QSizeF(0, 0));
    p->strokePath(shape(line), pen);
  }
  return TRUE;
}

}  // namespace

BOOL PolyBezierTo(HDC handle, const POINT* points, DWORD count) {
  DeviceContext* dc = FindDC(handle);
  // The count check also keeps the loops below, which read three points at a time, inside the
  // array.
  if (!dc || !points || count == 0 || count % 3 != 0) return FALSE;
  PathState* s = StateOf(handle);
  QPainterPath curve;
  QPointF from(dc->position.x, dc->position.y);
  curve.moveTo(from);
  for (DWORD i = 0; i < count; i += 3)
    curve.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                  QPointF(points[i + 2].x, points[i + 2].y));
  POINT end = points[count - 1];
  if (s->recording) {
    // The same test for a new figure as in RecordLineTo, so lines and curves join into one figure
    // while the position is unbroken.
    if (!s->figureOpen || s->last != from) {
      s->path.moveTo(from);
      s->figureOpen = true;
    }
    for (DWORD i = 0; i < count; i += 3)
      s->path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                      QPointF(points[i + 2].x, points[i + 2].y));
    s->last = QPointF(end.x, end.y);
    dc->position = end;
    return TRUE;
  }
  BOOL ok = DrawPath(handle, curve, false, true);
  // The position moves even when DrawPath had nothing to draw on, so later calls continue from the
  // right place.
  dc->position = end;
  return ok;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  return DrawBoxShape(handle, left, top, right, bottom, [](const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box);
    return path;
  });
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  ExtendedState* ext = Extend(dc);
  // The radii are half the corner size in device pixels: width 20 at scale 2 gives 20. The
  // absolute value covers flipped axes and negative sizes.
  double rx = std::fabs(width * ScaleX(*ext)) / 2, ry = std::fabs(height * ScaleY(*ext)) / 2;
  return DrawBoxShape(handle, left, top, right, bottom, [rx, ry](const QRectF& box) {
    QPainterPath path;
    // Limited to half the box, since the outline call passes a smaller one: radius 20 in a box 30
    // wide becomes 15.
    path.addRoundedRect(box, std::min(rx, box.width() / 2), std::min(ry, box.height() / 2));
    return path;
  });
}

int SetROP2(HDC handle, int mode) {
  PathState* s = StateOf(handle);
  // Relies on the modes being numbered without gaps from 1 to 16, which also leaves 0 free to mean
  // failure.
  if (!s || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int previous = s->rop2;
  s->rop2 = mode;
  return previous;
}

int GetROP2(HDC handle) {
  PathState* s = StateOf(handle);
  return s ? s->rop2 : 0;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  auto o = std::make_unique<Object>();
  o->kind = Kind::kBrush;
  o->brush = *brush;
  // Any other style falls back to a solid fill in lbColor.
  if (o->brush.lbStyle != BS_NULL && o->brush.lbStyle != BS_SOLID && o->brush.lbStyle != BS_HATCHED)
    o->brush.lbStyle = BS_SOLID;
  return static_cast<HBRUSH>(AddObject(std::move(o)));
}

BOOL BeginPath(HDC handle) {
  PathState* s = StateOf(handle);
  if (!s) return FALSE;
  s->path = QPainterPath();
  s->recording = true;
  s->ended = false;
  // With no figure open, the old value of s->last no longer matters: the first segment always
  // starts with a moveTo.
  s->figureOpen = false;
  return TRUE;
}

BOOL EndPath(HDC handle) {
  PathState* s = FindState(handle);
  if (!s || !s->recording) return FALSE;
  // The path itself stays for the fill and stroke calls. Recording and ended are never true
  // together.
  s->recording = false;
  s->ended = true;
  return TRUE;
}

BOOL AbortPath(HDC handle) {
  PathState* s = FindState(handle);
  // A DC without state has no path to drop, which counts as success; only an unknown DC fails.
  if (!s) return FindDC(handle) ? TRUE : FALSE;
  s->path = QPainterPath();
  s->recording = s->ended = s->figureOpen = false;
  return TRUE;
}

BOOL CloseFigure(HDC handle) {
  PathState* s = FindState(handle);
  if (!s || !s->recording || !s->figureOpen) return FALSE;
  s->path.closeSubpath();
  // The DC's position stays where it was, so the next segment begins a new figure there and not at
  // the closed figure's start.
  s->figureOpen = false;
  return TRUE;
}

int SetArcDirection(HDC handle, int direction) {
  PathState* s = StateOf(handle);
  if (!s || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) return 0;
  int previous = s->arcDirection;
  s->arcDirection = direction;
  return previous;
}

int GetArcDirection(HDC handle) {
  PathState* s = StateOf(handle);
  return s ? s->arcDirection : 0;
}

int SetPolyFillMode(HDC handle, int mode) {
  PathState* s = StateOf(handle);
  if (!s || (mode != ALTERNATE && mode != WINDING)) return 0;
  int previous = s->fillMode;
  // Read when a path is drawn, not when it is recorded, so a change between EndPath and FillPath
  // still counts.
  s->fillMode = mode;
  return previous;
}

int GetPolyFillMode(HDC handle) {
  PathState* s = StateOf(handle);
  return s ? s->fillMode : 0;
}

namespace {

BOOL UsePath(HDC handle, bool fill, bool stroke) {
  PathState* s = FindState(handle);
  if (!s || !s->ended) return FALSE;
  QPainterPath path = s->path;
  if (fill) {
    // Filling closes every figure.
    QPainterPath closed;
    // This also changes what StrokeAndFillPath outlines: for (0, 0), (10, 0), (10, 10) the edge
    // back to the start is stroked, while StrokePath leaves it open.
    for (const QPolygonF& figure : path.toSubpathPolygons()) closed.addPolygon(figure), closed.closeSubpath();
    path = closed;
  }
  // Dropped before drawing, whatever DrawPath returns, so a second fill or stroke needs a new
  // path.
  s->path = QPainterPath();
  s->ended = false;
  return DrawPath(handle, path, fill, stroke);
}

}  // namespace

BOOL FillPath(HDC handle) { return UsePath(handle, true, false); }
BOOL StrokePath(HDC handle) { return UsePath(handle, false, true); }
BOOL StrokeAndFillPath(HDC handle) { return UsePath(handle, true, true); }

HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  if (!points || count < 3) return nullptr;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(Clamped(points[i].x), Clamped(points[i].y));
  // The modes differ where the outline crosses itself: the centre of a five-pointed star drawn in
  // one line is inside with WINDING and a hole otherwise. Any mode but WINDING counts as
  // ALTERNATE.
  return MakeRegion(QRegion(polygon, mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}
