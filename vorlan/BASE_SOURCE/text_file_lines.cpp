// TTextFileLines: a text file held as a list of trimmed lines.
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

TTextFileLines::TTextFileLines(const char* path)
    : path_(path ? path : ""), lines_(new TUSStrings(true)) {
  Load();
}

TTextFileLines::~TTextFileLines() { delete lines_; }

bool TTextFileLines::Load() {
  // Cleared before reading, so a failed load leaves an empty list rather than the old lines.
  lines_->Clear();
  std::string text;
  if (!LoadTextFile(path_.c_str(), text)) return false;
  std::string line;
  auto addLine = [this](const std::string& raw) {
    // Only spaces are trimmed; tabs stay. A line of nothing but spaces becomes an empty entry.
    size_t first = raw.find_first_not_of(' ');
    lines_->Add(first == std::string::npos
                    ? std::string()
                    : raw.substr(first, raw.find_last_not_of(' ') - first + 1));
  };
  for (char c : text) {
    // Dropping each CR lets files with CRLF and with LF give the same lines.
    if (c == '\r') continue;
    if (c == '\n') {
      addLine(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text after the last line break counts only if it is not blank: "a\n\nb" gives "a", "" and "b",
  // while "a\n  " gives just "a".
  if (line.find_first_not_of(' ') != std::string::npos) addLine(line);
  return true;
}

bool TTextFileLines::Save() {
  std::string text;
  for (int i = 0; i < lines_->GetCount(); ++i) {
    // Breaks go between lines only, so the last line is written without one.
    if (i > 0) text += "\r\n";
    text += (*lines_)[i];
  }
  HANDLE file = nullptr;
  if (!OpenFileHandleEx(path_.c_str(), false, true, nullptr, &file) || !file) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size();
  CloseHandle(file);
  return ok;
}

int TTextFileLines::FindMatching(const char* pattern, int& start, int& length) const {
  if (!pattern || !*pattern) return -1;
  for (int i = 0; i < lines_->GetCount(); ++i)
    if (MatchWildcard(pattern, (*lines_)[i].c_str(), false, false, start, length, 0)) return i;
  return -1;
}
