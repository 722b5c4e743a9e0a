/*
 * Draws and reads DIBs by way of QImage. Stored rows are decoded into a top-down RGB32 picture,
 * passed through the DC's palette on screens of 8 bits or fewer, and painted into a device
 * rectangle by one helper that sets transform, clip and composition mode. The two Extended calls
 * return false to leave a call to the base path, and true once they have taken it, with the
 * outcome in *result. A recording DC gets its success value here without being painted.
 * ExtSelectClipRgn changes the same clip that the drawing helper and GetPixel obey.
 */
#include "platform/gdi/gdi_dib_ext.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/metafile_internal.h"

using namespace gdi_internal;

namespace {

// Keyed by the handle's value; a DC that never set a mode has no entry, which GetStretchBltMode
// reads as BLACKONWHITE.
std::unordered_map<uintptr_t, int>& StretchModes() {
  static std::unordered_map<uintptr_t, int> modes;
  return modes;
}

// Maps two opposite corners and sorts them, so a negative size or a flipping mapping still gives a
// proper rectangle: x 10 with w -4 spans 6 to 10 when the mapping is the identity. Edges are
// rounded rather than sizes, so rectangles that share a logical edge also share the device edge.
QRectF DeviceRect(const ExtendedState& ext, int x, int y, int w, int h) {
  QTransform t = DeviceTransform(ext);
  QPointF a = t.map(QPointF(x, y)), b = t.map(QPointF(x + w, y + h));
  return QRectF(QPointF(ClampedRound(std::min(a.x(), b.x())), ClampedRound(std::min(a.y(), b.y()))),
                QPointF(ClampedRound(std::max(a.x(), b.x())), ClampedRound(std::max(a.y(), b.y()))));
}

// The picture as the screen shows it: through the DC's realised palette
// on a palette screen.
QImage AsShown(HDC handle, QImage picture) {
  if (gdi_palette::ScreenDepth() > 8) return picture;
  // Remembers each distinct colour, so the palette is searched once per colour and not once per
  // pixel.
  std::unordered_map<QRgb, QRgb> mapped;
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      // The unused top byte is forced to opaque; otherwise equal colours could take separate cache
      // entries.
      QRgb c = line[x] | 0xFF000000u;
      auto it = mapped.find(c);
      if (it == mapped.end()) {
        COLORREF m = gdi_palette::MapThroughPalette(handle, RGB(qRed(c), qGreen(c), qBlue(c)));
        it = mapped.emplace(c, qRgb(GetRValue(m), GetGValue(m), GetBValue(m))).first;
      }
      line[x] = it->second;
    }
  }
  return picture;
}

// Takes the target in device units, which is why the painter goes back to painterBase instead of
// the logical mapping. The transform must be set before the clip, because Qt reads a clip region
// in the transform current at that moment. A DC without a painter counts as success, and
// save/restore keeps these settings from later drawing.
BOOL Draw(DeviceContext* dc, const QRectF& target, const QImage& picture, const QRectF& source, DWORD rop) {
  if (!dc->painter) return TRUE;
  dc->painter->save();
  dc->painter->setWorldTransform(dc->ext->painterBase);
  if (dc->ext->clipped) dc->painter->setClipRegion(dc->ext->clip);
  if (rop == SRCAND) dc->painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  if (rop == SRCPAINT) dc->painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  dc->painter->drawImage(target, picture, source);
  dc->painter->restore();
  return TRUE;
}

}  // namespace

