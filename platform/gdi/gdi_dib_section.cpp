/*
 * Keeps DIB sections of 1, 4 and 8 bits in step with the RGB32 image their DC paints on. The
 * caller's memory holds indices and the painter changes colours, so either side can move ahead;
 * reconciling compares both with shadow copies and carries the changes across. A sync is therefore
 * needed after painting before the indices are read, and after direct writes before the image is
 * used. Replacing colours follows a fixed order: reconcile under the old table, store the entries,
 * drop the colour cache, decode everything. The registry lets SyncAll reach the live surfaces, and
 * the GDI table's mutex guards the reconciling.
 */
#include "platform/gdi/gdi_dib_section.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdi/ext_internal.h"

using namespace gdi_internal;

namespace gdi_internal {

// The stored indices of a section and the colour image its DC draws on;
// the shadows hold both as they were at the last reconciliation, so that
// each side's changes since then can be told apart.
struct IndexedSurface {
  IndexedSurface();
  ~IndexedSurface();
  // Not copyable: the registry knows a surface by its address, and owner ties it to one bitmap.
  IndexedSurface(const IndexedSurface&) = delete;
  IndexedSurface& operator=(const IndexedSurface&) = delete;

  // Not owning. The bitmap holds this surface through a shared pointer, so an owning pointer back
  // would keep both alive for ever.
  Bitmap* owner = nullptr;
  int bitCount = 8, width = 0, height = 0, stride = 0;
  uint32_t colors = 0;       // the real table entries
  uint32_t declaredUsed = 0;  // biClrUsed as given (capped)
  std::vector<QRgb> table;    // 2^bitCount entries, those past colors black
  // stride * height bytes, row padding included, whereas shadowImage is packed at width pixels a
  // row.
  std::vector<uint8_t> shadowBits;
  std::vector<QRgb> shadowImage;
  std::unordered_map<QRgb, uint8_t> nearest;  // cache for the current table
};

}  // namespace gdi_internal

namespace {

// Filled and emptied by the surface's constructor and destructor, so a destroyed surface leaves no
// stale pointer.
std::unordered_set<IndexedSurface*>& Registry() {
  static std::unordered_set<IndexedSurface*> registry;
  return registry;
}

uint32_t IndexAt(const uint8_t* row, int bitCount, int x) {
  switch (bitCount) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    default: return row[x];
  }
}

// Changes one pixel and keeps its neighbours in the byte. At 4 bits, storing 5 at x 0 turns 0xAB
// into 0x5B; at 1 bit, x 3 touches mask 0x10.
void SetIndexAt(uint8_t* row, int bitCount, int x, uint32_t index) {
  switch (bitCount) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (x % 8));
      row[x / 8] = uint8_t(index ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4:
      row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | (index & 15) : (row[x / 2] & 0x0F) | (index << 4));
      break;
    default: row[x] = uint8_t(index); break;
  }
}

QRgb Entry(const IndexedSurface& s, uint32_t index) {
  return index < s.colors ? s.table[index] : qRgb(0, 0, 0);
}

// The table entry nearest to a colour: least sum of squared differences,
// the first of equals.
uint32_t Nearest(IndexedSurface& s, QRgb color) {
  // The top byte plays no part in the match, so it is made uniform for the cache key.
  color |= 0xFF000000u;
  auto it = s.nearest.find(color);
  if (it != s.nearest.end()) return it->second;
  uint32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (uint32_t i = 0; i < s.colors; ++i) {
    int dr = qRed(color) - qRed(s.table[i]), dg = qGreen(color) - qGreen(s.table[i]),
        db = qBlue(color) - qBlue(s.table[i]);
    int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    // The strict comparison keeps the first of equals. With black and white entries, grey 100 is
    // 30000 from black and 72075 from white, so it becomes black.
    if (d < bestDistance) bestDistance = d, best = i;
  }
  s.nearest.emplace(color, uint8_t(best));
  return best;
}

// Image rows are the section's rows in stored order (the painter of a
// bottom-up section draws flipped). Written through constScanLine so that
// the image never detaches from the buffer its painter draws on.
QRgb* ImageRow(QImage& image, int row) {
  return const_cast<QRgb*>(reinterpret_cast<const QRgb*>(image.constScanLine(row)));
}

// Rebuilds the whole image from the indices and sets both shadows to match. Drawing not yet
// reconciled is lost here, so Reconcile has to run first on a surface already in use.
void DecodeAll(IndexedSurface& s) {
  Bitmap& b = *s.owner;
  const auto* bits = static_cast<const uint8_t*>(b.bits);
  for (int r = 0; r < s.height; ++r) {
    const uint8_t* row = bits + size_t(r) * s.stride;
    QRgb* image = ImageRow(b.image, r);
    for (int x = 0; x < s.width; ++x) image[x] = Entry(s, IndexAt(row, s.bitCount, x));
    std::memcpy(&s.shadowImage[size_t(r) * s.width], image, size_t(s.width) * 4);
  }
  std::memcpy(s.shadowBits.data(), bits, s.shadowBits.size());
}

