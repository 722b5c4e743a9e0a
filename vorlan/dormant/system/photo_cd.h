// TKPCD: one image of a Photo CD image file as a bitmap, through the
// outside library "pcdlib32.dll" bound by name on first use.
//
// The library file is looked for only in this library's own folder
// (libpcdlib32.so there), never on the system's search path, so no
// library planted elsewhere is loaded. Without it, or when it lacks one of
// the twelve entry points, every Load and HasResolution is false and
// nothing of it is called. The binding and its two palettes are shared by
// all objects until the library is unloaded. Not thread-safe.
#pragma once

#include <cstdint>

#include "vorlan/dormant/system/photo_cd_library.h"

class TKPCD {
 public:
  TKPCD() = default;
  // The defaults, then Load (its result is not kept).
  explicit TKPCD(const char* fileName);
  // Frees the bitmap and closes the image when held.
  virtual ~TKPCD();
  TKPCD(const TKPCD&) = delete;
  TKPCD& operator=(const TKPCD&) = delete;

  // Opens the file, picks the resolution (Fallback: 0 none, 1 upward to 5,
  // 2 downward to 0), turns the image by its stored rotation, sets the
  // format (0: 16-entry palette, 1: 256-entry palette, 2 and 3 direct) and
  // loads the bitmap. False at the first failing step; what was opened
  // before stays held and is released by the next Load or the destructor.
  bool Load(const char* fileName);
  // Whether the image offers the resolution (0 to 5); false when the
  // library cannot be bound.
  bool HasResolution(TPcdImage image, int32_t resolution);

  int32_t Resolution = 3;  // wanted, then the one used
  int32_t Fallback = 2;
  TPcdImage Image = 0;
  int32_t Format = 2;
  HBITMAP Bitmap = nullptr;
  TPcdPalette Palette = 0;
};

// The colour table of the 16-entry palette.
extern const uint8_t PhotoCdPaletteColors[48];

// Frees the two shared palettes when made and releases the library when
// bound. Runs when this library is unloaded.
void ReleasePhotoCdLibrary();

// For tests: the folder the library file is looked for in; null returns
// to this library's own folder.
void SetPhotoCdLibraryFolderForTests(const char* folder);
