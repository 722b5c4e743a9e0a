// Text comparisons on the kernel's collation; trimming and splitting.
#include "vorlan/engine/text_compare.h"

#include "platform/kernel/text.h"

namespace dbengine {

// Wraps the kernel's comparisons for the engine and cuts texts at blanks or separators.
int CompareTextExact(const char* a, const char* b) { return lstrcmpA(a, b); }

int CompareTextNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

int CompareTextLocale(const char* a, const char* b) {
  // Null is compared as an empty text; a failed call returns 0, which ends up as equal below.
  const int result = CompareStringA(LOCALE_SYSTEM_DEFAULT, SORT_STRINGSORT, a != nullptr ? a : "",
                                    -1, b != nullptr ? b : "", -1);
  return result == CSTR_LESS_THAN ? -1 : (result == CSTR_GREATER_THAN ? 1 : 0);
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // A text of blanks alone gives an empty one; tabs are not blanks here.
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
      // The rest is added even when empty: "a;;b;" gives "a", "", "b" and "".
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace dbengine
