// System information: the Windows and system folders, language ids,
// version, computer and user names, the command line, WinExec,
// ExitWindowsEx, privileges, GUIDs, and MulDiv.
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

// number * numerator / denominator with a 64-bit intermediate, rounded to
// the nearest integer (halves away from zero). -1 when the denominator is 0
// or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

// --- Folders ---

// The Windows folder of this layer (a helper, not Win32): the per-user
// folder $XDG_CONFIG_HOME/vorlan (default ~/.config/vorlan), where WIN.INI,
// the programs' default profiles and the registry file live. Windows-1252,
// without a trailing "/"; the folder is created when it is missing.
std::string WindowsFolderPath();

// The Windows folder (and the system folder, which is the same) into
// buffer, Win32 buffer rules: the length without the NUL, or the size
// needed with the NUL when it does not fit (nothing written).
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
