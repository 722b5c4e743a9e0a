// A host's run-time binding of the MySQL access library, loaded from one
// folder through the platform layer.
#pragma once

#include <string>

#include "pentavel/pentavel_entry_points.h"
#include "platform/kernel/kernel.h"

struct PentavelBinding : PentavelEntryPoints {
  HMODULE module = nullptr;

  // True when the library is loaded, now or before. Otherwise, when both
  // "pentavel.dll" and the MySQL client "libmysql.dll" exist in `folder`
  // (ending in "/"), loads the client (kept for the life of the process)
  // and then the library, and resolves all 13 names; a library that lacks
  // one is freed again. Nothing is loaded for an empty folder.
  bool LoadFrom(const std::string& folder) {
    if (module) return true;
    if (folder.empty()) return false;
    const std::string path = folder + "pentavel.dll";
    const std::string client = folder + "libmysql.dll";
    if (_access(path.c_str(), 0) != 0 || _access(client.c_str(), 0) != 0) return false;
    if (!LoadLibraryA(client.c_str())) return false;
    HMODULE loaded = LoadLibraryA(path.c_str());
    if (!loaded) return false;
    module = loaded;
    if (!ResolveAll([loaded](const char* name) { return GetProcAddress(loaded, name); })) Free();
    return module != nullptr;
  }

  // Frees the library when it is loaded; the entry points become null.
  void Free() {
    if (module) FreeLibrary(module);
    *this = PentavelBinding();
  }
};
