// A database linked to a MySQL table on the private server: its changes
// reach the table through the real MySQL access library, bound at run time
// from this program's folder (the output folder) as the library binds it.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "tests/support/field_description.h"
#include "tests/support/mysql_server.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/external_bindings.h"
#include "vorlan/interface/interface.h"

namespace {

using vorlan_test::Field;

// Compares the end of each loaded object's path with the given name. The leading slash in the
// argument makes it match a whole file name: for "/out/libpentavel.so" and "/libpentavel.so", n is
// 19 and m is 15, so the comparison starts at offset 4.
bool LibraryMapped(const char* file) {
  struct Search {
    const char* file;
    bool found;
  } search{file, false};
  // The lambda captures nothing because a C callback needs a plain function pointer; the search
  // state travels through the data pointer instead. Returning 0 continues the walk, and found is
  // never set back to false. The length test keeps name + n - m from pointing before the string
  // when a path is shorter than the suffix.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search& s = *static_cast<Search*>(data);
        const char* name = info->dlpi_name;
        const size_t n = std::strlen(name), m = std::strlen(s.file);
        if (n >= m && std::strcmp(name + n - m, s.file) == 0) s.found = true;
        return 0;
      },
      &search);
  return search.found;
}

// Here the link is wired by hand, without an import: the access library opens the connection, a
// database with matching fields is built, and the external members then join the two. The server
// object has its own way to run queries, so the checks don't depend on the link under test.
class MySQLLink : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_MYSQL(server);
    ASSERT_TRUE(server.Run(
        "CREATE TABLE kunden (ID INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(40), Seit DATE)"));
    ASSERT_TRUE(PentavelLibrary().Load());
    int rows = -1;
    // One call yields two handles, the connection in link and the query's result in result. The
    // fixture keeps both so that a test can probe them after the database is closed.
    ASSERT_EQ(PentavelLibrary().MySQLSelectInfo("", server.database().c_str(),
                                                "SELECT * FROM kunden", server.user().c_str(),
                                                server.password().c_str(), &rows, nullptr, 1,
                                                &link, &result),
              1);
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    // The order follows the table's columns, and the tests rely on it: index 1 is Name and index 2
    // is Seit in the VORLAN_SetData calls.
    FieldDescription id = Field("ID", 1, 2), name = Field("Name"), since = Field("Seit", 5);
    VORLAN_AddField(db, &id, -1, 1);
    VORLAN_AddField(db, &name, -1, 1);
    VORLAN_AddField(db, &since, -1, 1);
    TDBManager* database = DatabasePool().Find(db);
    // Set only after the fields are in place, so the fields are added while the database is not
    // yet marked as linked.
    database->mySqlLink = 1;
    database->externalLink = link;
    database->externalTable = "kunden";
    database->identityColumn = "ID";
    database->externalDataSource = server.database();
  }
  void TearDown() override {
    if (db) VORLAN_CloseDB(db);
  }
  std::string One(const std::string& query) {
    auto rows = server.Query(query);
    if (rows.size() != 1 || rows[0].empty()) return "<none>";
    return rows[0][0] ? *rows[0][0] : "<null>";
  }

  vorlan_test::TestMySQL server;
  int32_t link = 0, result = 0;
  VORLAN_DB db = nullptr;
};

