// The import engine over a MySQL source: the private MariaDB server of the
// test run, read through the MySQL access library from the output folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/import_engine.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "kelmora/seams.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/import_exchange_file.h"
#include "tests/support/mysql_server.h"
#include "tests/support/test_support.h"

namespace {

using kelmora_test::Exchange;
using kelmora_test::ReadExchange;

class MySqlImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_MYSQL(server_);
    ASSERT_TRUE(server_.Run(
        "CREATE TABLE t (ID INT, name VARCHAR(20), tag DATE, stempel DATETIME, zeit TIME, betrag DECIMAL(8,3), "
        "QUORVANT_ID INT)"))
        << server_.lastError();
    // Row 1 has blanks around the name, row 2 is NULL from the date on, and row 3 holds the
    // largest QUORVANT_ID. The tests rely on these three cases.
    ASSERT_TRUE(server_.Run(
        "INSERT INTO t VALUES (1, '  Meier ', '2004-02-29', '2004-02-29 08:15:00', '08:15:00', 12.5, 7),"
        "(2, 'x', NULL, NULL, NULL, NULL, NULL), (3, 'y', '1999-12-31', '1999-12-31 23:59:59', '23:00:00', 3.125, 12)"))
        << server_.lastError();
    folder_ = vorlan_test::MakeTempDir("mysqlimport");
    CGlobalInfo& g = GlobalInfo();
    // The reset comes first, as it would wipe the settings made below. The call context, the
    // override statement and the import mode live outside CGlobalInfo and are set one by one.
    g.Reset();
    CallContext() = KelmoraCallContext();
    OverrideStatement().Empty();
    ImportMode() = true;
    g.m_IsMySql = true;
    g.m_HostName = "";
    g.m_DatabaseName = server_.database().c_str();
    g.m_UserName = server_.user().c_str();
    g.m_Password = server_.password().c_str();
    g.m_TableName = "t";
    // The semicolon and the blanks at the end are there on purpose: a statement typed this way
    // must still work, even when a LIMIT is added.
    g.m_SqlStatement = "SELECT * FROM t ORDER BY ID;  ";
    g.m_ExchangeFilePath = (folder_ + "/import.xch").c_str();
    // All seven columns in table order, while just four of them are connected below; ID, betrag
    // and QUORVANT_ID are left out.
    g.m_SourceFields = {"ID", "name", "tag", "stempel", "zeit", "betrag", "QUORVANT_ID"};
    g.m_FieldConnections.clear();
    for (const char* field : {"name", "tag", "stempel", "zeit"}) {
      cConnectListInfo c;
      c.m_ConnectName = field;
      g.m_FieldConnections.push_back(c);
    }
    g.m_IdentField = "ID";
  }
  // Boxes are recorded and closed with OK, so a failing import returns to the test and does not
  // wait.
  bool Run() {
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes_.push_back(context.text);
      EndDialog(context.window, IDOK);
    });
    return kelmora::RunImport();
  }
  // Parses the file afresh at each call, so it shows the state after the latest run.
  Exchange Read() const { return ReadExchange(folder_ + "/import.xch"); }

  vorlan_test::TestMySQL server_;
  std::string folder_;
  std::vector<std::string> boxes_;
};

TEST_F(MySqlImportTest, DatesTimesTypesAndTheLargestId) {
  ASSERT_TRUE(Run());
  EXPECT_TRUE(boxes_.empty());
  const Exchange e = Read();
  EXPECT_EQ(e.mysql, 1);
  EXPECT_EQ(e.source, server_.database());
  EXPECT_EQ(e.link, 0);
  EXPECT_EQ(e.largest, 12);  // 7, NULL and 12
  EXPECT_EQ(e.names, (std::vector<std::string>{"name", "tag", "stempel", "zeit"}));
  // ODBC's type codes, in the order of the names: text, date, timestamp and time.
  EXPECT_EQ(e.types, (std::vector<int>{12, 9, 11, 10}));
  EXPECT_EQ(e.precisions, (std::vector<int>(4, 2)));
  ASSERT_EQ(e.rows.size(), 3u);
  // The blanks around "Meier" are gone. A date gets a zero time and a time gets a zero date, so
  // all three kinds share one layout: 08:15:00 becomes 00.00.0000.08.15.00.0000.
  EXPECT_EQ(e.rows[0], (std::vector<std::string>{"Meier", "29.02.2004.00.00.00.0000", "29.02.2004.08.15.00.0000",
                                                 "00.00.0000.08.15.00.0000"}));
  EXPECT_EQ(e.rows[1], (std::vector<std::string>{"x", "", "", ""}));
  // The column lists cover the whole result, not just the four imported fields; index 5 is the
  // DECIMAL column betrag.
  EXPECT_EQ(kelmora::MySqlColumnNames().size(), 7u);
  EXPECT_EQ(kelmora::MySqlColumnTypes()[5], 3);
}

TEST_F(MySqlImportTest, FirstRowOnlyAndAllFields) {
  CallContext().m_Flags = 0x8000;  // the statement's ';' goes before LIMIT 1
  GlobalInfo().m_ImportFlags = 0x400000;
  ASSERT_TRUE(Run());
  const Exchange e = Read();
  EXPECT_EQ(e.records, 1);
  EXPECT_EQ(e.names.size(), 7u);  // every source field a new field
  // With one row read, the largest id comes from that row alone: 7, not the 12 of the third.
  EXPECT_EQ(e.largest, 7);
}

TEST_F(MySqlImportTest, TypeThreeHandsOverTheConnection) {
  GlobalInfo().m_ImportType = 3;
  ASSERT_TRUE(Run());
  const Exchange e = Read();
  // The id in the file stands for a connection that is still open after the import. Whoever reads
  // it has to close it, as this test does with MySQLDeleteCon.
  ASSERT_NE(e.link, 0);
  ASSERT_EQ(e.rows.size(), 3u);
  EXPECT_EQ(e.rows[2].back(), "3");  // the ID after each row, though not imported
  CPentavelLibrary& library = PentavelLibrary();
  char error[1024] = {};
  EXPECT_EQ(library.MySQLUpdateRec(e.link, server_.database().c_str(), "t", "ID", 2, "text", "neu", "name", 1, 1,
                                   error, sizeof error),
            1)
      << error;
  EXPECT_EQ(library.MySQLDeleteCon(e.link), 1);
  // Read over the server's own connection after the link is closed, so the change is seen from
  // outside it.
  EXPECT_EQ(server_.Query("SELECT name FROM t WHERE ID = 2")[0][0].value_or(""), "neu");
}

TEST_F(MySqlImportTest, FailuresAnswerFalseAndLeaveZeroCounts) {
  GlobalInfo().m_SqlStatement = "SELECT * FROM fehlt";
  EXPECT_FALSE(Run());
  // The exchange file exists even after a failed run and then says zero records, so a reader does
  // not take old contents for new ones.
  EXPECT_EQ(Read().records, 0);
  GlobalInfo().m_SqlStatement = "DELETE FROM t";  // no query that returns rows
  EXPECT_FALSE(Run());
  // All three rows are still there: the statement was refused, not run and then reported as
  // failed.
  EXPECT_EQ(server_.Query("SELECT COUNT(*) FROM t")[0][0].value_or(""), "3");
  // A good statement after two failures must work again, which shows that nothing is left over
  // from them.
  GlobalInfo().m_SqlStatement = "SELECT * FROM t";
  EXPECT_TRUE(Run());
  EXPECT_EQ(Read().records, 3);
}

}  // namespace
