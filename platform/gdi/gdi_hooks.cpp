// The points where the base calls of the drawing layer hand over to the
// extended state: bitmaps and regions as objects, and the end of a DC.
#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_dib_section.h"
#include "platform/gdi/gdi_palette.h"
#include "platform/gdi/gdi_paths_internal.h"
#include "platform/gdi/metafile_internal.h"

namespace gdi_internal {

void ReleasePrinter(DeviceContext* dc);

bool ExtendedSelect(HDC handle, HGDIOBJ object, HGDIOBJ* result) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return false;
  // An indexed section leaving or entering the DC has its bits up to date.
  gdi_dib_section::SyncSelected(dc);
  gdi_dib_section::SyncHandle(object);
  if (SelectBitmap(dc, object, result)) return true;
  if (RegionOf(static_cast<HRGN>(object))) {
    *result = reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, static_cast<HRGN>(object))));
    return true;
  }
  return false;
}

bool ExtendedDeleteObject(HGDIOBJ object, BOOL* result) {
  if (DeleteRegion(object) || gdi_palette::Delete(object)) {
    *result = TRUE;
    return true;
  }
  return DeleteBitmap(object, result);
}

bool ExtendedObjectType(HGDIOBJ object, DWORD* type) {
  if (gdi_palette::IsPalette(object)) {
    *type = OBJ_PAL;
    return true;
  }
  return RegionObjectType(object, type) || BitmapObjectType(object, type);
}

void ReleaseExtended(DeviceContext* dc) {
  gdi_paths::Forget(dc);
  if (!dc->ext) return;
  ReleasePrinter(dc);
  gdi_dib_section::SyncSelected(dc);
  if (dc->ext->bitmap)
    if (Bitmap* b = FindBitmap(dc->ext->bitmap)) --b->selected;
  dc->ext->bitmap = nullptr;
}

}  // namespace gdi_internal
