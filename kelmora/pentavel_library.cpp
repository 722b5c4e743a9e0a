// Loading the MySQL access library from this library's own folder.
#include "kelmora/pentavel_library.h"

#include <string>

namespace {

// An object of this module, for finding the module's file.
const char g_moduleMarker = 0;

}  // namespace

bool CPentavelLibrary::Load() {
  if (module) return true;
  const std::string folder = ModuleFolderOfAddress(&g_moduleMarker);
  if (folder.empty()) return false;
  const std::string path = folder + "pentavel.dll";
  const std::string client = folder + "libmysql.dll";
  if (_access(path.c_str(), 0) != 0 || _access(client.c_str(), 0) != 0) return false;
  if (!LoadLibraryA(client.c_str())) return false;
  HMODULE loaded = LoadLibraryA(path.c_str());
  if (!loaded) return false;
  const bool complete = ResolveAll(
      [loaded](const char* name) { return GetProcAddress(loaded, name); });
  module = loaded;
  if (!complete) Free();
  return module != nullptr;
}

void CPentavelLibrary::Free() {
  if (module) FreeLibrary(module);
  module = nullptr;
  static_cast<PentavelEntryPoints&>(*this) = PentavelEntryPoints();
}

CPentavelLibrary& PentavelLibrary() {
  static CPentavelLibrary library;
  return library;
}
