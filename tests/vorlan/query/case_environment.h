// The names every row of the query case table (and the parse fuzzer) can
// use: numbers n0, n1, n5; texts s9, s10, sa, sb, sAbc, s12abc, s1k5, sempty;
// functions cat2 (two arguments, joined), nil (no arguments, no result) and
// calls (no arguments, the count of its calls so far); the field fa (2).
#pragma once

#include <string>

#include "vorlan/query/query.h"

namespace query_test {

struct CaseFunctions {
  int calls = 0;             // calls of "calls" since the query was made
  std::string result;        // the last result handed out
  size_t maximumLength = 0;  // cat2 refuses longer results when not 0
};

// Defines the names in query (its own table). functions must outlive it.
void DefineCaseNames(QueryExpr& query, CaseFunctions& functions);

}  // namespace query_test
