// The query case table: one row per case, columns
//   mode  text  outcome  expected  position  token
// (tab-separated UTF-8; "#" lines and empty lines are skipped). Columns are
// converted to Windows-1252 and then "\\", "\t", "\n", "\r" and "\xHH" are
// resolved; a column that is exactly "-" is not checked.
//
// Each mode is a function that runs one row; new modes are added to the
// registry that QueryCaseModes builds.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace query_test {

struct CaseRow {
  int line = 0;
  std::string mode;
  std::string outcome;
  std::string text;
  // Empty when the column is "-".
  std::optional<std::string> expected, position, token;
};

enum class CaseResult { Match, Mismatch, Malformed };

// Runs one row; on Mismatch or Malformed, detail says what differed.
using CaseMode = std::function<CaseResult(const CaseRow& row, std::string& detail)>;

// The modes of the table: expr, fields, strip.
std::map<std::string, CaseMode> QueryCaseModes();

}  // namespace query_test
