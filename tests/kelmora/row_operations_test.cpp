// Row and column operations on a linked SQLite table, checked with
// libsqlite3: bound values, quoted names, the errors and the buffers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/row_operations.h"
#include "kelmora/special_db.h"
#include "platform/kernel/kernel.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

// Works on one file from two sides: the calls under test go through the ODBC link, while Sql and
// Query open the file with libsqlite3 for each call and so see what was really stored.
class RowOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3"});
    file_ = vorlan_test::MakeTempDir("rows") + "/linked.db";
    // ID is deliberately no key, so two rows can share the 2; the update test needs them for its
    // "not unique" error. The table "other" is the target of the hostile names.
    Sql("CREATE TABLE t (ID INTEGER, name VARCHAR(255), tag TEXT, geburt TIMESTAMP, betrag DOUBLE, memo TEXT);"
        "INSERT INTO t (ID, name) VALUES (1, 'eins');"
        "INSERT INTO t (ID, name) VALUES (2, 'zwei');"
        "INSERT INTO t (ID, name) VALUES (2, 'doppelt');"
        "CREATE TABLE other (x INTEGER); INSERT INTO other VALUES (7);");
    auto link = std::make_unique<CSpecialDB>();
    ASSERT_TRUE(link->OpenEx(("DRIVER={SQLite3};Database=" + file_).c_str(), CDatabase::noOdbcDialog));
    link_ = kelmora::AddLink(std::move(link));
    ASSERT_NE(link_, 0);
  }
  void TearDown() override {
    // The link is 0 when the test was skipped, or when it closed the link itself and cleared the
    // member.
    if (link_) ODBC_CLOSE_DBHANDLE(link_);
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // One row per result row, columns as "typeof:value" joined by "|".
  std::vector<std::string> Query(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A statement that failed to prepare is null. The failure is already reported, and the loop is
    // then left out.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i) row += "|";
        // Indexed by SQLite's type codes, which run from 1 for integer to 5 for null; the empty
        // first entry fills place 0.
        static const char* kinds[] = {"", "int", "real", "text", "blob", "null"};
        row += kinds[sqlite3_column_type(statement, i)];
        // A NULL column has no text, and a string must not be built from the null pointer. The
        // type is asked first, since reading as text can convert the value.
        if (sqlite3_column_type(statement, i) != SQLITE_NULL)
          row += std::string(":") + reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }
  // With clear set, the staged values are dropped before this one is added; with execute set, the
  // insert runs with everything staged. A row of several fields thus has clear on its first call
  // and execute on its last.
  int Add(const char* type, const char* value, const char* field, int clear, int execute, int* newId = nullptr) {
    return ODBC_EXEC_ADDNEW(link_, "t", "ID", type, value, field, clear, execute, error_, sizeof(error_), newId);
  }
  std::string file_;
  int32_t link_ = 0;
  char error_[1024] = {0};
};

TEST_F(RowOperationsTest, InsertBindsTextDateAndNumberAndGivesTheNewId) {
  int newId = 0;
  // Staging starts here with clear, and the insert runs at the sixth call, so the new id is
  // written there.
  ASSERT_EQ(Add("", "3", "ID", 1, 0), 1);
  ASSERT_EQ(Add("text", "Müller, Hans", "name", 0, 0), 1);
  ASSERT_EQ(Add("", "", "tag", 0, 0), 1);  // stages nothing
  ASSERT_EQ(Add("date", "24.12.2005.10.30.00.0", "geburt", 0, 0), 1);
  ASSERT_EQ(Add("", "1,5", "betrag", 0, 0), 1);
  ASSERT_EQ(Add("text", "0815", "memo", 0, 1, &newId), 1) << error_;
  EXPECT_EQ(newId, 3);
  // "1,5" is stored as the number 1.5, and "0815" keeps its zero because it was given as text. The
  // tag is null, as its empty value never became part of the insert.
  EXPECT_EQ(Query("SELECT name, tag, geburt, betrag, memo FROM t WHERE ID=3"),
            std::vector<std::string>{Utf8FromAnsi("text:Müller, Hans") + "|null|text:2005-12-24 10:30:00.000|real:1.5|text:0815"});
  // The same statement again reuses its prepared handle with new values.
  ASSERT_EQ(Add("", "4", "ID", 1, 0), 1);
  ASSERT_EQ(Add("text", "Meier", "name", 0, 0), 1);
  ASSERT_EQ(Add("date", "1.2.2006.0.0.0.0", "geburt", 0, 0), 1);
  ASSERT_EQ(Add("", "2", "betrag", 0, 0), 1);
  // An empty value of type "text" is stored as an empty text, whereas the untyped empty value of
  // the first insert was left out.
  ASSERT_EQ(Add("text", "", "memo", 0, 1), 1) << error_;
  EXPECT_EQ(Query("SELECT name, geburt, betrag, memo FROM t WHERE ID=4"),
            std::vector<std::string>{"text:Meier|text:2006-02-01 00:00:00.000|real:2.0|text:"});
}

