// The text driver through unixODBC's driver manager, with the wide calls
// the project makes: encodings and quotes, typed columns and their
// warnings, the catalogue, refused writes, cursors.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Drives the text driver through the ODBC driver manager against small files written for each
// test, and checks return codes, SQLSTATEs, rows and column metadata. The suite setup writes a
// private driver list and points the manager at it; SetUp then makes a new folder with an
// environment and a connection handle. Connect must come before Execute, which leaves its result
// on the shared statement_ for Rows, ColumnNames or direct fetches. Statement texts and names
// travel as UTF-16, and Wide and Utf8 convert between that and the tests' UTF-8 literals.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) c = b & 0x07, n = 4;
    else if (b >= 0xE0) c = b & 0x0F, n = 3;
    else if (b >= 0xC0) c = b & 0x1F, n = 2;
    // Each continuation byte adds its low six bits: C3 BC starts with c = 3 and ends as (3 << 6) |
    // 0x3C = 0xFC. The bound on i + k keeps a sequence cut off by the end of the string from
    // reading past it.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += n;
    if (c >= 0x10000) {
      // A code point above 0xFFFF needs a surrogate pair: 0x1F600 leaves 0xF600, whose upper ten
      // bits give D83D and lower ten DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Encodes unit by unit without joining surrogate pairs, so it expects text within the basic plane.
// 0x20AC takes the three-byte branch and becomes E2 82 AC.
std::string Utf8(const std::u16string& wide) {
  std::string out;
  for (char16_t u : wide) {
    const char32_t c = u;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Casts instead of copying, so SQLWCHAR must be 16 bits wide and the string must outlive the use
// of the pointer. The non-const reference keeps temporaries out, and data() ends in a null, which
// SQL_NTS relies on.
SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

struct Diag {
  std::string state;
  // The driver's own number; for conversion warnings the tests expect the line of the file here.
  SQLINTEGER native;
  std::string message;  // UTF-8
};

// Asks for records from number 1 upwards until the call no longer succeeds. Another call on the
// same handle replaces the records, so read them directly after the call under test.
std::vector<Diag> Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diag> records;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length))) break;
    // The length of a message counts characters, not bytes as the indicator of SQLGetData does.
    // The state is always five characters, so its terminator is left out.
    records.push_back({Utf8(std::u16string(state, state + 5)), native,
                       Utf8(std::u16string(message, message + length))});
  }
  return records;
}

// The section header in odbcinst.ini and the DRIVER keyword in Connect must both carry this name,
// since the driver manager finds the library by it.
constexpr char kDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

class TextDriverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A private driver list naming the driver of this build.
    const std::string folder = vorlan_test::MakeTempDir("odbc");
    vorlan_test::WriteFile(folder + "/odbcinst.ini", std::string("[") + kDriver + "]\nDriver=" +
                                                         ODBCTEXT_DRIVER_PATH + "\n");
    vorlan_test::WriteFile(folder + "/odbc.ini", "");
    // Set before any test allocates a handle. ODBCSYSINI names the folder that holds odbcinst.ini,
    // and the empty file behind ODBCINI keeps the user's own data sources out of the tests.
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
  }

  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("texts");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_)));
    // The version has to be declared before a connection handle is allocated, or that allocation
    // fails. The number itself travels in the pointer argument, not an address.
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_)));
  }

  // Releases children before their parents, as ODBC demands: statement, connection, environment. A
  // connection must also be disconnected before its handle can be freed, which connected_ keeps
  // track of.
  void TearDown() override {
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    if (connected_) SQLDisconnect(connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }

  void File(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(vorlan_test::WriteFile(folder_ + "/" + name, bytes));
  }

  // Connects without a data source name; DBQ passes the test's folder as the database. The extra
  // text follows the last semicolon, so it is written as KEY=value. The raw return code goes back
  // so that a test can expect failure, and SQL_DRIVER_NOPROMPT keeps the driver from asking for
  // details in a window.
  SQLRETURN Connect(const std::string& extra = "") {
    std::u16string text = Wide(std::string("DRIVER={") + kDriver + "};DBQ=" + folder_ + ";" + extra);
    SQLWCHAR out[1024];
    SQLSMALLINT out_length = 0;
    const SQLRETURN rc = SQLDriverConnectW(connection_, nullptr, W(text), SQL_NTS, out, 1024, &out_length,
                                           SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(rc);
    return rc;
  }

  // Runs the text on a new statement, so no cursor, binding or attribute of the previous one
  // carries over. The return code is handed back unchecked, and statement_ stays open for reading
  // rows or diagnostics.
  SQLRETURN Execute(const std::string& sql) {
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = nullptr;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
    std::u16string text = Wide(sql);
    return SQLExecDirectW(statement_, W(text), SQL_NTS);
  }

  // The rows of the open result as UTF-8 texts, "NULL" for no value.
  std::vector<std::vector<std::string>> Rows() {
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement_, &count);
    std::vector<std::vector<std::string>> rows;
    // Moves the cursor to its end, so a second call on the same result finds no rows.
    while (SQL_SUCCEEDED(SQLFetch(statement_))) {
      std::vector<std::string> row;
      for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR buffer[4096];
        SQLLEN indicator = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement_, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator)));
        // The null test comes first because SQL_NULL_DATA is negative and no length. Otherwise the
        // indicator is in bytes: four characters give 8, which the division turns back into 4.
        row.push_back(indicator == SQL_NULL_DATA
                          ? "NULL"
                          : Utf8(std::u16string(buffer, buffer + indicator / sizeof(SQLWCHAR))));
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Reads only the metadata of the open result, so it can be called before Rows without using up a
  // row.
  std::vector<std::string> ColumnNames() {
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement_, &count);
    std::vector<std::string> names;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
      SQLWCHAR name[256];
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeColW(statement_, c, name, 256, &length, &type, &size, &digits, &nullable);
      names.push_back(Utf8(std::u16string(name, name + length)));
    }
    return names;
  }

  // New for each test, so a schema.ini written by one test does not reach another.
  std::string folder_;
  SQLHENV environment_ = nullptr;
  SQLHDBC connection_ = nullptr;
  // Holds one statement at a time; tests that allocate a handle themselves free the old one first,
  // and TearDown frees the last.
  SQLHSTMT statement_ = nullptr;
  bool connected_ = false;
};

