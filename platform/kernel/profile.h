// INI profiles: GetPrivateProfile*/WritePrivateProfileStringA and the
// WIN.INI forms GetProfile*/WriteProfileStringA.
//
// A file name without a folder lies in the Windows folder
// ($XDG_CONFIG_HOME/vorlan, see system.h); a null file name means WIN.INI.
// When the file does not exist under its exact name, a file in the same
// folder whose name differs only in case is used ("win.ini" for
// "WIN.INI").
//
// Reading: sections ("[name]") and keys ("key=value") match without regard
// to case; the first of several equal keys counts. Keys and values lose
// their surrounding blanks and tabs, and a value enclosed in a pair of
// double or single quotes loses them. Lines starting with ';' or '#' are
// comments, blank lines are ignored; CRLF and LF line ends and a UTF-8 byte
// order mark are accepted. Text is Windows-1252 bytes as stored.
//
// Writing: the file is read, changed and written to a new file that is
// renamed into place, so a failure never loses the rest of the file; the
// other lines, comments and the file's line-end style stay as they were (a
// new file uses CRLF). Writers are serialised between processes by a lock
// on the folder. The folder must exist (the Windows folder is created).
//
// Thread-safe. Nothing is cached: every call reads the file.
#pragma once

#include "platform/kernel/win_types.h"

// Copies the value of [section] key into buffer (size characters, the NUL
// included) and returns its length. Missing key, section or file: the
// default (null: "") with its trailing blanks cut. A value that does not
// fit is cut to size - 1 characters and size - 1 is returned.
// section null: the names of all sections, key null: the names of all keys
// of the section, each ended by a NUL, the list by one more NUL; a list
// that does not fit is cut after whole characters, ends in two NULs, and
// size - 2 is returned. size 0 returns 0.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file);

// The value as an integer: leading blanks, an optional sign, then decimal
// digits or "0x" and hexadecimal digits; reading stops at the first other
// character (no digits: 0). A missing key gives the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);

// All "key=value" lines of a section (keys and values trimmed), each ended
// by a NUL, the list by one more NUL; truncation as for the key list.
// 0 for a missing section.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);

// Sets [section] key=value (replacing the first equal key in place, or
// adding it at the end of the section, or adding the section at the end of
// the file). A null key deletes the whole section, a null value the key.
// FALSE with the error when section is null or the file cannot be written
// (ERROR_ACCESS_DENIED for a read-only file, see file.h).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// The same on WIN.INI in the Windows folder.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT default_value);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
