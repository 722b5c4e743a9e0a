// Bitmaps and memory DCs: compatible bitmaps, DIB sections whose bits are
// the drawing surface, and the copies between surfaces (BitBlt,
// StretchBlt, StretchDIBits, GetDIBits).
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_dib_ext.h"
#include "platform/gdi/gdi_dib_section.h"
#include "platform/gdi/metafile_internal.h"

using namespace gdi_internal;

namespace {

// Owns the bitmaps by handle value, so erasing an entry destroys its Bitmap. The unique_ptr keeps
// a Bitmap at one address while the table grows, so pointers from FindBitmap hold until
// DeleteBitmap erases the entry.
std::unordered_map<uintptr_t, std::unique_ptr<Bitmap>>& Bitmaps() {
  static std::unordered_map<uintptr_t, std::unique_ptr<Bitmap>> table;
  return table;
}

// Handles come from the counter in the shared Table, which AddMetafile also draws on, so a bitmap
// and a metafile do not get the same value.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  Bitmaps()[id] = std::move(bitmap);
  return reinterpret_cast<HBITMAP>(id);
}

// The 1 x 1 bitmap a new memory DC starts with.
HBITMAP DefaultBitmap() {
  static HBITMAP handle = [] {
    auto b = std::make_unique<Bitmap>();
    b->image = QImage(1, 1, QImage::Format_RGB32);
    b->image.fill(Qt::black);
    // SelectBitmap moves this count up and down as for other bitmaps; the large start keeps it
    // above 0, which is the test DeleteBitmap makes.
    b->selected = 1 << 30;  // never deleted
    return AddBitmap(std::move(b));
  }();
  return handle;
}

// Device coordinates are kept within +-2^24, far outside any page, so
// that no picture coordinate can overflow what follows.
int Round(double v) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here and
  // does not reach lround.
  if (!(v > -16777216.0)) return -16777216;
  if (v > 16777216.0) return 16777216;
  return static_cast<int>(std::lround(v));
}

// Maps two opposite corners and sorts them, so a negative extent or a flipping mapping still gives
// a normal rectangle. With an identity mapping, x = 10 and w = -4 give the range 6 to 10.
QRectF DeviceRect(const ExtendedState& ext, int x, int y, int w, int h) {
  QTransform t = DeviceTransform(ext);
  QPointF a = t.map(QPointF(x, y)), b = t.map(QPointF(x + w, y + h));
  return QRectF(QPointF(Round(std::min(a.x(), b.x())), Round(std::min(a.y(), b.y()))),
                QPointF(Round(std::max(a.x(), b.x())), Round(std::max(a.y(), b.y()))));
}

