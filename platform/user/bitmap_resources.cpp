// Bitmap resources: pixel tables a deliverable registers, loaded as DIB
// sections.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/user/user.h"

namespace {

// Keeps registered pixel tables by module and id and turns one into a new DIB section on each
// load. RegisterBitmapResource and LoadBitmapA share one table under its mutex; a load copies the
// record out and builds the bitmap after unlocking.
struct BitmapTable {
  std::mutex mutex;
  std::map<std::pair<HINSTANCE, int>, BitmapResource> bitmaps;
};

// Created on first use and not destroyed, so it also works during static initialization and exit.
BitmapTable& Bitmaps() {
  static auto* table = new BitmapTable();
  return *table;
}

}  // namespace

void RegisterBitmapResource(HINSTANCE module, const BitmapResource& bitmap) {
  BitmapTable& table = Bitmaps();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Registering the same module and id again replaces the earlier record.
  table.bitmaps[{module, bitmap.id}] = bitmap;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  BitmapResource resource{};
  {
    BitmapTable& table = Bitmaps();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.bitmaps.find({instance, id});
    // Bitmaps registered under a null module serve as a fallback for every instance.
    if (it == table.bitmaps.end()) it = table.bitmaps.find({nullptr, id});
    if (it == table.bitmaps.end()) return nullptr;
    resource = it->second;
  }
  if (resource.width <= 0 || resource.height <= 0 || !resource.pixels) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = resource.width;
  info.bmiHeader.biHeight = -resource.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  // At 32 bits a pixel rows need no padding, so one copy suffices: 16 x 16 takes 1024 bytes.
  std::memcpy(bits, resource.pixels, static_cast<size_t>(resource.width) * resource.height * 4);
  return bitmap;
}
