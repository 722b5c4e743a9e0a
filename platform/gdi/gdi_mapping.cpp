// Mapping modes: window and viewport origins and extents, the logical to
// device transform, and the device capabilities of extended DCs.
#include <cmath>

#include "platform/gdi/gdi_palette.h"
#include "platform/gdi/ext_internal.h"
#include "platform/gdi/metafile_internal.h"

namespace gdi_internal {

// Creates the extended state on first need and returns the existing one after that; the DC owns
// it. The painter's transform is captured only at creation, as the base that device-space drawing
// later goes back to.
ExtendedState* Extend(DeviceContext* dc) {
  if (!dc) return nullptr;
  if (!dc->ext) {
    dc->ext = std::make_shared<ExtendedState>();
    if (dc->painter && dc->painter->isActive()) dc->ext->painterBase = dc->painter->worldTransform();
  }
  return dc->ext.get();
}

// Device = (logical - window origin) * scale + viewport origin, followed by the DC's base
// transform. With window extent 100, viewport extent 250, window origin 10 and viewport origin 5,
// the scale is 2.5 and the offset 5 - 25 = -20, so x = 30 maps to 75 - 20 = 55.
QTransform DeviceTransform(const ExtendedState& ext) {
  const Mapping& m = ext.mapping;
  double sx = 1, sy = 1;
  if (m.mode == MM_ANISOTROPIC || m.mode == MM_ISOTROPIC) {
    // A zero window extent counts as scale 1 rather than being divided by.
    sx = m.windowExtent.cx ? static_cast<double>(m.viewportExtent.cx) / m.windowExtent.cx : 1;
    sy = m.windowExtent.cy ? static_cast<double>(m.viewportExtent.cy) / m.windowExtent.cy : 1;
    if (m.mode == MM_ISOTROPIC) {
      // Both axes take the smaller scale, so the picture fits the viewport undistorted, and each
      // keeps its direction: 2 and -3 become 2 and -2.
      double s = std::min(std::fabs(sx), std::fabs(sy));
      sx = sx < 0 ? -s : s;
      sy = sy < 0 ? -s : s;
    }
  }
  QTransform mapping(sx, 0, 0, sy, m.viewportOrigin.x - m.windowOrigin.x * sx,
                     m.viewportOrigin.y - m.windowOrigin.y * sy);
  // Qt applies the left factor first, so the base acts on points already mapped. Swapping the two
  // would scale the base's offset as well.
  return mapping * ext.base;
}

// The length of a logical x unit on the device. Taken from the whole matrix row, it is never
// negative and holds under mirroring and rotation, as pen widths and font sizes need.
double ScaleX(const ExtendedState& ext) {
  QTransform t = DeviceTransform(ext);
  return std::hypot(t.m11(), t.m12());
}

double ScaleY(const ExtendedState& ext) {
  QTransform t = DeviceTransform(ext);
  return std::hypot(t.m21(), t.m22());
}

// A DC without capabilities of its own gets the screen's, with the full page equal to the visible
// area. Fields not set here keep the defaults of DeviceCaps.
DeviceCaps CapsOf(DeviceContext* dc) {
  if (dc && dc->ext && dc->ext->hasCaps) return dc->ext->caps;
  DeviceCaps caps;
  caps.horzRes = GetDeviceCaps(nullptr, HORZRES);
  caps.vertRes = GetDeviceCaps(nullptr, VERTRES);
  caps.horzSize = GetDeviceCaps(nullptr, HORZSIZE);
  caps.vertSize = GetDeviceCaps(nullptr, VERTSIZE);
  caps.physicalWidth = caps.horzRes;
  caps.physicalHeight = caps.vertRes;
  return caps;
}

// False means the DC has no capabilities of its own, and *result is untouched. Once it has them
// every index is answered, with 0 for those not listed.
bool ExtendedCaps(HDC handle, int index, int* result) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !dc->ext || !dc->ext->hasCaps) return false;
  const DeviceCaps& c = dc->ext->caps;
  switch (index) {
    case TECHNOLOGY: *result = c.technology; break;
    case LOGPIXELSX: *result = c.dpiX; break;
    case LOGPIXELSY: *result = c.dpiY; break;
    case HORZRES: *result = c.horzRes; break;
    case VERTRES: *result = c.vertRes; break;
    case HORZSIZE: *result = c.horzSize; break;
    case VERTSIZE: *result = c.vertSize; break;
    // Paper size and offsets exist only for a printer; other devices report 0.
    case PHYSICALWIDTH: *result = c.technology == DT_RASPRINTER ? c.physicalWidth : 0; break;
    case PHYSICALHEIGHT: *result = c.technology == DT_RASPRINTER ? c.physicalHeight : 0; break;
    case PHYSICALOFFSETX: *result = c.technology == DT_RASPRINTER ? c.offsetX : 0; break;
    case PHYSICALOFFSETY: *result = c.technology == DT_RASPRINTER ? c.offsetY : 0; break;
    // On a display DC a screen depth of 8 or less overrides the stored one, so a DC holding 32
    // reports 8 on an 8-bit screen.
    case BITSPIXEL:
      *result = c.technology == DT_RASDISPLAY && gdi_palette::ScreenDepth() <= 8 ? gdi_palette::ScreenDepth() : c.bitsPixel;
      break;
    case PLANES: *result = 1; break;
    case NUMCOLORS: *result = -1; break;
    default: *result = 0; break;
  }
  return true;
}

