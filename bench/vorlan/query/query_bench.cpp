// «@0 > 100 and @1 *= "er";» over 1,000,000 rows of a number with two
// decimals and a name: the query language reading its fields as texts from
// an in-memory table, and SQLite counting the same rows with WHERE.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vorlan/query/query.h"

namespace {

// Runs one filter over the same generated rows in the query language and in SQLite. The rows are
// made once from a fixed seed, so both sides and repeated runs see the same data and their
// "matches" counters can be compared. TableQuery links the compiled expression to the table: the
// benchmark sets its current row and evaluates, and the expression fetches the fields through the
// overrides.
constexpr int kRows = 1000000;

// Three parallel columns; one index means the same row in each. values repeats amounts as numbers
// so that SQLite can be loaded without parsing text.
struct Rows {
  std::vector<std::string> amounts;  // "123.45"
  std::vector<double> values;
  std::vector<std::string> names;
};

const Rows& TestRows() {
  static const Rows rows = [] {
    // Five of the ten names contain "er": Meier, Fischer, Wagner, Becker and Richter.
    static const char* const names[] = {"Meier",    "Schmidt", "Fischer", "Wagner", "Becker",
                                        "Hoffmann", "Koch",    "Richter", "Wolf",   "Braun"};
    Rows made;
    made.amounts.reserve(kRows);
    made.values.reserve(kRows);
    made.names.reserve(kRows);
    unsigned state = 12345;
    for (int i = 0; i < kRows; ++i) {
      // Unsigned arithmetic wraps, so the sequence is well defined. From 12345 the first state is
      // 3554416254, which gives 4438 cents, "44.38", and name index 5, "Hoffmann".
      state = state * 1103515245u + 12345u;
      const int cents = static_cast<int>((state >> 8) % 20000);
      char text[32];
      // %02d keeps the leading zero: 105 cents become "1.05", not "1.5". Amounts run from 0.00 to
      // 199.99.
      std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
      made.amounts.emplace_back(text);
      made.values.push_back(cents / 100.0);
      made.names.emplace_back(names[(state >> 4) % 10]);
    }
    return made;
  }();
  return rows;
}

// A query whose fields 0 and 1 are the current row's columns.
class TableQuery : public QueryExpr {
 public:
  explicit TableQuery(const Rows& rows) : Table(rows) {}
  // Hands out a new[] copy through `out`; a null return reports success. Index 0 is the amount,
  // and any other index reads the name.
  QX_Message GetField(char*& out, int index) override {
    const std::string& text = index == 0 ? Table.amounts[Row] : Table.names[Row];
    out = new char[text.size() + 1];
    text.copy(out, text.size());
    // string::copy writes no terminator, so it is added in the extra byte.
    out[text.size()] = '\0';
    return nullptr;
  }
  // The table's texts stay put while a row is evaluated: they are handed
  // over in place.
  bool PeekField(int index, const char*& text) override {
    text = (index == 0 ? Table.amounts[Row] : Table.names[Row]).c_str();
    return true;
  }
  // A reference, so the rows have to outlive the query; TestRows() returns a static object.
  const Rows& Table;
  size_t Row = 0;
};

void BM_FilterExpression(benchmark::State& state) {
  const Rows& rows = TestRows();
  TableQuery query(rows);
  // Compiled once outside the loop, so the timing covers evaluation alone. A non-null result is an
  // error message.
  if (query.Compile("@0 > 100 and @1 *= \"er\";") != nullptr) {
    state.SkipWithError("compile failed");
    return;
  }
  int64_t matches = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter is the count of one pass and not a sum over iterations.
    matches = 0;
    for (size_t row = 0; row < rows.names.size(); ++row) {
      query.Row = row;
      // Starts as false for each row, so no result carries over from the row before.
      bool result = false;
      query.EvaluateBool(result);
      matches += result;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FilterExpression)->Unit(benchmark::kMillisecond);

void BM_SqliteFilter(benchmark::State& state) {
  const Rows& rows = TestRows();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t(amount REAL, name TEXT)", nullptr, nullptr, nullptr);
  // One transaction around the inserts spares a commit per row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  for (size_t row = 0; row < rows.names.size(); ++row) {
    sqlite3_bind_double(insert, 1, rows.values[row]);
    // SQLITE_STATIC makes SQLite use the text without copying it, which works because the rows
    // outlive the statement.
    sqlite3_bind_text(insert, 2, rows.names[row].c_str(), -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* count = nullptr;
  // instr is case-sensitive and returns a position counted from 1, or 0 when the text is not
  // found. An amount of exactly 100 does not match.
  sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE amount > 100 AND instr(name, 'er') > 0", -1,
                     &count, nullptr);
  int64_t matches = 0;
  for (auto _ : state) {
    // A statement that has been stepped must be reset before it can run again.
    sqlite3_reset(count);
    if (sqlite3_step(count) == SQLITE_ROW) matches = sqlite3_column_int64(count, 0);
    benchmark::DoNotOptimize(matches);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteFilter)->Unit(benchmark::kMillisecond);

}  // namespace
