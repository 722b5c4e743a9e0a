// Removal of "/* ... */" comments from query texts, reading string literals
// as the lexer does, so that a comment is found exactly where the lexer
// would see one.
#include <cstring>

#include "vorlan/query/query.h"

void StripQueryComments(std::string& text, std::vector<int>* map) {
  const size_t size = text.size();
  std::string out;
  out.reserve(size);
  std::vector<int> positions;
  if (map != nullptr) positions.reserve(size + 1);
  bool inString = false, escaped = false;
  size_t read = 0;
  while (read < size) {
    const char c = text[read];
    out.push_back(c);
    if (map != nullptr) positions.push_back(static_cast<int>(read));
    ++read;
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    // A comment begins where "/*" stands in the shortened text, also when a
    // removed comment brought the two characters together.
    if (c != '*' || out.size() < 2 || out[out.size() - 2] != '/') continue;
    // The end must begin after the "*" ("/*/" is no comment).
    const size_t end = text.find("*/", read);
    if (end == std::string::npos) {
      // No end: the rest stays as it is.
      out.append(text, read, std::string::npos);
      if (map != nullptr)
        for (size_t i = read; i < size; ++i) positions.push_back(static_cast<int>(i));
      read = size;
      break;
    }
    out.resize(out.size() - 2);
    if (map != nullptr) positions.resize(positions.size() - 2);
    read = end + 2;
  }
  if (map != nullptr) {
    positions.push_back(static_cast<int>(size));
    *map = std::move(positions);
  }
  text = std::move(out);
}
