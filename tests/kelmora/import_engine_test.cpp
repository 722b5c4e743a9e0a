// The import engine over SQLite: the column plan, value texts, types and
// precisions, the header patched at the end, and the link of type 3.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelmora/connection.h"
#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/import_exchange_file.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

// Imports a small SQLite table or text file and reads the resulting exchange file back to check
// its header and rows. SetUp creates the table and describes source, categories and field
// connections in GlobalInfo(), which the tests then vary. For an ordinary import OpenDataSource
// comes before each Run(), as a run closes the connection again; the tests with import type 3 call
// Run() alone and get a link for later updates. Message boxes are collected in boxes_.
const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

using kelmora_test::Exchange;
using kelmora_test::ReadExchange;

class ImportEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3"}, {{kTextDriver, KELMORA_TEST_TEXT_DRIVER}});
    folder_ = vorlan_test::MakeTempDir("import");
    db_ = folder_ + "/quelle.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    // The values are picked for the type and precision checks: each "zeit" falls on 1899-12-30,
    // each "tag" is midnight or NULL, and 3.125 has the most decimals. The literals are converted
    // because SQLite holds text as UTF-8.
    const std::string sql = Utf8FromAnsi(
        "CREATE TABLE t (grp TEXT, name TEXT, betrag NUMERIC, zeit TIMESTAMP, tag TIMESTAMP, QUORVANT_ID INTEGER, "
        "ID INTEGER);"
        "INSERT INTO t VALUES ('A', '  Müller ', 12.50, '1899-12-30 14:05:00', '2005-12-24 00:00:00', 7, 1);"
        "INSERT INTO t VALUES ('B', 'x', 3.125, '1899-12-30 00:00:00', '1950-01-01 00:00:00', NULL, 2);"
        "INSERT INTO t VALUES ('A', 'y', 1.00, '1899-12-30 01:00:00', NULL, 12, 3);");
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    CGlobalInfo& g = GlobalInfo();
    // Each test gets a new database file, so a connection left open by an earlier one is closed
    // before the settings are reset.
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
    OverrideStatement().Empty();
    ImportMode() = true;
    g.m_Driver = "SQLite3";
    g.m_DataSource = db_.c_str();
    g.m_TableName = "t";
    g.m_SqlStatement = "SELECT * FROM t";
    // The folder "neu" does not exist yet; the import has to create it.
    g.m_ExchangeFilePath = (folder_ + "/neu/import.xch").c_str();
    g.m_SourceFields = {"grp", "name", "betrag", "zeit", "tag", "QUORVANT_ID", "ID"};
    g.m_Categories = {"grp", "fehlt"};
    g.m_FieldConnections.clear();
    for (const char* field : {"name", "betrag", "zeit", "tag"}) {
      cConnectListInfo c;
      c.m_ConnectName = field;
      g.m_FieldConnections.push_back(c);
    }
    // A connected field goes out under its m_RealName, here "Name"; the other three keep the names
    // of their source fields.
    g.m_FieldConnections[0].m_CanConnect = 1;
    g.m_FieldConnections[0].m_RealName = "Name";
    g.m_IdentField = "ID";
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }
  bool Run() {
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes_.push_back(context.text);
      EndDialog(context.window, IDOK);
    });
    return kelmora::RunImport();
  }
  std::string folder_, db_;
  std::vector<std::string> boxes_;
};

TEST_F(ImportEngineTest, PlanValuesTypesAndTheHeader) {
  ASSERT_TRUE(OpenDataSource("dummy"));
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  EXPECT_EQ(e.records, 3);
  EXPECT_EQ(e.link, 0);
  // The highest QUORVANT_ID among 7, NULL and 12.
  EXPECT_EQ(e.largest, 12);
  EXPECT_EQ(e.categories, 1);  // "fehlt" is no source field
  // Categories come first, then the connected fields in their own order, whatever the order of the
  // source columns.
  EXPECT_EQ(e.names, (std::vector<std::string>{"grp", "Name", "betrag", "zeit", "tag"}));
  EXPECT_EQ(e.types[3], 10);  // every year before 1900: times of day
  EXPECT_EQ(e.types[4], 9);   // every time midnight: dates
  // Taken from 3.125, the value with the most decimals in the column.
  EXPECT_EQ(e.precisions[2], 3);
  ASSERT_EQ(e.rows.size(), 3u);
  // Blanks around the name are cut off. Date parts are written without leading zeros: 14:05 gives
  // "14.5", followed by seconds and a fraction.
  EXPECT_EQ(e.rows[0], (std::vector<std::string>{"A", "Müller", e.rows[0][2], "30.12.1899.14.5.0.0", "24.12.2005.0.0.0.0"}));
  EXPECT_EQ(e.rows[1][4], "1.1.1950.0.0.0.0");
  EXPECT_EQ(e.rows[2][4], "");
  EXPECT_FALSE(GlobalInfo().m_Database.IsOpen());
}

TEST_F(ImportEngineTest, FirstRowOnlyAndAnEmptySource) {
  // With this flag the import ends after the first of the three records.
  CallContext().m_Flags = 0x8000;
  ASSERT_TRUE(OpenDataSource("dummy"));
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(ReadExchange(folder_ + "/neu/import.xch").records, 1);
  CallContext().m_Flags = 0;
  GlobalInfo().m_SqlStatement = "SELECT * FROM t WHERE 0";
  // The previous run closed the database, so the source must be opened again, now with the changed
  // statement.
  ASSERT_TRUE(OpenDataSource("dummy"));
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  EXPECT_EQ(e.records, 0);
  // No record means no id, which is told apart from a real id by -1.
  EXPECT_EQ(e.largest, -1);
  // Without values to judge by, all five columns keep type 12 and precision 2.
  EXPECT_EQ(e.types, (std::vector<int>(5, 12)));
  EXPECT_EQ(e.precisions, (std::vector<int>(5, 2)));
}