TEST_F(RowOperationsTest, LongTextsAndHostileValuesAreStoredAsData) {
  // The lengths lie on both sides of the 255 the column declares. The longer one consists of 0xE4,
  // which is one byte in the caller's code page but two in UTF-8, so the stored text is longer
  // still.
  const std::string t255(255, 'a'), t256(256, 0xE4);
  const char* hostile[] = {"a]; DROP TABLE t;--", "x'); DELETE FROM t;--"};
  int id = 10;
  for (const std::string& value : {t255, t256, std::string(hostile[0]), std::string(hostile[1])}) {
    const std::string key = std::to_string(id);
    ASSERT_EQ(Add("", key.c_str(), "ID", 1, 0), 1);
    ASSERT_EQ(Add("text", value.c_str(), "name", 0, 1), 1) << error_;
    char* read = nullptr;
    ASSERT_EQ(ODBC_EXEC_GETVALUE(link_, "t", "name", "ID", id, &read), 1);
    // The value has to come back byte for byte, in the caller's encoding, and the buffer is the
    // caller's to free.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read), value);
    std::free(read);
    ++id;
  }
  // Three rows from SetUp and four from the loop make seven. The 7 of the next check is the value
  // stored in "other", not a count.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), std::vector<std::string>{"int:7"});
  EXPECT_EQ(Query("SELECT x FROM other"), std::vector<std::string>{"int:7"});
  // A hostile table name is one quoted name: no such table, nothing dropped.
  EXPECT_EQ(ODBC_EXEC_DEL(link_, "t; DROP TABLE other", "ID", 1, error_, sizeof(error_)), 0);
  EXPECT_NE(std::string(error_).find("no such table"), std::string::npos) << error_;
  EXPECT_EQ(ODBC_EXEC_ADDNEW(link_, "t]; DROP TABLE other;--", "ID", "text", "v", "name", 1, 1, error_,
                             sizeof(error_), nullptr), 0);
  EXPECT_EQ(Query("SELECT x FROM other"), std::vector<std::string>{"int:7"});
  // A bracketed argument keeps its brackets as one pair.
  ASSERT_EQ(ODBC_EXEC_ADDNEW(link_, "[t]", "ID", "", "20", "ID", 1, 1, error_, sizeof(error_), nullptr), 1) << error_;
  EXPECT_EQ(ODBC_EXEC_DEL(link_, "[t]", "ID", 20, error_, sizeof(error_)), 1) << error_;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE ID=20"), std::vector<std::string>{"int:0"});
}

