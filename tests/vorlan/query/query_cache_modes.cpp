// The bound-query modes of the case table. script: a query in script mode
// over the fixture, files allowed, then the expr outcomes. filter: a query
// in filter mode; compile checks the compile message, position and token;
// true/false check Matches of the cursor's entry and the expanded text;
// evaluate wants Matches false with that message. "%TMP%" in the text and
// the expected column is a fresh folder holding hello.txt.
#include "tests/vorlan/query/query_cases.h"
#include "tests/vorlan/query/query_fixture.h"
#include "vorlan/query/query_cache.h"

namespace query_test {

namespace {

std::string Shown(QX_Message message) { return message != nullptr ? message : "(no message)"; }

bool Differs(const std::optional<std::string>& expected, const std::string& actual,
             const char* what, std::string& detail) {
  if (!expected || *expected == actual) return false;
  detail += std::string(detail.empty() ? "" : "; ") + what + " '" + actual + "', expected '" +
            *expected + "'";
  return true;
}

CaseRow InFolder(const CaseRow& row, const std::string& folder) {
  CaseRow out = row;
  out.text = WithFolder(row.text, folder);
  if (out.expected) out.expected = WithFolder(*row.expected, folder);
  return out;
}

CaseResult RunScript(const CaseRow& original, std::string& detail) {
  ScratchFolder folder;
  const CaseRow row = InFolder(original, folder.path);
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, "", true);
  query.allowExternalAccess = true;
  return RunQuery(query, row, detail);
}

CaseResult RunFilter(const CaseRow& original, std::string& detail) {
  ScratchFolder folder;
  const CaseRow row = InFolder(original, folder.path);
  detail.clear();
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, row.text, false);
  bool differs = false;
  if (row.outcome == "compile") {
    differs = Differs(row.expected, Shown(query.compileError), "message", detail);
    differs |= Differs(row.position, std::to_string(query.GetErrorPos()), "position", detail);
    differs |= Differs(row.token, query.GetErrorToken(), "token", detail);
  } else if (row.outcome == "true" || row.outcome == "false") {
    if (query.compileError != nullptr) {
      detail = "«" + row.text + "» («" + query.expandedText + "»): compile failed: " +
               query.compileError;
      return CaseResult::Mismatch;
    }
    const bool matches = query.Matches(fixture.db.cursor);
    if (matches != (row.outcome == "true")) {
      detail = std::string(matches ? "true" : "false") + ", expected " + row.outcome + " (" +
               Shown(query.compileError) + ")";
      differs = true;
    }
    differs |= Differs(row.expected, query.expandedText, "expanded", detail);
  } else if (row.outcome == "evaluate") {
    if (query.Matches(fixture.db.cursor)) {
      detail = "matched";
      differs = true;
    }
    differs |= Differs(row.expected, Shown(query.compileError), "message", detail);
  } else {
    detail = "unknown outcome '" + row.outcome + "' for filter";
    return CaseResult::Malformed;
  }
  if (differs) detail = "«" + row.text + "»: " + detail;
  return differs ? CaseResult::Mismatch : CaseResult::Match;
}

}  // namespace

void AddQueryCacheModes(std::map<std::string, CaseMode>& modes) {
  modes["script"] = RunScript;
  modes["filter"] = RunFilter;
}

}  // namespace query_test
