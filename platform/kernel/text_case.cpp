// Windows-1252 case mapping, character classes and the lstr* helpers.
#include <cstdint>
#include <cstring>

#include "platform/kernel/text.h"

namespace {

// Maps and classifies single bytes by fixed Windows-1252 ranges and builds the buffer, string and
// pointer helpers on top. The buffer functions run AnsiToUpper or AnsiToLower over the bytes in
// place, and the string forms measure the text and pass it on to them. Classification is kept
// apart from mapping: a byte can count as lower case and still have no capital, as 0xDF does. Text
// is handled byte by byte, so the pointer helpers step by one, and no state is kept between calls.
bool IsLowerByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E ||
         c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xDF && c != 0xF7);
}

bool IsUpperByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
         (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

// CharUpperA and CharLowerA accept a character in place of a pointer, recognised by zero bits
// above the low 16. A null pointer passes this test too, so it is mapped as character 0 and comes
// back null without reaching strlen.
bool IsSingleCharacterArgument(LPCSTR text) {
  return (reinterpret_cast<uintptr_t>(text) >> 16) == 0;
}

}  // namespace

unsigned char AnsiToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  // 0xF7 is the division sign and 0xD7, its place 0x20 lower, the multiplication sign, so neither
  // takes part. 0xFF is left to the switch because its capital is 0x9F, not 0xDF.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

unsigned char AnsiToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) {
    text[i] = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(text[i])));
  }
  return length;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) {
    text[i] = static_cast<char>(AnsiToLower(static_cast<unsigned char>(text[i])));
  }
  return length;
}

LPSTR CharUpperA(LPSTR text) {
  if (IsSingleCharacterArgument(text)) {
    const auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(AnsiToUpper(c)));
  }
  CharUpperBuffA(text, static_cast<DWORD>(std::strlen(text)));
  return text;
}

LPSTR CharLowerA(LPSTR text) {
  if (IsSingleCharacterArgument(text)) {
    const auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(AnsiToLower(c)));
  }
  CharLowerBuffA(text, static_cast<DWORD>(std::strlen(text)));
  return text;
}

BOOL IsCharAlphaA(CHAR character) {
  const auto c = static_cast<unsigned char>(character);
  return IsLowerByte(c) || IsUpperByte(c);
}

BOOL IsCharAlphaNumericA(CHAR character) {
  return IsCharAlphaA(character) || (character >= '0' && character <= '9');
}

BOOL IsCharUpperA(CHAR character) { return IsUpperByte(static_cast<unsigned char>(character)); }

BOOL IsCharLowerA(CHAR character) { return IsLowerByte(static_cast<unsigned char>(character)); }

LPSTR CharNextA(LPCSTR current) {
  if (!current) return nullptr;
  // At the terminator the pointer stays put, so a loop of calls does not step past the end of the
  // string.
  return const_cast<LPSTR>(*current ? current + 1 : current);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
  if (!current) return nullptr;
  return const_cast<LPSTR>(current > start ? current - 1 : start);
}

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR lstrcpynA(LPSTR target, LPCSTR source, int max_count) {
  if (!target || max_count <= 0) return nullptr;
  int i = 0;
  // With max_count 4 and source "abcdef" the loop copies "abc" and leaves i at 3 for the
  // terminator. A null source leaves i at 0, which gives an empty string.
  if (source) {
    for (; i < max_count - 1 && source[i]; ++i) target[i] = source[i];
  }
  target[i] = '\0';
  return target;
}

LPSTR lstrcpyA(LPSTR target, LPCSTR source) {
  if (!target) return nullptr;
  std::strcpy(target, source ? source : "");
  return target;
}

LPSTR lstrcatA(LPSTR target, LPCSTR source) {
  if (!target) return nullptr;
  std::strcat(target, source ? source : "");
  return target;
}