TEST_F(RowOperationsTest, UpdateFindsExactlyOneRowAndConvertsLikeTheInsert) {
  auto update = [&](int id, const char* type, const char* value, const char* field) {
    // The buffer is cleared before each call, so a message left by an earlier failure cannot
    // satisfy a later check.
    std::memset(error_, 0, sizeof(error_));
    return ODBC_EXEC_UPDATE(link_, "t", "ID", id, type, value, field, 1, 1, error_, sizeof(error_));
  };
  EXPECT_EQ(update(1, "", "1,5", "betrag"), 1) << error_;
  // An empty date becomes NULL, while the empty text on the next call stays an empty text.
  EXPECT_EQ(update(1, "date", "", "geburt"), 1) << error_;
  EXPECT_EQ(update(1, "text", "", "tag"), 1) << error_;
  EXPECT_EQ(Query("SELECT betrag, geburt, tag FROM t WHERE ID=1"), std::vector<std::string>{"real:1.5|null|text:"});
  // ID 9 does not exist and ID 2 exists twice. The two dates fail for different reasons: the first
  // has three parts where seven are needed, the second has seven that are not numbers.
  const struct {
    int id;
    const char* type;
    const char* value;
    const char* error;
  } failures[] = {
      {9, "text", "x", "Der Datensatz wurde nicht gefunden!"},
      {2, "text", "x", "Die Datensatzidentität ist nicht eindeutig!"},
      {1, "date", "24.12.2005", "Ungültiger Datumswert: 24.12.2005"},
      {1, "date", "a.b.c.d.e.f.g", "Ungültiger Datumswert: a.b.c.d.e.f.g"},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(update(c.id, c.type, c.value, "name"), 0) << c.value;
    EXPECT_STREQ(error_, c.error);
  }
  // None of the four failures may have changed a row, not even one of the two that share ID 2.
  EXPECT_EQ(Query("SELECT name FROM t ORDER BY name"),
            (std::vector<std::string>{"text:doppelt", "text:eins", "text:zwei"}));
  // Two calls make one row's change; a non-number of another type is text.
  ASSERT_EQ(ODBC_EXEC_UPDATE(link_, "t", "ID", 1, "text", "neu", "name", 1, 0, error_, sizeof(error_)), 1);
  ASSERT_EQ(ODBC_EXEC_UPDATE(link_, "t", "ID", 1, "", "1,5 kg", "tag", 0, 1, error_, sizeof(error_)), 1) << error_;
  // The value came without the type "text", so its comma was turned into a point as for a number,
  // and what is still no number is stored as text: "1,5 kg" becomes "1.5 kg".
  EXPECT_EQ(Query("SELECT name, tag FROM t WHERE ID=1"), std::vector<std::string>{"text:neu|text:1.5 kg"});
}

TEST_F(RowOperationsTest, NullLinkStagesUnknownLinkFailsAndErrorBuffersAreCut) {
  EXPECT_EQ(ODBC_EXEC_ADDNEW(0, "t", "ID", "text", "x", "name", 1, 1, error_, sizeof(error_), nullptr), 1);
  // Link 0 reports success with nothing sent to a database; the value waits in the staged list.
  EXPECT_EQ(kelmora::StagedSqlValues().size(), 1u);
  EXPECT_EQ(ODBC_EXEC_UPDATE(0, "t", "ID", 1, "text", "x", "name", 1, 1, error_, sizeof(error_)), 1);
  EXPECT_EQ(ODBC_EXEC_DEL(0, "t", "ID", 1, error_, sizeof(error_)), 1);
  EXPECT_EQ(ODBC_EXEC_ADDFIELD(0, "t", "f", 4, 0, error_, sizeof(error_)), 1);
  EXPECT_EQ(ODBC_EXEC_DELETEFIELD(0, "t", "f", error_, sizeof(error_)), 1);
  EXPECT_EQ(ODBC_EXEC_CHANGEFIELD(0, "t", "f", "f", 4, 0, error_, sizeof(error_)), 1);
  // A marker address that no allocation returns. It shows whether the call wrote to the pointer,
  // and it must not be freed.
  char* value = reinterpret_cast<char*>(1);
  EXPECT_EQ(ODBC_EXEC_GETVALUE(0, "t", "name", "ID", 1, &value), 0);
  // A missing row is no error: the answer is 1 and the pointer keeps its old value, so a caller
  // has to set it beforehand to tell the cases apart. A missing table, below, answers 0.
  EXPECT_EQ(ODBC_EXEC_GETVALUE(link_, "t", "name", "ID", 99, &value), 1);
  EXPECT_EQ(value, reinterpret_cast<char*>(1));  // no row: untouched
  EXPECT_EQ(ODBC_EXEC_GETVALUE(link_, "fehlt", "name", "ID", 1, &value), 0);

  const int32_t closed = link_;
  ASSERT_EQ(ODBC_CLOSE_DBHANDLE(closed), 1);
  // Cleared so that TearDown does not close the id a second time.
  link_ = 0;
  EXPECT_EQ(ODBC_EXEC_GETVALUE(closed, "t", "name", "ID", 1, &value), 0);
  for (int size : {0, 1, 8, 1024}) {
    char buffer[1024];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(ODBC_EXEC_DEL(closed, "t", "ID", 1, buffer, size), 0);
    // One byte goes to the terminator: size 8 gives "Unbekan", size 1 an empty text and 1024 the
    // whole message. With size 0 nothing is written at all, so the filler 'x' must remain.
    const std::string expected = std::string("Unbekannter Fehler!").substr(0, size > 0 ? size - 1 : 0);
    if (size == 0) {
      EXPECT_EQ(buffer[0], 'x');
    } else {
      EXPECT_EQ(std::string(buffer), expected);
    }
  }
  // A caller that wants no message may pass a null buffer with size 0; the failure is then told by
  // the return value alone.
  EXPECT_EQ(ODBC_EXEC_ADDNEW(closed, "t", "ID", "text", "x", "name", 1, 1, nullptr, 0, nullptr), 0);
}

