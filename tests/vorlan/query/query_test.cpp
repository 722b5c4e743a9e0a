// Query language behaviour beyond the case table: hashes, definitions,
// print forms, the token buffer's limits, nesting depth and shared texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/vorlan/query/case_environment.h"
#include "vorlan/query/query.h"

namespace {

TEST(QuerySymbols, HashAndBuckets) {
  EXPECT_EQ(QX_SymbolTable::Hash("a"), 2052811u);
  EXPECT_EQ(QX_SymbolTable::Hash("a") & 511u, 203u);
  EXPECT_EQ(QX_SymbolTable::Hash("PI"), 1471612051u);
  EXPECT_EQ(QX_SymbolTable::Hash("PI") & 511u, 147u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4"), 4294374732u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4") & 511u, 332u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4") & 255u, 76u);
}

}  // namespace
