// CString.
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <cstring>
#include <algorithm>
#include <vector>

#include "platform/mfc/mfc.h"

namespace {

// Implements a byte string on top of the std::string s_, with int positions and C string
// arguments. Searches return -1 when nothing is found, extracting methods return new strings, and
// editing methods change s_ in place. Out-of-range positions and counts are mostly clipped or
// ignored instead of raising an error. GetBuffer and ReleaseBuffer work as a pair: the first opens
// s_ for direct writing, the second sets the final length.
bool InSet(char c, LPCTSTR set) { return set && c && std::strchr(set, c) != nullptr; }

}  // namespace

int CString::Compare(LPCTSTR other) const {
  int r = std::strcmp(s_.c_str(), other ? other : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Bytes are compared unsigned, so characters from 0x80 up sort after ASCII. The zero test is
// reached only when both sides are equal, so there both strings have ended.
int CString::CompareNoCase(LPCTSTR other) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(s_.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(other ? other : "");
  for (;; ++a, ++b) {
    unsigned char x = AnsiToUpper(*a), y = AnsiToUpper(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // Without this check the subtraction below would wrap around for a count above the length.
  // "abcde" with count 2 starts at 3 and gives "de".
  if (static_cast<size_t>(count) >= s_.size()) return *this;
  return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcdef" gives "abc".
  if (first < 0) first = 0;
  if (count <= 0 || static_cast<size_t>(first) >= s_.size()) return CString();
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char c, int start) const {
  if (start < 0 || static_cast<size_t>(start) >= s_.size()) return -1;
  size_t at = s_.find(c, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR sub, int start) const {
  // Unlike the character search, a start equal to the length is allowed; there only an empty text
  // can match.
  if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  size_t at = s_.find(sub, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
  size_t at = s_.rfind(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR set) const {
  if (!set) return -1;
  size_t at = s_.find_first_of(set);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (char& c : s_)
    if (c == from) c = to, ++n;
  return n;
}

int CString::Replace(LPCTSTR from, LPCTSTR to) {
  if (!from || !*from) return 0;
  // The arguments are copied, so they may point into this string. The search goes on behind each
  // match and does not look at inserted text: replacing "aa" by "b" in "aaa" gives "ba" and
  // returns 1.
  std::string f = from, t = to ? to : "", out;
  int n = 0;
  size_t pos = 0;
  for (size_t at; (at = s_.find(f, pos)) != std::string::npos; pos = at + f.size(), ++n)
    out += s_.substr(pos, at - pos) + t;
  if (n) s_ = out + s_.substr(pos);
  return n;
}

int CString::Remove(char c) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char c) {
  // Positions are clamped, so inserting at 99 into "abc" appends.
  index = std::clamp(index, 0, GetLength());
  s_.insert(static_cast<size_t>(index), 1, c);
  return GetLength();
}

int CString::Insert(int index, LPCTSTR text) {
  index = std::clamp(index, 0, GetLength());
  if (text) s_.insert(static_cast<size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // An index outside the string deletes nothing; a count past the end is cut to what is there.
  if (index >= 0 && count > 0 && static_cast<size_t>(index) < s_.size())
    s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = s_.size();
  while (n > 0 && (s_[n - 1] == ' ' || s_[n - 1] == '\t' || s_[n - 1] == '\r' || s_[n - 1] == '\n')) --n;
  s_.resize(n);
  return *this;
}

CString& CString::Trim() { return TrimLeft().TrimRight(); }

CString& CString::TrimLeft(char c) {
  size_t i = 0;
  while (i < s_.size() && s_[i] == c) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight(char c) {
  size_t n = s_.size();
  while (n > 0 && s_[n - 1] == c) --n;
  s_.resize(n);
  return *this;
}

CString& CString::MakeUpper() {
  // The cast to unsigned char keeps characters from 0x80 up from turning into negative values.
  for (char& c : s_) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_) c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
  return *this;
}

CString CString::SpanIncluding(LPCTSTR set) const {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  return Left(static_cast<int>(i));
}

// With a null set nothing counts as a stop character, so the whole string is returned.
CString CString::SpanExcluding(LPCTSTR set) const {
  size_t i = 0;
  while (i < s_.size() && !InSet(s_[i], set)) ++i;
  return Left(static_cast<int>(i));
}

void CString::FormatV(LPCTSTR format, va_list args) {
  if (!format) {
    s_.clear();
    return;
  }
  // Numbers are formatted the "C" way whatever the process locale is.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  // Switches the locale for this thread only; both exits below must restore it.
  locale_t previous = uselocale(c_locale);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // writing pass.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    uselocale(previous);
    s_.clear();
    return;
  }
  // The measured length leaves out the terminator, hence one more byte. Writing to a separate
  // buffer also lets an argument point into this string.
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  vsnprintf(buffer.data(), buffer.size(), format, args);
  uselocale(previous);
  s_.assign(buffer.data(), static_cast<size_t>(n));
}

void CString::FormatList(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  char buffer[4096];
  int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  // A missing resource empties the string and returns FALSE.
  s_.assign(buffer, static_cast<size_t>(n > 0 ? n : 0));
  return n > 0;
}

LPTSTR CString::GetBuffer(int minimum) {
  // The length itself grows to the minimum, padded with zero bytes, until ReleaseBuffer is called.
  // Writing "ab" into GetBuffer(10) leaves length 10, and ReleaseBuffer with a negative length
  // brings it back to 2.
  if (minimum > 0 && s_.size() < static_cast<size_t>(minimum)) s_.resize(static_cast<size_t>(minimum));
  return s_.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
  s_.resize(static_cast<size_t>(std::max(0, length)));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // The search for the terminator stops at the current size, so a completely filled buffer keeps
  // its full length.
  if (newLength < 0) s_.resize(strnlen(s_.data(), s_.size()));
  else s_.resize(static_cast<size_t>(newLength));
}
