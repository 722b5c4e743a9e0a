// The registry: keys and values kept in a per-user file in the Windows
// folder ("registry.reg"), as text:
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default value"
//   "Name"=dword:0000002a
//   "Data"=hex(3):01,02,03
//
// Key and value names compare without regard to case. Every call reads the
// file; a change writes a new file and renames it into place, under a
// folder lock shared with other processes. HKEY_CLASSES_ROOT answers the
// "open" command of "http", "https" and "mailto"
// (<protocol>\shell\open\command) with the desktop's opener,
// xdg-open "%1", unless the file gives another one. HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS and HKEY_CURRENT_CONFIG are kept in the same
// file. Results are Win32 error codes (ERROR_SUCCESS on success). Access
// rights and security are accepted and not checked. Thread-safe.
#pragma once

#include "platform/kernel/thread.h"
#include "platform/kernel/win_types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000003))))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000005))))

typedef DWORD REGSAM;

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// Opens an existing key below `parent` (a predefined key or an open one);
// an empty or null sub-key opens `parent` again. ERROR_FILE_NOT_FOUND when
// it does not exist, ERROR_INVALID_HANDLE for a bad parent. Close the key
// with RegCloseKey.
LONG RegOpenKeyExA(HKEY parent, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyA(HKEY parent, LPCSTR sub_key, PHKEY result);

// Opens a key, creating it and its missing parents; *disposition tells
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyExA(HKEY parent, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegCreateKeyA(HKEY parent, LPCSTR sub_key, PHKEY result);

// Reads a value (null or "" name: the key's default value). *type gets its
// type; data null asks for the size only. Strings come with their NUL,
// counted in *size. ERROR_MORE_DATA with the needed size in *size when the
// buffer is too small, ERROR_FILE_NOT_FOUND for a missing value.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);

// Stores a value of `size` bytes (strings: their NUL may be included).
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some,
// ERROR_FILE_NOT_FOUND when it is missing) / one value of a key.
LONG RegDeleteKeyA(HKEY parent, LPCSTR sub_key);
LONG RegDeleteValueA(HKEY key, LPCSTR name);

// The name of the index-th sub-key, in case-insensitive order.
// ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA when *name_size (in
// characters, the NUL included) is too small; *name_size gets the length.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPSTR key_class, LPDWORD class_size, LPFILETIME last_write);

// The index-th value's name, type and data, in case-insensitive name order.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size);

// Closes an opened key; predefined keys need no closing.
LONG RegCloseKey(HKEY key);
