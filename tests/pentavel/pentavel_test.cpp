// The MySQL access library against the private server of the test run.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pentavel/pentavel_api.h"
#include "tests/support/mysql_server.h"
#include "tests/support/test_support.h"

using vorlan_test::TestMySQL;

namespace {

// Column callbacks are plain functions; one test runs at a time per process.
std::vector<std::pair<int16_t, std::string>> g_columns;
// Only appends, so a new query must empty g_columns first, as Select does. The name is copied into
// a string and does not depend on the caller's pointer.
void CollectColumn(int16_t type, const char* name) { g_columns.emplace_back(type, name); }

// Holds the server and the list of kept connections, which TearDown closes. A test may close a
// link itself, because a second MySQLDeleteCon on the same id just answers 0.
class Pentavel : public ::testing::Test {
 protected:
  void SetUp() override { VORLAN_REQUIRE_MYSQL(server); }
  void TearDown() override {
    for (int32_t link : links) MySQLDeleteCon(link);
  }

  // A kept query and its connection.
  struct Kept {
    int ok = 0;
    // No query has -1 rows, so a call that leaves the count alone can be seen.
    int rows = -1;
    int32_t link = 0;
    int32_t result = 0;
  };
  // Passes the login data on each call, so every query stands on its own. With keep at 1 the link
  // and the result stay usable after the call; with 0 both ids come back as 0.
  Kept Select(const std::string& statement, int keep = 1) {
    Kept kept;
    g_columns.clear();
    kept.ok = MySQLSelectInfo("", server.database().c_str(), statement.c_str(),
                              server.user().c_str(), server.password().c_str(), &kept.rows,
                              CollectColumn, keep, &kept.link, &kept.result);
    // A link of 0 names no connection: the query failed or nothing was kept, and there is nothing
    // to close later.
    if (kept.link) links.push_back(kept.link);
    return kept;
  }
  // A link on the test database, as a keep-1 import makes one.
  int32_t Link() { return Select("SELECT 1").link; }

  // One value of a kept result; "<null>" for NULL, "<fail>" on failure.
  static std::string Value(int32_t result, int row, int column) {
    // Not null at the start, so a success that forgets to set the pointer cannot pass for a NULL
    // field.
    char* value = reinterpret_cast<char*>(1);
    if (!MySQLGetFieldValue(result, row, column, &value)) return "<fail>";
    if (!value) return "<null>";
    // The text is copied before the library takes its memory back on the next line.
    std::string text = value;
    MySQLDeleteFieldValue(value);
    return text;
  }
  std::string One(const std::string& query) {
    auto rows = server.Query(query);
    if (rows.size() != 1 || rows[0].empty()) return "<none>";
    return rows[0][0] ? *rows[0][0] : "<null>";
  }