TEST_F(RowOperationsTest, ColumnsAddedDroppedAndTheDriversTypeWords) {
  // The size argument counts for types that have a length: -1 becomes TEXT and 4 becomes INTEGER
  // with size 0, while 12 with 20 becomes VARCHAR(20).
  EXPECT_EQ(ODBC_EXEC_ADDFIELD(link_, "t", "notiz", -1, 0, error_, 255), 1) << error_;
  // The closing bracket in the name would end a bracketed name too early if it were not quoted, so
  // this column tests the quoting when it is added and again when it is dropped.
  EXPECT_EQ(ODBC_EXEC_ADDFIELD(link_, "t", "kurz]x", 12, 20, error_, 255), 1) << error_;
  EXPECT_EQ(ODBC_EXEC_ADDFIELD(link_, "t", "n", 4, 0, error_, 255), 1) << error_;
  EXPECT_EQ(ODBC_EXEC_UPDATE(link_, "t", "ID", 1, "text", "0815", "notiz", 1, 1, error_, sizeof(error_)), 1) << error_;
  EXPECT_EQ(Query("SELECT notiz FROM t WHERE ID=1"), std::vector<std::string>{"text:0815"});
  // Sorted by column number, so the types come in the order in which the columns were added.
  EXPECT_EQ(Query("SELECT type FROM pragma_table_info('t') WHERE name IN ('notiz','kurz]x') ORDER BY cid"),
            (std::vector<std::string>{"text:TEXT", "text:VARCHAR(20)"}));
  EXPECT_EQ(ODBC_EXEC_DELETEFIELD(link_, "t", "kurz]x", error_, 255), 1) << error_;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM pragma_table_info('t') WHERE name='kurz]x'"), std::vector<std::string>{"int:0"});
  // SQLite cannot change a column's type: the driver's message, nothing changed.
  EXPECT_EQ(ODBC_EXEC_CHANGEFIELD(link_, "t", "n", "n", 12, 30, error_, 255), 0);
  EXPECT_NE(std::string(error_).find("syntax error"), std::string::npos) << error_;
  EXPECT_EQ(Query("SELECT type FROM pragma_table_info('t') WHERE name='n'"), std::vector<std::string>{"text:INTEGER"});
  // A type number with no type word for it is answered with 0.
  EXPECT_EQ(ODBC_EXEC_ADDFIELD(link_, "t", "x", 1234, 0, error_, 255), 0);
}

}  // namespace
