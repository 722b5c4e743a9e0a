// The fixed binary forms in which persistent classes store texts, fonts,
// rectangles and bitmaps: on a TBaseFile (a short transfer throws), on a
// run-time descriptor and on a C stdio stream (no exceptions). All integers
// are little-endian; lengths count bytes.
//   serialised string: int32 length n, then n bytes (no terminator)
//   short string:      uint16 length n, then n bytes
//   font record:       82 bytes (see BaseFileWriteFont)
//   rectangle:         left, top, right, bottom as int32
// Readers check every stored length against what the file still holds
// before they allocate anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/kernel/win_types.h"
#include "vorlan/BASE_SOURCE/fileex.h"

// ---- on a TBaseFile -------------------------------------------------------

// Writes the serialised string of text up to its first NUL.
void BaseFileWriteString(const std::string& text, TBaseFile& file);
void BaseFileWriteString(const char* text, TBaseFile& file);
// Reads a serialised string; text becomes the bytes up to the first NUL
// among them. A negative length or one beyond the end of the file fails like
// a short read (the file's own exception); text is then unchanged.
void BaseFileReadString(std::string& text, TBaseFile& file);

// Bytes between the position and the end, -1 when the file cannot say.
int64_t BaseFileRemaining(TBaseFile& file);
// Makes the file report a short read with its own exception.
[[noreturn]] void BaseFileFailShortRead(TBaseFile& file);
// Fails like a short read unless count (not negative) records of at least
// minSize bytes each fit in what the file still holds; readers call it
// before they read or allocate for a stored count.
void BaseFileCheckCount(TBaseFile& file, int64_t count, int64_t minSize);

// The short string with the length modulo 65,536 (no caller in the system).
void BaseFileWriteShortString(const std::string& text, TBaseFile& file);
void BaseFileReadShortString(std::string& text, TBaseFile& file);

// Size of the stored font record.
constexpr int32_t kFontRecordSize = 82;

// Encodes / decodes the font record from / into its 82 bytes. FontData is a
// choose-font setting with the members Flags, Error, DC, LogFont (lfHeight
// ... lfFaceName[32]), PointSize, Color, Style, FontType, SizeMin, SizeMax.
// Decoding sets Error, DC and Style to zero.
template <class FontData>
void EncodeFontRecord(const FontData& font, uint8_t (&bytes)[kFontRecordSize]);
template <class FontData>
void DecodeFontRecord(const uint8_t (&bytes)[kFontRecordSize], FontData& font);

// Writes / reads the 82-byte font record (throws on a short transfer).
template <class FontData>
void BaseFileWriteFont(const FontData& font, TBaseFile& file) {
  uint8_t bytes[kFontRecordSize];
  EncodeFontRecord(font, bytes);
  file.Write(bytes, kFontRecordSize);
}
template <class FontData>
void BaseFileReadFont(FontData& font, TBaseFile& file) {
  uint8_t bytes[kFontRecordSize];
  file.Read(bytes, kFontRecordSize);
  DecodeFontRecord(bytes, font);
}

// ---- on a C stdio stream (no caller in the system) ------------------------

// The short string with the length modulo 65,536; false when fewer items
// than asked were written.
bool StreamWriteShortString(const std::string& text, FILE* stream);
// False, and text unchanged, when the stream ends early.
bool StreamReadShortString(std::string& text, FILE* stream);

// ---- little-endian helpers --------------------------------------------------

inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

template <class FontData>
void EncodeFontRecord(const FontData& font, uint8_t (&b)[kFontRecordSize]) {
  const auto& lf = font.LogFont;
  PutLE32(b + 0, static_cast<uint32_t>(font.Flags));
  PutLE32(b + 4, static_cast<uint32_t>(lf.lfHeight));
  PutLE32(b + 8, static_cast<uint32_t>(lf.lfWidth));
  PutLE32(b + 12, static_cast<uint32_t>(lf.lfEscapement));
  PutLE32(b + 16, static_cast<uint32_t>(lf.lfOrientation));
  PutLE32(b + 20, static_cast<uint32_t>(lf.lfWeight));
  b[24] = static_cast<uint8_t>(lf.lfItalic);
  b[25] = static_cast<uint8_t>(lf.lfUnderline);
  b[26] = static_cast<uint8_t>(lf.lfStrikeOut);
  b[27] = static_cast<uint8_t>(lf.lfCharSet);
  b[28] = static_cast<uint8_t>(lf.lfOutPrecision);
  b[29] = static_cast<uint8_t>(lf.lfClipPrecision);
  b[30] = static_cast<uint8_t>(lf.lfQuality);
  b[31] = static_cast<uint8_t>(lf.lfPitchAndFamily);
  static_assert(sizeof(lf.lfFaceName) == 32, "face name of 32 characters");
  for (int i = 0; i < 32; ++i) b[32 + i] = static_cast<uint8_t>(lf.lfFaceName[i]);
  PutLE32(b + 64, static_cast<uint32_t>(font.PointSize));
  PutLE32(b + 68, static_cast<uint32_t>(font.Color));
  PutLE16(b + 72, static_cast<uint16_t>(font.FontType));
  PutLE32(b + 74, static_cast<uint32_t>(font.SizeMin));
  PutLE32(b + 78, static_cast<uint32_t>(font.SizeMax));
}

