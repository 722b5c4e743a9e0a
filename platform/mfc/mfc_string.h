// CString: a Windows-1252 string with MFC's interface.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

#include "platform/kernel/win_types.h"

typedef char TCHAR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
#ifndef _T
#define _T(x) x
#endif

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(const char* text) : s_(text ? text : "") {}
  // The first `length` characters of `text` (a negative length: none).
  CString(const char* text, int length)
      : s_(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}
  CString(char c, int repeat = 1) : s_(static_cast<size_t>(repeat > 0 ? repeat : 0), c) {}
  CString(const std::string& text) : s_(text) {}
  CString& operator=(const CString&) = default;
  CString& operator=(const char* text) { s_ = text ? text : ""; return *this; }
  CString& operator=(char c) { s_.assign(1, c); return *this; }

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  operator LPCTSTR() const { return s_.c_str(); }
  LPCTSTR GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char c) { s_.at(static_cast<size_t>(index)) = c; }

  CString& operator+=(const CString& other) { s_ += other.s_; return *this; }
  CString& operator+=(const char* text) { if (text) s_ += text; return *this; }
  CString& operator+=(char c) { s_ += c; return *this; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return a.s_ != (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  // Byte-wise comparison (-1, 0, 1), and the same ignoring case.
  int Compare(LPCTSTR other) const;
  int CompareNoCase(LPCTSTR other) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // Index of the first match at or after `start`, -1 when none.
  int Find(char c, int start = 0) const;
  int Find(LPCTSTR sub, int start = 0) const;
  int ReverseFind(char c) const;
  int FindOneOf(LPCTSTR set) const;
  int Replace(char from, char to);
  int Replace(LPCTSTR from, LPCTSTR to);
  int Remove(char c);
  int Insert(int index, char c);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& TrimLeft(char c);
  CString& TrimRight(char c);
  CString& MakeUpper();
  CString& MakeLower();
  CString SpanIncluding(LPCTSTR set) const;
  CString SpanExcluding(LPCTSTR set) const;

  // printf formatting, without the locale's separators (LC_NUMERIC is "C").
  // A CString argument may be given for %s: it is passed as its text.
  template <class... Args>
  void Format(LPCTSTR format, const Args&... args) {
    FormatList(format, Pass(args)...);
  }
  template <class... Args>
  void AppendFormat(LPCTSTR format, const Args&... args) {
    CString more;
    more.FormatList(format, Pass(args)...);
    *this += more;
  }
  void FormatV(LPCTSTR format, va_list args);
  // The string resource `id` of the program; FALSE when there is none.
  BOOL LoadString(UINT id);

  // A writable buffer of at least `minimum` characters; ReleaseBuffer takes
  // the length (-1: up to the first NUL).
  LPTSTR GetBuffer(int minimum = 0);
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  void FormatList(LPCTSTR format, ...);
  // CString arguments travel through "..." as their text.
  template <class T>
  static auto Pass(const T& value) {
    if constexpr (std::is_same_v<T, CString>) {
      return value.GetString();
    } else if constexpr (std::is_array_v<T>) {
      return static_cast<const std::remove_extent_t<T>*>(value);
    } else {
      return value;
    }
  }

  std::string s_;
};
