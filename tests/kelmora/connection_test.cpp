// Drivers, connections per kind of source, the catalogue and the table
// trial, text sources through the text driver, and quoting.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "kelmora/connection.h"
#include "platform/kernel/kernel.h"
#include "kelmora/drivers.h"
#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/recordsets.h"
#include "kelmora/utilities.h"
#include "platform/user/modal_responder.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

// Connects to data sources through ODBC and checks what the connection leaves in the shared
// GlobalInfo(). The fixture registers the driver labels, builds two SQLite files with different
// tables and resets the shared state. A test then sets the driver and source fields and calls
// ConnectDataSource for an import or OpenDataSource for an export target. The results are read
// from m_Database, the table and field lists and the texts of the boxes. The text label has a
// driver of its own, the other labels read the SQLite files.
const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

// The literals here are Windows-1252; the file holds UTF-8.
void MakeDatabase(const std::string& file, const std::string& ansiSql) {
  const std::string sql = Utf8FromAnsi(ansiSql);
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only, so the calling test goes on and fails later at
  // its own checks.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp and leaves out the test body, but TearDown still runs, then with
    // no connection made by this test.
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    // Seven labels here and the text driver make the eight entries that the driver list test
    // counts.
    vorlan_test::UseTestDrivers({"SQLite3", "Microsoft Access-Treiber (*.mdb)", "Microsoft Excel-Treiber (*.xls)",
                                 "Microsoft Visual FoxPro Driver", "Microsoft FoxPro VFP Driver (*.dbf)",
                                 "SQL Server", "Microsoft dBase-Treiber (*.dbf)"},
                                {{kTextDriver, KELMORA_TEST_TEXT_DRIVER}});
    folder_ = vorlan_test::MakeTempDir("conn");
    file_ = folder_ + "/kunden.db";
    // SQLite accepts a view on a table that does not exist. So kaputt stands in the catalogue but
    // fails when it is opened, which is what the table trial has to notice.
    MakeDatabase(file_,
                 "CREATE TABLE kunden (name VARCHAR(40), ort VARCHAR(40));"
                 "INSERT INTO kunden VALUES ('Müller', 'Köln');"
                 "CREATE TABLE leer (x INTEGER);"
                 "CREATE VIEW kaputt AS SELECT * FROM fehlt;");
    other_ = folder_ + "/andere.db";
    MakeDatabase(other_, "CREATE TABLE andere (y INTEGER);");
    ImportMode() = true;
    // The object outlives the single test, so both its fields and its connection are put back
    // before the next one uses them.
    GlobalInfo().Reset();
    GlobalInfo().CloseDatabase();
    CallContext() = KelmoraCallContext();
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }
  // Connects with the boxes answered; their texts are collected.
  bool Connect(LPCTSTR table = nullptr) {
    // The responder answers boxes only while this call runs. boxes_ keeps growing over several
    // calls, so a test that counts boxes clears it first.
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes_.push_back(context.text);
      EndDialog(context.window, IDOK);
    });
    // With a null table the catalogue is searched for tables. A given name is taken as the only
    // table.
    return GlobalInfo().ConnectDataSource(false, nullptr, table);
  }
  std::string folder_, file_, other_;
  std::vector<std::string> boxes_;
};

// MapDriverName returns true only if it changed the name. A name that equals an installed label
// apart from case is left as written. Otherwise the file pattern decides: "Anderer Treiber für
// *.xls" becomes the installed label with *.xls, while "Microsoft Text Driver" has no pattern and
// stays.
TEST_F(ConnectionTest, MapDriverNameOverTheInstalledLabels) {
  const struct {
    const char* name;
    bool replaced;
    const char* result;
  } cases[] = {
      {"Microsoft Access Driver (*.mdb)", true, "Microsoft Access-Treiber (*.mdb)"},
      {"microsoft access-treiber (*.MDB)", false, "microsoft access-treiber (*.MDB)"},
      {"Microsoft Text Driver", false, "Microsoft Text Driver"},
      {"Microsoft Text Driver (*.txt; *.csv)", true, kTextDriver},
      {"Anderer Treiber für *.xls", true, "Microsoft Excel-Treiber (*.xls)"},
      {"Unbekannt", false, "Unbekannt"},
  };
  for (const auto& c : cases) {
    CString name = c.name;
    EXPECT_EQ(MapDriverName(name), c.replaced) << c.name;
    EXPECT_EQ(name, c.result) << c.name;
  }
  CSQLDriverList list;
  ASSERT_EQ(list.m_Drivers.size(), 8u);
  EXPECT_EQ(list.m_Drivers[0], "SQLite3");
}

