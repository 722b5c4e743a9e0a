// ResolveEntryPoints: binding a module's exports by name.
#include "tarvenko/entry_points.h"

bool ResolveEntryPoints(HMODULE module, int count, const EntryPointRequest* requests) {
  if (!module) return false;
  for (int i = 0; i < count; ++i) {
    FARPROC address = GetProcAddress(module, requests[i].name);
    if (!address) return false;
    *requests[i].slot = address;
  }
  return true;
}
