// Text comparisons of the engine: exact (lstrcmpA), ignoring case
// (lstrcmpiA) and the system locale's string sort (CompareStringA with
// SORT_STRINGSORT). Texts are Windows-1252.
#pragma once

#include <string>
#include <vector>

namespace dbengine {

// < 0, 0 or > 0 like lstrcmpA. Null counts as the empty text.
int CompareTextExact(const char* a, const char* b);

// Like CompareTextExact with the Windows-1252 letters folded to one case.
int CompareTextNoCase(const char* a, const char* b);

// The string sort of the system locale: -1, 0 or 1.
int CompareTextLocale(const char* a, const char* b);

// The text without blanks at both ends.
std::string TrimBlanks(const std::string& text);

// The parts of text between separators, empty parts included; an empty
// text gives one empty part.
std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace dbengine