// The two files hold different tables, so the table list shows which field was used as the
// database. File, Excel and FoxPro sources give the tables of m_DataSource, Visual FoxPro and
// server sources those of m_DatabaseName.
TEST_F(ConnectionTest, KindsChooseTheKeysOfTheDataSource) {
  CGlobalInfo& g = GlobalInfo();
  const struct {
    const char* driver;
    SourceKind kind;
    const char* dataSource;
    const char* databaseName;
    std::vector<CString> tables;
  } cases[] = {
      {"SQLite3", SourceKind::File, file_.c_str(), "", {"[kunden]", "[leer]"}},
      // All table types, and the view that cannot be read is not offered.
      {"Microsoft Excel-Treiber (*.xls)", SourceKind::Excel, file_.c_str(), "", {"[kunden]", "[leer]"}},
      {"Microsoft Visual FoxPro Driver", SourceKind::VisualFoxPro, file_.c_str(), other_.c_str(), {"[andere]"}},
      {"Microsoft FoxPro VFP Driver (*.dbf)", SourceKind::FoxPro, file_.c_str(), other_.c_str(), {"[kunden]", "[leer]"}},
      {"SQL Server", SourceKind::Server, "", other_.c_str(), {"[andere]"}},
  };
  for (const auto& c : cases) {
    // Fields left from the case before could supply a path that this case leaves empty, so each
    // pass starts from a reset.
    g.Reset();
    g.m_Driver = c.driver;
    g.m_DataSource = c.dataSource;
    g.m_DatabaseName = c.databaseName;
    EXPECT_EQ(SourceKindOfDriver(g.m_Driver), c.kind) << c.driver;
    boxes_.clear();
    ASSERT_TRUE(Connect()) << c.driver << (boxes_.empty() ? "" : boxes_[0]);
    std::vector<CString> tables = g.m_TableList;
    if (c.kind == SourceKind::Excel) {
      ASSERT_EQ(tables.size(), 2u);
    }
    EXPECT_EQ(tables, c.tables) << c.driver;
    EXPECT_TRUE(g.m_Database.IsOpen());
    EXPECT_FALSE(g.m_Database.CanUpdate());  // the embedded connection reads only
  }
  // None of the connections above may leave a temp.dsn in the work folder.
  EXPECT_FALSE(FileExists(KelmoraWorkFolder() + "temp.dsn"));
  // MariaDB's and MySQL's drivers are servers too (their connection runs
  // in kelmora_mariadb_odbc_test); a file driver is not.
  for (const char* server : {"MariaDB Unicode", "MySQL ODBC 8.0 Unicode Driver", "SQL Server"})
    EXPECT_EQ(SourceKindOfDriver(server), SourceKind::Server) << server;
  EXPECT_EQ(SourceKindOfDriver("SQLite3"), SourceKind::File);
}

// The steps build on one another: fields stay set until a later step changes them, and each step
// puts right what made the one before it fail.
TEST_F(ConnectionTest, FailuresAreReportedNeverTrueWithNothingConnected) {
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = "SQLite3";
  EXPECT_FALSE(Connect());  // nothing to connect: no box
  EXPECT_TRUE(boxes_.empty());

  // SQLite would create a missing file but not a missing folder, so this path is certain to fail
  // on opening.
  g.m_DataSource = (folder_ + "/kein/ordner/x.db").c_str();
  g.m_Password = "Sesam123";
  EXPECT_FALSE(Connect("dummy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(g.m_Database.IsOpen());
  // The box may describe the failure, but the password must not appear in it.
  EXPECT_EQ(boxes_[0].find("Sesam123"), std::string::npos);

  // In a connection string a semicolon ends a value and braces enclose one. Put in unchanged, the
  // first value would add a second DRIVER key. Such values make the connection fail with one box,
  // and the box does not repeat them.
  for (const char* value : {"a;DRIVER=/tmp/x.so", "b}", "{c"}) {
    boxes_.clear();
    g.m_DataSource = value;
    EXPECT_FALSE(Connect("dummy")) << value;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].find(value), std::string::npos);
  }
  boxes_.clear();
  g.m_DataSource = file_.c_str();
  // The data source is valid again here, so the failure can only come from the semicolon in the
  // user name.
  g.m_UserName = "x;PWD=y";
  EXPECT_FALSE(Connect("dummy"));
  EXPECT_EQ(boxes_.size(), 1u);

  boxes_.clear();
  g.m_UserName.Empty();
  g.m_DataSource = other_.c_str();
  // Dropping the only table leaves a file that opens but lists nothing. That case has a message of
  // its own.
  MakeDatabase(other_, "DROP TABLE andere;");
  EXPECT_FALSE(Connect());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Es wurden keine Tabellen gefunden.");
}