template <class FontData>
void DecodeFontRecord(const uint8_t (&b)[kFontRecordSize], FontData& font) {
  auto& lf = font.LogFont;
  using LogFont = std::remove_reference_t<decltype(lf)>;
  font.Flags = static_cast<decltype(font.Flags)>(GetLE32(b + 0));
  font.Error = {};
  font.DC = {};
  lf.lfHeight = static_cast<decltype(LogFont::lfHeight)>(static_cast<int32_t>(GetLE32(b + 4)));
  lf.lfWidth = static_cast<decltype(LogFont::lfWidth)>(static_cast<int32_t>(GetLE32(b + 8)));
  lf.lfEscapement =
      static_cast<decltype(LogFont::lfEscapement)>(static_cast<int32_t>(GetLE32(b + 12)));
  lf.lfOrientation =
      static_cast<decltype(LogFont::lfOrientation)>(static_cast<int32_t>(GetLE32(b + 16)));
  lf.lfWeight = static_cast<decltype(LogFont::lfWeight)>(static_cast<int32_t>(GetLE32(b + 20)));
  lf.lfItalic = static_cast<decltype(LogFont::lfItalic)>(b[24]);
  lf.lfUnderline = static_cast<decltype(LogFont::lfUnderline)>(b[25]);
  lf.lfStrikeOut = static_cast<decltype(LogFont::lfStrikeOut)>(b[26]);
  lf.lfCharSet = static_cast<decltype(LogFont::lfCharSet)>(b[27]);
  lf.lfOutPrecision = static_cast<decltype(LogFont::lfOutPrecision)>(b[28]);
  lf.lfClipPrecision = static_cast<decltype(LogFont::lfClipPrecision)>(b[29]);
  lf.lfQuality = static_cast<decltype(LogFont::lfQuality)>(b[30]);
  lf.lfPitchAndFamily = static_cast<decltype(LogFont::lfPitchAndFamily)>(b[31]);
  for (int i = 0; i < 32; ++i) lf.lfFaceName[i] = static_cast<char>(b[32 + i]);
  font.PointSize = static_cast<decltype(font.PointSize)>(static_cast<int32_t>(GetLE32(b + 64)));
  font.Color = static_cast<decltype(font.Color)>(GetLE32(b + 68));
  font.Style = {};
  font.FontType = static_cast<decltype(font.FontType)>(GetLE16(b + 72));
  font.SizeMin = static_cast<decltype(font.SizeMin)>(static_cast<int32_t>(GetLE32(b + 74)));
  font.SizeMax = static_cast<decltype(font.SizeMax)>(static_cast<int32_t>(GetLE32(b + 78)));
}

// ---- on a run-time descriptor (no exceptions) -------------------------------
// A short read gives an empty text (or leaves a rectangle as it was); a
// stored length beyond the end of the file counts as a short read.

// The serialised string; the writer of the export exchange file uses it.
void FileWriteString(const std::string& text, int handle);
void FileReadString(std::string& text, int handle);
// The short string from / into a character buffer; at most 65,535 bytes are
// written. The reader replaces buffer (a new[] text owned by the caller,
// null counting as empty) by a larger one when the text does not fit.
void FileWriteShortCStr(const char* buffer, int handle);
void FileReadShortCStr(char*& buffer, int handle);
// The short string of a text: the length is capped at 65,535 and only that
// many leading bytes are written; the reader ends the text at its first NUL.
void FileWriteShortString(const std::string& text, int handle);
void FileReadShortString(std::string& text, int handle);
// The 16-byte rectangle.
void FileWriteRect(const RECT& rect, int handle);
void FileReadRect(RECT& rect, int handle);

// ---- bitmap file form of a packed bitmap (no caller in the system) ----------

// Writes the 14-byte file header and the packed bitmap held in a moveable
// block; false for a null block. Throws on a short write.
bool BaseFileWriteDib(TBaseFile& file, HGLOBAL bitmap);
// Reads a bitmap file into a new moveable block (the caller frees it). Null
// when the header is not "BM" or its size is below a bitmap header or
// beyond the end of the file. Throws on a short read.
HGLOBAL BaseFileReadDib(TBaseFile& file);

// ---- whole texts -------------------------------------------------------------

// Reads the whole file into text (up to its first NUL); false, and text
// unchanged, when it does not exist or cannot be read.
bool LoadTextFile(const char* path, std::string& text);

// The whole text of a window, of any length, also when the control reports
// a shorter length (empty for no window).
void GetWindowString(std::string& text, HWND window);
// The same into a character buffer, which is replaced by a larger new[]
// one (the caller's, null counting as empty) when the text does not fit.
void GetWindowString(char*& buffer, HWND window);
// Sets the window's text. A combo box with an edit field takes it as its
// edit text; a drop-down list selects the item with that text.
void SetWindowString(const std::string& text, HWND window);
void SetWindowString(const char* text, HWND window);

// The same for a window object of the class library (anything with
// GetHandle() giving its HWND).
template <class Window, class = decltype(std::declval<const Window&>().GetHandle())>
void GetWindowString(std::string& text, const Window& window) {
  GetWindowString(text, window.GetHandle());
}
template <class Window, class = decltype(std::declval<const Window&>().GetHandle())>
void SetWindowString(const std::string& text, const Window& window) {
  SetWindowString(text, window.GetHandle());
}