TEST_F(MySQLLink, ChangesReachTheTable) {
  const int entry = VORLAN_AddRecord(db, -1, "Meier", 0, "Meier", 1, 1, nullptr);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM kunden"), "1");
  // The table is new, so its first automatic ID is 1. The record has to take over that number, and
  // the later queries with ID = 1 count on it.
  EXPECT_EQ(DatabasePool().Find(db)->GetEntry(entry)->externalRowId, 1);
  char message[256] = {};
  ASSERT_EQ(VORLAN_SetData(db, 1, "Größe €", entry, 1, message, nullptr), 1) << message;
  ASSERT_EQ(VORLAN_SetData(db, 2, "29.02.2004", entry, 1, message, nullptr), 1) << message;
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows; unsplit, \x9f and the "e" would be read as one escape.
  EXPECT_EQ(One("SELECT Name FROM kunden WHERE ID = 1"), "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");
  // A leap day written day first must arrive as the same date in the server's year-month-day form.
  EXPECT_EQ(One("SELECT Seit FROM kunden WHERE ID = 1"), "2004-02-29");
  ASSERT_EQ(VORLAN_DeleteRecord(db, entry, 0, 0, nullptr, 1), 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM kunden"), "0");

  // The pass-through, with a parameter, through the database's link.
  const char* statement = "INSERT INTO kunden (Name) VALUES (?)";
  // One entry for the single question mark. The statement and this array are handed over as
  // integers holding their addresses, so both must stay alive during the call.
  const char* parameters[] = {"Schulz"};
  PentavelSqlResult answer;
  EXPECT_EQ(VORLAN_ExecSQL(db, reinterpret_cast<intptr_t>(statement),
                           reinterpret_cast<intptr_t>(parameters), 1, 0, 0,
                           reinterpret_cast<intptr_t>(&answer)),
            1)
      << answer.error;
  EXPECT_EQ(answer.affectedRows, 1);
  // The row is looked up by the reported insertId, which checks that number too and avoids
  // assuming which ID the server assigns after the earlier delete.
  EXPECT_EQ(One("SELECT Name FROM kunden WHERE ID = " + std::to_string(answer.insertId)), "Schulz");

  // Closing releases the link and its result.
  ASSERT_EQ(VORLAN_CloseDB(db), 1);
  db = nullptr;
  char* value = nullptr;
  // Both calls are expected to return 0 because closing the database has already given up the
  // handles; deleting a live connection returns 1, as the next test shows.
  EXPECT_EQ(PentavelLibrary().MySQLGetFieldValue(result, 0, 0, &value), 0);
  EXPECT_EQ(PentavelLibrary().MySQLDeleteCon(link), 0);
}

TEST_F(MySQLLink, FailuresReportAndKeepTheRecordOut) {
  // A dead link: the record is refused, nothing reaches the table.
  ASSERT_EQ(PentavelLibrary().MySQLDeleteCon(link), 1);
  // The connection was deleted behind the database's back, so the insert can't succeed. A negative
  // result means no record index was handed out, and the count confirms the table stayed empty.
  EXPECT_LT(VORLAN_AddRecord(db, -1, "Meier", 0, "Meier", 1, 1, nullptr), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM kunden"), "0");
}

// Needs no server, so it uses no fixture. The library is freed first because an earlier test in
// the same process may have left it loaded, and the null checks would then see old bindings.
TEST(Bindings, NoClientLibraryLoadsNothing) {
  PentavelLibrary().Free();
  SetMysqlClientLibraryForTest("");
  EXPECT_FALSE(PentavelLibrary().Load());
  EXPECT_EQ(PentavelLibrary().module, nullptr);
  EXPECT_EQ(PentavelLibrary().MySQLExecuteSQL, nullptr);
  EXPECT_FALSE(ExternalLibraries().LoadPentavel());
  // Tried again at the next use.
  SetMysqlClientLibraryForTest(nullptr);
  // The earlier failure must not stick. Loading through ExternalLibraries also fills the function
  // pointers seen through PentavelLibrary, so both lead to the same bindings.
  EXPECT_TRUE(ExternalLibraries().LoadPentavel());
  EXPECT_NE(PentavelLibrary().MySQLExecuteSQL, nullptr);
  EXPECT_TRUE(LibraryMapped("/libpentavel.so"));
  PentavelLibrary().Free();
  // Looks at the process's real mappings, so clearing the pointers alone would not pass. The
  // library stays unloaded afterwards, and the fixture's SetUp calls Load for itself.
  EXPECT_FALSE(LibraryMapped("/libpentavel.so"));
}

}  // namespace