  // As a member it is destroyed after TearDown, so the links are closed while it still exists.
  TestMySQL server;
  std::vector<int32_t> links;
  // Many calls pass its size as a plain 1024, so the array and those numbers must change together.
  char error[1024] = {};
};

TEST_F(Pentavel, ColumnTypesInOdbcCodes) {
  ASSERT_TRUE(server.Run(
      "CREATE TABLE types (a TINYINT, b SMALLINT, c YEAR, d INT, e MEDIUMINT, f BIGINT, g FLOAT,"
      " h DOUBLE, i DECIMAL(10,2), j DATE, k TIME, l DATETIME, m TIMESTAMP NULL, n BIT(1),"
      " o CHAR(3), p VARCHAR(20), q TEXT, r BINARY(4), s VARBINARY(8), t BLOB)"));
  ASSERT_TRUE(server.Run("INSERT INTO types (a) VALUES (1), (2), (3)"));
  // Even when nothing is kept, the row count and the column callback are still served.
  Kept kept = Select("SELECT * FROM types", 0);
  ASSERT_EQ(kept.ok, 1);
  EXPECT_EQ(kept.rows, 3);
  EXPECT_EQ(kept.link, 0);  // keep 0 keeps nothing
  EXPECT_EQ(kept.result, 0);
  // Several server types share a code: YEAR comes as the small integer 5, MEDIUMINT as 4, DATETIME
  // and TIMESTAMP both as 11. The date codes are the older 9 to 11, not the 91 to 93 of ODBC 3.
  const std::vector<std::pair<int16_t, std::string>> expected = {
      {-6, "a"}, {5, "b"}, {5, "c"},  {4, "d"},  {4, "e"},  {-5, "f"}, {7, "g"},
      {8, "h"},  {3, "i"}, {9, "j"},  {10, "k"}, {11, "l"}, {11, "m"}, {-7, "n"},
      {1, "o"},  {12, "p"}, {-1, "q"}, {-2, "r"}, {-3, "s"}, {-4, "t"}};
  EXPECT_EQ(g_columns, expected);
}

TEST_F(Pentavel, ValuesAreTheServersTexts) {
  ASSERT_TRUE(server.Run(
      "CREATE TABLE v (id INT PRIMARY KEY, d DATE, t TIME, dt DATETIME, x DECIMAL(10,2),"
      " s VARCHAR(20) CHARACTER SET utf8mb4, b VARBINARY(4), n BIT(1), z INT)"));
  // Written over a UTF-8 connection: "Größe €".
  ASSERT_TRUE(server.Run(
      "INSERT INTO v VALUES (1, '2004-02-29', '08:15:00', '2004-02-29 08:15:00', 12.5,"
      " 'Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac', 'ab', b'1', NULL)"));
  Kept kept = Select("SELECT d, t, dt, x, s, b, n, z FROM v");
  ASSERT_EQ(kept.ok, 1);
  ASSERT_EQ(kept.rows, 1);
  ASSERT_NE(kept.result, 0);
  // The server pads 12.5 to the two decimals of its column. The VARBINARY field reads as an empty
  // text although it holds 'ab', and the BIT comes as the digit 1.
  const std::vector<std::string> expected = {"2004-02-29", "08:15:00", "2004-02-29 08:15:00",
                                             "12.50", "Größe €", "", "1", "<null>"};
  for (int column = 0; column < 8; ++column)
    EXPECT_EQ(Value(kept.result, 0, column), expected[column]) << column;
  // With one row and eight columns the valid indexes are row 0 and columns 0 to 7. One past either
  // end and a negative row fail, which Value keeps apart from NULL.
  EXPECT_EQ(Value(kept.result, 1, 0), "<fail>");
  EXPECT_EQ(Value(kept.result, 0, 8), "<fail>");
  EXPECT_EQ(Value(kept.result, -1, 0), "<fail>");
}

TEST_F(Pentavel, NewUpdateAndDeleteRows) {
  ASSERT_TRUE(server.Run(
      "CREATE TABLE r (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), at DATETIME,"
      " day DATE, clock TIME, note VARCHAR(10))"));
  const int32_t link = Link();
  ASSERT_NE(link, 0);
  int key = -1;
  const char* db = server.database().c_str();
  // A row is built over several calls: the two numbers after the column name mark the first and
  // the last call of the series. This one opens the row with 1, 0, the middle ones pass 0, 0, and
  // a row of a single column passes 1, 1.
  EXPECT_EQ(MySQLNewRec(link, db, "r", "id", "text", "Größe €", "name", 1, 0, error, 1024, &key), 1);
  // Times travel as day, month, year, hour, minute, second and a seventh field, parted by dots, so
  // this becomes 2004-02-29 08:15:30. A "date" stores just the first three fields and a "time" the
  // fourth to sixth; the others are filled with 0 here.
  EXPECT_EQ(MySQLNewRec(link, db, "r", "id", "datetime", "29.2.2004.8.15.30.0", "at", 0, 0, error,
                        1024, &key),
            1);
  EXPECT_EQ(MySQLNewRec(link, db, "r", "id", "date", "1.3.2004.0.0.0.0", "day", 0, 0, error, 1024,
                        &key),
            1);
  EXPECT_EQ(MySQLNewRec(link, db, "r", "id", "time", "0.0.0.23.59.58.0", "clock", 0, 0, error,
                        1024, &key),
            1);
  EXPECT_EQ(key, -1);  // nothing written before the last call
  EXPECT_EQ(One("SELECT COUNT(*) FROM r"), "0");
  // The last flag sends the collected columns as one row. Only now is the key set, here to the
  // first AUTO_INCREMENT value, 1.
  EXPECT_EQ(MySQLNewRec(link, db, "r", "id", "", "", "note", 0, 1, error, 1024, &key), 1) << error;
  EXPECT_EQ(key, 1);
  EXPECT_STREQ(error, "");
  auto rows = server.Query("SELECT name, at, day, clock, note FROM r");
  ASSERT_EQ(rows.size(), 1u);
  // The literal is split after \x9f because the following e is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(*rows[0][0], "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");  // UTF-8 to a UTF-8 reader
  EXPECT_EQ(*rows[0][1], "2004-02-29 08:15:30");
  EXPECT_EQ(*rows[0][2], "2004-03-01");
  EXPECT_EQ(*rows[0][3], "23:59:58");
  EXPECT_FALSE(rows[0][4].has_value());  // empty is NULL

  EXPECT_EQ(MySQLUpdateRec(link, db, "r", "id", 1, "text", "neu", "name", 1, 1, error, 1024), 1)
      << error;
  EXPECT_EQ(One("SELECT name FROM r WHERE id = 1"), "neu");
  // A key that matches no row is a failure with a text, not a success that changed nothing.
  EXPECT_EQ(MySQLUpdateRec(link, db, "r", "id", 99, "text", "x", "name", 1, 1, error, 1024), 0);
  EXPECT_STREQ(error, "Der Datensatz wurde nicht gefunden!");
  // An unchanged value still counts as the one row found.
  EXPECT_EQ(MySQLUpdateRec(link, "", "r", "id", 1, "text", "neu", "name", 1, 1, error, 1024), 1);

  EXPECT_EQ(MySQLDelRec(link, db, "r", "id", 99, error, 1024), 0);
  EXPECT_STREQ(error, "Der Datensatz wurde nicht gefunden!");
  EXPECT_EQ(MySQLDelRec(link, db, "r", "id", 1, error, 1024), 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM r"), "0");

  // A success with a server warning leaves it in the buffer.
  ASSERT_TRUE(server.Run("CREATE TABLE w (id INT AUTO_INCREMENT PRIMARY KEY, x DECIMAL(10,2))"));
  key = -1;
  // Emptied first, so the text found afterwards can only come from the next call.
  std::memset(error, 0, sizeof error);
  // The column keeps two decimals, so 1.005 loses one. The server stores the shortened value with
  // a warning, and the call still answers 1, which is why a caller has to look at the buffer after
  // a success as well.
  EXPECT_EQ(MySQLNewRec(link, db, "w", "id", "", "1.005", "x", 1, 1, error, 1024, &key), 1);
  // rfind with position 0 can match at the start only, so this checks the prefix and leaves the
  // server's own wording open.
  EXPECT_EQ(std::string(error).rfind("MySQL-Warnung 1265: ", 0), 0u) << error;
  std::memset(error, 0, sizeof error);
  // Uses the key the insert above returned, so it also shows that this key finds the new row.
  EXPECT_EQ(MySQLUpdateRec(link, db, "w", "id", key, "", "2.006", "x", 1, 1, error, 1024), 1);
  EXPECT_EQ(std::string(error).rfind("MySQL-Warnung 1265: ", 0), 0u) << error;

  // Without AUTO_INCREMENT the new key is the largest one.
  ASSERT_TRUE(server.Run("CREATE TABLE m (k INT, name VARCHAR(10))"));
  ASSERT_TRUE(server.Run("INSERT INTO m VALUES (7, 'a'), (7, 'b')"));
  key = -1;
  EXPECT_EQ(MySQLNewRec(link, db, "m", "k", "", "40", "k", 1, 0, error, 1024, &key), 1);
  EXPECT_EQ(MySQLNewRec(link, db, "m", "k", "text", "c", "name", 0, 1, error, 1024, &key), 1);
  // The table holds 7, 7 and the new 40, so the largest key is the row just written.
  EXPECT_EQ(key, 40);
  // Two rows with one key: nothing changes.
  EXPECT_EQ(MySQLUpdateRec(link, db, "m", "k", 7, "text", "z", "name", 1, 1, error, 1024), 0);
  EXPECT_STREQ(error, "Die Datensatzidentität ist nicht eindeutig!");
  EXPECT_EQ(MySQLDelRec(link, db, "m", "k", 7, error, 1024), 0);
  EXPECT_STREQ(error, "Die Datensatzidentität ist nicht eindeutig!");
  // Joining both names in a fixed order lets one query show that neither row was renamed or
  // deleted.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(name ORDER BY name) FROM m WHERE k = 7"), "a,b");
}

TEST_F(Pentavel, MalformedDatesFailAndWriteNothing) {
  ASSERT_TRUE(server.Run("CREATE TABLE d (id INT AUTO_INCREMENT PRIMARY KEY, at DATETIME)"));
  const int32_t link = Link();
  const char* db = server.database().c_str();
  struct Case {
    const char* type;
    const char* value;
  };
  // Each case breaks one rule: too few fields, a letter for the day, month 13, hour 24, an eighth
  // field, the 31st of February and a negative day.
  for (const Case& c : {Case{"datetime", "29.2.2004"}, Case{"datetime", "x.1.2004.0.0.0.0"},
                        Case{"date", "1.13.2004.0.0.0.0"}, Case{"time", "0.0.0.24.0.0.0"},
                        Case{"datetime", "1.1.2004.0.0.0.0.0"}, Case{"date", "31.2.2004.0.0.0.0"},
                        Case{"datetime", "-1.1.2004.0.0.0.0"}}) {
    int key = -1;
    // The buffer is shared by all cases, so without this an earlier message would satisfy the
    // check for a text.
    std::memset(error, 0, sizeof error);
    EXPECT_EQ(MySQLNewRec(link, db, "d", "id", c.type, c.value, "at", 1, 1, error, 1024, &key), 0)
        << c.value;
    EXPECT_NE(error[0], '\0') << c.value;
    EXPECT_EQ(key, -1);
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM d"), "0");
  // A bad value in the middle of a series refuses the whole row.
  int key = -1;
  EXPECT_EQ(MySQLNewRec(link, db, "d", "id", "date", "kaputt", "at", 1, 0, error, 1024, &key), 0);
  // This value alone would be fine, but the series was spoiled by the call before. The closing
  // call fails too, so a caller that looks at the last answer only still learns that no row was
  // written.
  EXPECT_EQ(MySQLNewRec(link, db, "d", "id", "", "", "at", 0, 1, error, 1024, &key), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM d"), "0");
}

TEST_F(Pentavel, NamesAndValuesStayNamesAndData) {
  // Put between backticks as it stands, this name would end the quoting and drop table t. With its
  // backtick doubled, as in the CREATE below, it is an ordinary identifier, so the calls work only
  // if the library quotes table and key names that way.
  const std::string evil = "x`; DROP TABLE t; --";
  ASSERT_TRUE(server.Run("CREATE TABLE t (id INT)"));
  ASSERT_TRUE(server.Run("CREATE TABLE `x``; DROP TABLE t; --` (`x``; DROP TABLE t; --` INT"
                         " AUTO_INCREMENT PRIMARY KEY, v VARCHAR(40))"));
  const int32_t link = Link();
  const char* db = server.database().c_str();
  int key = -1;
  EXPECT_EQ(MySQLNewRec(link, db, evil.c_str(), evil.c_str(), "text", evil.c_str(), "v", 1, 1,
                        error, 1024, &key),
            1)
      << error;
  EXPECT_EQ(key, 1);
  // The value holds a quote and a condition that is always true. It must arrive as plain text,
  // which the SELECT below compares.
  EXPECT_EQ(MySQLUpdateRec(link, db, evil.c_str(), evil.c_str(), 1, "text", "' OR 1=1 --", "v", 1,
                           1, error, 1024),
            1)
      << error;
  EXPECT_EQ(One("SELECT v FROM `x``; DROP TABLE t; --`"), "' OR 1=1 --");
  // Table t still stands, so no part of the names ran as a statement.
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                " AND TABLE_NAME = 't'"),
            "1");
  // Names that cannot be identifiers are refused before the server sees them.
  const std::string longName(65, 'a');
  for (const char* table : {"", longName.c_str()}) {
    EXPECT_EQ(MySQLNewRec(link, db, table, "id", "text", "a", "v", 1, 1, error, 1024, &key), 0);
    EXPECT_EQ(MySQLDelRec(link, db, table, "id", 1, error, 1024), 0);
  }
  EXPECT_EQ(MySQLNewRec(link, db, "t", "id", "text", "a", longName.c_str(), 1, 1, error, 1024, &key),
            0);
  // A null column name is refused like an overlong one, with 0 for an answer.
  EXPECT_EQ(MySQLNewRec(link, db, "t", "id", "text", "a", nullptr, 1, 1, error, 1024, &key), 0);
}

TEST_F(Pentavel, ReadsReadAndOneStatementRunsAtATime) {
  ASSERT_TRUE(server.Run("CREATE TABLE t (id INT)"));
  ASSERT_TRUE(server.Run("INSERT INTO t VALUES (1), (2)"));
  // The select call takes a single reading statement. Second statements, writes, table changes, a
  // file load and an empty text all fail here and give back no link.
  std::vector<std::string> refused = {"SELECT 1; DROP TABLE t", "DELETE FROM t",
                                      "INSERT INTO t VALUES (3)", "DROP TABLE t",
                                      "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t",
                                      "CREATE TABLE u (a INT)", ""};
  for (const std::string& statement : refused) {
    Kept kept = Select(statement);
    EXPECT_EQ(kept.ok, 0) << statement;
    EXPECT_EQ(kept.link, 0) << statement;
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM t"), "2");
  // A read that would write inside the read-only transaction.
  ASSERT_TRUE(server.Run("CREATE FUNCTION w() RETURNS INT MODIFIES SQL DATA"
                         " BEGIN INSERT INTO t VALUES (9); RETURN 1; END"));
  // The INSERT hides inside the function, so the statement's text looks like a plain read. The
  // count staying at 2 shows that the write was stopped when it ran.
  EXPECT_EQ(Select("SELECT w()").ok, 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM t"), "2");

  const int32_t link = Link();
  // MySQLExecuteSQL may write, so a lone INSERT is allowed there. What it refuses is more than one
  // statement in a call and the loading of a local file.
  for (const char* statement : {"SELECT 1; SELECT 2", "INSERT INTO t VALUES (5); DROP TABLE t",
                                "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t"}) {
    PentavelSqlResult result;
    EXPECT_EQ(MySQLExecuteSQL(link, reinterpret_cast<intptr_t>(statement), 0, 0, 0, 0,
                              reinterpret_cast<intptr_t>(&result)),
              0)
        << statement;
    EXPECT_NE(result.error[0], '\0');
  }
  // The INSERT before the DROP must not run either: with it the count would be 3.
  EXPECT_EQ(One("SELECT COUNT(*) FROM t"), "2");
}

// Collects what CollectRow is given. Values pile up over several queries on the same object, while
// the names are replaced with each row.
struct Rows {
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> names;
  // Number of stored rows at which the callback asks to stop. The default lies far above what the
  // tests read, so it means no stop.
  size_t stopAfter = 1000;
};
// The user value is the address of a Rows object, handed through as an integer. A NULL field comes
// as a null pointer. The answer 1 asks for the next row and 0 ends them: with stopAfter at 1 the
// first row makes the size 1, which is not below 1, so the answer is 0.
int CollectRow(intptr_t user, int columns, const char* const* values, const char* const* names) {
  Rows& rows = *reinterpret_cast<Rows*>(user);
  std::vector<std::string> row;
  rows.names.assign(names, names + columns);
  for (int i = 0; i < columns; ++i) row.push_back(values[i] ? values[i] : "<null>");
  rows.values.push_back(row);
  return rows.values.size() < rows.stopAfter ? 1 : 0;
}

TEST_F(Pentavel, ExecuteSQLWithParameters) {
  ASSERT_TRUE(server.Run("CREATE TABLE e (id INT AUTO_INCREMENT PRIMARY KEY, a VARCHAR(40), b INT)"));
  const int32_t link = Link();
  // Pointers cross this interface as integers, so nothing checks their types and the order of the
  // arguments has to be right. The parameters are a copy owned by the lambda, which keeps their
  // array alive until the call returns. Without rows no callback is passed.
  auto exec = [&](const char* sql, std::vector<const char*> parameters, Rows* rows,
                  PentavelSqlResult& result) {
    return MySQLExecuteSQL(link, reinterpret_cast<intptr_t>(sql),
                           reinterpret_cast<intptr_t>(parameters.data()),
                           static_cast<intptr_t>(parameters.size()),
                           rows ? reinterpret_cast<intptr_t>(&CollectRow) : 0,
                           reinterpret_cast<intptr_t>(rows), reinterpret_cast<intptr_t>(&result));
  };
  PentavelSqlResult result;
  // Six markers take six parameters, two for each row. A null pointer stands for NULL, and the
  // text with the quote is stored as data.
  EXPECT_EQ(exec("INSERT INTO e (a, b) VALUES (?, ?), (?, ?), (?, ?)",
                 {"Größe €", "1", nullptr, "2", "x'); DROP TABLE e; --", nullptr}, nullptr, result),
            1)
      << result.error;
  EXPECT_EQ(result.affectedRows, 3);
  // For an insert of several rows MySQL reports the first generated key, so this is 1 and not 3.
  EXPECT_EQ(result.insertId, 1);
  // No columns means that the statement gave no result set.
  EXPECT_EQ(result.columnCount, 0);
  EXPECT_EQ(One("SELECT a FROM e WHERE id = 1"), "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");

  Rows rows;
  EXPECT_EQ(exec("SELECT id, a, b FROM e WHERE id >= ? ORDER BY id", {"1"}, &rows, result), 1)
      << result.error;
  EXPECT_EQ(result.rowCount, 3);
  EXPECT_EQ(result.columnCount, 3);
  EXPECT_EQ(rows.names, (std::vector<std::string>{"id", "a", "b"}));
  EXPECT_EQ(rows.values, (std::vector<std::vector<std::string>>{
                             {"1", "Größe €", "1"}, {"2", "<null>", "2"},
                             {"3", "x'); DROP TABLE e; --", "<null>"}}));
  // A callback that answers 0 stops the rows; the call still succeeds.
  Rows first;
  first.stopAfter = 1;
  EXPECT_EQ(exec("SELECT id FROM e ORDER BY id", {}, &first, result), 1);
  EXPECT_EQ(first.values.size(), 1u);
  // Counts the rows handed to the callback, including the one it stopped at, not the three the
  // query would give.
  EXPECT_EQ(result.rowCount, 1);
  // The markers and the count must agree.
  EXPECT_EQ(exec("SELECT id FROM e WHERE id = ?", {}, nullptr, result), 0);
  EXPECT_NE(result.error[0], '\0');
  // A parameter without a marker is refused just like the marker without a parameter above.
  EXPECT_EQ(exec("SELECT id FROM e", {"1"}, nullptr, result), 0);
  // A server error in the record; no record is fine too.
  EXPECT_EQ(exec("SELECT nix FROM e", {}, nullptr, result), 0);
  // The prefix is 19 characters long; the column name and the rest of the text are left open.
  EXPECT_EQ(std::strncmp(result.error, "MySQL-Fehler 1054: ", 19), 0) << result.error;
  EXPECT_EQ(MySQLExecuteSQL(link, reinterpret_cast<intptr_t>("SELECT 1"), 0, 0, 0, 0, 0), 1);
  // A long value grows its buffer.
  const std::string longText(5000, 'q');
  EXPECT_EQ(exec("SELECT REPEAT('q', 5000), ?", {"z"}, &rows, result), 1);
  // The object still holds three rows from the earlier query, so the new one is the last.
  EXPECT_EQ(rows.values.back(), (std::vector<std::string>{longText, "z"}));
}

TEST_F(Pentavel, IdsDieWithTheirConnection) {
  ASSERT_TRUE(server.Run("CREATE TABLE t (id INT PRIMARY KEY)"));
  ASSERT_TRUE(server.Run("INSERT INTO t VALUES (1)"));
  Kept kept = Select("SELECT id FROM t");
  ASSERT_NE(kept.link, 0);
  // A connection and its result never share a number, so giving one id for the other cannot hit by
  // chance.
  ASSERT_NE(kept.result, kept.link);
  EXPECT_EQ(Value(kept.result, 0, 0), "1");
  EXPECT_EQ(MySQLDeleteCon(kept.link), 1);
  // Closing the connection took its result along, so a result must be read before its link is
  // closed.
  EXPECT_EQ(Value(kept.result, 0, 0), "<fail>");
  EXPECT_EQ(MySQLDeleteCon(kept.link), 0);
  EXPECT_EQ(MySQLDeleteCon(kept.result), 0);
  // A result id is no connection, and a new query never gets an old id.
  Kept next = Select("SELECT id FROM t");
  EXPECT_GT(next.link, kept.result);
  // Tries a closed link, its result, 0 and a number not handed out here. All of them must give the
  // same message in each call.
  for (int32_t dead : {kept.link, kept.result, 0, 99999}) {
    int key = -1;
    EXPECT_EQ(MySQLNewRec(dead, "", "t", "id", "", "2", "id", 1, 1, error, 1024, &key), 0);
    EXPECT_STREQ(error, "Die Verbindung ist nicht geöffnet!");
    EXPECT_EQ(MySQLDelRec(dead, "", "t", "id", 1, error, 1024), 0);
    PentavelSqlResult result;
    EXPECT_EQ(MySQLExecuteSQL(dead, reinterpret_cast<intptr_t>("SELECT 1"), 0, 0, 0, 0,
                              reinterpret_cast<intptr_t>(&result)),
              0);
    EXPECT_STREQ(result.error, "Die Verbindung ist nicht geöffnet!");
  }
  // An error text is cut to the caller's buffer and terminated.
  char small[8];
  // Filled without a zero byte, so the terminator found below must come from the call.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(MySQLDelRec(kept.link, "", "t", "id", 1, small, sizeof small), 0);
  // Seven characters and the terminator fill the eight bytes exactly.
  EXPECT_STREQ(small, "Die Ver");
}

TEST_F(Pentavel, FixedAnswersAndTableList) {
  EXPECT_EQ(CheckMySQLAvail(), 1);
  EXPECT_EQ(MySQLStartServer(), 0);
  EXPECT_EQ(MySQLShutDownServer(), 0);
  // Not empty beforehand, so the check below shows that the call clears it.
  char folder[16] = "alt";
  EXPECT_EQ(MySQLGetDataDir(folder, sizeof folder), 0);
  EXPECT_STREQ(folder, "");
  ASSERT_TRUE(server.Run("CREATE TABLE eins (a INT)"));
  ASSERT_TRUE(server.Run("CREATE TABLE zwei (a INT)"));
  // Static, because a lambda without captures can still reach it and so turns into the plain
  // function pointer the call takes. It outlives the test, hence the clear before use.
  static std::vector<std::string> tables;
  tables.clear();
  EXPECT_EQ(MySQLListTable("", server.database().c_str(), server.user().c_str(),
                           server.password().c_str(),
                           [](const char* table) { tables.push_back(table); }),
            1);
  EXPECT_EQ(tables, (std::vector<std::string>{"eins", "zwei"}));
}

// Whether `needle` stands in a file below `folder` (its tree, followed
// through no links).
bool FoundBelow(const std::string& folder, const std::string& needle) {
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened counts as one without the text.
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat looks at a link itself, so a link is neither folder nor plain file here and is passed
    // over; a loop of links cannot trap the recursion.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      found = FoundBelow(path, needle);
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      found = bytes.find(needle) != std::string::npos;
    }
    // Leaves at the first hit, as the next entry would overwrite found. It breaks instead of
    // returning so that the folder is still closed.
    if (found) break;
  }
  closedir(dir);
  return found;
}

TEST_F(Pentavel, WrongPasswordAndNoPasswordInFiles) {
  int rows = 7;
  // None of the outputs starts at 0, so the checks below prove that a refused login resets them
  // all.
  int32_t link = 5, result = 5;
  EXPECT_EQ(MySQLSelectInfo("", server.database().c_str(), "SELECT 1", server.user().c_str(),
                            "falsch", &rows, nullptr, 1, &link, &result),
            0);
  EXPECT_EQ(link, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rows, 0);
  // Work with the real password, then look for it in the server's and the
  // test's folders.
  ASSERT_TRUE(server.Run("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(9))"));
  const int32_t live = Link();
  int key = -1;
  ASSERT_EQ(MySQLNewRec(live, "", "t", "id", "text", "a", "v", 1, 1, error, 1024, &key), 1);
  // Makes the server close and reopen its logs, so that their lines are on file before the search.
  ASSERT_TRUE(server.Run("FLUSH LOGS"));
  const std::string data = One("SELECT @@datadir");
  ASSERT_NE(data, "<none>");
  // Takes the parent of the data folder, so files beside it are searched too. The search for the
  // slash starts one character before the end to skip a closing one: "/tmp/s/data/" gives
  // "/tmp/s".
  const std::string serviceFolder = data.substr(0, data.find_last_of('/', data.size() - 2));
  EXPECT_FALSE(FoundBelow(serviceFolder, server.password())) << serviceFolder;
  EXPECT_FALSE(FoundBelow(vorlan_test::ScratchDir(), server.password()));
}

}  // namespace
