// ReadTextSource.
#include "kelmora/text_source.h"

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc_file.h"

namespace {

// Loads a file whole and converts it to Windows-1252. ReadTextSource looks for a byte order mark
// first and otherwise tests the bytes as UTF-8, because accented Windows-1252 text rarely happens
// to form valid UTF-8 sequences.
bool ValidUtf8WithNonAscii(const std::string& bytes) {
  bool nonAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the sequence length: 0xC3 means 2, 0xE2 means 3. Stray continuation
    // bytes and 0xC0 or 0xC1 give 0.
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (n == 0 || (n == 3 && c > 0xEF) || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    nonAscii = true;
    i += n;
  }
  // Pure ASCII gives false; it is the same in both encodings, so the caller keeps the bytes.
  return nonAscii;
}

std::string AnsiFromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
  std::string text;
  // An odd byte at the end is ignored.
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    char32_t unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      i += 2;  // a pair outside Windows-1252
      text.push_back('?');
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      text.push_back('?');
    } else {
      text.push_back(static_cast<char>(AnsiCharFromUnicode(unit)));
    }
  }
  return text;
}

}  // namespace

bool ReadTextSource(LPCTSTR path, std::string& text) {
  text.clear();
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
    std::string bytes;
    char chunk[65536];
    for (UINT n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    file.Close();
    // A file shorter than the mark simply compares unequal.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) text = AnsiFromUtf8(bytes.substr(3));
    else if (bytes.compare(0, 2, "\xFF\xFE") == 0) text = AnsiFromUtf16(bytes, 2, false);
    else if (bytes.compare(0, 2, "\xFE\xFF") == 0) text = AnsiFromUtf16(bytes, 2, true);
    else if (ValidUtf8WithNonAscii(bytes)) text = AnsiFromUtf8(bytes);
    else text = std::move(bytes);
    return true;
  } catch (CFileException&) {
    return false;
  }
}
