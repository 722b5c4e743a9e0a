/*
 * Reads a whole file into memory and makes an icon from it, taking the file either as an icon file
 * or as a PE executable, depending on its first bytes. Both ways end in the same steps: BestEntry
 * chooses one image from a directory, and IconOfImage decodes it into 32-bit ARGB pixels for the
 * icon maker. For an executable, PeResources first finds the icon group and then the image the
 * group names. Reads of header and directory fields go through Bytes, which checks bounds, and a
 * failure along the way yields a null icon.
 */
#include "platform/shell/extract_icon.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/crt.h"
#include "platform/user/icon_info.h"

namespace {

// A view of bytes it does not own. The readers are little-endian and give 0 outside the range, so
// callers test Has where a real 0 must be told from missing data.
struct Bytes {
  const uint8_t* data;
  size_t size;
  // Written as a subtraction so that a huge n cannot wrap: at 10, size 12 and n 4 compare 4 with 2
  // and fail.
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint32_t U8(uint64_t at) const { return Has(at, 1) ? data[at] : 0; }
  uint32_t U16(uint64_t at) const { return Has(at, 2) ? data[at] | (data[at + 1] << 8) : 0; }
  uint32_t U32(uint64_t at) const { return Has(at, 4) ? U16(at) | (U16(at + 2) << 16) : 0; }
};

// One icon image: a PNG or a DIB whose height counts the XOR picture and
// the AND mask.
HICON IconOfImage(const uint8_t* p, size_t n) {
  Bytes b{p, n};
  if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) {
    QImage image = QImage::fromData(p, int(n), "PNG");
    if (image.isNull() || image.width() > 1024 || image.height() > 1024) return nullptr;
    // The fixed format gives one 0xAARRGGBB word per pixel. Rows are copied singly because the
    // image may pad its scan lines.
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> argb(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(argb.data() + size_t(y) * image.width(), image.constScanLine(y), size_t(image.width()) * 4);
    return user_icons::IconFromPixels(image.width(), image.height(), argb.data());
  }
  uint32_t headerSize = b.U32(0);
  int32_t w = int32_t(b.U32(4)), h2 = int32_t(b.U32(8));
  uint32_t bits = b.U16(14), compression = b.U32(16), used = b.U32(32);
  // h2 covers picture and mask, hence the even test and a limit twice that of the width. Only
  // uncompressed images pass, and the limits keep the size arithmetic below small.
  if (headerSize < 40 || headerSize > n || compression != 0 || w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 ||
      h2 % 2)
    return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  int h = h2 / 2;
  // A used count of 0 means the full palette, 16 colours at 4 bits. Deeper images get no palette
  // here.
  uint32_t colors = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (colors > 256) return nullptr;
  uint64_t table = headerSize, xorAt = table + 4ull * colors;
  // Rows are padded to 32 bits: 17 pixels at 4 bits are 68 bits, so 12 bytes, and their mask row
  // takes 4.
  uint64_t xorRow = ((uint64_t(w) * bits + 31) / 32) * 4, andRow = ((uint64_t(w) + 31) / 32) * 4;
  uint64_t andAt = xorAt + xorRow * h;
  // A mask that is cut off is ignored, while a picture that is cut off fails.
  bool hasMask = b.Has(andAt, andRow * h);
  if (!b.Has(xorAt, xorRow * h)) return nullptr;
  std::vector<uint32_t> argb(size_t(w) * h);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom up, so output row 0 is read from the last one.
    const uint8_t* s = p + xorAt + (h - 1 - y) * xorRow;
    for (int x = 0; x < w; ++x) {
      uint32_t c;
      auto entry = [&](uint32_t i) {
        // A short palette can leave pixel values without an entry; they become opaque black.
        if (i >= colors) return 0xFF000000u;
        const uint8_t* e = p + table + 4 * i;
        return 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
      };
      switch (bits) {
        // The leftmost pixel sits in the highest bit, and at 4 bits in the high half of the byte.
        case 1: c = entry((s[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: c = entry(x % 2 ? s[x / 2] & 15 : s[x / 2] >> 4); break;
        case 8: c = entry(s[x]); break;
        case 24: c = 0xFF000000u | (uint32_t(s[3 * x + 2]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x]; break;
        default:
          c = (uint32_t(s[4 * x + 3]) << 24) | (uint32_t(s[4 * x + 2]) << 16) | (uint32_t(s[4 * x + 1]) << 8) | s[4 * x];
          anyAlpha = anyAlpha || s[4 * x + 3] != 0;
          break;
      }
      argb[size_t(y) * w + x] = c;
    }
  }
  // Alpha that is zero everywhere is taken as unused: the pixels become opaque and the mask
  // decides. Once one pixel has alpha, the mask is skipped.
  if (bits == 32 && !anyAlpha)
    for (uint32_t& c : argb) c |= 0xFF000000u;
  if (hasMask && !(bits == 32 && anyAlpha))
    for (int y = 0; y < h; ++y) {
      const uint8_t* m = p + andAt + (h - 1 - y) * andRow;
      for (int x = 0; x < w; ++x)
        if ((m[x / 8] >> (7 - x % 8)) & 1) argb[size_t(y) * w + x] &= 0x00FFFFFFu;
    }
  return user_icons::IconFromPixels(w, h, argb.data());
}

// The entry nearest to 32 x 32 (then the deepest) of count directory
// entries of entrySize bytes at at.
int BestEntry(const Bytes& b, uint64_t at, uint32_t count, uint32_t entrySize) {
  int best = -1;
  long bestScore = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t e = at + uint64_t(i) * entrySize;
    // The width is a single byte in which 0 stands for 256.
    int w = b.U8(e) ? int(b.U8(e)) : 256;
    // Lower is better: 32 wide scores -32 at 32 bits and -8 at 8 bits, while 48 wide at 32 bits
    // scores 15968. Ties keep the earlier entry. The depth lies at offset 6 in both directory
    // forms.
    long score = std::labs(w - 32) * 1000 - long(b.U16(e + 6));
    if (best < 0 || score < bestScore) best = int(i), bestScore = score;
  }
  return best;
}

HICON IconOfIcoFile(const Bytes& b) {
  uint32_t count = b.U16(4);
  // With at least one entry present, BestEntry cannot return -1.
  if (count == 0 || !b.Has(6, uint64_t(count) * 16)) return nullptr;
  int e = BestEntry(b, 6, count, 16);
  uint64_t entry = 6 + uint64_t(e) * 16;
  uint32_t size = b.U32(entry + 8), offset = b.U32(entry + 12);
  if (!b.Has(offset, size)) return nullptr;
  return IconOfImage(b.data + offset, size);
}

// Resources of a PE file.
struct PeResources {
  Bytes b{nullptr, 0};
  uint64_t rsrc = 0;  // file offset of the resource directory
  uint32_t rsrcRva = 0;
  struct Section {
    uint32_t rva, size, raw, rawSize;
  };
  std::vector<Section> sections;

  // Must succeed before Data is used, since it fills the section list and rsrc, on which the
  // lookups depend.
  bool Load() {
    uint32_t pe = b.U32(0x3C);
    if (b.U16(0) != 0x5A4D || !b.Has(pe, 24) || b.U32(pe) != 0x00004550) return false;
    uint32_t nsections = b.U16(pe + 6), optionalSize = b.U16(pe + 20);
    uint64_t opt = pe + 24;
    uint32_t magic = b.U16(opt);
    // The data directories start at 96 in a PE32 optional header and at 112 in PE32+. The resource
    // directory is the third entry of 8 bytes, hence the 16 added below.
    uint64_t dirs = magic == 0x10B ? opt + 96 : magic == 0x20B ? opt + 112 : 0;
    if (!dirs || !b.Has(dirs + 16, 8) || dirs + 24 > opt + optionalSize) return false;
    rsrcRva = b.U32(dirs + 16);
    uint64_t table = opt + optionalSize;
    if (nsections > 96 || !b.Has(table, uint64_t(nsections) * 40)) return false;
    for (uint32_t i = 0; i < nsections; ++i) {
      uint64_t s = table + uint64_t(i) * 40;
      sections.push_back({b.U32(s + 12), b.U32(s + 8), b.U32(s + 20), b.U32(s + 16)});
    }
    return Offset(rsrcRva, 16, &rsrc);
  }
  // The file offset of n bytes at an RVA.
  bool Offset(uint32_t rva, uint32_t n, uint64_t* out) const {
    for (const Section& s : sections) {
      uint32_t extent = std::max(s.size, s.rawSize);
      // For a section at RVA 0x3000 with raw offset 0x800, RVA 0x3010 maps to 0x810. A range that
      // runs past the section's raw data has no bytes in the file and fails.
      if (rva >= s.rva && rva - s.rva < extent) {
        uint64_t off = uint64_t(s.raw) + (rva - s.rva);
        if (uint64_t(rva - s.rva) + n > s.rawSize || !b.Has(off, n)) return false;
        *out = off;
        return true;
      }
    }
    return false;
  }
  // Entry `which` of a directory (by id when byId, else the which-th),
  // giving the subdirectory or data entry offset within the resources.
  bool Child(uint64_t dir, bool byId, uint32_t which, uint32_t* value) const {
    if (!b.Has(dir, 16)) return false;
    uint32_t named = b.U16(dir + 12), ids = b.U16(dir + 14), n = named + ids;
    if (!b.Has(dir + 16, uint64_t(n) * 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t e = dir + 16 + uint64_t(i) * 8;
      // Named entries come before those with ids, so an id is compared only from `named` on.
      // Lookup by position counts both kinds.
      if (byId ? (i >= named && b.U32(e) == which) : i == which) {
        *value = b.U32(e + 4);
        return true;
      }
    }
    return false;
  }
  // The data of resource type/name (name by index or id), first language.
  bool Data(uint32_t type, bool nameById, uint32_t name, uint64_t* at, uint32_t* size) const {
    uint32_t v;
    // The high bit marks a subdirectory. The type and name levels must have it, the language level
    // must not, and the remaining bits are an offset from rsrc.
    if (!Child(rsrc, true, type, &v) || !(v & 0x80000000u)) return false;
    uint64_t names = rsrc + (v & 0x7FFFFFFFu);
    if (!Child(names, nameById, name, &v) || !(v & 0x80000000u)) return false;
    uint64_t langs = rsrc + (v & 0x7FFFFFFFu);
    if (!Child(langs, false, 0, &v) || (v & 0x80000000u)) return false;
    uint64_t entry = rsrc + v;
    if (!b.Has(entry, 16)) return false;
    *size = b.U32(entry + 4);
    // The data entry holds an RVA, not an offset within the resources, so it is mapped through the
    // sections.
    return Offset(b.U32(entry), *size, at);
  }
};

HICON IconOfExecutable(const Bytes& b, UINT index) {
  PeResources pe;
  pe.b = b;
  if (!pe.Load()) return nullptr;
  uint64_t group;
  uint32_t groupSize;
  // index counts groups in directory order; it is not a resource id.
  if (!pe.Data(14, false, index, &group, &groupSize)) return nullptr;  // RT_GROUP_ICON
  Bytes g{b.data + group, groupSize};
  uint32_t count = g.U16(4);
  if (count == 0 || !g.Has(6, uint64_t(count) * 14)) return nullptr;
  int e = BestEntry(g, 6, count, 14);
  // Group entries are 14 bytes and end in the id of the image resource, where an icon file would
  // have a file offset.
  uint32_t id = g.U16(6 + uint64_t(e) * 14 + 12);
  uint64_t icon;
  uint32_t iconSize;
  if (!pe.Data(3, true, id, &icon, &iconSize)) return nullptr;  // RT_ICON
  return IconOfImage(b.data + icon, iconSize);
}

}  // namespace

namespace shell_icons {

HICON IconOfBytes(const uint8_t* data, size_t size, UINT index) {
  Bytes b{data, size};
  // An icon file counts as a single icon, so any index but 0 gives null.
  if (size >= 6 && b.U16(0) == 0 && b.U16(2) == 1) return index == 0 ? IconOfIcoFile(b) : nullptr;
  if (size >= 2 && b.U16(0) == 0x5A4D) return IconOfExecutable(b, index);
  return nullptr;
}

}  // namespace shell_icons

HICON ExtractIconA(HINSTANCE, LPCSTR file, UINT index) {
  if (!file) return nullptr;
  int fd = _open(file, _O_RDONLY | _O_BINARY);
  if (fd < 0) return nullptr;
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  for (;;) {
    int n = _read(fd, buffer, sizeof buffer);
    // A read error ends the loop just as the end of the file does, and what was read so far is
    // still tried.
    if (n <= 0) break;
    data.insert(data.end(), buffer, buffer + n);
    if (data.size() > (64u << 20)) {  // no icon file is this large
      // Empty data matches neither format, so the result is null.
      data.clear();
      break;
    }
  }
  _close(fd);
  return shell_icons::IconOfBytes(data.data(), data.size(), index);
}
