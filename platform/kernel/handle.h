// Kernel object handles: CloseHandle.
#pragma once

#include "platform/kernel/win_types.h"

// Closes a handle of a file, thread, process or event. The object goes
// when its last user lets go (a thread runs on after its handle closes).
// FALSE with ERROR_INVALID_HANDLE for an unknown or closed handle.
// Thread-safe.
BOOL CloseHandle(HANDLE handle);
