// OWL-style GDI object wrappers: brushes, pens and regions. Each owns its
// handle and deletes it with the object; copies are made explicitly from
// the object's description. UI thread only.
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_paths.h"

class TBrush {
 public:
  explicit TBrush(COLORREF colour) : handle_(::CreateSolidBrush(colour)) {}
  explicit TBrush(const LOGBRUSH* brush) : handle_(::CreateBrushIndirect(brush)) {}
  // A new brush with the attributes of another (not shared).
  explicit TBrush(const TBrush& other) : handle_(nullptr) {
    LOGBRUSH lb{};
    if (::GetObjectA(other.handle_, sizeof lb, &lb) > 0) handle_ = ::CreateBrushIndirect(&lb);
  }
  ~TBrush() {
    if (handle_) ::DeleteObject(handle_);
  }
  TBrush& operator=(const TBrush&) = delete;
  HBRUSH GetHandle() const { return handle_; }
  operator HBRUSH() const { return handle_; }

 private:
  HBRUSH handle_;
};

class TPen {
 public:
  TPen(COLORREF colour, int width = 1, int style = PS_SOLID) : handle_(::CreatePen(style, width, colour)) {}
  explicit TPen(const LOGPEN* pen)
      : handle_(pen ? ::CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr) {}
  ~TPen() {
    if (handle_) ::DeleteObject(handle_);
  }
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  HPEN GetHandle() const { return handle_; }
  operator HPEN() const { return handle_; }

 private:
  HPEN handle_;
};

class TRegion {
 public:
  enum TFillMode { Alternate = ALTERNATE, Winding = WINDING };
  // A polygon region of device points.
  TRegion(const POINT* points, int count, int fillMode)
      : handle_(::CreatePolygonRgn(points, count, fillMode)) {}
  explicit TRegion(const RECT& rect) : handle_(::CreateRectRgnIndirect(&rect)) {}
  ~TRegion() {
    if (handle_) ::DeleteObject(handle_);
  }
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;
  HRGN GetHandle() const { return handle_; }
  operator HRGN() const { return handle_; }
  // The bounding box; the region type (NULLREGION for an empty one).
  int GetRgnBox(RECT& box) const { return ::GetRgnBox(handle_, &box); }
  bool Contains(int x, int y) const { return ::PtInRegion(handle_, x, y) != FALSE; }

 private:
  HRGN handle_;
};
