// The reversible conversion of file names between the file system and the
// callers' Windows-1252 form.
#include <cstdint>

#include "platform/kernel/text.h"

namespace {

// Converts names between native UTF-8 bytes and Windows-1252 so that the way back restores the
// bytes. AnsiPathFromNative writes a character as one byte where the code page has it and
// otherwise spells its bytes as '|' with two hex digits. NativePathFromAnsi turns these into raw
// bytes again, makes backslashes into slashes and sends the rest through Utf8FromAnsi. Both use
// IsEscapeAt, so a literal '|' is escaped just when it would be read as an escape.
constexpr char kEscape = '|';

bool IsEscapeDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kEscape;
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// True when text[i] starts an escape that NativePathFromAnsi decodes.
bool IsEscapeAt(std::string_view text, size_t i) {
  if (text[i] != kEscape || i + 2 >= text.size() || !IsEscapeDigit(text[i + 1]) || !IsEscapeDigit(text[i + 2])) {
    return false;
  }
  const int value = DigitValue(text[i + 1]) * 16 + DigitValue(text[i + 2]);
  // A decoded zero would end a C string and a decoded slash would add a separator, so "|00" and
  // "|2F" remain plain text.
  return value != 0 && value != '/';
}

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point, or 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t extra;
  char32_t c;
  char32_t minimum;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  code_point = c;
  return extra + 1;
}

}  // namespace

std::string AnsiPathFromNative(std::string_view native) {
  std::string out;
  out.reserve(native.size());
  size_t i = 0;
  while (i < native.size()) {
    char32_t code_point = 0;
    const size_t length = Utf8SequenceAt(native, i, code_point);
    if (length == 0) {
      AppendEscape(out, static_cast<unsigned char>(native[i]));
      ++i;
      continue;
    }
    const unsigned char ansi = AnsiCharFromUnicode(code_point);
    // AnsiCharFromUnicode also returns '?' for a character without a byte, so '?' counts as shown
    // only if the source had one.
    const bool shown = ansi != '?' || code_point == '?';
    // A native backslash becomes "|5C", or the way back would make it a separator. A name holding
    // "|41" comes out as "|7C41"; left alone it would return as "A".
    if (!shown || code_point == '\\' || (code_point == kEscape && IsEscapeAt(native, i))) {
      for (size_t k = 0; k < length; ++k) AppendEscape(out, static_cast<unsigned char>(native[i + k]));
    } else {
      out += static_cast<char>(ansi);
    }
    i += length;
  }
  return out;
}

std::string NativePathFromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  size_t i = 0;
  while (i < ansi.size()) {
    const char c = ansi[i];
    if (c == '\\') {
      out += '/';
      ++i;
    } else if (IsEscapeAt(ansi, i)) {
      // Appended raw, without Utf8FromAnsi: "|E6|97|A5" has to yield those three bytes, not three
      // separately encoded characters.
      out += static_cast<char>(DigitValue(ansi[i + 1]) * 16 + DigitValue(ansi[i + 2]));
      i += 3;
    } else {
      // Starting at i + 1 takes a '|' that begins no escape as text; stopping at the next '|' lets
      // IsEscapeAt judge that one.
      size_t end = i + 1;
      while (end < ansi.size() && ansi[end] != '\\' && ansi[end] != kEscape) ++end;
      out += Utf8FromAnsi(ansi.substr(i, end - i));
      i = end;
    }
  }
  return out;
}