namespace gdi_dib {

// The pixels of a DIB of any supported depth as a top-down RGB32 image;
// null for a damaged header.
QImage PictureOfDib(const void* bits, const BITMAPINFO* info) {
  if (!bits || !info) return QImage();
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bitCount = h.biBitCount;
  if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      std::abs(h.biHeight) > 65535)
    return QImage();
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return QImage();
  int width = h.biWidth, height = std::abs(h.biHeight);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so 4 words or 16 bytes. The
  // 64-bit type keeps row * stride from overflowing on large pictures.
  int64_t stride = ((int64_t(width) * bitCount + 31) / 32) * 4;
  // A count of zero means the full table, 2^bitCount entries, for depths up to 8 and no table for
  // deeper ones.
  uint32_t colors = h.biClrUsed ? h.biClrUsed : bitCount <= 8 ? 1u << bitCount : 0;
  if (colors > 256) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const auto* table = info->bmiColors;
  auto entry = [&](uint32_t i) {
    // An index past the table gives black instead of reading beyond the entries.
    if (i >= colors) return qRgb(0, 0, 0);
    return qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
  };
  for (int row = 0; row < height; ++row) {
    const auto* s = static_cast<const uint8_t*>(bits) + row * stride;
    // Stored row 0 of a bottom-up DIB is the lowest line, so with height 10 it lands at y 9.
    int y = h.biHeight > 0 ? height - 1 - row : row;
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (bitCount) {
        // The leftmost pixel is the highest bit of its byte; at 4 bits it is the high half.
        case 1: d[x] = entry((s[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: d[x] = entry(x % 2 ? s[x / 2] & 15 : s[x / 2] >> 4); break;
        case 8: d[x] = entry(s[x]); break;
        case 16: {
          unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
          // Five bits per channel are scaled to the full range: 31 gives 255 and 16 gives 131. The
          // top bit is ignored.
          d[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: d[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
        default: d[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]); break;
      }
    }
  }
  return image;
}

bool StretchDIBitsExtended(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                           UINT usage, DWORD rop, int* result) {
  if (!info) return false;
  int depth = info->bmiHeader.biBitCount;
  // Plain 24 and 32-bit copies on deeper screens go back to the base call; *result is untouched
  // then.
  bool base = rop == SRCCOPY && (depth == 24 || depth == 32) && gdi_palette::ScreenDepth() > 8;
  if (base) return false;
  *result = 0;
  DeviceContext* dc = FindDC(handle);
  if (!dc || usage != DIB_RGB_COLORS || (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT)) return true;
  QImage picture = PictureOfDib(bits, info);
  if (picture.isNull()) return true;
  ExtendedState* ext = Extend(dc);
  // sourceY of a bottom-up DIB counts from the lower edge, while the picture is top-down: height
  // 100, sourceY 10 and sourceHeight 20 give top 70.
  int top = info->bmiHeader.biHeight > 0 ? picture.height() - sourceY - sourceHeight : sourceY;
  if (!RecorderOf(dc))
    Draw(dc, DeviceRect(*ext, x, y, width, height), AsShown(handle, picture),
         QRectF(sourceX, top, sourceWidth, sourceHeight), rop);
  *result = std::abs(sourceHeight);
  return true;
}

bool StretchBltExtended(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                        int sourceY, int sourceWidth, int sourceHeight, DWORD rop, BOOL* result) {
  if (rop != SRCAND && rop != SRCPAINT) return false;
  *result = FALSE;
  DeviceContext* to = FindDC(destination);
  DeviceContext* from = FindDC(source);
  if (!to || !from) return true;
  ExtendedState* toExt = Extend(to);
  ExtendedState* fromExt = Extend(from);
  QImage picture = PictureOf(from);
  if (picture.isNull()) return true;
  // The source rectangle goes through the source DC's own mapping, since its picture is in that
  // DC's device pixels.
  if (!RecorderOf(to))
    Draw(to, DeviceRect(*toExt, x, y, width, height), picture,
         DeviceRect(*fromExt, sourceX, sourceY, sourceWidth, sourceHeight), rop);
  *result = TRUE;
  return true;
}

}  // namespace gdi_dib

int SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT numScans, const void* bits, const BITMAPINFO* info, UINT usage) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !info || usage != DIB_RGB_COLORS || width > 65535 || height > 65535) return 0;
  QImage picture = gdi_dib::PictureOfDib(bits, info);
  if (picture.isNull()) return 0;
  int rows = picture.height();
  bool bottomUp = info->bmiHeader.biHeight > 0;
  // Only the stored rows startScan .. startScan + numScans - 1 are given.
  int64_t first = startScan, last = std::min<int64_t>(rows, int64_t(startScan) + numScans);
  if (first >= last) return 0;
  ExtendedState* ext = Extend(dc);
  // Source rectangle in stored rows (bottom-up: from the lower edge).
  int64_t lo = bottomUp ? sourceY : rows - sourceY - int64_t(height);
  int64_t hi = lo + height;
  // The rows to draw are the overlap of the requested source rows and the given band. No overlap
  // still returns the band's row count.
  int64_t a = std::max(lo, first), b = std::min(hi, last);
  if (a >= b || RecorderOf(dc)) return int(last - first);
  // Stored rows a..b-1 are picture rows rows-b .. rows-a-1 (bottom-up).
  int pictureTop = int(bottomUp ? rows - b : a);
  // Bottom-up example: 100 rows, sourceY 10, height 20 and a band of rows 0 to 24 give lo 10, hi
  // 30, a 10, b 25. Picture rows 75 to 89 are then drawn from y + 5, because the missing rows 25
  // to 29 belong above them.
  int targetTop = int(bottomUp ? y + (hi - b) : y + (a - lo));
  Draw(dc, DeviceRect(*ext, x, targetTop, int(width), int(b - a)), AsShown(handle, picture),
       QRectF(sourceX, pictureTop, width, double(b - a)), SRCCOPY);
  return int(last - first);
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return CLR_INVALID;
  ExtendedState* ext = Extend(dc);
  QImage picture = PictureOf(dc);
  QPointF p = DeviceTransform(*ext).map(QPointF(x, y));
  // Rounded down, not toward zero, so that -0.5 becomes -1 and falls outside instead of hitting
  // pixel 0.
  int px = int(std::floor(p.x())), py = int(std::floor(p.y()));
  if (picture.isNull() || !picture.valid(px, py)) return CLR_INVALID;
  if (ext->clipped && !ext->clip.contains(QPoint(px, py))) return CLR_INVALID;
  QRgb c = picture.pixel(px, py);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  if (!FindDC(handle)) return FALSE;
  HBRUSH brush;
  if (rop == PATCOPY)
    brush = static_cast<HBRUSH>(GetCurrentObject(handle, OBJ_BRUSH));
  else if (rop == BLACKNESS)
    brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  else if (rop == WHITENESS)
    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  else
    return FALSE;
  // Negative sizes extend to the left or upward, so the edges are sorted before filling.
  RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
  return FillRect(handle, &r, brush) != 0;
}

