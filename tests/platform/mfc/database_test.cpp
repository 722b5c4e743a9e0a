// The database classes over unixODBC with the SQLite driver.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/mfc/mfc_database.h"
#include "platform/mfc/odbc_includes.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

// Runs the database and recordset classes against a real SQLite file through ODBC. The fixture
// registers the test driver names and picks a file in a fresh folder; tests open it with a connect
// string, change it through CDatabase and read it with recordsets. Where a result must not depend
// on the classes under test, RawValue reads the file with the SQLite library itself. Small derived
// classes supply the hooks for field exchange, bulk exchange and parameter binding.
const char kDriver[] = "SQLite3 Test";

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test goes on without the
    // driver.
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({kDriver, "Microsoft Access-Treiber (*.mdb)"});
    folder_ = vorlan_test::MakeTempDir("db");
    file_ = folder_ + "/data.db";
  }
  std::string Connect(const std::string& file) { return std::string("DRIVER={") + kDriver + "};DATABASE=" + file + ";"; }
  // A value read straight from the file, bypassing ODBC.
  std::string RawValue(const std::string& sql) {
    // Gives the first column of the first row as text, or an empty string if the file cannot be
    // opened, the statement is invalid or there is no row. The text belongs to the statement, so
    // it is copied before the finalize, which accepts a null statement.
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(file_.c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      sqlite3_finalize(statement);
    }
    // Closing is outside the success branch because a failed open can still hand back a handle
    // that has to be released.
    sqlite3_close(db);
    return value;
  }
  std::string folder_, file_;
};

class NameSet : public CRecordset {
 public:
  using CRecordset::CRecordset;
  // The names and their order match the select list used with this class. The 4 limits city to
  // three characters and the terminator.
  void DoFieldExchange(CFieldExchange* fx) override {
    RFX_Text(fx, "name", name);
    RFX_Text(fx, "city", city, 4);
  }
  CString name, city;
};

class BulkSet : public CRecordset {
 public:
  using CRecordset::CRecordset;
  // Passes the addresses of both pointers, so the exchange can set them to the rowset's buffers;
  // they are null until then. Each value has 16 places including the terminator.
  void DoBulkFieldExchange(CFieldExchange* fx) override { RFX_Text_Bulk(fx, "name", &values, &lengths, 16); }
  LPSTR values = nullptr;
  long* lengths = nullptr;
};

TEST_F(DatabaseTest, TextTravelsAsUtf16AndIsStoredAsUtf8) {
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  EXPECT_TRUE(db.CanUpdate());
  db.ExecuteSQL("CREATE TABLE people (name VARCHAR(40), city VARCHAR(40))");
  db.ExecuteSQL("INSERT INTO people VALUES ('Müller, Hans', 'Köln')");
  db.ExecuteSQL("INSERT INTO people VALUES ('Ärger', NULL)");
  // In UTF-8 the ü is the two bytes C3 BC.
  EXPECT_EQ(RawValue("SELECT name FROM people LIMIT 1"), "M\xc3\xbcller, Hans");

  NameSet set(&db);
  ASSERT_TRUE(set.Open(CRecordset::snapshot, "SELECT name, city FROM people", CRecordset::readOnly));
  // The count covers only the rows reached so far: 1 after opening, and the full 2 once the end
  // has been hit.
  EXPECT_EQ(set.GetRecordCount(), 1);
  EXPECT_EQ(set.name, "Müller, Hans");
  EXPECT_EQ(set.city, "Köl");  // bound with 4 characters: three and the end
  CDBVariant value;
  set.GetFieldValue(0, value);
  ASSERT_EQ(value.m_dwType, static_cast<DWORD>(DBVT_STRING));
  EXPECT_EQ(*value.m_pstring, "Müller, Hans");
  set.MoveNext();
  EXPECT_FALSE(set.IsEOF());
  EXPECT_EQ(set.name, "Ärger");
  // A NULL column leaves an empty string in the member.
  EXPECT_EQ(set.city, "");
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
  EXPECT_EQ(set.GetRecordCount(), 2);
}

