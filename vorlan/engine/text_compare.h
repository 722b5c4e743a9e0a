// Text helpers of the engine: the three comparisons the Parts name, on the
// kernel's collation, and the blank trimming and splitting of texts.
// Texts are Windows-1252.
#pragma once

#include <string>
#include <vector>

namespace dbengine {

// lstrcmpA: < 0, 0 or > 0. Null sorts first.
int CompareTextExact(const char* a, const char* b);

// lstrcmpiA: as above without case.
int CompareTextNoCase(const char* a, const char* b);

// CompareStringA of the system locale with SORT_STRINGSORT: -1, 0 or 1.
int CompareTextLocale(const char* a, const char* b);

// The text without blanks at both ends.
std::string TrimBlanks(const std::string& text);

// The parts of text between separators, empty parts included; an empty
// text gives one empty part.
std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace dbengine
