// Windows-1252 text: the boundary to UTF-8, case mapping, character classes
// and the collation of lstrcmpA, lstrcmpiA and CompareStringA.
//
// Every narrow string in the project is Windows-1252. The five bytes that
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 control characters of the same value, so every byte string survives a
// round trip through UTF-8.
//
// Case mapping (CharUpper*, CharLower*): a-z and the accented letters
// 0xE0-0xFE (not 0xF7) map to their capitals; also š/Š (0x9A/0x8A),
// œ/Œ (0x9C/0x8C), ž/Ž (0x9E/0x8E) and ÿ/Ÿ (0xFF/0x9F). "ß", "µ", "ƒ",
// "ª" and "º" have no capital in the code page and stay as they are.
//
// Letters (IsCharAlphaA): A-Z, a-z, ƒ Š Œ Ž š œ ž Ÿ ª µ º and 0xC0-0xFF
// without × (0xD7) and ÷ (0xF7). Digits are 0-9 only.
//
// Collation (Windows' word sort), used by lstrcmpA, lstrcmpiA and
// CompareStringA:
//  - Hyphen (0x2D), apostrophe (0x27) and the soft hyphen (0xAD) are
//    ignored at first, so "coop" and "co-op" sort together; only when two
//    strings are otherwise equal does the one without them come first.
//    With SORT_STRINGSORT they are ordinary symbols.
//  - Every other character that is no letter or digit (blank, punctuation,
//    symbols, control characters) sorts before the digits, in the order of
//    its Unicode code point; digits sort before letters. "¹", "²" and "³"
//    sort as the digits 1, 2 and 3 with a mark.
//  - Letters compare by base letter first (a-z; "Þ"/"þ" and "µ" after z),
//    then by accent (plain before accented: a < ä < b), then by case
//    (lower before upper: "a" < "A"); accents decide before case, so
//    "A" < "ä".
//  - "ß" sorts as "ss", "æ"/"Æ" as "ae", "œ"/"Œ" as "oe"; at the accent
//    level the ligature follows the plain pair ("ss" < "ß" < "st").
//  - The levels are compared over the whole string one after the other:
//    base letters of all characters, then accents, then case, then the
//    ignored characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/win_types.h"

// --- The UTF-8 boundary (helpers of this layer, not Win32) ---

// The UTF-8 form of a Windows-1252 string. Never fails.
std::string Utf8FromAnsi(std::string_view ansi);

// The Windows-1252 form of a UTF-8 string. A character that Windows-1252
// cannot show, and every byte of a malformed UTF-8 sequence, becomes '?'.
std::string AnsiFromUtf8(std::string_view utf8);

// --- File names (helpers of this layer, not Win32) ---
//
// A name on disk is a byte string, usually UTF-8. Its caller's form is
// Windows-1252 where that is possible; what is not (a byte of a malformed
// UTF-8 sequence, a character without a Windows-1252 form, a "\" inside a
// name, which the layer reads as a separator) travels as "|" and two
// capital hex digits per byte: "latin\xFC.txt" is found as "latin|FC.txt".
// "|" cannot occur in a valid Windows name, and a "|" on disk that is
// followed by two capital hex digits is escaped itself, so the conversion
// is reversible: the caller's form of every name reaches exactly that name.

// The caller's form of a file-system path or name. "/" stays "/".
std::string AnsiPathFromNative(std::string_view native);

// The file-system form of a caller's path: "\" becomes "/", an escape
// "|XX" becomes the byte XX (not NUL, not "/"), the rest becomes UTF-8.
std::string NativePathFromAnsi(std::string_view ansi);

// The Unicode code point of a Windows-1252 byte.
char32_t UnicodeFromAnsiChar(unsigned char ansi);

// The Windows-1252 byte of a Unicode code point, or '?' when there is none.
unsigned char AnsiCharFromUnicode(char32_t code_point);

// --- lstr* ---

// Length of a NUL-terminated string; 0 for null.
int lstrlenA(LPCSTR text);

// Copies at most max_count - 1 bytes of source and a NUL into target;
// returns target, or null when target is null or max_count is 0 or less.
LPSTR lstrcpynA(LPSTR target, LPCSTR source, int max_count);

// strcpy and strcat that treat a null source as "". Return target.
LPSTR lstrcpyA(LPSTR target, LPCSTR source);
LPSTR lstrcatA(LPSTR target, LPCSTR source);

// Compare by the collation above, with case (lstrcmpA) or without
// (lstrcmpiA). Result < 0, 0 or > 0 (-1, 0, 1). A null string sorts
// before every other string.
int lstrcmpA(LPCSTR first, LPCSTR second);
int lstrcmpiA(LPCSTR first, LPCSTR second);

// --- CompareStringA ---

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define SORT_STRINGSORT 0x00001000

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid) \
  (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANG_SYSTEM_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
#define LANG_USER_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))
#define LOCALE_SYSTEM_DEFAULT (MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT))
#define LOCALE_USER_DEFAULT (MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT))
#define LOCALE_INVARIANT 0x007f

// Compares two strings by the collation above. Lengths of -1 mean
// NUL-terminated. Flags: NORM_IGNORECASE (no case level),
// NORM_IGNORENONSPACE (no accent level), NORM_IGNORESYMBOLS (symbols and
// the word-sort marks are skipped), SORT_STRINGSORT (hyphen and apostrophe
// are symbols). The locale is accepted and ignored: one collation serves
// all. Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 with
// ERROR_INVALID_PARAMETER for a null string or ERROR_INVALID_FLAGS for an
// unknown flag.
int CompareStringA(LCID locale, DWORD flags, LPCSTR first, int first_length, LPCSTR second,
                   int second_length);

// --- Case mapping and character classes ---

// Upper- or lower-cases `length` bytes in place; returns `length`.
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// Upper- or lower-cases a NUL-terminated string in place and returns it.
// When the high bits of the argument are all zero (a value below 0x10000)
// it is a single character in the low byte instead; the mapped character
// comes back the same way.
LPSTR CharUpperA(LPSTR text);
LPSTR CharLowerA(LPSTR text);

// Character classes of one Windows-1252 character.
BOOL IsCharAlphaA(CHAR character);
BOOL IsCharAlphaNumericA(CHAR character);
BOOL IsCharUpperA(CHAR character);
BOOL IsCharLowerA(CHAR character);

// The next character of a string (never past the NUL) and the previous one
// (never before start). Windows-1252 has one byte per character.
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);

// Case mapping of one byte, for code that needs it without the Win32 call
// shape (helpers of this layer).
unsigned char AnsiToUpper(unsigned char character);
unsigned char AnsiToLower(unsigned char character);
