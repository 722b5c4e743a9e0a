// Loading the MySQL access library from this library's own folder.
#include "kelmora/pentavel_library.h"

namespace {

// An object of this module, for finding the module's file.
// An object of this module, for finding the module's file.
const char g_moduleMarker = 0;

}  // namespace

bool CPentavelLibrary::Load() { return LoadFrom(ModuleFolderOfAddress(&g_moduleMarker)); }

CPentavelLibrary& PentavelLibrary() {
  static CPentavelLibrary library;
  return library;
}
