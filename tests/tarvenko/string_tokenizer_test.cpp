/*
 * Checks how a text is split at a single separator character, under the settings for blanks and
 * for runs of separators. A helper copies the parts out by index, so that whole lists can be
 * compared. Indexes outside the range and a null text are tested apart.
 */
#include "tarvenko/string_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Trim = c_StringTokenizer::Trim;
using Runs = c_StringTokenizer::Runs;

std::vector<std::string> Parts(const char* text, Trim trim, Runs runs) {
  c_StringTokenizer tokenizer(text, '.', trim, runs);
  std::vector<std::string> parts;
  // Count is the bound for Part; the parts are copied while the tokenizer exists.
  for (int i = 0; i < tokenizer.Count(); ++i) parts.push_back(tokenizer.Part(i));
  return parts;
}

TEST(StringTokenizer, SplitsTrimsAndCollapses) {
  struct Case {
    const char* text;
    Trim trim;
    Runs runs;
    std::vector<std::string> parts;
  } cases[] = {
      {"", Trim::kTrimBlanks, Runs::kCollapseRuns, {}},
      {"   ", Trim::kTrimBlanks, Runs::kCollapseRuns, {}},
      {"   ", Trim::kKeepBlanks, Runs::kEachSeparator, {"   "}},
      {"1.2.1950", Trim::kTrimBlanks, Runs::kEachSeparator, {"1", "2", "1950"}},
      {" 1 . 2 .1950 ", Trim::kTrimBlanks, Runs::kEachSeparator, {"1", "2", "1950"}},
      {" 1 . 2 .1950 ", Trim::kKeepBlanks, Runs::kEachSeparator, {" 1 ", " 2 ", "1950 "}},
      {"1..2", Trim::kTrimBlanks, Runs::kEachSeparator, {"1", "", "2"}},
      {"1..2", Trim::kTrimBlanks, Runs::kCollapseRuns, {"1", "2"}},
      {"1.2.", Trim::kTrimBlanks, Runs::kEachSeparator, {"1", "2", ""}},
      {"1.2...", Trim::kTrimBlanks, Runs::kCollapseRuns, {"1", "2", ""}},
      {".1", Trim::kTrimBlanks, Runs::kCollapseRuns, {"", "1"}},
  };
  // A blank text has no parts when blanks are trimmed, but one part when they are kept. A
  // separator at either end leaves an empty part even when runs are collapsed: "1.2..." gives "1",
  // "2" and "".
  for (const Case& c : cases) EXPECT_EQ(Parts(c.text, c.trim, c.runs), c.parts) << c.text;
}

TEST(StringTokenizer, PartOutsideTheRangeIsEmpty) {
  c_StringTokenizer tokenizer("a.b", '.', Trim::kTrimBlanks, Runs::kCollapseRuns);
  // "a.b" has the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(tokenizer.Part(2), "");
  EXPECT_EQ(tokenizer.Part(-1), "");
  // A null pointer counts as a text without parts.
  c_StringTokenizer none(nullptr, '.', Trim::kTrimBlanks, Runs::kCollapseRuns);
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
