// TUSStrings and the in-place character trims.
#include "vorlan/BASE_SOURCE/mystring_util.h"

#include <cstring>
#include <limits>

namespace {

// The reference returned outlives the call because the string is a static, so the const operator[]
// can hand it out for an index outside the list.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

// Only the space character is stripped; tabs and line ends stay. A text of blanks alone gives an
// empty one.
std::string StripBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

TUSStrings::TUSStrings(bool allowDuplicates) : AllowDuplicates(allowDuplicates) {
  Items.reserve(11);
}

TUSStrings::TUSStrings(const char* text, char separator) : TUSStrings(true) {
  Split(text, separator, -1, true, false);
}

TUSStrings::TUSStrings(const char* text, char separator, int32_t maxSplits, bool trim,
                       bool addEmpty)
    : TUSStrings(true) {
  Split(text, separator, maxSplits, trim, addEmpty);
}

TUSStrings::TUSStrings(const TUSStrings& other) : TUSStrings(true) { AppendAll(other); }

TUSStrings& TUSStrings::operator=(const TUSStrings& other) {
  // Without this test Clear would empty the very list that AppendAll is about to read.
  if (this == &other) return *this;
  Clear();
  AppendAll(other);
  return *this;
}

void TUSStrings::Split(const char* text, char separator, int32_t maxSplits, bool trim,
                       bool addEmpty) {
  if (text == nullptr) return;
  std::string piece;
  for (const char* p = text; *p != '\0'; ++p) {
    // The limit counts entries in the list, including the empty ones from addEmpty. "a;b;c" with
    // maxSplits 1 splits at the first separator only; the second is kept as text, giving "a" and
    // "b;c".
    const bool splits = maxSplits == -1 || GetCount() < maxSplits;
    if (*p == separator && splits) {
      Add(trim ? StripBlanks(piece) : piece);
      if (addEmpty) Add(std::string());
      piece.clear();
    } else {
      piece += *p;
    }
  }
  piece = StripBlanks(piece);
  if (!piece.empty()) Add(piece);
}

// Short lists are searched directly: cheaper than keeping the index.
constexpr size_t kLinearSearchLimit = 32;

int32_t TUSStrings::FindFirst(const std::string& text) {
  if (Items.size() <= kLinearSearchLimit) {
    // The sizes are compared first, so once text is known not to be empty, item is not empty
    // either and back() is valid on both.
    for (size_t i = 0; i < Items.size(); ++i) {
      const std::string& item = Items[i];
      // Names often differ only at the end ("Feld 1", "Feld 2").
      if (item.size() == text.size() && (text.empty() || item.back() == text.back()) &&
          item == text) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }
  if (IndexStale) RebuildIndex();
  // Different texts can share a hash, so each candidate is compared with the text itself.
  const auto range = FirstIndex.equal_range(std::hash<std::string>{}(text));
  for (auto it = range.first; it != range.second; ++it) {
    if (Items[static_cast<size_t>(it->second)] == text) return it->second;
  }
  return -1;
}

void TUSStrings::RebuildIndex() {
  FirstIndex.clear();
  // Must be cleared before the loop: FindFirst calls this method while the flag is set and would
  // recurse without end. In the loop it searches the half-built index, so only the first
  // occurrence of each text gets an entry.
  IndexStale = false;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (FindFirst(Items[i]) < 0) {
      FirstIndex.emplace(std::hash<std::string>{}(Items[i]), static_cast<int32_t>(i));
    }
  }
}

int32_t TUSStrings::Add(const std::string& text) {
  // Searched before the append, so the result can only be an earlier text. In a long list this
  // also refreshes a stale index, which lets the code below add a single entry.
  const int32_t first = FindFirst(text);
  if (first >= 0 && !AllowDuplicates) return -1;
  if (Items.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -1;
  Items.push_back(text);
  const auto index = static_cast<int32_t>(Items.size() - 1);
  // Adding "a", "b", "a" returns 0, 1, 0: a repeated text is stored, but its first index is
  // reported and the index needs no new entry.
  if (first >= 0) return first;
  if (Items.size() <= kLinearSearchLimit + 1) {
    // A short list was searched directly and keeps no index; it is built
    // by the first search after the list grew.
    IndexStale = true;
  } else {
    FirstIndex.emplace(std::hash<std::string>{}(text), index);
  }
  return index;
}

void TUSStrings::Clear() {
  Items.clear();
  FirstIndex.clear();
  IndexStale = false;
}

void TUSStrings::AppendAll(const TUSStrings& other) {
  // Add grows Items, which would invalidate the loop's iterators if both lists were the same, so a
  // copy is walked instead.
  if (this == &other) {
    const TUSStrings copy(other);
    AppendAll(copy);
    return;
  }
  for (const std::string& text : other.Items) Add(text);
}

const std::string& TUSStrings::operator[](int32_t index) const {
  if (index < 0 || index >= GetCount()) return EmptyText();
  return Items[static_cast<size_t>(index)];
}

std::string& TUSStrings::operator[](int32_t index) {
  if (index < 0 || index >= GetCount()) {
    Scratch.clear();
    return Scratch;
  }
  // Set even when the caller only reads. Change the text before the next Add: that may rebuild the
  // index and clear the flag, or move the texts and leave the reference dangling.
  IndexStale = true;  // the caller may change the text
  return Items[static_cast<size_t>(index)];
}

void TUSStrings::SetCount(int32_t n) {
  if (n < 0) n = 0;
  if (n < GetCount()) {
    Items.resize(static_cast<size_t>(n));
    // The index may still hold positions beyond the new end.
    IndexStale = true;
  }
}

void TrimLeadingChar(char* buffer, char c) {
  // A NUL as c would match the terminator, and the loop below would run past the end of the text.
  if (buffer == nullptr || c == '\0') return;
  size_t skip = 0;
  while (buffer[skip] == c) ++skip;
  // The ranges overlap, hence memmove; the extra byte is the terminator. "00120" without its
  // leading '0' moves four bytes and leaves "120".
  if (skip > 0) std::memmove(buffer, buffer + skip, std::strlen(buffer + skip) + 1);
}

void CutTrailingChar(char* buffer, char c) {
  if (buffer == nullptr || c == '\0') return;
  size_t n = std::strlen(buffer);
  while (n > 0 && buffer[n - 1] == c) --n;
  buffer[n] = '\0';
}

int32_t RemoveChar(char* buffer, char c) {
  if (buffer == nullptr || c == '\0') return 0;
  // out never gets ahead of in, so no character is overwritten before it is read.
  char* out = buffer;
  int32_t removed = 0;
  for (const char* in = buffer; *in != '\0'; ++in) {
    if (*in == c) {
      ++removed;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  return removed;
}
