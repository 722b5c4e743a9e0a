// The Photo CD loader and its shared binding of "pcdlib32.dll".
#include "vorlan/dormant/system/photo_cd.h"

#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

// Turns an image file into a bitmap by driving a library bound at run time. Load and HasResolution
// first go through Bind, which fills g_binding once; later calls on other objects reuse those
// pointers and the two palettes that Load makes on first use. An object keeps its own image and
// bitmap handles, which mean something only while the library stays bound. ReleasePhotoCdLibrary
// undoes the shared part in a fixed order: palettes, entry points, module.
const uint8_t PhotoCdPaletteColors[48] = {
    0x00, 0x9c, 0x89, 0x1b, 0x8b, 0xb8, 0x37, 0x7a, 0x5f, 0x53, 0x69, 0x91, 0x0a, 0xcf, 0x81, 0x27,
    0xbe, 0xb2, 0x42, 0xad, 0x58, 0x8d, 0x9c, 0x89, 0x5b, 0x9c, 0x89, 0x38, 0x79, 0xeb, 0x6e, 0x58,
    0x37, 0xa6, 0x36, 0x99, 0x16, 0xff, 0x79, 0x4e, 0xdf, 0xdb, 0x84, 0xbe, 0x26, 0xbc, 0x9c, 0x89};

namespace {

constexpr int32_t kHighestResolution = 5;

struct TPhotoCdBinding {
  HMODULE Module = nullptr;
  TPCDcreatePalette CreatePalette = nullptr;
  TPCDfreeBitmap FreeBitmap = nullptr;
  TPCDfreePalette FreePalette = nullptr;
  TPCDclose Close = nullptr;
  TPCDopen Open = nullptr;
  TPCDgetRotation GetRotation = nullptr;
  TPCDsetTransform SetTransform = nullptr;
  TPCDsetResolution SetResolution = nullptr;
  TPCDsetFormat SetFormat = nullptr;
  TPCDsetPalette SetPalette = nullptr;
  TPCDloadImage LoadImage = nullptr;
  TPCDgetCount GetCount = nullptr;
  TPcdPalette Palette256 = 0;
  TPcdPalette Palette16 = 0;
  bool PalettesMade = false;
  std::string FolderForTests;
  bool HasFolderForTests = false;
};

// Must stay defined above g_unit_exit: statics of one file are destroyed in reverse order, so the
// release still finds this object alive.
TPhotoCdBinding g_binding;

// Released when this library (or the program holding it) is unloaded.
struct TPhotoCdUnitExit {
  ~TPhotoCdUnitExit() { ReleasePhotoCdLibrary(); }
} g_unit_exit;

// The folder of the module this code is part of.
std::string OwnFolder() {
  HMODULE self = nullptr;
  // The address of this very function picks the module, so a DLL gets its own folder and not the
  // host program's. With the reference count unchanged, self needs no FreeLibrary.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&OwnFolder), &self)) {
    return std::string();
  }
  char file[MAX_PATH];
  const DWORD length = GetModuleFileNameA(self, file, sizeof file);
  // A path that does not fit is cut off and reported with the full buffer size, so a length equal
  // to sizeof file counts as failure.
  if (length == 0 || length >= sizeof file) return std::string();
  std::string folder;
  return GetFolderPart(file, folder) ? folder : std::string();
}

void ClearEntryPoints() {
  TPhotoCdBinding& b = g_binding;
  b.CreatePalette = nullptr, b.FreeBitmap = nullptr, b.FreePalette = nullptr, b.Close = nullptr;
  b.Open = nullptr, b.GetRotation = nullptr, b.SetTransform = nullptr, b.SetResolution = nullptr;
  b.SetFormat = nullptr, b.SetPalette = nullptr, b.LoadImage = nullptr, b.GetCount = nullptr;
}

// Loads the library from the folder and binds all twelve entry points;
// false (and nothing kept) when the file or a name is missing.
bool Bind() {
  TPhotoCdBinding& b = g_binding;
  if (b.Module) return true;
  std::string folder = b.HasFolderForTests ? b.FolderForTests : OwnFolder();
  // Stops when the own folder is unknown, since a bare file name would let the system search other
  // places.
  if (folder.empty()) return false;
  AddTrailingBackslash(folder);
  HMODULE module = LoadLibraryA((folder + "pcdlib32.dll").c_str());
  if (!module) return false;
  ClearEntryPoints();
  const bool bound = ResolveEntryPoints(
      module, 12, &b.CreatePalette, "PCDcreatePalette", &b.FreeBitmap, "PCDfreeBitmap", &b.FreePalette,
      "PCDfreePalette", &b.Close, "PCDclose", &b.Open, "PCDopen", &b.GetRotation, "PCDgetRotation",
      &b.SetTransform, "PCDsetTransform", &b.SetResolution, "PCDsetResolution", &b.SetFormat, "PCDsetFormat",
      &b.SetPalette, "PCDsetPalette", &b.LoadImage, "PCDloadImage", &b.GetCount, "PCDgetCount");
  if (!bound) {
    ClearEntryPoints();
    FreeLibrary(module);
    return false;
  }
  // Set last, so a non-null Module means that the entry points are bound; Load relies on that
  // without testing them.
  b.Module = module;
  return true;
}

}  // namespace

