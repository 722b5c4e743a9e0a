// Internal: paths between the Windows-1252 callers and the file system.
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

namespace kernel_internal {

// The file-system form of a caller's path (NativePathFromAnsi).
std::string NativePath(LPCSTR ansi_path);

// The caller's form of a file-system path (AnsiPathFromNative).
std::string AnsiFromNative(const std::string& native_path);

// The Win32 error for a failed call on `native_path` with `error_number`:
// ENOENT becomes ERROR_PATH_NOT_FOUND when the parent folder is missing,
// else ERROR_FILE_NOT_FOUND.
DWORD PathError(const std::string& native_path, int error_number);

// True when the file exists and has no write permission bit at all: such
// a file counts as read-only (for every user, root too).
bool IsReadOnlyFile(const std::string& native_path);

// Copies `text` into a caller's buffer of `size` characters, Win32 style:
// returns the length without the NUL when it fits, else the size needed
// with the NUL (and writes nothing).
DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size);

}  // namespace kernel_internal
