// The calculator's text splitter: cuts a text at one separator character.
#pragma once

#include <string>
#include <vector>

// Splits a text at every occurrence of a separator. With `trim`, blanks are
// cut from both ends of the text and of every part; with `collapse`, a run of
// consecutive separators counts as one. A text that ends with a separator
// gives an empty last part; an empty text gives no part. Never fails. The
// object owns copies of its parts; it is not shared between threads.
class c_StringTokenizer {
 public:
  enum class Trim { kKeepBlanks, kTrimBlanks };
  enum class Runs { kEachSeparator, kCollapseRuns };

  c_StringTokenizer(const char* text, char separator, Trim trim, Runs runs);

  // Number of parts.
  int Count() const { return static_cast<int>(parts_.size()); }
  // Part `index` counted from 0; an empty text outside the range.
  const std::string& Part(int index) const;

 private:
  std::vector<std::string> parts_;
};