// A DIB's pixels as a top-down image (a copy).
QImage ImageOfDib(const void* bits, const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bitCount = h.biBitCount;
  // Anything but uncompressed 24 or 32 bit pixels gives a null image, which StretchDIBits reports
  // as 0 rows.
  if ((bitCount != 24 && bitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 || !bits ||
      h.biCompression != BI_RGB)
    return QImage();
  int width = h.biWidth, height = std::abs(h.biHeight);
  // DIB rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, so the stride
  // is 12.
  int stride = ((width * (bitCount / 8)) + 3) & ~3;
  QImage wrapped(static_cast<const uchar*>(bits), width, height, stride,
                 bitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
  QImage image = wrapped.convertToFormat(QImage::Format_RGB32);
  // A positive height means that the lowest row is stored first, so the image is turned over.
  return h.biHeight > 0 ? image.mirrored(false, true) : image;
}

// Draws a picture (top-down) into a device rectangle of the DC.
BOOL DrawPicture(DeviceContext* dc, const QRectF& target, const QImage& picture, const QRectF& source) {
  if (!dc->painter) return TRUE;
  dc->painter->save();
  // The target is already in device coordinates, so only painterBase may apply; it holds the flip
  // for a bottom-up section. The clip is set after it because QPainter reads a clip region in the
  // current coordinates.
  dc->painter->setWorldTransform(dc->ext->painterBase);
  if (dc->ext->clipped) dc->painter->setClipRegion(dc->ext->clip);
  dc->painter->drawImage(target, picture, source);
  dc->painter->restore();
  return TRUE;
}

}  // namespace

namespace gdi_internal {

Bitmap* FindBitmap(HGDIOBJ handle) {
  auto& table = Bitmaps();
  auto it = table.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.end() ? nullptr : it->second.get();
}

HBITMAP AddSectionBitmap(std::unique_ptr<Bitmap> bitmap) { return AddBitmap(std::move(bitmap)); }

// Looks for the selected bitmap first, then the DC's scratch image, then a device that is itself a
// QImage; null if there is none. Rows are in storage order, so a bottom-up bitmap comes upside
// down. PictureOf gives the upright view.
QImage* SurfaceOf(DeviceContext* dc) {
  if (!dc) return nullptr;
  gdi_dib_section::SyncSelected(dc);
  if (dc->ext && dc->ext->bitmap)
    if (Bitmap* b = FindBitmap(dc->ext->bitmap)) return &b->image;
  if (dc->scratch) return dc->scratch.get();
  return dynamic_cast<QImage*>(dc->device);
}

QImage PictureOf(DeviceContext* dc) {
  gdi_dib_section::SyncSelected(dc);
  if (dc && dc->ext && dc->ext->bitmap)
    if (Bitmap* b = FindBitmap(dc->ext->bitmap))
      return b->bottomUp ? b->image.mirrored(false, true) : b->image;
  QImage* surface = SurfaceOf(dc);
  return surface ? *surface : QImage();
}

bool BitmapObjectType(HGDIOBJ object, DWORD* type) {
  if (!FindBitmap(object)) return false;
  *type = OBJ_BITMAP;
  return true;
}

// The return value only tells whether the object is a bitmap; success or failure goes into result,
// which is left alone for other objects. A bitmap still selected into a DC is refused.
bool DeleteBitmap(HGDIOBJ object, BOOL* result) {
  auto& table = Bitmaps();
  auto it = table.find(reinterpret_cast<uintptr_t>(object));
  if (it == table.end()) return false;
  if (it->second->selected > 0) {
    *result = FALSE;
    return true;
  }
  // A QImage built over outside memory does not free it, so the section's pixels are released
  // here, just before the image goes.
  std::free(it->second->bits);
  table.erase(it);
  *result = TRUE;
  return true;
}

// Returns true once the object is known to be a bitmap. A null result then means that the
// selection was refused and nothing changed; otherwise result is the previous bitmap, ready to be
// selected back.
bool SelectBitmap(DeviceContext* dc, HGDIOBJ object, HGDIOBJ* result) {
  Bitmap* bitmap = FindBitmap(object);
  if (!bitmap) return false;
  *result = nullptr;
  // Only a memory DC takes a bitmap, and one bitmap is in one DC at a time.
  if (!dc->scratch || !dc->painter || (bitmap->selected > 0 && object != DefaultBitmap())) return true;
  ExtendedState* ext = Extend(dc);
  // A null ext->bitmap stands for the default bitmap, whose drawing goes to the scratch image.
  HGDIOBJ previous = ext->bitmap ? static_cast<HGDIOBJ>(ext->bitmap) : DefaultBitmap();
  if (Bitmap* old = FindBitmap(previous)) --old->selected;
  ++bitmap->selected;
  ext->bitmap = object == DefaultBitmap() ? nullptr : static_cast<HBITMAP>(object);
  // A painter must end on its old surface before it begins on another, and begin resets its state,
  // so the transform has to be set again afterwards.
  dc->painter->end();
  QImage* surface = ext->bitmap ? &bitmap->image : dc->scratch.get();
  dc->painter->begin(surface);
  dc->device = surface;
  ext->painterBase = QTransform();
  if (ext->bitmap && bitmap->bottomUp)
    ext->painterBase = QTransform(1, 0, 0, -1, 0, bitmap->image.height());
  dc->painter->setWorldTransform(ext->painterBase);
  ApplyToPainter(*dc);
  ext->clipped = false;
  ext->clip = QRegion();
  if (!ext->hasCaps) {
    ext->hasCaps = true;
    ext->caps = CapsOf(nullptr);
  }
  // The DC reports the size of its current surface as its resolution; the other capabilities stay
  // as they were first filled in.
  ext->caps.horzRes = surface->width();
  ext->caps.vertRes = surface->height();
  *result = previous;
  return true;
}

}  // namespace gdi_internal

// The DC only has to exist: its own format is not consulted, and the bitmap is 32 bit RGB,
// starting black.
HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  if (!FindDC(handle) || width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->image = QImage(width, height, QImage::Format_RGB32);
  if (b->image.isNull()) return nullptr;
  b->image.fill(Qt::black);
  return AddBitmap(std::move(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Indexed formats get the first look; when CreateIndexed claims the request, its answer is
  // final, even a null handle.
  if (HBITMAP indexed; gdi_dib_section::CreateIndexed(info, usage, bits, section, &indexed)) return indexed;
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || (h.biBitCount != 24 && h.biBitCount != 32) ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      std::abs(h.biHeight) > 65535)
    return nullptr;
  auto b = std::make_unique<Bitmap>();
  int width = h.biWidth, height = std::abs(h.biHeight);
  b->bitCount = h.biBitCount;
  b->bottomUp = h.biHeight > 0;
  b->stride = ((width * (b->bitCount / 8)) + 3) & ~3;
  // The product is taken in size_t because 65535 rows of 262140 bytes do not fit in 32 bits.
  // Zeroed memory makes the section start black.
  b->bits = std::calloc(static_cast<size_t>(b->stride) * height, 1);
  if (!b->bits) return nullptr;
  // The image wraps the very memory handed to the caller, so painting and direct writes to the
  // bits meet in the same pixels.
  b->image = QImage(static_cast<uchar*>(b->bits), width, height, b->stride,
                    b->bitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
  void* data = b->bits;
  HBITMAP handle = AddBitmap(std::move(b));
  if (bits) *bits = data;
  return handle;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
  if (BOOL extended; gdi_dib::StretchBltExtended(destination, x, y, width, height, source, sourceX, sourceY,
                                                 sourceWidth, sourceHeight, rop, &extended))
    return extended;
  DeviceContext* to = FindDC(destination);
  DeviceContext* from = FindDC(source);
  if (!to || !from || rop != SRCCOPY) return FALSE;
  ExtendedState* toExt = Extend(to);
  ExtendedState* fromExt = Extend(from);
  QImage picture = PictureOf(from);
  if (picture.isNull()) return FALSE;
  if (RecorderOf(to)) return TRUE;  // bitmaps are not recorded
  // Each rectangle goes through its own DC's mapping, so even BitBlt, with equal logical sizes,
  // can scale when the two mappings differ.
  QRectF target = DeviceRect(*toExt, x, y, width, height);
  QRectF sourceRect = DeviceRect(*fromExt, sourceX, sourceY, sourceWidth, sourceHeight);
  return DrawPicture(to, target, picture, sourceRect);
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rop) {
  return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

int StretchDIBits(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
  if (int extended; gdi_dib::StretchDIBitsExtended(handle, x, y, width, height, sourceX, sourceY, sourceWidth,
                                                   sourceHeight, bits, info, usage, rop, &extended))
    return extended;
  DeviceContext* dc = FindDC(handle);
  if (!dc || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  QImage picture = ImageOfDib(bits, info);
  if (picture.isNull()) return 0;
  // For a bottom-up DIB of 100 rows, sourceY = 10 with sourceHeight = 30 starts at picture row 100
  // - 10 - 30 = 60.
  ExtendedState* ext = Extend(dc);
  // A bottom-up DIB counts source rows from its lower edge.
  int top = info->bmiHeader.biHeight > 0 ? picture.height() - sourceY - sourceHeight : sourceY;
  if (!RecorderOf(dc))
    DrawPicture(dc, DeviceRect(*ext, x, y, width, height), picture,
                QRectF(sourceX, top, sourceWidth, sourceHeight));
  return std::abs(sourceHeight);
}

int GetDIBits(HDC handle, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  Bitmap* b = FindBitmap(bitmap);
  if (!FindDC(handle) || !b || !info || usage != DIB_RGB_COLORS) return 0;
  gdi_dib_section::Sync(b);
  BITMAPINFOHEADER& h = info->bmiHeader;
  QImage picture = b->bottomUp ? b->image.mirrored(false, true) : b->image;
  // Without a buffer this is a query: the header is filled in for a 32 bit DIB whose positive
  // height asks for bottom-up rows.
  if (!bits) {
    h.biWidth = picture.width();
    h.biHeight = picture.height();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(picture.width() * 4 * picture.height());
    return 1;
  }
  // The caller's header must match the bitmap's size exactly, as nothing is scaled; the sign of
  // the height only picks the row order.
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth != picture.width() ||
      std::abs(h.biHeight) != picture.height())
    return 0;
  QImage rgb = picture.convertToFormat(h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
  int height = picture.height();
  int stride = ((rgb.width() * (h.biBitCount / 8)) + 3) & ~3;
  int rowBytes = rgb.width() * (h.biBitCount / 8);
  UINT copied = 0;
  for (UINT i = 0; i < lines && start + i < static_cast<UINT>(height); ++i) {
    // Row start + i of the DIB in the requested order.
    int dibRow = static_cast<int>(start + i);
    // With 10 rows bottom-up, DIB row 0 is picture row 9. The output is indexed by i, not start +
    // i, so the first requested row lands at the start of the buffer.
    int pictureRow = h.biHeight > 0 ? height - 1 - dibRow : dibRow;
    std::memcpy(static_cast<uchar*>(bits) + static_cast<size_t>(i) * stride, rgb.constScanLine(pictureRow),
                static_cast<size_t>(rowBytes));
    ++copied;
  }
  return static_cast<int>(copied);
}

BOOL GdiFlush() {
  gdi_dib_section::SyncAll();
  return TRUE;
}