using Table = std::vector<std::vector<std::string>>;

TEST_F(TextDriverTest, ReadsEncodingsAndQuotedFields) {
  File("utf8.csv", "Name,Ort\n\"M\xC3\xBCller, Hans\",K\xC3\xB6ln\n\"zwei\nZeilen\",\"sagt \"\"ja\"\"\"\n");
  // FC before a plain letter and a leading 80 are not valid UTF-8, so the file counts as
  // Windows-1252, where 80 is the euro sign.
  File("ansi.csv", "Name,Ort\nM\xFCller,\x80uro\n");
  // The length is given because the text contains null bytes: two bytes of byte order mark and
  // five little-endian units of two bytes make 12.
  File("wide.txt", std::string("\xFF\xFEN\0r\0\n\0\xE4\0\n\0", 12));
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_EQ(Execute("SELECT * FROM [utf8.csv]"), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (Table{{"M\xC3\xBCller, Hans", "K\xC3\xB6ln"}, {"zwei\nZeilen", "sagt \"ja\""}}));
  ASSERT_EQ(Execute("SELECT Name, Ort FROM [ansi.csv]"), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (Table{{"M\xC3\xBCller", "\xE2\x82\xACuro"}}));
  ASSERT_EQ(Execute("SELECT * FROM [WIDE.TXT]"), SQL_SUCCESS);  // names without regard to case
  EXPECT_EQ(ColumnNames(), std::vector<std::string>{"Nr"});
  EXPECT_EQ(Rows(), (Table{{"\xC3\xA4"}}));

  // Narrow data comes as UTF-8.
  ASSERT_EQ(Execute("SELECT Ort FROM [utf8.csv]"), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  char narrow[16];
  SQLLEN indicator = 0;
  // The name takes five bytes in UTF-8 plus a terminator, so it fits and the call reports no
  // truncation.
  ASSERT_EQ(SQLGetData(statement_, 1, SQL_C_CHAR, narrow, sizeof narrow, &indicator), SQL_SUCCESS);
  EXPECT_EQ(std::string(narrow), "K\xC3\xB6ln");
}

TEST_F(TextDriverTest, TypedColumnsConvertOrWarn) {
  File("typen.csv",
       "Code;Flag;Zahl;Betrag;Datum;Notiz\n"
       "007;0;42;1.234,5;3.1.2024;kurz\n"
       "010;1; -7 ;-0,25;2024-01-03 7:05;\n"
       "x;;3000000000;1.5;31.2.2024;" + std::string(300, 'm') + "\n"
       "y;;zwölf;1,5e2;2024-02-29 23:59:59;\n");
  File("schema.ini",
       "[typen.csv]\nColNameHeader=True\nFormat=Delimited(;)\nDecimalSymbol=,\nTextDelimiter=none\n"
       "Col1=Code Char\nCol2=Flag Char\nCol3=Zahl Integer\nCol4=Betrag Float\nCol5=Datum Date\nCol6=Notiz LongChar\n");
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  // Loading the file produces the warnings, so they arrive with the execution and not with the
  // fetches. Taking length(Notiz) lets the 300 characters be checked by a number.
  ASSERT_EQ(Execute("SELECT Code, Flag, Zahl, Betrag, Datum, length(Notiz) FROM [typen.csv]"),
            SQL_SUCCESS_WITH_INFO);
  // Has to run before Rows, whose fetches on the same handle would replace these records.
  const std::vector<Diag> warnings = Diagnostics(SQL_HANDLE_STMT, statement_);
  ASSERT_EQ(warnings.size(), 4u);
  for (const Diag& warning : warnings) EXPECT_EQ(warning.state, "22018");
  EXPECT_EQ(warnings[0].native, 4);
  EXPECT_EQ(warnings[0].message, "Zeile 4, Spalte Zahl: \"3000000000\" ist kein Wert vom Typ Integer");
  EXPECT_EQ(warnings[1].message, "Zeile 4, Spalte Betrag: \"1.5\" ist kein Wert vom Typ Float");
  EXPECT_EQ(warnings[2].message, "Zeile 4, Spalte Datum: \"31.2.2024\" ist kein Wert vom Typ Date");
  EXPECT_EQ(warnings[3].native, 5);
  EXPECT_EQ(warnings[3].message, "Zeile 5, Spalte Zahl: \"zw\xC3\xB6lf\" ist kein Wert vom Typ Integer");
  EXPECT_EQ(Rows(), (Table{{"007", "0", "42", "1234.5", "2024-01-03 00:00:00", "4"},
                           {"010", "1", "-7", "-0.25", "2024-01-03 07:05:00", "NULL"},
                           {"x", "NULL", "NULL", "NULL", "NULL", "300"},
                           {"y", "NULL", "NULL", "150", "2024-02-29 23:59:59", "NULL"}}));

  // The file is loaded once: a later statement reads it without warnings.
  ASSERT_EQ(Execute("SELECT Zahl FROM [typen.csv] WHERE Zahl > 0"), SQL_SUCCESS);
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLWCHAR name[32];
  SQLDescribeColW(statement_, 1, name, 32, nullptr, &type, &size, nullptr, nullptr);
  EXPECT_EQ(type, SQL_INTEGER);
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  SQLINTEGER number = 0;
  ASSERT_EQ(SQLGetData(statement_, 1, SQL_C_SLONG, &number, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(number, 42);

  ASSERT_EQ(Execute("SELECT Datum, Betrag, Notiz FROM [typen.csv]"), SQL_SUCCESS);
  // A timestamp shown as 2024-01-03 00:00:00 has 19 characters, and 15 is the decimal precision
  // ODBC gives a double.
  const std::pair<SQLSMALLINT, SQLULEN> expected[] = {{SQL_TYPE_TIMESTAMP, 19}, {SQL_DOUBLE, 15},
                                                      {SQL_LONGVARCHAR, 65535}};
  for (SQLUSMALLINT c = 1; c <= 3; ++c) {
    SQLDescribeColW(statement_, c, name, 32, nullptr, &type, &size, nullptr, nullptr);
    EXPECT_EQ(type, expected[c - 1].first);
    EXPECT_EQ(size, expected[c - 1].second);
  }
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  SQL_TIMESTAMP_STRUCT stamp{};
  ASSERT_EQ(SQLGetData(statement_, 1, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, nullptr), SQL_SUCCESS);
  EXPECT_EQ(stamp.year, 2024);
  EXPECT_EQ(stamp.month, 1);
  EXPECT_EQ(stamp.day, 3);
  double amount = 0;
  ASSERT_EQ(SQLGetData(statement_, 2, SQL_C_DOUBLE, &amount, 0, nullptr), SQL_SUCCESS);
  EXPECT_DOUBLE_EQ(amount, 1234.5);
}

TEST_F(TextDriverTest, ColumnsWithoutDescriptionAreTextNamedByHeaderOrNumber) {
  // The header has three fields and the data four. The empty name becomes F2 from its position,
  // the repeated A gets a number and becomes A1, and the column beyond the header becomes F4.
  File("kopf.csv", "A,,A\n1,2,3,4\n");
  File("ohne.txt", "1;2\n");
  // There are no Col entries, so the number of columns comes from the data, and with no header
  // they are named F1 and F2.
  File("schema.ini", "[ohne.txt]\nColNameHeader=False\nFormat=Delimited(;)\n");
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_EQ(Execute("SELECT * FROM [kopf.csv]"), SQL_SUCCESS);
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"A", "F2", "A1", "F4"}));
  EXPECT_EQ(Rows(), (Table{{"1", "2", "3", "4"}}));
  ASSERT_EQ(Execute("SELECT * FROM [ohne.txt]"), SQL_SUCCESS);
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(Rows(), (Table{{"1", "2"}}));
  // COLNAMEHEADER of the connection counts where schema.ini is silent.
  SQLDisconnect(connection_);
  ASSERT_EQ(Connect("COLNAMEHEADER=FALSE"), SQL_SUCCESS);
  ASSERT_EQ(Execute("SELECT * FROM [kopf.csv]"), SQL_SUCCESS);
  // The header line now counts as data. Its second field is NULL because it is empty, its fourth
  // because the line has only three fields.
  EXPECT_EQ(Rows(), (Table{{"A", "NULL", "A", "NULL"}, {"1", "2", "3", "4"}}));
}