TEST_F(ImportEngineTest, TypeThreeHandsOverAWorkingLink) {
  GlobalInfo().m_ImportType = 3;
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  ASSERT_NE(e.link, 0);
  ASSERT_EQ(e.rows.size(), 3u);
  EXPECT_EQ(e.rows[2].back(), "3");  // the ID after each row, though not imported
  char error[1024] = {0};
  // Changes "name" to "neu" in the row with ID 2; the next call reads it back over the same link.
  ASSERT_EQ(ODBC_EXEC_UPDATE(e.link, "t", "ID", 2, "text", "neu", "name", 1, 1, error, sizeof(error)), 1) << error;
  char* value = nullptr;
  ASSERT_EQ(ODBC_EXEC_GETVALUE(e.link, "t", "name", "ID", 2, &value), 1);
  EXPECT_STREQ(value, "neu");
  // The call hands over memory that the caller must release with free.
  std::free(value);
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(e.link), 1);
  // The second close answers 0, as the first has already ended the link.
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(e.link), 0);
}

TEST_F(ImportEngineTest, AFailedRunAnswersFalseAndRetiresItsLink) {
  GlobalInfo().m_ImportType = 3;
  GlobalInfo().m_SqlStatement = "SELECT * FROM fehlt";
  EXPECT_FALSE(Run());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("fehlt"), std::string::npos) << boxes_[0];
  // The failed run still leaves a readable exchange file, with a record count of zero.
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  EXPECT_EQ(e.records, 0);
  // The link would have been the first slot's first id.
  EXPECT_EQ(kelmora::FindLink(0x10001), nullptr);
}

// A text source of rows "N<i>;<i>" under two remark lines, every odd row's
// number "viel", which the driver cannot convert; imported through a
// cleaned copy.
class RefusedNumbersTest : public ImportEngineTest {
 protected:
  void ImportRows(int rowCount) {
    CGlobalInfo& g = GlobalInfo();
    const std::string text = folder_ + "/mengen.csv";
    std::string lines = "Mengenliste\r\nStand Mai\r\nName;Menge\r\n";
    for (int i = 0; i < rowCount; ++i)
      lines += "N" + std::to_string(i) + ";" + (i % 2 ? "viel" : std::to_string(i)) + "\r\n";
    vorlan_test::WriteFile(text, lines);
    g.m_Driver = kTextDriver;
    g.m_TextImportUse = true;
    g.m_TextSeparatorType = 1;
    g.m_DataSource = text.c_str();
    g.m_TextFieldNames = {"Name", "Menge"};
    g.m_TextFieldTypes = {12, 4};
    // The text file has neither a "grp" nor an "ID" column, so the category and id settings of the
    // base fixture are removed.
    g.m_Categories.clear();
    g.m_IdentField.Empty();
    g.m_SourceFields = {"Name", "Menge"};
    g.m_FieldConnections.resize(2);
    // Replaced as a whole, because SetUp gave this connection a real name and marked it as
    // connected.
    g.m_FieldConnections[0] = cConnectListInfo();
    g.m_FieldConnections[0].m_ConnectName = "Name";
    g.m_FieldConnections[1].m_ConnectName = "Menge";
    ASSERT_TRUE(OpenDataSource("dummy")) << (boxes_.empty() ? "" : boxes_[0]);
    ASSERT_EQ(g.m_TextLinesCut, 2);  // the copy starts at the header line
    ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_[0]);
  }
};

TEST_F(RefusedNumbersTest, ValuesTheTextDriverRefusesAreCountedInOneBoxWithTheirSourceLines) {
  ImportRows(12);
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  ASSERT_EQ(e.records, 12);
  EXPECT_EQ(e.rows[1][1], "");  // "viel" stays empty
  EXPECT_EQ(e.rows[2][1], "2");
  ASSERT_EQ(boxes_.size(), 1u);
  const std::string& box = boxes_[0];
  EXPECT_EQ(box.find("6 Werte wurden nicht übernommen und bleiben leer:\n"), 0u) << box;
  // "N1;viel" is the fifth line of the file, the third of its copy.
  EXPECT_NE(box.find("Zeile 5, Spalte Menge"), std::string::npos) << box;
  EXPECT_NE(box.find("Zeile 15, Spalte Menge"), std::string::npos) << box;
  EXPECT_EQ(box.find("Zeile 3,"), std::string::npos) << box;
}

// More refused values than the box lists: all are counted, the first ten
// shown.
TEST_F(RefusedNumbersTest, TheBoxListsTheFirstTenRefusedValues) {
  ImportRows(24);
  ASSERT_EQ(boxes_.size(), 1u);
  const std::string& box = boxes_[0];
  EXPECT_EQ(box.find("12 Werte wurden nicht übernommen und bleiben leer:\n"), 0u) << box;
  size_t listed = 0;
  // Counts the lines that begin with "Zeile "; searching on from at + 1 keeps the same match from
  // being found again.
  for (size_t at = box.find("\nZeile "); at != std::string::npos; at = box.find("\nZeile ", at + 1)) ++listed;
  EXPECT_EQ(listed, 10u) << box;
  EXPECT_NE(box.find("Zeile 23, Spalte Menge"), std::string::npos) << box;  // the tenth
  EXPECT_EQ(box.find("Zeile 25,"), std::string::npos) << box;               // the eleventh
}

}  // namespace
