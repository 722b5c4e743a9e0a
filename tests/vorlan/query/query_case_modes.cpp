// The modes of the query case table: expr (a plain QueryExpr), fields (a
// QueryExpr whose fields hold what was written to them) and strip
// (StripQueryComments).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/vorlan/query/case_environment.h"
#include "tests/vorlan/query/query_cases.h"

namespace query_test {

namespace {

// Fields read as "F" and their index until a row writes them.
class FieldQuery : public QueryExpr {
 public:
  // The fallback string is a temporary that lives only to the end of this statement, so NewText
  // has to take its text within the same expression. An unwritten field 2 reads as "F2".
  QX_Message GetField(char*& out, int index) override {
    auto written = Fields.find(index);
    out = QX_Utilities::NewText(written != Fields.end() ? written->second.c_str()
                                                        : ("F" + std::to_string(index)).c_str());
    return nullptr;
  }
  // Accepts any index and keeps the text unconverted, so a row sees exactly what it wrote.
  QX_Message SetField(int index, const char* text) override {
    Fields[index] = text;
    return nullptr;
  }
  std::map<int, std::string> Fields;
};

// Gives success a text of its own, so that a missing message can be compared and reported like any
// other.
std::string Shown(QX_Message message) { return message != nullptr ? message : "(no message)"; }

// A column the row leaves out is not checked and never differs. Differences are appended to
// detail, separated by "; ", so one row can report several.
bool Differs(const std::optional<std::string>& expected, const std::string& actual,
             const char* what, std::string& detail) {
  if (!expected || *expected == actual) return false;
  detail += std::string(detail.empty() ? "" : "; ") + what + " '" + actual + "', expected '" +
            *expected + "'";
  return true;
}

// Works on any QueryExpr, so the modes differ only in the query they pass in. The outcome is
// checked before anything is compiled: a misspelt one makes the row Malformed, not a Mismatch.
CaseResult RunQuery(QueryExpr& query, const CaseRow& row, std::string& detail) {
  detail.clear();
  const std::string& outcome = row.outcome;
  if (outcome != "value" && outcome != "true" && outcome != "false" && outcome != "compile" &&
      outcome != "evaluate") {
    detail = "unknown outcome '" + outcome + "'";
    return CaseResult::Malformed;
  }
  const QX_Message compiled = query.Compile(row.text.c_str());
  if (outcome == "compile") {
    bool differs = Differs(row.expected, Shown(compiled), "message", detail);
    // |= has no short circuit, so position and token are compared and reported even when the
    // message already differs.
    differs |= Differs(row.position, std::to_string(query.GetErrorPos()), "position", detail);
    differs |= Differs(row.token, query.GetErrorToken(), "token", detail);
    if (differs) detail = "«" + row.text + "»: " + detail;
    return differs ? CaseResult::Mismatch : CaseResult::Match;
  }
  // The other outcomes need a query that compiles, so a failure here is a mismatch even for
  // "evaluate", which expects its error later.
  if (compiled != nullptr) {
    detail = "«" + row.text + "»: compile failed: " + compiled + " at " +
             std::to_string(query.GetErrorPos()) + " '" + query.GetErrorToken() + "'";
    return CaseResult::Mismatch;
  }
  if (outcome == "true" || outcome == "false") {
    bool result = false;
    if (QX_Message message = query.EvaluateBool(result)) {
      detail = "«" + row.text + "»: evaluation failed: " + message;
      return CaseResult::Mismatch;
    }
    if (result == (outcome == "true")) return CaseResult::Match;
    detail = "«" + row.text + "»: " + (result ? "true" : "false") + ", expected " + outcome;
    return CaseResult::Mismatch;
  }
  char* text = nullptr;
  const QX_Message message = query.EvaluateString(text);
  // Takes ownership before the message is examined, so the text is freed on every return below.
  std::unique_ptr<char[]> owned(text);
  bool differs;
  if (outcome == "value") {
    if (message != nullptr) {
      detail = "«" + row.text + "»: evaluation failed: " + message;
      return CaseResult::Mismatch;
    }
    differs = Differs(row.expected, text, "value", detail);
  } else {
    // An evaluation that succeeds shows as "(no message)" and so differs from any error text the
    // row expects.
    differs = Differs(row.expected, Shown(message), "message", detail);
  }
  if (differs) detail = "«" + row.text + "»: " + detail;
  return differs ? CaseResult::Mismatch : CaseResult::Match;
}

CaseResult RunExpr(const CaseRow& row, std::string& detail) {
  // Declared before the query and therefore destroyed after it, as DefineCaseNames requires, since
  // the query keeps a pointer to it. Both are new for each row, so the count of "calls" starts at
  // 0 every time.
  CaseFunctions functions;
  QueryExpr query;
  DefineCaseNames(query, functions);
  return RunQuery(query, row, detail);
}

// Needs a FieldQuery because these rows read and write fields; the steps are otherwise those of
// RunExpr.
CaseResult RunFields(const CaseRow& row, std::string& detail) {
  CaseFunctions functions;
  FieldQuery query;
  DefineCaseNames(query, functions);
  return RunQuery(query, row, detail);
}

CaseResult RunStrip(const CaseRow& row, std::string& detail) {
  if (row.outcome != "text") {
    detail = "unknown outcome '" + row.outcome + "' for strip";
    return CaseResult::Malformed;
  }
  std::string text = row.text;
  std::vector<int> map;
  StripQueryComments(text, &map);
  std::string positions;
  // Writes the map as the table's position column has it: entries 0, 1 and 6 become "0,1,6". Only
  // positions that have a character left in the stripped text are listed.
  for (size_t i = 0; i < text.size() && i < map.size(); ++i)
    positions += (i == 0 ? "" : ",") + std::to_string(map[i]);
  bool differs = Differs(row.expected, text, "text", detail);
  differs |= Differs(row.position, positions, "map", detail);
  if (differs) detail = "«" + row.text + "»: " + detail;
  return differs ? CaseResult::Mismatch : CaseResult::Match;
}

}  // namespace

// The keys are the mode names that rows use. AddQueryCacheModes puts "script" and "filter" into a
// map of the same type.
std::map<std::string, CaseMode> QueryCaseModes() {
  return {{"expr", RunExpr}, {"fields", RunFields}, {"strip", RunStrip}};
}

}  // namespace query_test