TEST_F(DatabaseTest, TypesAsMfcSawThem) {
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  db.ExecuteSQL("CREATE TABLE t (d DATE, s TIMESTAMP, n INTEGER, f DOUBLE, v VARCHAR(20), m TEXT)");
  db.ExecuteSQL("INSERT INTO t VALUES ('2005-12-24', '2005-12-24 10:30:00', 7, 1.5, 'x', 'memo')");
  CRecordset set(&db);
  ASSERT_TRUE(set.Open(CRecordset::forwardOnly, "SELECT * FROM t", CRecordset::readOnly));
  ASSERT_EQ(set.GetODBCFieldCount(), 6);
  // ODBC type codes in column order: date, timestamp, integer, double, varchar and long varchar. 9
  // and 11 are the ODBC 2 codes for date and timestamp; ODBC 3 uses 91 and 93.
  const short expected[] = {9, 11, 4, 8, 12, -1};
  for (short i = 0; i < 6; ++i) {
    CODBCFieldInfo info;
    set.GetODBCFieldInfo(i, info);
    EXPECT_EQ(info.m_nSQLType, expected[i]) << info.m_strName.GetString();
  }
  CDBVariant date, number, real;
  set.GetFieldValue(0, date);
  // m_dwType tells which member of the variant is valid, so it is asserted before the date pointer
  // is followed.
  ASSERT_EQ(date.m_dwType, static_cast<DWORD>(DBVT_DATE));
  EXPECT_EQ(date.m_pdate->year, 2005);
  EXPECT_EQ(date.m_pdate->day, 24);
  set.GetFieldValue(2, number);
  EXPECT_EQ(number.m_dwType, static_cast<DWORD>(DBVT_LONG));
  EXPECT_EQ(number.m_lVal, 7);
  set.GetFieldValue(3, real);
  EXPECT_EQ(real.m_dwType, static_cast<DWORD>(DBVT_DOUBLE));
  EXPECT_DOUBLE_EQ(real.m_dblVal, 1.5);
}

TEST_F(DatabaseTest, DatabaseFromDbqAndFileDsnReadByOpenEx) {
  std::string dsn = folder_ + "/temp.dsn";
  // The file names its database under DBQ, while the SQLite driver takes DATABASE. Finding the new
  // table in file_ shows that the one was carried over to the other.
  vorlan_test::WriteFile(dsn, std::string("[ODBC]\nDRIVER=") + kDriver + "\nDESCRIPTION=x\nDBQ=" + file_ + "\n");
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(("FILEDSN=" + dsn + ";UID=anna;PWD=geheim;").c_str(), CDatabase::noOdbcDialog));
  db.ExecuteSQL("CREATE TABLE viadbq (x INTEGER)");
  EXPECT_EQ(RawValue("SELECT name FROM sqlite_master WHERE name = 'viadbq'"), "viadbq");
  // The stored connect string must keep the user but neither the password nor its keyword.
  EXPECT_EQ(db.GetConnect().Find("geheim"), -1);
  EXPECT_EQ(db.GetConnect().Find("PWD"), -1);
  EXPECT_GE(db.GetConnect().Find("UID=anna"), 0);
}

TEST_F(DatabaseTest, RefusedConnectStrings) {
  std::string dsn = folder_ + "/evil.dsn";
  vorlan_test::WriteFile(dsn, "[ODBC]\nDRIVER=" + vorlan_test::SqliteOdbcDriverPath() + "\nDBQ=" + file_ + "\n");
  // The first three rows name the driver by its library path: in braces, bare, and inside a file
  // DSN. The fourth uses a name that was not registered. The next three have braces within the
  // database value: around a semicolon, a stray closing one, and a second opening one. The last
  // points to a DSN file that does not exist.
  const struct {
    std::string connect;
    int code;
  } cases[] = {
      {"DRIVER={" + vorlan_test::SqliteOdbcDriverPath() + "};DATABASE=" + file_, AFX_SQL_ERROR_DRIVER_NOT_LISTED},
      {"DRIVER=" + vorlan_test::SqliteOdbcDriverPath() + ";DATABASE=" + file_, AFX_SQL_ERROR_DRIVER_NOT_LISTED},
      {"FILEDSN=" + dsn, AFX_SQL_ERROR_DRIVER_NOT_LISTED},
      {"DRIVER={Unknown Driver};DATABASE=" + file_, AFX_SQL_ERROR_DRIVER_NOT_LISTED},
      {std::string("DRIVER={") + kDriver + "};DATABASE={" + file_ + ";x}", AFX_SQL_ERROR_REFUSED},
      {std::string("DRIVER={") + kDriver + "};DATABASE=" + file_ + "}", AFX_SQL_ERROR_REFUSED},
      {std::string("DRIVER={") + kDriver + "};DATABASE={a{b}", AFX_SQL_ERROR_REFUSED},
      {"FILEDSN=" + folder_ + "/missing.dsn", AFX_SQL_ERROR_REFUSED},
  };
  for (const auto& c : cases) {
    CDatabase db;
    try {
      db.OpenEx(c.connect.c_str(), CDatabase::noOdbcDialog);
      // Reached only if no exception came, so an accepted string is reported while the remaining
      // cases still run.
      ADD_FAILURE() << c.connect << " was accepted";
    } catch (CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, c.code) << c.connect;
    }
    EXPECT_FALSE(db.IsOpen());
  }
}

