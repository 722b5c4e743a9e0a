// Byte-order comparisons over Windows-1252 with its case pairs.
#include "vorlan/engine/text_compare.h"

namespace dbengine {

namespace {

unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

template <class Map>
int CompareBy(const char* a, const char* b, Map map) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  while (*x != 0 && map(*x) == map(*y)) {
    ++x;
    ++y;
  }
  return static_cast<int>(map(*x)) - static_cast<int>(map(*y));
}

}  // namespace

int CompareTextExact(const char* a, const char* b) {
  return CompareBy(a, b, [](unsigned char c) { return c; });
}

int CompareTextNoCase(const char* a, const char* b) { return CompareBy(a, b, FoldCase); }

int CompareTextLocale(const char* a, const char* b) {
  const int result = CompareTextNoCase(a, b);
  const int tie = result != 0 ? result : CompareTextExact(a, b);
  return tie < 0 ? -1 : (tie > 0 ? 1 : 0);
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace dbengine
