// Logical palettes: a table of colour tables, and the palette each DC has
// selected.
#include "platform/gdi/gdi_palette.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/internal.h"

using namespace gdi_internal;

namespace {

// Keeps colour tables under numeric handles and records which handle each DC has selected.
// Creation calls build an entry vector and hand it to AddPalette, which stores it under a fresh
// id; later calls turn the handle back into its entries through Find. The maps are shared by all
// DCs and guarded by GetTable().mutex, which is recursive because these functions call each other
// with it held. Painting enters at MapThroughPalette, which swaps a colour for the nearest entry
// on screens of 8 bits or fewer.
struct Palette {
  std::vector<PALETTEENTRY> entries;
};

struct PaletteTable {
  std::unordered_map<uintptr_t, std::unique_ptr<Palette>> palettes;
  std::unordered_map<uintptr_t, HPALETTE> selected;  // per DC
  HPALETTE stock = nullptr;
  int screenDepth = 32;
};

PaletteTable& Palettes() {
  static PaletteTable table;
  return table;
}

// The id comes from the counter in the shared table, so palettes draw their handle numbers from
// the same sequence as its other users. The table owns the entries until Delete erases them.
HPALETTE AddPalette(std::vector<PALETTEENTRY> entries) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  auto p = std::make_unique<Palette>();
  p->entries = std::move(entries);
  Palettes().palettes[id] = std::move(p);
  return reinterpret_cast<HPALETTE>(id);
}

// Takes no lock itself, so callers hold the mutex. The pointer belongs to the table and is valid
// until Delete erases the entry.
Palette* Find(HPALETTE handle) {
  auto& table = Palettes().palettes;
  auto it = table.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.end() ? nullptr : it->second.get();
}

// The 20 static colours of a palette screen: 10 at the start, 10 at the end.
constexpr BYTE kStatic[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Made on first request and then reused, so every DC without a selection shares one handle.
HPALETTE StockPalette() {
  PaletteTable& p = Palettes();
  if (!p.stock) {
    std::vector<PALETTEENTRY> e;
    for (const auto& c : kStatic) e.push_back({c[0], c[1], c[2], 0});
    p.stock = AddPalette(std::move(e));
  }
  return p.stock;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024) return nullptr;
  // palPalEntry is declared with one element but is read as palNumEntries of them, so the caller's
  // block must really be that long.
  std::vector<PALETTEENTRY> e(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return AddPalette(std::move(e));
}

HPALETTE CreateHalftonePalette(HDC) {
  std::vector<PALETTEENTRY> e;
  e.reserve(256);
  for (int i = 0; i < 10; ++i) e.push_back({kStatic[i][0], kStatic[i][1], kStatic[i][2], 0});
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        e.push_back({static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
  // Greys between the cube's levels.
  for (int i = 1; e.size() < 246; ++i) {
    // Dividing by 21 keeps clear of black and white: i = 1 gives 12 and i = 20 gives 242.
    BYTE v = static_cast<BYTE>(i * 255 / 21);
    e.push_back({v, v, v, 0});
  }
  for (int i = 10; i < 20; ++i) e.push_back({kStatic[i][0], kStatic[i][1], kStatic[i][2], 0});
  return AddPalette(std::move(e));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  Palette* p = Find(palette);
  if (!p) return 0;
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Testing the two limits separately avoids an overflow of start + count. With 256 entries, start
  // 250 and count 10 copy 6; a start past the end copies none.
  for (UINT i = start; i < p->entries.size() && n < count; ++i) entries[n++] = p->entries[i];
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  Palette* p = Find(palette);
  if (!p) return CLR_INVALID;
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  // A negative distance means no entry has been compared yet, so the first one is taken whatever
  // its distance.
  long bestDistance = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long d = long(e.peRed - r) * (e.peRed - r) + long(e.peGreen - g) * (e.peGreen - g) +
             long(e.peBlue - b) * (e.peBlue - b);
    // In the stock palette (200, 200, 200) is 192 away from entry 7 (192, 192, 192) and 528 from
    // entry 8, so 7 wins.
    if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  if (!FindDC(dc) || !Find(palette)) return nullptr;
  auto& selected = Palettes().selected;
  auto key = reinterpret_cast<uintptr_t>(dc);
  auto it = selected.find(key);
  // Handing out the stock handle lets a caller restore the first state by selecting it again, as
  // Find knows it like any other.
  HPALETTE previous = it == selected.end() ? StockPalette() : it->second;
  selected[key] = palette;
  return previous;
}

UINT RealizePalette(HDC dc) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  if (!FindDC(dc)) return static_cast<UINT>(GDI_ERROR);
  Palette* p = Find(gdi_palette::PaletteOf(dc));
  return p ? static_cast<UINT>(p->entries.size()) : 0;
}

namespace gdi_palette {

HPALETTE PaletteOf(HDC dc) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  auto& selected = Palettes().selected;
  auto it = selected.find(reinterpret_cast<uintptr_t>(dc));
  return it == selected.end() ? nullptr : it->second;
}

COLORREF MapThroughPalette(HDC dc, COLORREF color) {
  if (ScreenDepth() > 8) return color;
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  HPALETTE handle = PaletteOf(dc);
  if (!handle) handle = StockPalette();
  Palette* p = Find(handle);
  UINT i = GetNearestPaletteIndex(handle, color);
  // Also catches CLR_INVALID, which as an index lies beyond any palette, so the colour passes
  // through unchanged.
  if (!p || i >= p->entries.size()) return color;
  const PALETTEENTRY& e = p->entries[i];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

void SetScreenDepthForTests(int bitsPerPixel) { Palettes().screenDepth = bitsPerPixel; }
int ScreenDepth() { return Palettes().screenDepth; }

bool IsPalette(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  return Find(reinterpret_cast<HPALETTE>(object)) != nullptr;
}

bool Delete(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> lock(GetTable().mutex);
  auto handle = reinterpret_cast<uintptr_t>(object);
  PaletteTable& p = Palettes();
  if (!p.palettes.count(handle)) return false;
  // Reports success but keeps the entry: p.stock would otherwise go on handing out a handle that
  // Find no longer knows.
  if (reinterpret_cast<HPALETTE>(handle) == p.stock) return true;
  for (auto it = p.selected.begin(); it != p.selected.end(); ++it)
    if (reinterpret_cast<uintptr_t>(it->second) == handle) return true;  // in use: kept
  p.palettes.erase(handle);
  return true;
}

}  // namespace gdi_palette