TEST_F(DatabaseTest, RecordsetRunsOneSelectOnly) {
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  db.ExecuteSQL("CREATE TABLE t (x INTEGER)");
  db.ExecuteSQL("INSERT INTO t VALUES (1)");
  // A second statement is refused wherever it stands: after a select, behind a comment mark, or
  // after a bare table name. Statements that change data are refused even alone.
  for (const char* sql : {"DELETE FROM t", "SELECT * FROM t; DELETE FROM t", "SELECT 1 -- ; DELETE FROM t",
                          "t; DELETE FROM t", "UPDATE t SET x = 2"}) {
    CRecordset set(&db);
    EXPECT_THROW(set.Open(CRecordset::snapshot, sql, CRecordset::readOnly), CDBException) << sql;
  }
  EXPECT_EQ(RawValue("SELECT COUNT(*) FROM t"), "1");
  CRecordset byName(&db);
  // A bare table name is accepted and reads the whole table.
  ASSERT_TRUE(byName.Open(CRecordset::snapshot, "t", CRecordset::readOnly));
  EXPECT_EQ(byName.GetRecordCount(), 1);
  CRecordset trailing(&db);
  // One closing semicolon followed by blanks is still a single statement. The only row has x = 1,
  // so the recordset opens successfully but empty, already at its end.
  ASSERT_TRUE(trailing.Open(CRecordset::snapshot, "SELECT x FROM t WHERE x = 5;  ", CRecordset::readOnly));
  EXPECT_EQ(trailing.GetRecordCount(), 0);
  EXPECT_TRUE(trailing.IsEOF());
}

TEST_F(DatabaseTest, ExceptionNamesStateNativeAndOrigin) {
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  try {
    db.ExecuteSQL("INSERT INTO nowhere VALUES (1)");
    FAIL();
  } catch (CDBException& e) {
    // The text starts with the state and goes on with the native code and the origin, whose value
    // begins with a bracket.
    EXPECT_EQ(e.m_strStateNativeOrigin.Find("State:"), 0) << e.m_strStateNativeOrigin.GetString();
    EXPECT_GE(e.m_strStateNativeOrigin.Find(",Native:"), 0);
    EXPECT_GE(e.m_strStateNativeOrigin.Find(",Origin:["), 0);
    EXPECT_GE(e.m_strError.Find("nowhere"), 0) << e.m_strError.GetString();
    // Eight bytes take seven characters and the terminator; the cut message still counts as
    // success.
    char buffer[8];
    EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer).size(), 7u);
  }
}

class ParameterDatabase : public CDatabase {
 public:
  // Counts each call and binds only on request, because a statement without a question mark has no
  // place for a parameter.
  void BindParameters(HSTMT statement) override {
    ++calls;
    if (!bind) return;
    // The driver reads text and length when the statement is executed, after this method has
    // returned. A local variable would be gone by then, so the length is a member; the text is a
    // literal and lives as long as the program.
    length = SQL_NTS;
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, const_cast<char*>("Straße"), 0,
                     &length);
  }
  int calls = 0;
  bool bind = false;
  SQLLEN length = 0;
};

TEST_F(DatabaseTest, ExecuteSqlCallsBindParametersAndTransactions) {
  ParameterDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  db.ExecuteSQL("CREATE TABLE t (x VARCHAR(20))");
  EXPECT_EQ(db.calls, 1);
  ASSERT_TRUE(db.CanTransact());
  ASSERT_TRUE(db.BeginTrans());
  db.ExecuteSQL("INSERT INTO t VALUES ('weg')");
  EXPECT_TRUE(db.Rollback());
  // Read over a separate connection, so the count shows the state of the file and not that of the
  // open session.
  EXPECT_EQ(RawValue("SELECT COUNT(*) FROM t"), "0");
  db.bind = true;
  db.ExecuteSQL("INSERT INTO t VALUES (?)");
  // Checks only that a value arrived, not how its characters were converted.
  EXPECT_FALSE(RawValue("SELECT x FROM t").empty());
}

TEST_F(DatabaseTest, BulkFetchInRowsets) {
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(Connect(file_).c_str(), CDatabase::noOdbcDialog));
  db.ExecuteSQL("CREATE TABLE t (name VARCHAR(40))");
  // Row 3 is NULL and the other 29 hold a text longer than the 16 places bound for it.
  for (int i = 0; i < 30; ++i) db.ExecuteSQL(i == 3 ? "INSERT INTO t VALUES (NULL)" : "INSERT INTO t VALUES ('Größe und mehr als sechzehn')");
  BulkSet set(&db);
  ASSERT_TRUE(set.Open(CRecordset::snapshot, "SELECT name FROM t", CRecordset::readOnly | CRecordset::useMultiRowFetch));
  // The rowset holds 25 rows by default, so the 30 rows arrive as 25 and then 5.
  EXPECT_EQ(set.GetRowsFetched(), 25u);
  EXPECT_STREQ(set.values, "Größe und mehr ");  // 15 characters and the end
  EXPECT_EQ(set.lengths[0], 15);
  EXPECT_EQ(set.lengths[3], SQL_NULL_DATA);
  // In bulk mode this moves by a whole rowset, not by one row; the third fetch finds nothing and
  // sets the end.
  set.MoveNext();
  EXPECT_EQ(set.GetRowsFetched(), 5u);
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
  EXPECT_EQ(set.GetRecordCount(), 30);
}

}  // namespace