int SetStretchBltMode(HDC handle, int mode) {
  if (!FindDC(handle) || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = GetStretchBltMode(handle);
  StretchModes()[reinterpret_cast<uintptr_t>(handle)] = mode;
  return previous;
}

int GetStretchBltMode(HDC handle) {
  if (!FindDC(handle)) return 0;
  auto it = StretchModes().find(reinterpret_cast<uintptr_t>(handle));
  return it == StretchModes().end() ? BLACKONWHITE : it->second;
}

int ExtSelectClipRgn(HDC handle, HRGN region, int mode) {
  DeviceContext* dc = FindDC(handle);
  ExtendedState* ext = Extend(dc);
  if (!ext) return ERROR;
  if (mode == RGN_COPY) return SelectClipRgn(handle, region);
  const QRegion* r = RegionOf(region);
  if (!r) return ERROR;
  // The region is brought into the units of ext->clip before the two are combined.
  QRegion device = ext->base.isIdentity() ? *r : ext->base.map(*r);
  if (mode == RGN_AND) {
    // An unclipped DC stands for the whole surface, so its intersection with the region is the
    // region itself.
    ext->clip = ext->clipped ? ext->clip.intersected(device) : device;
    ext->clipped = true;
  } else if (mode == RGN_OR) {
    if (ext->clipped) ext->clip = ext->clip.united(device);  // unclipped stays whole
  } else if (mode == RGN_DIFF && ext->clipped) {
    // RGN_DIFF and RGN_XOR need an existing clip; without one they end in ERROR and change
    // nothing.
    ext->clip = ext->clip.subtracted(device);
  } else if (mode == RGN_XOR && ext->clipped) {
    ext->clip = ext->clip.xored(device);
  } else {
    return ERROR;
  }
  if (!ext->clipped) return SIMPLEREGION;
  if (ext->clip.isEmpty()) return NULLREGION;
  return ext->clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
