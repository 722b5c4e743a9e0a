// Rectangles, lines and focus frames, and the rectangle helpers.
#include <algorithm>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_paths.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/qt_bridge.h"

using namespace gdi_internal;

namespace {

// Draws simple shapes on a device context and does the arithmetic on RECTs. FillRect, FrameRect,
// Rectangle and LineTo hand a context with ext set to separate routines and otherwise paint
// through its QPainter. Without a painter this plain path draws nothing yet reports success, as a
// context may exist only for measuring. MoveToEx and LineTo share the current position stored in
// the context. Rectangles are half-open: right and bottom lie just outside the area, and the width
// arithmetic, hit test and emptiness test rely on that.
QRect ToQRect(const RECT* r) { return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top); }

bool BrushColor(HBRUSH brush, QColor* color) {
  // Win32 also takes a system colour index + 1 as a brush.
  uintptr_t raw = reinterpret_cast<uintptr_t>(brush);
  Object* o = FindObject(brush);
  if (!o && raw > 0 && raw <= 31) return false;
  // A BS_NULL brush yields no colour, so FillRect and FrameRect return 0 for it before they draw.
  if (!o || o->kind != Kind::kBrush || o->brush.lbStyle == BS_NULL) return false;
  *color = gdi_bridge::ColorOf(o->brush.lbColor);
  return true;
}

}  // namespace

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDC(handle);
  QColor color;
  if (!dc || !rect || !BrushColor(brush, &color)) return 0;
  if (dc->ext) return DrawFill(handle, dc, rect, brush, false);
  if (dc->painter) dc->painter->fillRect(ToQRect(rect), color);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = FindDC(handle);
  QColor color;
  if (!dc || !rect || !BrushColor(brush, &color)) return 0;
  if (dc->ext) return DrawFill(handle, dc, rect, brush, true);
  if (!dc->painter) return 1;
  QRect r = ToQRect(rect);
  if (r.isEmpty()) return 1;
  // QRect's right() and bottom() are the last pixels inside, so the frame stays within the
  // rectangle. For {10, 10, 20, 15} the strips lie at y 10 and 14 and at x 10 and 19.
  dc->painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
  dc->painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
  dc->painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
  dc->painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
  return 1;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !rect) return FALSE;
  if (!dc->painter) return TRUE;
  dc->painter->save();
  QPen pen(Qt::black);
  pen.setStyle(Qt::DotLine);
  dc->painter->setPen(pen);
  dc->painter->setBrush(Qt::NoBrush);
  QRect r = ToQRect(rect);
  // A one-pixel outline drawn by drawRect covers one pixel more than the given width and height,
  // hence the reduction by one.
  dc->painter->drawRect(r.adjusted(0, 0, -1, -1));
  dc->painter->restore();
  return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  if (dc->ext) return DrawRectangle(handle, dc, left, top, right, bottom);
  if (dc->painter) {
    ApplyToPainter(*dc);
    dc->painter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  }
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  // The old position must be copied out before the next line overwrites it.
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  // Path recording comes first: a recorded line must not be drawn as well.
  if (gdi_paths::RecordLineTo(handle, x, y)) return TRUE;
  if (dc->ext) return DrawLine(handle, dc, x, y);
  if (dc->painter) {
    ApplyToPainter(*dc);
    dc->painter->drawLine(dc->position.x, dc->position.y, x, y);
  }
  // The position moves even without a painter, so a later line starts from the right point.
  dc->position = {x, y};
  return TRUE;
}

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = {left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

// Null counts as empty, and so does a rectangle whose edges meet or are reversed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  // Negative amounts shrink, and the edges may cross: {10, 10, 20, 20} with dx -6 gets left 16 and
  // right 14, which IsRectEmpty reports as empty.
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // The result is built in a local, so out may be the same object as a or b. Rectangles that only
  // touch do not intersect: right edge 10 against left edge 10 gives zero width, hence FALSE and a
  // zeroed out.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle must not stretch the union towards its coordinates, so the other one is
  // taken alone.
  if (IsRectEmpty(a)) { *out = *b; return !IsRectEmpty(b); }
  if (IsRectEmpty(b)) { *out = *a; return TRUE; }
  *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