// Copies the reference's capabilities, so later changes to either DC don't reach the other.
// Without any on the reference, the new DC isn't even extended. A metafile reference yields a
// display, since the new DC isn't recording.
void InheritCaps(HDC created, HDC reference) {
  DeviceContext* ref = FindDC(reference);
  if (!ref || !ref->ext || !ref->ext->hasCaps) return;
  ExtendedState* ext = Extend(FindDC(created));
  if (!ext) return;
  ext->hasCaps = true;
  ext->caps = ref->ext->caps;
  if (ext->caps.technology == DT_METAFILE) ext->caps.technology = DT_RASDISPLAY;
}

// Saves the mapping and the clip only. A DC not yet extended has nothing to push, so its levels
// here can be fewer than the saves made.
void ExtendedSave(DeviceContext* dc) {
  if (!dc || !dc->ext) return;
  dc->ext->saved.push_back({dc->ext->mapping, dc->ext->clipped, dc->ext->clip});
}

// Undoes count levels, each overwriting the last, so the DC ends with the state of the oldest one
// popped. It stops early when the stack runs out.
void ExtendedRestore(DeviceContext* dc, int count) {
  if (!dc || !dc->ext) return;
  auto& saved = dc->ext->saved;
  while (count-- > 0 && !saved.empty()) {
    dc->ext->mapping = saved.back().mapping;
    dc->ext->clipped = saved.back().clipped;
    dc->ext->clip = saved.back().clip;
    saved.pop_back();
  }
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace {

// For the setters, which need a state to write to. The getters look the DC up themselves, so that
// merely asking doesn't extend it.
ExtendedState* ExtOf(HDC handle) { return Extend(FindDC(handle)); }

}  // namespace

int SetMapMode(HDC handle, int mode) {
  ExtendedState* ext = ExtOf(handle);
  if (!ext || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = ext->mapping.mode;
  ext->mapping.mode = mode;
  // Extents can't be changed in MM_TEXT, so they are reset here: the getters then report 1 by 1,
  // and a later switch to a scalable mode starts without scaling.
  if (mode == MM_TEXT) {
    ext->mapping.windowExtent = {1, 1};
    ext->mapping.viewportExtent = {1, 1};
  }
  return old;
}

int GetMapMode(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0;
  return dc->ext ? dc->ext->mapping.mode : MM_TEXT;
}

// Origins take effect in every mode, unlike the extents.
BOOL SetWindowOrgEx(HDC handle, int x, int y, LPPOINT previous) {
  ExtendedState* ext = ExtOf(handle);
  if (!ext) return FALSE;
  if (previous) *previous = ext->mapping.windowOrigin;
  ext->mapping.windowOrigin = {x, y};
  return TRUE;
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous) {
  ExtendedState* ext = ExtOf(handle);
  if (!ext) return FALSE;
  if (previous) *previous = ext->mapping.viewportOrigin;
  ext->mapping.viewportOrigin = {x, y};
  return TRUE;
}

BOOL SetWindowExtEx(HDC handle, int x, int y, LPSIZE previous) {
  ExtendedState* ext = ExtOf(handle);
  if (!ext) return FALSE;
  // The old extent is reported even when the new one is ignored or refused. A negative extent is
  // accepted and flips the axis.
  if (previous) *previous = ext->mapping.windowExtent;
  // Extents are fixed in MM_TEXT; a zero extent is refused.
  if (ext->mapping.mode != MM_ANISOTROPIC && ext->mapping.mode != MM_ISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  ext->mapping.windowExtent = {x, y};
  return TRUE;
}

BOOL SetViewportExtEx(HDC handle, int x, int y, LPSIZE previous) {
  ExtendedState* ext = ExtOf(handle);
  if (!ext) return FALSE;
  if (previous) *previous = ext->mapping.viewportExtent;
  // As for the window extent: fixed modes succeed without a change, and zero is refused because it
  // would leave a transform with no inverse.
  if (ext->mapping.mode != MM_ANISOTROPIC && ext->mapping.mode != MM_ISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  ext->mapping.viewportExtent = {x, y};
  return TRUE;
}

BOOL GetWindowOrgEx(HDC handle, LPPOINT point) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !point) return FALSE;
  *point = dc->ext ? dc->ext->mapping.windowOrigin : POINT{0, 0};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, LPPOINT point) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !point) return FALSE;
  *point = dc->ext ? dc->ext->mapping.viewportOrigin : POINT{0, 0};
  return TRUE;
}

BOOL GetWindowExtEx(HDC handle, LPSIZE size) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !size) return FALSE;
  *size = dc->ext ? dc->ext->mapping.windowExtent : SIZE{1, 1};
  return TRUE;
}

BOOL GetViewportExtEx(HDC handle, LPSIZE size) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !size) return FALSE;
  *size = dc->ext ? dc->ext->mapping.viewportExtent : SIZE{1, 1};
  return TRUE;
}

// Without extended state logical and device units are the same, so the points stay as they are.
// Halves round away from zero.
BOOL LPtoDP(HDC handle, LPPOINT points, int count) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || (!points && count > 0)) return FALSE;
  if (!dc->ext) return TRUE;
  QTransform t = DeviceTransform(*dc->ext);
  for (int i = 0; i < count; ++i) {
    QPointF p = t.map(QPointF(points[i].x, points[i].y));
    points[i] = {static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))};
  }
  return TRUE;
}

BOOL DPtoLP(HDC handle, LPPOINT points, int count) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || (!points && count > 0)) return FALSE;
  if (!dc->ext) return TRUE;
  bool invertible = false;
  QTransform t = DeviceTransform(*dc->ext).inverted(&invertible);
  // Checked before the loop, so on failure no point has been changed. With the numbers at
  // DeviceTransform, 55 comes back as 30.
  if (!invertible) return FALSE;
  for (int i = 0; i < count; ++i) {
    QPointF p = t.map(QPointF(points[i].x, points[i].y));
    points[i] = {static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))};
  }
  return TRUE;
}