// The file has no table called dummy, yet connecting succeeds: a given name is neither looked up
// nor tried. In statement mode the columns of the statement are split by m_CategoryColumnCount.
// With a count of 1, "ort, name" gives the category ort and the field connection name.
TEST_F(ConnectionTest, GivenTableSkipsTheCatalogueAndStatementModeFillsTheFields) {
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = "SQLite3";
  g.m_DataSource = file_.c_str();
  ASSERT_TRUE(Connect("dummy"));
  EXPECT_EQ(g.m_TableList, (std::vector<CString>{"dummy"}));

  g.m_SqlStatementMode = true;
  g.m_CategoryColumnCount = 1;
  g.m_SqlStatement = "SELECT ort, name FROM kunden";
  ASSERT_TRUE(Connect("dummy"));
  EXPECT_EQ(g.m_SourceFields, (std::vector<CString>{"ort", "name"}));
  EXPECT_EQ(g.m_Categories, (std::vector<CString>{"ort"}));
  ASSERT_EQ(g.m_FieldConnections.size(), 1u);
  EXPECT_EQ(g.m_FieldConnections[0].m_ConnectName, "name");

  // A statement that returns no rows is refused, and the box shows it in the place of the table
  // name. The boxes were not cleared before, hence back().
  g.m_SqlStatement = "DELETE FROM kunden";
  EXPECT_FALSE(Connect("dummy"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Fehler beim Öffnen der Tabelle DELETE FROM kunden.");
}

// With true and a pointer the call makes a separate connection and leaves m_Database closed.
// Unlike the embedded one it can write, which the insert at the end proves, since ExecuteSQL
// throws on failure.
TEST_F(ConnectionTest, NewLinkIsWritableAndOwnedByTheCaller) {
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = "SQLite3";
  g.m_DataSource = file_.c_str();
  CSpecialDB* link = nullptr;
  ASSERT_TRUE(g.ConnectDataSource(true, &link, "dummy"));
  ASSERT_NE(link, nullptr);
  // Ownership is taken before the checks that follow, so the link is deleted however the test
  // ends.
  std::unique_ptr<CSpecialDB> owned(link);
  EXPECT_TRUE(owned->CanUpdate());
  EXPECT_FALSE(owned->m_bBindParameters);
  EXPECT_FALSE(g.m_Database.IsOpen());
  owned->ExecuteSQL("INSERT INTO leer VALUES (1)");
}

// QuoteName splits a bracketed name into its parts and quotes each with the driver's quote
// character. A name without brackets is one part, and a quote inside it is doubled.
TEST_F(ConnectionTest, QuotingAndTheTableTrial) {
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = "SQLite3";
  g.m_DataSource = file_.c_str();
  ASSERT_TRUE(Connect("dummy"));
  CSpecialDB& db = g.m_Database;
  EXPECT_EQ(db.m_chIDQuoteChar, '"');
  // Inside brackets "]]" stands for one "]". So [dbo].[Kun]]den] has the parts dbo and Kun]den,
  // and the dot between them stays outside the quotes.
  EXPECT_EQ(db.QuoteName("[dbo].[Kun]]den]"), "\"dbo\".\"Kun]den\"");
  EXPECT_EQ(db.QuoteName("Kun\"de"), "\"Kun\"\"de\"");
  EXPECT_EQ(db.QuoteName("[a b]"), "\"a b\"");
  // An empty name, an empty part, an open bracket and text after a closing bracket all throw, so
  // no half-quoted name gets into a statement.
  for (const char* bad : {"", "[]", "[a", "[a]x", "[a].[]"}) EXPECT_THROW(db.QuoteName(bad), CDBException) << bad;

  // Small columns share a minimum of 64 bytes, 200 and 255 keep their own size, and from 256 on
  // the buffer is 64000.
  for (auto [size, length] : {std::pair{10ul, 64}, {63ul, 64}, {64ul, 64}, {200ul, 200}, {255ul, 255}, {256ul, 64000},
                              {300ul, 64000}})
    EXPECT_EQ(CDynamicBulkSet::BufferLength(size), length) << size;

  CDynamicBulkSet set(&db);
  ASSERT_TRUE(set.Open(CRecordset::snapshot, "SELECT * FROM " + db.QuoteName("[kunden]"),
                       CRecordset::readOnly | CRecordset::useMultiRowFetch));
  EXPECT_EQ(set.m_nBoundColumns, 2);
  // The file holds UTF-8 and these literals do not, so a match also shows that the text was
  // converted on the way in.
  EXPECT_STREQ(set.m_Values[0], "Müller");
  EXPECT_STREQ(set.m_Values[1], "Köln");
  set.Close();
  EXPECT_EQ(set.m_nBoundColumns, 0);

  // The catalogue lists the broken view like a good one. Only opening it, as done further down,
  // shows that it cannot be read, so a list of usable tables needs both steps.
  CTables tables(&db);
  ASSERT_TRUE(tables.Open(nullptr, nullptr, nullptr, "VIEW"));
  ASSERT_FALSE(tables.IsEOF());
  EXPECT_EQ(tables.m_strTableName, "kaputt");
  EXPECT_EQ(tables.m_strTableType, "VIEW");
  tables.MoveNext();
  EXPECT_TRUE(tables.IsEOF());
  CDynamicBulkSet broken(&db);
  EXPECT_THROW(broken.Open(CRecordset::snapshot, "SELECT * FROM \"kaputt\"", CRecordset::readOnly | CRecordset::useMultiRowFetch),
               CDBException);
}

// The text driver does not read the user's file itself. Connecting writes a cleaned copy, puts a
// schema.ini beside it that describes the columns, and makes the copy's name the table. The copy
// is noted in m_TemporaryFiles.
TEST_F(ConnectionTest, TextSourceThroughACleanCopyAndSchemaIni) {
  CGlobalInfo& g = GlobalInfo();
  const std::string text = folder_ + "/preise.csv";
  vorlan_test::WriteFile(text, "Preisliste\r\nStand Mai\r\nName;Preis (€);Code\r\nMüller;1,5;x\r\nSchulz;2,25;y\r\n");
  g.m_Driver = kTextDriver;
  g.m_TextImportUse = true;
  g.m_TextSeparatorType = 1;
  g.m_DataSource = text.c_str();
  // Names and types belong together by position, so an unnamed column keeps its place: the blanks
  // around " Name " go, and the empty name becomes NONAME.
  g.m_TextFieldNames = {" Name ", "Preis (€)", ""};
  g.m_TextFieldTypes = {12, 8, 12};
  ASSERT_TRUE(Connect()) << (boxes_.empty() ? "" : boxes_[0]);
  ASSERT_EQ(g.m_TableList.size(), 1u);
  ASSERT_EQ(g.m_TemporaryFiles.size(), 1u);
  CString copyName;
  GetFileNameOfPath(g.m_TemporaryFiles[0], copyName);
  EXPECT_EQ(g.m_TableList[0], "[" + copyName + "]");
  EXPECT_EQ(g.m_TableName, "[" + copyName + "]");
  // The two title lines above the header are gone, and so is the line break after the last record.
  EXPECT_EQ(vorlan_test::ReadFile(g.m_TemporaryFiles[0].str()), "Name;Preis (€);Code\r\nMüller;1,5;x\r\nSchulz;2,25;y");
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"Name", "Preis (€)", "NONAME"}));

  // The copy keeps the file's name, in a folder of its own.
  EXPECT_EQ(copyName, "preise.csv");
  CString copyFolder;
  GetFolderOfPath(g.m_TemporaryFiles[0], copyFolder);
  const std::string schema = vorlan_test::ReadFile(copyFolder.str() + "schema.ini");
  // The types set above turn into words here, 12 into Char and 8 into Float. The name with a blank
  // and parentheses is quoted, the plain ones are not.
  for (const char* line : {"COLNAMEHEADER=TRUE", "FORMAT=DELIMITED(;)", "DECIMALSYMBOL=,", "TextDelimiter=\"",
                           "col1=Name Char", "col2=\"Preis (€)\" Float", "col3=NONAME Char"})
    EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;

  CRecordset set(&g.m_Database);
  // The test never set m_SqlStatement, so connecting has filled it with a statement that can be
  // opened as it stands.
  ASSERT_TRUE(set.Open(CRecordset::forwardOnly, g.m_SqlStatement, CRecordset::readOnly)) << g.m_SqlStatement.GetString();
  CDBVariant price;
  set.GetFieldValue(1, price);
  // The decimal symbol in schema.ini makes "1,5" arrive as the number 1.5 and not as text.
  ASSERT_EQ(price.m_dwType, static_cast<DWORD>(DBVT_DOUBLE));
  EXPECT_DOUBLE_EQ(price.m_dblVal, 1.5);
  CString name;
  set.GetFieldValue(0, name);
  EXPECT_EQ(name, "Müller");
}