void ReleasePhotoCdLibrary() {
  TPhotoCdBinding& b = g_binding;
  // The palettes go back while FreePalette and the module are still there. A second call finds
  // everything zero and frees nothing.
  if (b.Module && b.PalettesMade) {
    if (b.Palette256) b.FreePalette(b.Palette256);
    if (b.Palette16) b.FreePalette(b.Palette16);
  }
  b.Palette256 = 0;
  b.Palette16 = 0;
  b.PalettesMade = false;
  ClearEntryPoints();
  if (b.Module) FreeLibrary(b.Module);
  b.Module = nullptr;
}

void SetPhotoCdLibraryFolderForTests(const char* folder) {
  // Takes effect at the next binding only, as Bind returns early while a module is loaded.
  g_binding.HasFolderForTests = folder != nullptr;
  g_binding.FolderForTests = folder ? folder : "";
}

TKPCD::TKPCD(const char* fileName) { Load(fileName); }

TKPCD::~TKPCD() {
  if (!g_binding.Module) return;  // released already: the library took its handles along
  if (Bitmap) g_binding.FreeBitmap(Bitmap);
  if (Image) g_binding.Close(Image);
}

bool TKPCD::HasResolution(TPcdImage image, int32_t resolution) {
  if (!Bind()) return false;
  // The limit is the width of the mask: shifting 1u by 32 or more is undefined.
  if (resolution < 0 || resolution > 31) return false;
  uint32_t mask = 0;
  uint16_t second = 0;
  return g_binding.GetCount(image, &mask, &second) == 0 && (mask & (1u << resolution)) != 0;
}

bool TKPCD::Load(const char* fileName) {
  if (!Bind()) return false;
  TPhotoCdBinding& b = g_binding;
  if (!b.PalettesMade) {
    b.CreatePalette(nullptr, 0, 0, 256, 0, 3, 3, 2, 1, 1, 1, &b.Palette256);
    b.CreatePalette(PhotoCdPaletteColors, 1, 3, 16, 0, 4, 4, 3, 0, 0, 1, &b.Palette16);
    b.PalettesMade = true;
  }
  if (Image) {
    b.Close(Image);
    Image = 0;
  }
  if (b.Open(fileName, &Image) != 0) return false;
  // With resolution 3 wanted and a mask of binary 00111, the downward search tries 3, then 2, and
  // settles on 2; the upward search tries 3, 4 and 5 and fails.
  if (!HasResolution(Image, Resolution)) {
    int32_t found = -1;
    if (Fallback == 1) {
      for (int32_t r = Resolution; r <= kHighestResolution && found < 0; ++r) {
        if (HasResolution(Image, r)) found = r;
      }
    } else if (Fallback == 2) {
      for (int32_t r = Resolution; r >= 0 && found < 0; --r) {
        if (HasResolution(Image, r)) found = r;
      }
    }
    if (found < 0) return false;
    // Overwrites the wish, so a later Load on this object starts from the resolution found here.
    Resolution = found;
  }
  int32_t rotation = 0;
  if (b.GetRotation(Image, &rotation) != 0) return false;
  const int16_t transformed = b.SetTransform(Image, rotation);
  const int16_t resolved = b.SetResolution(Image, Resolution);
  if (transformed != 0 || resolved != 0) return false;
  // The old bitmap is kept until the new image has passed the steps above. If freeing it fails,
  // the handle stays held.
  if (Bitmap) {
    if (b.FreeBitmap(Bitmap) != 0) return false;
    Bitmap = nullptr;
  }
  switch (Format) {
    case 0:
    case 1:
      Palette = Format == 0 ? b.Palette16 : b.Palette256;
      if (b.SetFormat(Image, 13) != 0 || b.SetPalette(Image, Palette) != 0) return false;
      break;
    case 2:
      if (b.SetFormat(Image, 11) != 0) return false;
      break;
    case 3:
      if (b.SetFormat(Image, 10) != 0) return false;
      break;
    default:
      return false;
  }
  return b.LoadImage(Image, 0, &Bitmap) == 0;
}