// Works row by row, and an unchanged row costs just two comparisons. Where a pixel changed on both
// sides, the drawn colour wins over the directly written index. A pixel redrawn in the colour it
// already had is no change and keeps its index, even if another entry has the same colour.
void Reconcile(IndexedSurface& s) {
  Bitmap& b = *s.owner;
  auto* bits = static_cast<uint8_t*>(b.bits);
  for (int r = 0; r < s.height; ++r) {
    uint8_t* row = bits + size_t(r) * s.stride;
    uint8_t* shadowRow = &s.shadowBits[size_t(r) * s.stride];
    QRgb* image = ImageRow(b.image, r);
    QRgb* shadowImage = &s.shadowImage[size_t(r) * s.width];
    bool bitsChanged = std::memcmp(row, shadowRow, size_t(s.stride)) != 0;
    bool imageChanged = std::memcmp(image, shadowImage, size_t(s.width) * 4) != 0;
    if (!bitsChanged && !imageChanged) continue;
    for (int x = 0; x < s.width; ++x) {
      if (imageChanged && image[x] != shadowImage[x]) {
        // Drawn since: the nearest entry is stored, and shown.
        uint32_t index = Nearest(s, image[x]);
        SetIndexAt(row, s.bitCount, x, index);
        // The image takes the stored entry's colour, so it shows what the indices can hold: grey
        // 200 on a black and white table turns white.
        image[x] = Entry(s, index);
      } else if (bitsChanged) {
        uint32_t index = IndexAt(row, s.bitCount, x);
        // Compares indices, not bytes: at 1 or 4 bits a changed byte can also hold pixels that
        // stayed the same.
        if (index != IndexAt(shadowRow, s.bitCount, x)) image[x] = Entry(s, index);
      }
    }
    // Both shadows must move together, or the next call would take these changes for new ones.
    std::memcpy(shadowRow, row, size_t(s.stride));
    std::memcpy(shadowImage, image, size_t(s.width) * 4);
  }
}

// Null for an unknown DC, one without a selected bitmap, or a bitmap without indices. The pointer
// is borrowed from the bitmap and lasts no longer than its surface.
IndexedSurface* SelectedSurface(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !dc->ext || !dc->ext->bitmap) return nullptr;
  Bitmap* b = FindBitmap(dc->ext->bitmap);
  return b ? b->indexed.get() : nullptr;
}

}  // namespace

namespace gdi_internal {

IndexedSurface::IndexedSurface() { Registry().insert(this); }
IndexedSurface::~IndexedSurface() { Registry().erase(this); }

}  // namespace gdi_internal

namespace gdi_dib_section {

// False means the header is absent or not of an indexed depth, and the outputs are untouched. True
// means the request was taken; *result stays null if the header was refused or memory ran out.
bool CreateIndexed(const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, HBITMAP* result) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bitCount = h.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) return false;
  *result = nullptr;
  if (bits) *bits = nullptr;
  // The colour table follows a header of biSize bytes (40 up to 124).
  if (usage != DIB_RGB_COLORS || section || h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124 ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      std::abs(h.biHeight) > 65535)
    return true;
  const uint32_t entries = 1u << bitCount;
  // A larger count than the depth can address is capped, so 300 declared at 8 bits becomes 256.
  const uint32_t used = h.biClrUsed == 0 ? entries : std::min<uint32_t>(h.biClrUsed, entries);
  const int width = h.biWidth, height = std::abs(h.biHeight);
  // Padded to 4 bytes: 33 pixels of 1 bit take two words, 8 bytes.
  const int stride = int(((int64_t(width) * bitCount + 31) / 32) * 4);
  try {
    auto b = std::make_unique<Bitmap>();
    auto s = std::make_shared<IndexedSurface>();
    s->owner = b.get();
    s->bitCount = bitCount;
    s->width = width;
    s->height = height;
    s->stride = stride;
    s->colors = used;
    // Zero is kept as zero, so GetBitmapObject reports the header as it was given.
    s->declaredUsed = h.biClrUsed == 0 ? 0 : used;
    s->table.assign(entries, qRgb(0, 0, 0));
    // Found by biSize, not by the structure's size, because longer headers push the table further
    // back.
    const auto* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    for (uint32_t i = 0; i < used; ++i)
      s->table[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    s->shadowBits.assign(size_t(stride) * height, 0);
    s->shadowImage.assign(size_t(width) * height, 0);
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) return true;
    // Zeroed memory makes each pixel index 0, so a new section shows the first table entry.
    b->bits = std::calloc(size_t(stride) * height, 1);
    if (!b->bits) return true;
    b->bitCount = bitCount;
    b->bottomUp = h.biHeight > 0;
    b->stride = stride;
    b->indexed = s;
    // Needs the owner, table, image, bits and shadow buffers in place, hence its position after
    // all of them.
    DecodeAll(*s);
    // Taken before the move, which leaves b empty. The surface's owner pointer survives it, as
    // only the ownership moves and not the bitmap.
    void* data = b->bits;
    *result = AddSectionBitmap(std::move(b));
    if (bits) *bits = data;
  } catch (const std::bad_alloc&) {
    *result = nullptr;
  }
  return true;
}

