// INI profile reading and writing.
#include "platform/kernel/profile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/config_file.h"
#include "platform/kernel/error.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/text.h"

namespace {

using kernel_internal::ResolveProfilePath;

// Answers the Win32 profile calls from an INI file that is read afresh in each call. Load splits
// the file into a vector of lines, FindSection, SectionEnd and FindKey give positions in that
// vector, and CopyString and CopyList hand results out within the caller's buffer size. A write
// changes only the lines concerned, then Join and ReplaceWholeFile store the whole vector again
// under a folder lock held since before the load; readers take no lock. The views made by Trim,
// SectionName and KeyValue point into the text passed in, which must outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes from 0x80 up from turning negative where char is signed.
    if (AnsiToUpper(static_cast<unsigned char>(a[i])) != AnsiToUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The lines of a profile, with the file's line-end style.
struct Profile {
  std::vector<std::string> lines;
  bool crlf = true;
  bool exists = false;
};

Profile Load(const std::string& path) {
  Profile profile;
  std::string contents;
  DWORD error = 0;
  // A reader that gets this empty profile finds no section and so falls back to its default or an
  // empty list.
  if (!kernel_internal::ReadWholeFile(path, contents, &error)) return profile;
  profile.exists = true;
  if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0) contents.erase(0, 3);
  const size_t first_newline = contents.find('\n');
  // The first line end decides for the whole file: "a\r\nb" has its '\n' at 2 with '\r' before it,
  // so crlf is true. A file without any line end counts as CRLF.
  profile.crlf = first_newline == std::string::npos || (first_newline > 0 && contents[first_newline - 1] == '\r');
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    // In a file of "\r\n" lines that "\r" ends the line; in a file of "\n"
    // lines it belongs to the value.
    if (profile.crlf && !line.empty() && line.back() == '\r') line.pop_back();
    profile.lines.push_back(std::move(line));
    // Steps over the '\n'. Text that ends in a line end gives no extra empty line, because start
    // then equals the size and the loop stops.
    start = end + 1;
  }
  return profile;
}

bool IsComment(std::string_view trimmed) {
  return trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
}

// The section name of a "[name]" line.
bool SectionName(const std::string& line, std::string_view& name) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return false;
  std::string_view inner = trimmed.substr(1);
  // Text after the "]" is ignored, and a header that lacks it still counts: "[abc" names the
  // section "abc".
  const size_t close = inner.find(']');
  if (close != std::string_view::npos) inner = inner.substr(0, close);
  name = Trim(inner);
  return true;
}

// Key and value of a "key=value" line (a line without "=" is a key with
// an empty value).
bool KeyValue(const std::string& line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = Trim(line);
  // IsComment must come first: it is also true for an empty line, on which front() may not be
  // called.
  if (IsComment(trimmed) || trimmed.front() == '[') return false;
  const size_t equals = trimmed.find('=');
  // Only the first "=" separates, so "a=b=c" gives key "a" and value "b=c". Without one, equals is
  // npos and substr takes the whole line as the key.
  key = Trim(trimmed.substr(0, equals));
  value = equals == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(equals + 1));
  return !key.empty();
}

