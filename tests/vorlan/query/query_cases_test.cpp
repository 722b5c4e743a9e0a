// Runs every row of the query case table (QUERY_CASES, by default
// tests/data/query/cases.tsv) in file order in one process; rows may use
// global variables that earlier rows declared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/kernel/text.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/query/query_cases.h"

namespace {

using query_test::CaseResult;
using query_test::CaseRow;

// An empty QUERY_CASES counts as unset and falls back to the default table.
std::string CaseFilePath() {
  const char* named = std::getenv("QUERY_CASES");
  if (named != nullptr && *named != '\0') return named;
  return vorlan_test::DataPath("query/cases.tsv");
}

// Returns one column more than there are tabs and keeps empty ones: "a\t\tb" gives "a", "" and
// "b".
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> columns;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    columns.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return columns;
    start = tab + 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Windows-1252 with the escapes resolved; false for an unknown escape.
bool DecodeColumn(const std::string& utf8, std::string& out) {
  // The conversion comes before the escapes, so \xHH puts a raw byte into the result that no
  // conversion touches: \xE4 becomes byte 0xE4.
  const std::string ansi = AnsiFromUtf8(utf8);
  out.clear();
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\\') {
      out.push_back(ansi[i]);
      continue;
    }
    // A lone backslash at the end of a column has nothing to escape and fails.
    if (++i >= ansi.size()) return false;
    switch (ansi[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'x': {
        // Exactly two hex digits are needed; a missing or wrong one counts as -1 and fails the
        // column. \xE4 gives 14 * 16 + 4 = 228.
        const int high = i + 1 < ansi.size() ? HexDigit(ansi[i + 1]) : -1;
        const int low = i + 2 < ansi.size() ? HexDigit(ansi[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<char>(high * 16 + low));
        // Leaves i on the second digit; the loop's own ++i then steps past it.
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

bool DecodeOptional(const std::string& column, std::optional<std::string>& out) {
  // The raw column is compared, before escapes are resolved, so \x2D still asks for a literal "-"
  // to be checked.
  if (column == "-") {
    out.reset();
    return true;
  }
  std::string decoded;
  if (!DecodeColumn(column, decoded)) return false;
  out = decoded;
  return true;
}

TEST(QueryCases, EveryRowMatches) {
  const std::string path = CaseFilePath();
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << path;
  const auto modes = query_test::QueryCaseModes();

  std::string line;
  int lineNumber = 0, cases = 0, mismatches = 0;
  bool header = false;
  while (std::getline(file, line)) {
    ++lineNumber;
    // The file is opened in binary, so a CRLF line end leaves its carriage return here; it would
    // spoil the last column and the header comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> columns = SplitTabs(line);
    if (!header) {
      ASSERT_EQ(line, "mode\ttext\toutcome\texpected\tposition\ttoken")
          << path << " line " << lineNumber << ": not the header";
      header = true;
      continue;
    }
    ++cases;
    CaseRow row;
    row.line = lineNumber;
    std::string detail;
    // Stands for the branches below that just set detail; a mode that is found overwrites it.
    CaseResult result = CaseResult::Malformed;
    if (columns.size() != 6) {
      detail = "expected 6 columns, found " + std::to_string(columns.size());
    } else if (!DecodeColumn(columns[0], row.mode) || !DecodeColumn(columns[1], row.text) ||
               !DecodeColumn(columns[2], row.outcome) ||
               !DecodeOptional(columns[3], row.expected) ||
               !DecodeOptional(columns[4], row.position) ||
               !DecodeOptional(columns[5], row.token)) {
      detail = "unknown escape";
    } else if (auto mode = modes.find(row.mode); mode == modes.end()) {
      detail = "unknown mode '" + row.mode + "'";
    } else {
      result = mode->second(row, detail);
    }
    // Failing rows are printed and counted instead of asserted, so one run reports them all and
    // the rows after a failure still run.
    if (result == CaseResult::Match) continue;
    ++mismatches;
    std::printf("line %d: %s%s\n", lineNumber,
                result == CaseResult::Malformed ? "malformed row: " : "",
                Utf8FromAnsi(detail).c_str());
  }
  std::printf("query cases: %d cases, %d mismatches\n", cases, mismatches);
  // A table of comments or a header alone would otherwise pass with zero mismatches.
  EXPECT_GT(cases, 0) << path << " holds no cases";
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
