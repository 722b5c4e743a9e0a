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

// --- Language ---

// The language id of the process's locale, from the first set one of
// LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" -> 1031, "de_CH" 2055,
// "de_AT" 3079, "de_LU" 4103, "de_LI" 5127, "en_US" 1033, "nl_NL" 1043,
// ...; a known language with another country gets its default sublanguage;
// "C", "POSIX", unset or unknown -> 1033). Read on every call. System and
// user language are the same.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();

// --- Version, names, command line, environment ---

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001

// Fills the version record with the values of a Windows NT 5.1 system
// (Windows XP Service Pack 3: 5.1, build 2600, platform
// VER_PLATFORM_WIN32_NT, "Service Pack 3"), which is what the programs
// were written for. The size field must be set to the size of
// OSVERSIONINFOA or OSVERSIONINFOEXA; else FALSE with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// The host name up to its first dot. *size: in, the buffer's size; out,
// the length (success) or the size needed with the NUL (FALSE,
// ERROR_BUFFER_OVERFLOW).
#define ERROR_BUFFER_OVERFLOW 111L
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

// The login name of the user. *size: in, the buffer's size; out, the
// length with the NUL (success) or the size needed (FALSE,
// ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

// The process's command line: its arguments joined by blanks, those with
// blanks, tabs or quotes quoted as Win32 parses them. The text lives as
// long as the process.
LPSTR GetCommandLineA();

// Environment variables, converted between Windows-1252 and the
// environment's UTF-8. GetEnvironmentVariableA: buffer rules as
// GetCurrentDirectoryA; 0 with ERROR_ENVVAR_NOT_FOUND. A null value
// removes the variable.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// --- Processes ---

// The pseudo handle of the own process, and its id.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();

// Starts a program: the command line is split into arguments as Win32
// does (blanks separate, double quotes group, backslashes escape quotes);
// the first is the program, looked up in $PATH when it has no "/"; it runs
// without a shell and without waiting (the show command is ignored).
// Returns 33 on success, ERROR_FILE_NOT_FOUND (2), ERROR_PATH_NOT_FOUND (3)
// or ERROR_BAD_FORMAT (11) when it cannot start, 0 for an empty line.
UINT WinExec(LPCSTR command_line, UINT show);

// A waitable handle for a child process that the caller started (e.g.
// with posix_spawn), for WaitForSingleObject and GetExitCodeProcess (a
// helper of this layer). The handle reaps the child; close it with
// CloseHandle. Null for pid <= 0.
HANDLE OpenChildProcessHandle(int pid);

// The exit code of a process handle's child, STILL_ACTIVE while it runs
// (a child killed by a signal gives 128 + the signal number).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);

// --- Privileges and shutting down ---

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_QUERY 0x0008
#define SE_PRIVILEGE_ENABLED 0x00000002
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010

// A token handle of the own process (close with CloseHandle).
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);

// The id of a privilege name ("SeShutdownPrivilege" ...); FALSE with
// ERROR_NO_SUCH_PRIVILEGE for an unknown name.
#define ERROR_NO_SUCH_PRIVILEGE 1313L
BOOL LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);

// Accepts the request and succeeds (last error ERROR_SUCCESS); no
// privilege changes anything here.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, PTOKEN_PRIVILEGES new_state, DWORD length,
                           PTOKEN_PRIVILEGES previous_state, PDWORD return_length);

// Never logs off, shuts down or restarts the machine: FALSE with
// ERROR_PRIVILEGE_NOT_HELD.
BOOL ExitWindowsEx(UINT flags, DWORD reason);

// --- GUIDs ---

#define S_OK (static_cast<HRESULT>(0L))
#define S_FALSE (static_cast<HRESULT>(1L))
#define E_FAIL (static_cast<HRESULT>(0x80004005L))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// A new random (version 4) GUID from the system's random source. S_OK, or
// E_INVALIDARG for null, E_FAIL when no random bytes are available.
HRESULT CoCreateGuid(GUID* guid);
