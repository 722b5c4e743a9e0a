// Internal state of mapped, clipped, printer, metafile and memory device
// contexts. A DC gets this state on its first mapping or clipping call, or
// when it is made as a printer, metafile or memory DC; from then on its
// drawing and measuring go through the mapped implementations here.
#pragma once

#include <QImage>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/internal.h"

namespace gdi_internal {

struct Mapping {
  int mode = MM_TEXT;
  POINT windowOrigin{0, 0};
  POINT viewportOrigin{0, 0};
  SIZE windowExtent{1, 1};
  SIZE viewportExtent{1, 1};
};

// What GetDeviceCaps answers; lengths in device pixels, sizes in mm.
struct DeviceCaps {
  int technology = DT_RASDISPLAY;
  int dpiX = 96, dpiY = 96;
  int physicalWidth = 0, physicalHeight = 0;
  int offsetX = 0, offsetY = 0;
  int horzRes = 0, vertRes = 0;
  int horzSize = 0, vertSize = 0;
  int bitsPixel = 32;
};

class MetafileRecorder;
class PrinterJob;
struct IndexedSurface;

// A bitmap's image is its surface. A DIB section's image works on its
// bits directly; for bottom-up rows the painter draws flipped.
struct Bitmap {
  QImage image;
  void* bits = nullptr;    // DIB section bits (owned), null otherwise
  int bitCount = 32;
  bool bottomUp = false;
  int stride = 0;
  int selected = 0;        // memory DCs it is selected into
  // A section of 1, 4 or 8 bits: its colour table, and the image above
  // is a colour copy of the stored indices (gdi_dib_section.cpp).
  std::shared_ptr<IndexedSurface> indexed;
};

struct SavedExtended {
  Mapping mapping;
  bool clipped;
  QRegion clip;
};

struct ExtendedState {
  Mapping mapping;
  QTransform base;         // after the mapping (metafile playback)
  QTransform painterBase;  // device pixels to the painter's coordinates
  bool clipped = false;
  QRegion clip;            // device pixels
  bool hasCaps = false;
  DeviceCaps caps;
  std::shared_ptr<MetafileRecorder> recorder;
  std::shared_ptr<PrinterJob> printer;
  HBITMAP bitmap = nullptr;  // selected into a memory DC
  std::vector<SavedExtended> saved;
  int playDepth = 0;
};

// A coordinate rounded and kept within +-2^24, far outside any page, so
// that nothing derived from it overflows.
inline int ClampedRound(double v) {
  if (!(v > -16777216.0)) return -16777216;
  if (v > 16777216.0) return 16777216;
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}
inline int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -16777216, 16777216)); }

// The extended state of a DC, made on first use; null only for a null dc.
ExtendedState* Extend(DeviceContext* dc);
// The logical-to-device transform (mapping, then base).
QTransform DeviceTransform(const ExtendedState& ext);
DeviceCaps CapsOf(DeviceContext* dc);
// Device pixels per logical unit along each axis (absolute).
double ScaleX(const ExtendedState& ext);
double ScaleY(const ExtendedState& ext);
// The pen and brush as they draw on the device (no pen / no brush for
// null styles and for handles of another kind).
QPen DevicePen(const ExtendedState& ext, const Object* pen);
QBrush DeviceBrush(const Object* brush);

// Hooks the base drawing calls use: true when the extended state handled
// the call (its result in *result).
bool ExtendedTextExtent(DeviceContext* dc, LPCSTR text, int length, LPSIZE size);
bool ExtendedTextMetrics(DeviceContext* dc, LPTEXTMETRICA tm);
bool ExtendedSelect(HDC handle, HGDIOBJ object, HGDIOBJ* result);
bool ExtendedDeleteObject(HGDIOBJ object, BOOL* result);
bool ExtendedObjectType(HGDIOBJ object, DWORD* type);
void ReleaseExtended(DeviceContext* dc);
bool ExtendedCaps(HDC handle, int index, int* result);
// A memory DC made compatible with an extended DC takes its capabilities.
void InheritCaps(HDC created, HDC reference);
void ExtendedSave(DeviceContext* dc);
void ExtendedRestore(DeviceContext* dc, int count);

// Drawing in device space on the DC's painter (when it has one) or into
// its recorder. All coordinates logical.
BOOL DrawRectangle(HDC handle, DeviceContext* dc, int left, int top, int right, int bottom);
BOOL DrawLine(HDC handle, DeviceContext* dc, int x, int y);
BOOL DrawFill(HDC handle, DeviceContext* dc, const RECT* rect, HBRUSH brush, bool frame);
int ExtendedDrawText(HDC handle, DeviceContext* dc, LPCSTR text, int length, LPRECT rect, UINT format);
BOOL DrawPolyline(DeviceContext* dc, const POINT* points, int count);
BOOL DrawText(HDC handle, DeviceContext* dc, int x, int y, UINT options, const RECT* rect,
              LPCSTR text, int length, const INT* dx);

// Text measurement on a DC's device: the device font of a LOGFONT whose
// height is already in device pixels, and its 256 advances.
struct DeviceFont {
  QFont font;
  std::array<double, 256> advance{};
  double ascent = 0, descent = 0, leading = 0, maxWidth = 0, average = 0;
};
const DeviceFont& DeviceFontFor(const LOGFONTA& deviceLogFont);
LOGFONTA DeviceLogFont(const ExtendedState& ext, DeviceContext* dc);
LOGFONTA LogFontOf(DeviceContext* dc);

Bitmap* FindBitmap(HGDIOBJ handle);
HBITMAP AddSectionBitmap(std::unique_ptr<Bitmap> bitmap);
// The surface image of a DC (memory DC bitmap or scratch image), or null.
QImage* SurfaceOf(DeviceContext* dc);
// The picture of a DC's surface in top-down rows.
QImage PictureOf(DeviceContext* dc);
bool BitmapObjectType(HGDIOBJ object, DWORD* type);
bool DeleteBitmap(HGDIOBJ object, BOOL* result);
bool SelectBitmap(DeviceContext* dc, HGDIOBJ object, HGDIOBJ* result);

// Regions (gdi_region.cpp).
bool RegionObjectType(HGDIOBJ object, DWORD* type);
bool DeleteRegion(HGDIOBJ object);
const QRegion* RegionOf(HRGN region);
HRGN MakeRegion(const QRegion& region);

// The metafile recorder's side of the drawing calls.
bool IsRecording(DeviceContext* dc);
MetafileRecorder* RecorderOf(DeviceContext* dc);

}  // namespace gdi_internal
