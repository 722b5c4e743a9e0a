// c_StringTokenizer: splitting at a separator with optional trimming.
#include "tarvenko/string_tokenizer.h"

#include <string_view>

namespace {

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // A text of blanks only ends here, which also keeps npos out of the length arithmetic below.
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

c_StringTokenizer::c_StringTokenizer(const char* text, char separator, Trim trim, Runs runs) {
  std::string_view rest = text ? std::string_view(text) : std::string_view();
  const bool trimming = trim == Trim::kTrimBlanks;
  if (trimming) rest = TrimBlanks(rest);
  // Without this exit an empty text would yield one empty part from the loop. A null text arrives
  // here as an empty one.
  if (rest.empty()) return;
  size_t start = 0;
  while (true) {
    size_t at = rest.find(separator, start);
    std::string_view part =
        rest.substr(start, at == std::string_view::npos ? rest.npos : at - start);
    // The views point into the caller's text, so each part is copied into its own string here.
    parts_.emplace_back(trimming ? TrimBlanks(part) : part);
    if (at == std::string_view::npos) break;
    start = at + 1;
    // Runs are skipped only after a part has been cut: with ';' collapsed, "a;;b" gives "a" and
    // "b", but ";;a" still gives an empty part before "a".
    if (runs == Runs::kCollapseRuns) {
      while (start < rest.size() && rest[start] == separator) ++start;
    }
  }
}

const std::string& c_StringTokenizer::Part(int index) const {
  // Static, so the reference returned for an index out of range stays valid after the call.
  static const std::string empty;
  if (index < 0 || index >= Count()) return empty;
  return parts_[static_cast<size_t>(index)];
}
