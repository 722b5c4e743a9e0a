// Rectangle regions and the clip region of a DC. Regions hold device
// pixels, as Win32 keeps them; the clip-rectangle calls take logical
// coordinates and map them first.
#include <cmath>

#include "platform/gdi/ext_internal.h"

using namespace gdi_internal;

namespace {

// Stores regions as QRegions under handle ids and keeps the clip of a DC. Ids are drawn from the
// counter that pens, brushes and fonts use, so a region's handle does not collide with theirs.
// SelectClipRgn, IntersectClipRect and ExcludeClipRect write the clip in device pixels, and
// GetClipBox maps its bounds back to logical units. The clip counts while the clipped flag is set;
// otherwise the whole device stands in for it.
struct RegionTable {
  std::unordered_map<uintptr_t, QRegion> regions;
};

RegionTable& Regions() {
  static RegionTable table;
  return table;
}

// Null for an unknown handle. The pointer leads into the map and holds until that region is
// deleted; adding others does not move it.
QRegion* FindRegion(HRGN handle) {
  auto& r = Regions().regions;
  auto it = r.find(reinterpret_cast<uintptr_t>(handle));
  return it == r.end() ? nullptr : &it->second;
}

int TypeOf(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners may come in either order. The right and bottom edges are exclusive while QRect's corner
// points are inclusive, hence the -1: (10, 0, 0, 5) covers x 0 to 9 and y 0 to 4, and equal edges
// give an empty rectangle.
QRect Box(int left, int top, int right, int bottom) {
  left = Clamped(left), top = Clamped(top), right = Clamped(right), bottom = Clamped(bottom);
  return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
               QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

// The device rectangle of a logical one, as the DC maps it.
QRect DeviceBox(const ExtendedState& ext, int left, int top, int right, int bottom) {
  QTransform t = DeviceTransform(ext);
  QPointF a = t.map(QPointF(left, top)), b = t.map(QPointF(right, bottom));
  return Box(ClampedRound(a.x()), ClampedRound(a.y()), ClampedRound(b.x()), ClampedRound(b.y()));
}

QRegion WholeDevice(DeviceContext* dc) {
  DeviceCaps caps = CapsOf(dc);
  int w = caps.horzRes, h = caps.vertRes;
  if (QImage* image = SurfaceOf(dc)) w = image->width(), h = image->height();
  return QRegion(0, 0, std::max(w, 0), std::max(h, 0));
}

}  // namespace

namespace gdi_internal {

bool RegionObjectType(HGDIOBJ object, DWORD* type) {
  if (!FindRegion(static_cast<HRGN>(object))) return false;
  *type = OBJ_REGION;
  return true;
}

bool DeleteRegion(HGDIOBJ object) { return Regions().regions.erase(reinterpret_cast<uintptr_t>(object)) > 0; }

const QRegion* RegionOf(HRGN region) { return FindRegion(region); }

HRGN MakeRegion(const QRegion& region) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  Regions().regions[id] = region;
  return reinterpret_cast<HRGN>(id);
}

}  // namespace gdi_internal

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return MakeRegion(QRegion(Box(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  QRegion* d = FindRegion(destination);
  QRegion* a = FindRegion(source1);
  // RGN_COPY takes no second source, so source2 may be null there.
  QRegion* b = mode == RGN_COPY ? a : FindRegion(source2);
  if (!d || !a || !b) return ERROR;
  // Built apart from the operands, so the destination may also be a source, and an unknown mode
  // leaves it unchanged.
  QRegion result;
  switch (mode) {
    case RGN_AND: result = a->intersected(*b); break;
    case RGN_OR: result = a->united(*b); break;
    case RGN_XOR: result = a->xored(*b); break;
    case RGN_DIFF: result = a->subtracted(*b); break;
    case RGN_COPY: result = *a; break;
    default: return ERROR;
  }
  *d = result;
  return TypeOf(result);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  QRegion* r = FindRegion(region);
  if (!r || !rect) return ERROR;
  QRect b = r->boundingRect();
  *rect = r->isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return TypeOf(*r);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  QRegion* r = FindRegion(region);
  return r && r->contains(QPoint(x, y));
}

// The DC takes a copy, so deleting the region afterwards leaves the clip alone. A null region
// removes the clip.
int SelectClipRgn(HDC handle, HRGN region) {
  DeviceContext* dc = FindDC(handle);
  ExtendedState* ext = Extend(dc);
  if (!ext) return ERROR;
  if (!region) {
    ext->clipped = false;
    ext->clip = QRegion();
    return SIMPLEREGION;
  }
  QRegion* r = FindRegion(region);
  if (!r) return ERROR;
  // During playback a metafile's regions are in its own device space.
  ext->clip = ext->base.isIdentity() ? *r : ext->base.map(*r);
  ext->clipped = true;
  return TypeOf(ext->clip);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDC(handle);
  ExtendedState* ext = Extend(dc);
  if (!ext) return ERROR;
  QRegion base = ext->clipped ? ext->clip : WholeDevice(dc);
  ext->clip = base.intersected(DeviceBox(*ext, left, top, right, bottom));
  ext->clipped = true;
  return TypeOf(ext->clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDC(handle);
  ExtendedState* ext = Extend(dc);
  if (!ext) return ERROR;
  // An unclipped DC has no region to subtract from, so it starts with the whole device: excluding
  // (0, 0, 50, 100) on 100 x 100 pixels, unscaled, leaves x 50 to 99.
  QRegion base = ext->clipped ? ext->clip : WholeDevice(dc);
  ext->clip = base.subtracted(DeviceBox(*ext, left, top, right, bottom));
  ext->clipped = true;
  return TypeOf(ext->clip);
}

int GetClipBox(HDC handle, LPRECT rect) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !rect) return ERROR;
  ExtendedState* ext = Extend(dc);
  QRegion region = ext->clipped ? ext->clip : WholeDevice(dc);
  if (region.isEmpty()) {
    *rect = {0, 0, 0, 0};
    return NULLREGION;
  }
  QRect b = region.boundingRect();
  bool invertible = false;
  QTransform back = DeviceTransform(*ext).inverted(&invertible);
  if (!invertible) return ERROR;
  // The +1 turns the inclusive corner into the exclusive edge before mapping; min and max below
  // put the corners in order again when an axis is flipped.
  QPointF a = back.map(QPointF(b.left(), b.top())), c = back.map(QPointF(b.right() + 1, b.bottom() + 1));
  *rect = {static_cast<LONG>(std::lround(std::min(a.x(), c.x()))), static_cast<LONG>(std::lround(std::min(a.y(), c.y()))),
           static_cast<LONG>(std::lround(std::max(a.x(), c.x()))), static_cast<LONG>(std::lround(std::max(a.y(), c.y())))};
  return ext->clipped ? TypeOf(region) : SIMPLEREGION;
}
