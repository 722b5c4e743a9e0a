// The icons of icon files (.ico) and of Windows executables (their
// RT_GROUP_ICON resources).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/win_types.h"

// The icon at index of a file: index 0 of an .ico file is its icon, of an
// executable its index-th icon group; the image nearest to 32 x 32 is
// taken. Null when the file has no such icon (a Linux program has none);
// DestroyIcon frees the result. A damaged file gives null.
HICON ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index);

namespace shell_icons {
// The same over bytes in memory.
HICON IconOfBytes(const uint8_t* data, size_t size, UINT index);
}  // namespace shell_icons
