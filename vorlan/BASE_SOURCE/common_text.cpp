// common_utils: sub-string search, replacement, wildcard matching and
// small text tests.
#include <string.h>

#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Lowers the copy in place, byte for byte, so its length stays the same and offsets found in it
// also hold in the original text.
std::string LowerCopy(const char* text) {
  std::string copy = text;
  if (!copy.empty()) CharLowerBuffA(copy.data(), static_cast<DWORD>(copy.size()));
  return copy;
}

// The pieces of a wildcard pattern: each "*" adds the piece before it (even
// when empty) and an empty entry; the piece after the last "*" is trimmed
// and added when not empty.
std::vector<std::string> SplitPattern(const std::string& pattern) {
  // "a*b" becomes "a", "", "b", and "a*" becomes "a", "". A final empty entry therefore means that
  // the pattern ends with a star.
  std::vector<std::string> entries;
  std::string piece;
  for (char c : pattern) {
    if (c == '*') {
      entries.push_back(piece);
      entries.push_back("");
      piece.clear();
    } else {
      piece += c;
    }
  }
  // Only the piece after the last star loses its blanks: " a* b " gives " a", "", "b". If that
  // piece is all blanks it is dropped, so "a* " acts like "a*".
  size_t first = piece.find_first_not_of(' ');
  if (first != std::string::npos) {
    size_t last = piece.find_last_not_of(' ');
    entries.push_back(piece.substr(first, last - first + 1));
  }
  return entries;
}

}  // namespace

int FindSubString(const char* text, const char* part, bool caseSensitive, int start) {
  if (!text || !part || start < 0) return -1;
  size_t length = strlen(text);
  // A start equal to the length is accepted; only an empty part can be found there.
  if (static_cast<size_t>(start) > length) return -1;
  if (caseSensitive) {
    const char* found = strstr(text + start, part);
    return found ? static_cast<int>(found - text) : -1;
  }
  std::string haystack = LowerCopy(text + start);
  std::string needle = LowerCopy(part);
  size_t found = haystack.find(needle);
  // The haystack begins at start, so the offset is shifted back: "ab" in "xxAB" from 1 is found at
  // 1 in "xab", which gives 2.
  return found == std::string::npos ? -1 : static_cast<int>(found) + start;
}

int CountChar(const std::string& text, char c) {
  int count = 0;
  for (char x : text)
    if (x == c) ++count;
  return count;
}

void RemoveAllChars(const std::string& text, std::string& out, char c) {
  // Built apart from the input, because out may be the same string as text.
  std::string result;
  for (char x : text)
    if (x != c) result += x;
  out = result;
}

void ReplaceChar(const std::string& text, std::string& out, char from, char to) {
  std::string result = text;
  for (char& x : result)
    if (x == from) x = to;
  out = result;
}

void ReplaceSubString(const std::string& text, std::string& out, const std::string& what,
                      const std::string& with, bool caseSensitive, bool all) {
  std::string work = text;
  if (!what.empty()) {
    // Starting over also catches matches formed by a removal: deleting "ab" from "aabb" leaves
    // "ab", then nothing. It ends because each round shortens the text.
    const bool restart = with.size() < what.size();
    int position = FindSubString(work.c_str(), what.c_str(), caseSensitive, 0);
    while (position >= 0) {
      work.replace(static_cast<size_t>(position), what.size(), with);
      if (!all) break;
      // Going on behind the inserted text keeps "a" replaced by "aa" from matching its own output
      // forever.
      int next = restart ? 0 : position + static_cast<int>(with.size());
      position = FindSubString(work.c_str(), what.c_str(), caseSensitive, next);
    }
  }
  out = work;
}

// Looks for the pieces from left to right, each behind the end of the one before. start and length
// are written only on success.
bool MatchWildcard(const char* pattern, const char* text, bool caseSensitive, bool anchored,
                   int& start, int& length, int from) {
  if (!pattern || !text || !*text) return false;
  std::string subject = text;
  if (from < 0 || static_cast<size_t>(from) > subject.size()) return false;
  std::vector<std::string> entries = SplitPattern(pattern);
  if (!caseSensitive) {
    subject = LowerCopy(subject.c_str());
    for (std::string& entry : entries) entry = LowerCopy(entry.c_str());
  }
  int position = from;
  bool afterStar = false;
  int matched = 0;
  int spanStart = 0;
  int spanEnd = 0;
  const int textLength = static_cast<int>(subject.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool last = i + 1 == entries.size();
    const std::string& entry = entries[i];
    if (entry.empty()) {
      if (last) {
        // A closing star stretches the span to the end of the text: "b*" on "abc" gives start 1
        // and length 2.
        spanEnd = textLength;
        break;
      }
      afterStar = true;
      continue;
    }
    // Case is compared exactly here, since both sides were already lowered if case is to be
    // ignored.
    int found = FindSubString(subject.c_str(), entry.c_str(), true, position);
    if (found < 0) return false;
    if (matched == 0) {
      // Anchored, a first piece without a star before it must sit at offset 0 of the whole text,
      // not at from.
      if (anchored && !afterStar && found != 0) return false;
      spanStart = found;
    }
    ++matched;
    position = found + static_cast<int>(entry.size());
    if (last && anchored && position != textLength) return false;
    spanEnd = position;
    afterStar = false;
  }
  if (matched == 0) return false;
  start = spanStart;
  length = spanEnd - spanStart;
  return true;
}

void DebugTrace(const char*, ...) {}

int CountCarriageReturns(const char* text) {
  int count = 0;
  for (; text && *text; ++text)
    if (*text == '\r') ++count;
  return count;
}

void CutAtCarriageReturn(const std::string& text, std::string& out) {
  // Without a carriage return, find gives npos and substr copies the whole text.
  out = text.substr(0, text.find('\r'));
}

int FindMaskedBytes(const char* data, int dataLength, const char* pattern, int patternLength,
                    int from) {
  if (!data || !pattern || patternLength <= 0 || from < 0) return -1;
  int position = from;
  if (pattern[0] != '?') {
    while (position < dataLength && data[position] != pattern[0]) ++position;
  }
  // Also catches a first byte that was not found and a from beyond the data, before any further
  // byte is read.
  if (dataLength - position < patternLength) return -1;
  for (int i = 1; i < patternLength; ++i)
    if (pattern[i] != '?' && data[position + i] != pattern[i]) return -1;
  return position;
}

// An empty text passes; a sign or blank does not.
bool IsDigitsOnly(const char* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Blanks and tabs are skipped anywhere, and comma and point share one count, so "1.234,5" fails.
// Signs are refused.
bool IsNumberText(const std::string& text) {
  int points = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',' || c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return points <= 1;
}