TEST_F(TextDriverTest, CatalogueListsTheFilesOfTheExtensions) {
  File("b.csv", "x\n1\n");
  File("a.txt", "y;z\n1;2\n");
  File("c.dat", "w\n");
  File("schema.ini", "[a.txt]\nFormat=Delimited(;)\nCol1=y Integer\nCol2=\"z z\" Char\n");
  // The extensions limit what the catalogue lists: c.dat and schema.ini do not appear below.
  ASSERT_EQ(Connect("EXTENSIONS=txt,csv"), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
  std::u16string table_type = u"TABLE";
  ASSERT_EQ(SQLTablesW(statement_, nullptr, 0, nullptr, 0, nullptr, 0, W(table_type), SQL_NTS), SQL_SUCCESS);
  // The fields are catalogue, schema, name, type and remarks. The files come sorted by name,
  // although b.csv was written first.
  EXPECT_EQ(Rows(), (Table{{"NULL", "NULL", "a.txt", "TABLE", "NULL"}, {"NULL", "NULL", "b.csv", "TABLE", "NULL"}}));

  // Reading to the end does not close the cursor, and another catalogue call on a statement with
  // an open cursor would be refused, hence a new handle.
  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
  std::u16string table = u"a.txt";
  ASSERT_EQ(SQLColumnsW(statement_, nullptr, 0, nullptr, 0, W(table), SQL_NTS, nullptr, 0), SQL_SUCCESS);
  const Table columns = Rows();
  ASSERT_EQ(columns.size(), 2u);
  // In a SQLColumns result index 3 is the column name and 4 the data type, read here as text: 4 is
  // SQL_INTEGER and 12 is SQL_VARCHAR.
  EXPECT_EQ(columns[0][3], "y");
  EXPECT_EQ(columns[0][4], "4");
  EXPECT_EQ(columns[1][3], "z z");
  EXPECT_EQ(columns[1][4], "12");

  // A file named in a statement is read whatever its extension.
  ASSERT_EQ(Execute("SELECT * FROM [c.dat]"), SQL_SUCCESS);
  // The file's single line is its header, so it is found and read but has no rows.
  EXPECT_EQ(Rows(), (Table{}));

  SQLWCHAR quote[4] = {};
  SQLSMALLINT length = 0;
  // The buffer size is in bytes here, hence sizeof, whereas SQLDescribeColW takes a number of
  // characters.
  ASSERT_EQ(SQLGetInfoW(connection_, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length), SQL_SUCCESS);
  EXPECT_EQ(quote[0], u'"');
  SQLWCHAR read_only[4] = {};
  ASSERT_EQ(SQLGetInfoW(connection_, SQL_DATA_SOURCE_READ_ONLY, read_only, sizeof read_only, &length), SQL_SUCCESS);
  EXPECT_EQ(read_only[0], u'Y');

  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
  ASSERT_EQ(SQLGetTypeInfoW(statement_, SQL_ALL_TYPES), SQL_SUCCESS);
  EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(TextDriverTest, RefusesWritesAndOtherFiles) {
  const std::string bytes = "a;b\n1;2\n";
  File("daten.csv", bytes);
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_EQ(Execute("SELECT * FROM [daten.csv]"), SQL_SUCCESS);
  for (const std::string sql :
       {"INSERT INTO [daten.csv] VALUES ('3','4')", "UPDATE [daten.csv] SET a = 'x'", "DELETE FROM [daten.csv]",
        "DROP TABLE [daten.csv]", "CREATE TABLE t (x)", "ATTACH DATABASE 'x.db' AS x", "PRAGMA writable_schema=1",
        "SELECT 1; DELETE FROM [daten.csv]", "CREATE TEMP VIEW v AS SELECT 1"}) {
    ASSERT_EQ(Execute(sql), SQL_ERROR) << sql;
    EXPECT_EQ(Diagnostics(SQL_HANDLE_STMT, statement_).at(0).state, "42000") << sql;
  }
  // One header and one data line give a count of 1. The bytes of the file are compared as well,
  // because the rows could be unchanged in a loaded copy while the file is not.
  ASSERT_EQ(Execute("SELECT count(*) FROM [daten.csv]"), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (Table{{"1"}}));
  EXPECT_EQ(vorlan_test::ReadFile(folder_ + "/daten.csv"), bytes);

  // Only files of the folder are tables.
  File("../draussen.csv", "x\n1\n");
  // The first file does exist, one level above the folder, so its place alone is the reason for
  // the refusal; the second does not exist. Both report 42S02, table not found.
  for (const std::string sql : {"SELECT * FROM [../draussen.csv]", "SELECT * FROM [fehlt.csv]"}) {
    ASSERT_EQ(Execute(sql), SQL_ERROR) << sql;
    EXPECT_EQ(Diagnostics(SQL_HANDLE_STMT, statement_).at(0).state, "42S02") << sql;
  }
}

TEST_F(TextDriverTest, RefusesAFolderThatIsNone) {
  // Changed before Connect, which builds DBQ from it. No statement exists yet, so the error is
  // read from the connection handle.
  folder_ += "/fehlt";
  ASSERT_EQ(Connect(), SQL_ERROR);
  EXPECT_EQ(Diagnostics(SQL_HANDLE_DBC, connection_).at(0).state, "08001");
}

TEST_F(TextDriverTest, FetchesRowsetsScrollsAndReadsInPieces) {
  File("zahlen.csv", "n,t\n1,eins\n2,zwei\n3,drei\n4,vier\n5,fuenf\n");
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
  SQLULEN fetched = 0;
  SQLUSMALLINT status[3];
  // Set before execution, since the cursor type cannot change on an open cursor. The absolute and
  // first fetches below need one that can move backwards.
  SQLSetStmtAttrW(statement_, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  SQLSetStmtAttrW(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0);
  // The driver writes through this pointer and the status pointer on every fetch, so both
  // variables must live as long as the statement is fetched from.
  SQLSetStmtAttrW(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  SQLSetStmtAttrW(statement_, SQL_ATTR_ROW_STATUS_PTR, status, 0);
  // Five units hold four characters and a terminator, so the first four words fit and "fuenf" does
  // not.
  SQLWCHAR text[3][5];
  SQLLEN lengths[3];
  SQLINTEGER numbers[3];
  SQLLEN number_lengths[3];
  ASSERT_EQ(SQLBindCol(statement_, 1, SQL_C_SLONG, numbers, 0, number_lengths), SQL_SUCCESS);
  // The size is that of one row's buffer, 10 bytes, which is also the step from one row to the
  // next within the array.
  ASSERT_EQ(SQLBindCol(statement_, 2, SQL_C_WCHAR, text, sizeof text[0], lengths), SQL_SUCCESS);
  std::u16string sql = u"SELECT n, t FROM [zahlen.csv] ORDER BY n";
  ASSERT_EQ(SQLExecDirectW(statement_, W(sql), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLFetchScroll(statement_, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(numbers[2], 3);
  EXPECT_EQ(Utf8(std::u16string(text[1], text[1] + 4)), "zwei");
  ASSERT_EQ(SQLFetchScroll(statement_, SQL_FETCH_NEXT, 0), SQL_SUCCESS_WITH_INFO);  // "fuenf" is cut
  // Five rows in rowsets of three leave two for the second fetch. Row 5 is cut, yet its length
  // still reports the full 10 bytes, and the unused third slot is marked SQL_ROW_NOROW.
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(numbers[1], 5);
  EXPECT_EQ(status[1], SQL_ROW_SUCCESS_WITH_INFO);
  EXPECT_EQ(status[2], SQL_ROW_NOROW);
  EXPECT_EQ(lengths[1], 5 * 2);
  EXPECT_EQ(Diagnostics(SQL_HANDLE_STMT, statement_).at(0).state, "01004");
  EXPECT_EQ(SQLFetchScroll(statement_, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
  // Rows count from 1, so the rowset holds rows 2 to 4. Their texts fit, hence plain SQL_SUCCESS
  // this time.
  ASSERT_EQ(SQLFetchScroll(statement_, SQL_FETCH_ABSOLUTE, 2), SQL_SUCCESS);
  EXPECT_EQ(numbers[0], 2);
  ASSERT_EQ(SQLFetchScroll(statement_, SQL_FETCH_FIRST, 0), SQL_SUCCESS);
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(SQLCloseCursor(statement_), SQL_SUCCESS);

  // SQLGetData in pieces.
  SQLFreeStmt(statement_, SQL_UNBIND);
  // Back to one row per fetch, so that SQLGetData has a single current row to read from.
  SQLSetStmtAttrW(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
  // Without a schema.ini the column n is text, so it is compared with '5' in quotes.
  sql = u"SELECT t FROM [zahlen.csv] WHERE n = '5'";
  ASSERT_EQ(SQLExecDirectW(statement_, W(sql), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  char piece[3];
  SQLLEN indicator = 0;
  std::string whole;
  SQLRETURN rc;
  // Three bytes carry two characters and a terminator, so the pieces are "fu", "en" and "f". The
  // call after the last piece returns SQL_NO_DATA and ends the loop.
  while ((rc = SQLGetData(statement_, 1, SQL_C_CHAR, piece, sizeof piece, &indicator)) != SQL_NO_DATA) {
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    whole += piece;
  }
  EXPECT_EQ(whole, "fuenf");
}

TEST_F(TextDriverTest, PreparedStatementsTakeParameters) {
  File("zahlen.csv", "n,t\n1,eins\n2,zwei\n3,drei\n");
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)));
  std::u16string sql = u"SELECT t FROM [zahlen.csv] WHERE n = ?";
  ASSERT_EQ(SQLPrepareW(statement_, W(sql), SQL_NTS), SQL_SUCCESS);
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumParams(statement_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 1);
  // Bound by address and read at each SQLExecute, not at binding, so both value and length must
  // stay alive until the last execution.
  SQLWCHAR value[4] = {u'3', 0};
  SQLLEN length = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 3, 0, value, sizeof value,
                             &length),
            SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(statement_), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (Table{{"drei"}}));
  // Overwriting the buffer is enough for the second run; the statement is neither prepared nor
  // bound again.
  value[0] = u'1';
  // An open cursor would make the next SQLExecute fail. Closing it keeps the prepared text and the
  // parameter.
  SQLCloseCursor(statement_);
  ASSERT_EQ(SQLExecute(statement_), SQL_SUCCESS);
  EXPECT_EQ(Rows(), (Table{{"eins"}}));
  SQLWCHAR type_name[16];
  SQLSMALLINT type_length = 0;
  ASSERT_EQ(SQLColAttributeW(statement_, 1, SQL_DESC_TYPE_NAME, type_name, sizeof type_name, &type_length, nullptr),
            SQL_SUCCESS);
  // The length comes in bytes, so it is halved to get the number of characters: 8 becomes 4 for
  // "Char".
  EXPECT_EQ(Utf8(std::u16string(type_name, type_name + type_length / 2)), "Char");
}

TEST_F(TextDriverTest, AnOdbc2ApplicationSeesTheOldDateType) {
  // SetUp made this connection under ODBC 3, and the version cannot be changed while the
  // environment has a connection handle, so it is freed and allocated again.
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_)));
  File("d.csv", "am\n1.2.2024\n");
  File("schema.ini", "[d.csv]\nCol1=am Date\n");
  ASSERT_EQ(Connect(), SQL_SUCCESS);
  ASSERT_EQ(Execute("SELECT am FROM [d.csv]"), SQL_SUCCESS);
  SQLSMALLINT type = 0;
  SQLWCHAR name[8];
  SQLDescribeColW(statement_, 1, name, 8, nullptr, &type, nullptr, nullptr, nullptr);
  // An ODBC 3 application gets SQL_TYPE_TIMESTAMP for a Date column, as the typed-columns test
  // shows.
  EXPECT_EQ(type, SQL_TIMESTAMP);
  EXPECT_EQ(Rows(), (Table{{"2024-02-01 00:00:00"}}));
}

}  // namespace