std::string_view Unquote(std::string_view value) {
  // The size test keeps a lone quote character from being taken as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Index of the section's header line, or -1.
long FindSection(const Profile& profile, std::string_view section) {
  for (size_t i = 0; i < profile.lines.size(); ++i) {
    std::string_view name;
    // The first header of that name wins. Keys under a later header of the same name are not
    // found, although the list of section names shows both.
    if (SectionName(profile.lines[i], name) && EqualNoCase(name, section)) return static_cast<long>(i);
  }
  return -1;
}

// One past the section's last line.
size_t SectionEnd(const Profile& profile, long header) {
  // Needs a header index from FindSection that is not -1. Comments and blank lines before the next
  // header belong to this section.
  size_t i = static_cast<size_t>(header) + 1;
  std::string_view name;
  while (i < profile.lines.size() && !SectionName(profile.lines[i], name)) ++i;
  return i;
}

// Returns an index into profile.lines, not one relative to the section, or -1. The caller must
// have ruled out a header of -1.
long FindKey(const Profile& profile, long header, std::string_view key) {
  const size_t end = SectionEnd(profile, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    std::string_view name;
    std::string_view value;
    if (KeyValue(profile.lines[i], name, value) && EqualNoCase(name, key)) return static_cast<long>(i);
  }
  return -1;
}

DWORD CopyString(std::string_view text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // One place is kept for the NUL: "abcdef" with size 4 stores "abc" and returns 3. With size 1
  // only the NUL is stored.
  const size_t length = text.size() < size - 1 ? text.size() : size - 1;
  if (length) std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

// Copies NUL-separated items with a final NUL; Win32's truncation rules.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Handled apart because the cut below needs room for two NULs, and size - 2 would wrap around.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string list;
  for (const std::string& item : items) {
    list += item;
    list += '\0';
  }
  // The items' own NULs are already in list, so only the closing one is added. An empty list
  // stores a single NUL and returns 0.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  // "ab" and "cd" make 6 characters and need size 7. With size 6, four are copied ("ab", NUL,
  // "c"), two NULs follow and 4 is returned.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

std::string LineEnd(const Profile& profile) { return profile.crlf ? "\r\n" : "\n"; }

std::string Join(const Profile& profile) {
  std::string contents;
  // Each line gets a line end, the last one too, even if the file had none there.
  for (const std::string& line : profile.lines) contents += line + LineEnd(profile);
  return contents;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file) {
  const Profile profile = Load(ResolveProfilePath(file));
  // A null section is tested before the key, so the key is ignored in that case.
  if (!section) {
    std::vector<std::string> names;
    for (const std::string& line : profile.lines) {
      std::string_view name;
      if (SectionName(line, name)) names.emplace_back(name);
    }
    return CopyList(names, buffer, size);
  }
  const long header = FindSection(profile, Trim(section));
  if (!key) {
    std::vector<std::string> names;
    if (header >= 0) {
      const size_t end = SectionEnd(profile, header);
      for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string_view name;
        std::string_view value;
        if (KeyValue(profile.lines[i], name, value)) names.emplace_back(name);
      }
    }
    return CopyList(names, buffer, size);
  }
  const long line = header >= 0 ? FindKey(profile, header, Trim(key)) : -1;
  if (line < 0) {
    // The default is cut only at its end and only of spaces; unlike a stored value it keeps its
    // quotes and leading blanks.
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyString(fallback, buffer, size);
  }
  std::string_view name;
  std::string_view value;
  // The result needs no check, since FindKey has already parsed this same line with success.
  KeyValue(profile.lines[static_cast<size_t>(line)], name, value);
  return CopyString(Unquote(value), buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  char buffer[64];
  // Passed as the default to tell a missing key from a stored value. It does not end in a blank,
  // so it comes back unchanged.
  const char marker[] = "\x01missing\x01";
  GetPrivateProfileStringA(section, key, marker, buffer, sizeof buffer, file);
  if (std::strcmp(buffer, marker) == 0) return static_cast<UINT>(default_value);
  // Blanks can still lead here when they stood inside quotes, as in key=" 12".
  const char* p = buffer;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  unsigned long long value = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2;; ++p) {
      int digit;
      if (*p >= '0' && *p <= '9') digit = *p - '0';
      else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
      else break;
      // The mask keeps the low 32 bits, so longer numbers wrap around. "0x1F" gives 1, then 1 << 4
      // | 15 = 31.
      value = (value << 4 | static_cast<unsigned>(digit)) & 0xFFFFFFFFULL;
    }
  } else {
    // Masking at each digit also keeps the 64-bit product from overflowing; "4294967297" ends as
    // 1.
    for (; *p >= '0' && *p <= '9'; ++p) value = (value * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFFFFFULL;
  }
  const UINT result = static_cast<UINT>(value);
  // Unsigned subtraction gives the two's complement: "-5" becomes 4294967291, which is -5 again
  // when taken as INT.
  return negative ? 0U - result : result;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Profile profile = Load(ResolveProfilePath(file));
  const long header = FindSection(profile, Trim(section));
  std::vector<std::string> lines;
  if (header >= 0) {
    const size_t end = SectionEnd(profile, header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      std::string_view name;
      std::string_view value;
      if (!KeyValue(profile.lines[i], name, value)) continue;
      // The value is not unquoted here, unlike in GetPrivateProfileStringA, so the caller sees its
      // quotes.
      lines.push_back(std::string(name) + "=" + std::string(value));
    }
  }
  // A missing section and one without keys end alike. CopyList would store just one NUL for an
  // empty list; here two are stored when they fit.
  if (lines.empty()) {
    if (buffer && size >= 2) buffer[0] = buffer[1] = '\0';
    else if (buffer && size == 1) buffer[0] = '\0';
    return 0;
  }
  return CopyList(lines, buffer, size);
}

namespace {

// True when the names and the value make lines that read back as written:
// a section name without line breaks or "]", a key without line breaks or
// "=" that does not start like a comment or a section, a value on one line.
// Anything else would be written and never found again, or would add
// lines of its own to the file.
bool IsStorable(std::string_view section, std::string_view key, LPCSTR value) {
  // SectionName stops at the first "]", so a section written as "a]b" would be read back as "a".
  if (section.find_first_of("\r\n]") != std::string_view::npos) return false;
  if (key.find_first_of("\r\n=") != std::string_view::npos) return false;
  // The caller has trimmed the key, so its first character is also the first one KeyValue would
  // see on the line.
  if (!key.empty() && (key.front() == ';' || key.front() == '#' || key.front() == '[')) return false;
  return !value || std::strchr(value, '\n') == nullptr;
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section_argument, LPCSTR key_argument, LPCSTR value, LPCSTR file) {
  // Names are written, as they are read, without blanks around them.
  const std::string_view section = Trim(section_argument ? section_argument : "");
  const std::string_view key = Trim(key_argument ? key_argument : "");
  // A null section arrives here as an empty one and is refused together with a blank one.
  if (section.empty() || !IsStorable(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = ResolveProfilePath(file);
  // A read-only profile stays as it is, as on Win32 (the new file would
  // otherwise be renamed over it).
  if (kernel_internal::IsReadOnlyFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Taken before the load and held until return. Otherwise two writers could start from the same
  // lines and the later one would undo the other's change.
  kernel_internal::FolderLock lock(path);
  Profile profile = Load(path);
  const long header = FindSection(profile, section);
  bool changed = false;
  // Tests the argument, not the trimmed view, because only a null key asks for the whole section
  // to go; value plays no part then.
  if (!key_argument) {
    if (header >= 0) {
      // Comments and blank lines up to the next header go too. A second section of the same name
      // stays.
      profile.lines.erase(profile.lines.begin() + header, profile.lines.begin() + static_cast<long>(SectionEnd(profile, header)));
      changed = true;
    }
  } else if (!value) {
    const long line = header >= 0 ? FindKey(profile, header, key) : -1;
    if (line >= 0) {
      profile.lines.erase(profile.lines.begin() + line);
      changed = true;
    }
  } else {
    const std::string entry = std::string(key) + "=" + value;
    if (header < 0) {
      profile.lines.push_back("[" + std::string(section) + "]");
      profile.lines.push_back(entry);
    } else if (const long line = FindKey(profile, header, key); line >= 0) {
      // The whole line is replaced, so the key takes the caller's spelling and any blanks around
      // the old "=" are gone.
      profile.lines[static_cast<size_t>(line)] = entry;
    } else {
      // After the section's last non-blank line.
      size_t insert = SectionEnd(profile, header);
      while (insert > static_cast<size_t>(header) + 1 && Trim(profile.lines[insert - 1]).empty()) --insert;
      // With lines "[a]", "x=1", "", "[b]" the section ends at 3 and insert steps back to 2, so
      // the blank line still separates the entry from "[b]".
      profile.lines.insert(profile.lines.begin() + static_cast<long>(insert), entry);
    }
    changed = true;
  }
  // Deleting something that is not there succeeds without rewriting the file.
  if (!changed) return TRUE;
  DWORD error = 0;
  if (!kernel_internal::ReplaceWholeFile(path, Join(profile), &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, default_value, buffer, size, "WIN.INI");
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT default_value) {
  return GetPrivateProfileIntA(section, key, default_value, "WIN.INI");
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, "WIN.INI");
}
