// Resolving a loaded module's exports into function-pointer slots.
#pragma once

#include "platform/kernel/kernel.h"

// One slot and the name of the export that fills it.
struct EntryPointRequest {
  FARPROC* slot;
  const char* name;
};

// Stores, request by request, the module's export of that name in the
// slot. False when `module` is null, or at once at the first missing name
// (later slots keep their values); true when all were found.
bool ResolveEntryPoints(HMODULE module, int count, const EntryPointRequest* requests);
