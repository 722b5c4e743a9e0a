// The exchange library's binding of the MySQL access library, loaded from
// this program's folder (the output folder) and used as an import reads a
// MySQL source.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelmora/pentavel_library.h"
#include "tests/support/mysql_server.h"

namespace {

// Loads the library through PentavelLibrary(), runs a kept select through its function pointers
// and reads the rows back, then checks what a failed load leaves behind. Column names arrive
// through a plain callback and gather in this vector, which nothing clears, so the comparison fits
// one select per process. Both tests take the library object by reference and end by freeing it.
std::vector<std::string> g_names;
void Column(int16_t, const char* name) { g_names.push_back(name); }

TEST(KelmoraPentavelBinding, LoadsAllNamesAndReadsAKeptResult) {
  vorlan_test::TestMySQL server;
  VORLAN_REQUIRE_MYSQL(server);
  ASSERT_TRUE(server.Run("CREATE TABLE t (id INT, name VARCHAR(9))"));
  ASSERT_TRUE(server.Run("INSERT INTO t VALUES (1, 'eins'), (2, NULL)"));
  CPentavelLibrary& library = PentavelLibrary();
  ASSERT_TRUE(library.Load());
  ASSERT_NE(library.MySQLExecuteSQL, nullptr);
  int rows = 0;
  int32_t link = 0, result = 0;
  ASSERT_EQ(library.MySQLSelectInfo("", server.database().c_str(), "SELECT id, name FROM t",
                                    server.user().c_str(), server.password().c_str(), &rows,
                                    Column, 1, &link, &result),
            1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(g_names, (std::vector<std::string>{"id", "name"}));
  char* value = nullptr;
  ASSERT_EQ(library.MySQLGetFieldValue(result, 0, 1, &value), 1);
  EXPECT_STREQ(value, "eins");
  library.MySQLDeleteFieldValue(value);
  // The call answers 1 for a NULL field too, so the return value tells failure from NULL, not the
  // pointer.
  ASSERT_EQ(library.MySQLGetFieldValue(result, 1, 1, &value), 1);
  EXPECT_EQ(value, nullptr);  // NULL: an empty field
  EXPECT_EQ(library.MySQLDeleteCon(link), 1);
  library.Free();
}

TEST(KelmoraPentavelBinding, NoClientLibraryLoadsNothing) {
  CPentavelLibrary& library = PentavelLibrary();
  // Starts unloaded, so a module left from before cannot satisfy the Load below.
  library.Free();
  SetMysqlClientLibraryForTest("");
  EXPECT_FALSE(library.Load());
  EXPECT_EQ(library.module, nullptr);
  SetMysqlClientLibraryForTest(nullptr);
  // Once the override is taken back with null, the same object loads again: a failed Load does not
  // stick.
  EXPECT_TRUE(library.Load());
  library.Free();
}

}  // namespace