// In export mode the target need not exist: OpenDataSource makes the missing folder and the file
// and opens it for writing. Its second argument decides whether an existing target is replaced.
TEST_F(ConnectionTest, ExportTargetsAreMadeOrRefused) {
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_Driver = "SQLite3";
  g.m_DataSource = (folder_ + "/neu/ziel.db").c_str();
  ASSERT_TRUE(OpenDataSource(nullptr));
  EXPECT_TRUE(g.m_Database.CanUpdate());
  EXPECT_TRUE(IsDirectory((folder_ + "/neu").c_str()));
  // This table serves as a mark: it is still there if the file was kept and gone if the file was
  // made anew.
  g.m_Database.ExecuteSQL("CREATE TABLE t (x INTEGER)");
  g.CloseDatabase();
  // The pages open the old target as it is; the transfer deletes it.
  ASSERT_TRUE(OpenDataSource(nullptr));
  {
    // The block ends the recordset before the next OpenDataSource replaces the connection it works
    // on.
    CTables kept(&g.m_Database);
    ASSERT_TRUE(kept.Open(nullptr, nullptr, nullptr, "TABLE"));
    EXPECT_FALSE(kept.IsEOF());
    kept.Close();
  }
  ASSERT_TRUE(OpenDataSource(nullptr, true));
  CTables tables(&g.m_Database);
  ASSERT_TRUE(tables.Open(nullptr, nullptr, nullptr, "TABLE"));
  EXPECT_TRUE(tables.IsEOF());
  tables.Close();

  g.m_Driver = "Microsoft Excel-Treiber (*.xls)";
  g.m_ExportDataVersion = 2;
  ASSERT_TRUE(OpenDataSource(nullptr));
  // Find gives the position or -1, so zero or more means that the keys are present. The connect
  // string is read back from the open database, not from the settings.
  EXPECT_GE(g.m_Database.GetConnect().Find("FIRSTROWHASNAMES=1;DRIVERID=790;"), 0) << g.m_Database.GetConnect().GetString();

  // Too long for the installer's attribute buffer: fails, nothing cut.
  g.m_Driver = "Microsoft Access-Treiber (*.mdb)";
  g.m_DataSource = (folder_ + "/" + std::string(500, 'a') + ".mdb").c_str();
  EXPECT_FALSE(OpenDataSource(nullptr));

  int boxes = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ++boxes;
    // A position of 0 means that the message begins with this text. What follows the colon is left
    // open.
    EXPECT_EQ(context.text.find("Kann Datenbank nicht öffnen: "), 0u);
    EndDialog(context.window, IDOK);
  });
  g.m_Driver = "Nicht installiert";
  g.m_DataSource = (folder_ + "/x.db").c_str();
  EXPECT_FALSE(OpenDataSource(nullptr));
  EXPECT_EQ(boxes, 1);
}

}  // namespace
