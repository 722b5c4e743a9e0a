// Modules: LoadLibraryA, GetProcAddress, FreeLibrary, module names and
// files, SearchPathA, and the built-in modules that other layers register.
//
// Windows module names map to files:
//  - a name without an extension gets ".dll";
//  - "<name>.dll" is the file itself when it exists, else "lib<name>.so"
//    in the same folder ("vorlan.dll" -> libvorlan.so, "kelmora.dll" ->
//    libkelmora.so, "pentavel.dll" -> libpentavel.so), else "<name>.so";
//  - a bare name is looked for in the folder of the module that calls
//    LoadLibraryA, then in the program's folder, then by the system's
//    library search;
//  - "libmysql.dll", in any folder, is the system's MariaDB client
//    library;
//  - a built-in module registered under the name (RegisterBuiltinModule)
//    comes first: "kernel32.dll" is built in and offers
//    GetDiskFreeSpaceExA and GetDiskFreeSpaceA; "netmsg.dll" and
//    "wininet.dll" are built-in message tables for FormatMessageA;
//    "MAPI32.DLL" and "hhctrl.ocx" are answered by the layers that register
//    them, and fail with ERROR_MOD_NOT_FOUND while none has.
// Loading a module that is loaded already returns the same handle and
// counts up; FreeLibrary counts down and unloads the library (running its
// destructors) at zero. A library carries its own copy of this layer, so
// kernel handles do not cross library boundaries. Thread-safe.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kernel/win_types.h"

// A function address from GetProcAddress. It is declared as void (*)()
// (Win32 says INT_PTR (*)()) because GCC allows a cast from this one type
// to any function pointer type without -Wcast-function-type:
// reinterpret_cast<int (*)(int)>(GetProcAddress(module, "Name")).
typedef void(WINAPI* FARPROC)();

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// Loads a module by its Windows name (mapping above). Null with
// ERROR_MOD_NOT_FOUND when no file is found, ERROR_BAD_EXE_FORMAT when the
// file is no loadable library.
HMODULE LoadLibraryA(LPCSTR name);

// LoadLibraryA; LOAD_LIBRARY_AS_DATAFILE is honoured for the built-in
// message tables and otherwise loads the library as usual. `file` must be
// null.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);

// The address of an exported function, or null with ERROR_PROC_NOT_FOUND.
// Names only (an ordinal fails), matched exactly.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Releases one load of a module. FALSE with ERROR_INVALID_HANDLE for an
// unknown module. The program and modules pinned or found by address are
// never unloaded.
BOOL FreeLibrary(HMODULE module);

// The full file name of a module (null: the program), Win32 buffer rules of
// Windows XP: the length, or, when it does not fit, size with the name cut
// to size - 1 characters and ERROR_INSUFFICIENT_BUFFER. 0 with the error
// for an unknown module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The handle of a loaded module by name (null: the program) without
// counting up; null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR name);

// GetModuleHandleA by name, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
// the module that contains the address given as `name` (the program or any
// shared library, also one loaded by the system). Counts up unless
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);

// Looks for `file` (with `extension` appended when it has none) in the
// folders of `path` (separated by ';' or ':'), or, for a null path, in the
// program's folder, the current folder and $PATH. A file with a folder
// part is checked as it is. Buffer rules as GetCurrentDirectoryA;
// *file_part points at the name in buffer. 0 with ERROR_FILE_NOT_FOUND.
DWORD SearchPathA(LPCSTR path, LPCSTR file, LPCSTR extension, DWORD size, LPSTR buffer,
                  LPSTR* file_part);

// --- Built-in modules (a helper of this layer, not Win32) ---

struct BuiltinProcedure {
  const char* name;
  FARPROC address;
};

struct BuiltinMessage {
  DWORD id;
  const char* text;  // Windows-1252, ending in "\r\n"
};

// Registers a module that LoadLibraryA answers from this process's own
// functions instead of a file: `name` is its Windows name ("MAPI32.DLL",
// matched without regard to case and to a folder part), `procedures` the
// table of its exports, `messages` an optional message table for
// FormatMessageA with FORMAT_MESSAGE_FROM_HMODULE. The tables must stay
// valid for the life of the process (static arrays). Registering a name
// again replaces the tables. False for a null or empty name. Call it at
// start-up, before the module is loaded.
bool RegisterBuiltinModule(const char* name, const BuiltinProcedure* procedures,
                           size_t procedure_count, const BuiltinMessage* messages = nullptr,
                           size_t message_count = 0);

// Casts any function pointer to FARPROC for a BuiltinProcedure table.
template <class Function>
FARPROC AsFarProc(Function* function) {
  return reinterpret_cast<FARPROC>(function);
}

// --- Module folders (a helper of this layer, not Win32) ---

// The folder, with its trailing "/", of the module that contains
// `address` (GetModuleHandleExA and GetModuleFileNameA), the name taken
// whole however long it is; "" when it cannot be had, never a cut one.
std::string ModuleFolderOfAddress(const void* address);

// --- Test hook (a helper of this layer, not Win32) ---

// Makes "libmysql.dll" stand for the file `path` ("": no MariaDB client
// library is installed), or for the system's client library again when
// `path` is null. For tests of code that must cope without it.
void SetMysqlClientLibraryForTest(const char* path);
