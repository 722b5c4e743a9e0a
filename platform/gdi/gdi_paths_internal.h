// The per-DC state of paths, raster operations and justification, kept
// beside the device contexts and dropped with them.
#pragma once

#include <QPainter>
#include <QPainterPath>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_paths.h"

namespace gdi_paths {

struct PathState {
  int rop2 = R2_COPYPEN;
  int arcDirection = AD_COUNTERCLOCKWISE;
  int fillMode = ALTERNATE;
  bool recording = false;
  bool ended = false;
  bool figureOpen = false;
  QPointF last;
  QPainterPath path;  // logical units
  int justifyExtra = 0;
  int justifyBreaks = 0;
};

// The state of a DC, made on first use; null for an unknown DC.
PathState* StateOf(HDC dc);
// The state if the DC has one, else null.
PathState* FindState(HDC dc);
// Drops the state of a DC that goes away.
void Forget(const gdi_internal::DeviceContext* dc);

// Sets up a painter for drawing in device pixels on an extended DC (its
// base transform and clip) and the DC's raster operation; restores it.
// painter() is null when there is nothing to draw on.
class DeviceDrawing {
 public:
  DeviceDrawing(gdi_internal::DeviceContext* dc, int rop2);
  ~DeviceDrawing();
  DeviceDrawing(const DeviceDrawing&) = delete;
  DeviceDrawing& operator=(const DeviceDrawing&) = delete;
  QPainter* painter() const { return painter_; }
  // The colour a pen or brush of `colour` draws with under the raster
  // operation (R2_BLACK, R2_WHITE), and whether anything is drawn at all.
  QColor Colour(const QColor& colour) const;
  bool Draws() const { return rop2_ != R2_NOP; }

 private:
  QPainter* painter_;
  int rop2_;
};

QPen DevicePen(const gdi_internal::ExtendedState& ext, HGDIOBJ pen);
QBrush DeviceBrush(HGDIOBJ brush);

}  // namespace gdi_paths