void Sync(Bitmap* bitmap) {
  if (!bitmap || !bitmap->indexed || !bitmap->bits) return;
  // The mutex is recursive, so a thread that already holds it can sync as well.
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  Reconcile(*bitmap->indexed);
}

void SyncHandle(HGDIOBJ bitmap) { Sync(FindBitmap(bitmap)); }

void SyncSelected(DeviceContext* dc) {
  if (dc && dc->ext && dc->ext->bitmap) Sync(FindBitmap(dc->ext->bitmap));
}

void SyncAll() {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  for (IndexedSurface* s : Registry())
    if (s->owner && s->owner->bits) Reconcile(*s);
}

// False means the object is no bitmap. Otherwise the call is handled: a null buffer asks for the
// size needed, and a buffer too small for BITMAP gives 0.
bool GetBitmapObject(HGDIOBJ object, int size, void* buffer, int* result) {
  Bitmap* b = FindBitmap(object);
  if (!b) return false;
  const bool isSection = b->bits != nullptr;
  *result = 0;
  if (!buffer) {
    *result = isSection ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    return true;
  }
  if (size < int(sizeof(BITMAP))) return true;
  BITMAP bm{};
  bm.bmWidth = b->image.width();
  bm.bmHeight = b->image.height();
  bm.bmPlanes = 1;
  if (isSection) {
    bm.bmBitsPixel = WORD(b->bitCount);
    bm.bmWidthBytes = b->stride;  // DIB rows, 4-byte aligned
    bm.bmBits = b->bits;
  } else {
    bm.bmBitsPixel = 32;
    bm.bmWidthBytes = bm.bmWidth * 4;
  }
  // A section described into a buffer that fits only BITMAP gets that part alone, with the
  // matching size.
  if (!isSection || size < int(sizeof(DIBSECTION))) {
    std::memcpy(buffer, &bm, sizeof bm);
    *result = int(sizeof(BITMAP));
    return true;
  }
  DIBSECTION ds{};
  ds.dsBm = bm;
  ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  ds.dsBmih.biWidth = bm.bmWidth;
  // The sign carries the row order: negative for top-down.
  ds.dsBmih.biHeight = b->bottomUp ? bm.bmHeight : -bm.bmHeight;
  ds.dsBmih.biPlanes = 1;
  ds.dsBmih.biBitCount = WORD(b->bitCount);
  ds.dsBmih.biCompression = BI_RGB;
  ds.dsBmih.biSizeImage = DWORD(b->stride) * DWORD(bm.bmHeight);
  if (b->indexed) ds.dsBmih.biClrUsed = b->indexed->declaredUsed;
  std::memcpy(buffer, &ds, sizeof ds);
  *result = int(sizeof(DIBSECTION));
  return true;
}

}  // namespace gdi_dib_section

UINT GetDIBColorTable(HDC handle, UINT start, UINT count, RGBQUAD* colors) {
  IndexedSurface* s = SelectedSurface(handle);
  if (!s || !colors || start >= s->colors) return 0;
  // Cannot wrap, as start was checked above. With 16 colours, start 10 and count 20 give 6.
  UINT n = std::min<UINT>(count, s->colors - start);
  for (UINT i = 0; i < n; ++i) {
    QRgb c = s->table[start + i];
    colors[i] = RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0};
  }
  return n;
}

UINT SetDIBColorTable(HDC handle, UINT start, UINT count, const RGBQUAD* colors) {
  IndexedSurface* s = SelectedSurface(handle);
  if (!s || !colors || start >= s->colors) return 0;
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  Reconcile(*s);  // what was drawn so far is stored under the old table
  UINT n = std::min<UINT>(count, s->colors - start);
  for (UINT i = 0; i < n; ++i) s->table[start + i] = qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
  // Cached matches are indices into the old table and would store wrong entries from now on.
  s->nearest.clear();
  // The indices stay as they are; the image is recoloured from the new table.
  DecodeAll(*s);
  return n;
}
