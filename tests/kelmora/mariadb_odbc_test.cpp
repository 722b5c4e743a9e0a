// The export engine and the row operations again over MariaDB's ODBC
// driver, on the private server of the test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/mysql_server.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

const char kMariaDbDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";

// Writes the lowest byte first, so the result does not depend on the machine's byte order: 40 in
// four bytes becomes 28 00 00 00.
void PutInt(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// The length goes ahead in four bytes and there is no terminator, so an empty text is four zero
// bytes.
void PutText(std::string& out, const std::string& text) {
  PutInt(out, static_cast<uint32_t>(text.size()), 4);
  out += text;
}

class MariaDbOdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_MYSQL(server_);
    // The server and the driver are separate conditions, and either one missing skips the test.
    // Everything set after this point needs both.
    if (access(kMariaDbDriver, R_OK) != 0) GTEST_SKIP() << "odbc-mariadb is not installed";
    vorlan_test::UseTestDrivers({}, {{"MariaDB", kMariaDbDriver}});
    connect_ = "DRIVER={MariaDB};SOCKET=" + server_.socket() + ";DATABASE=" + server_.database() +
               ";UID=" + server_.user() + ";PWD=" + server_.password() + ";";
    folder_ = vorlan_test::MakeTempDir("mariadb");
    CGlobalInfo& g = GlobalInfo();
    // The global state is shared by all tests of the process. The database is closed before the
    // reset, and the call context starts from its defaults.
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }
  std::string One(const std::string& query) {
    auto rows = server_.Query(query);
    if (rows.size() != 1 || rows[0].empty()) return "<none>";
    return rows[0][0] ? *rows[0][0] : "<null>";
  }
  vorlan_test::TestMySQL server_;
  std::string connect_, folder_;
};

TEST_F(MariaDbOdbcTest, ExportReplacesTheTableWithItsRows) {
  // The old table has a column the export does not know. If "alt" is gone afterwards, the table
  // was built anew and not merely emptied.
  ASSERT_TRUE(server_.Run("CREATE TABLE ziel (alt INT)"));
  ASSERT_TRUE(server_.Run("CREATE TABLE andere (y INT)"));
  std::string bytes;
  // The head of the exchange file: two records in four bytes, then three columns in two. The six
  // values written below must match 2 times 3.
  PutInt(bytes, 2, 4);
  PutInt(bytes, 3, 2);
  const struct {
    const char* name;
    int type;
  } columns[] = {{"NAME", 12}, {"BETRAG", 8}, {"DATUM", 11}};
  for (const auto& c : columns) {
    // Each column is described by two names, the type in two bytes and the size in four; the
    // reader depends on this order.
    PutText(bytes, c.name);
    PutText(bytes, c.name);
    PutInt(bytes, static_cast<uint32_t>(c.type), 2);
    PutInt(bytes, 40, 4);
  }
  for (const char* value : {"Müller, Hans", "1.5", "24.12.2005.10.30.00.0", "x'); DELETE FROM andere;--", "0815", ""})
    for (int twice = 0; twice < 2; ++twice) PutText(bytes, value);
  const std::string exchange = folder_ + "/export.xch";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // RunExport opens it.
  std::ofstream(exchange, std::ios::binary) << bytes;
  CGlobalInfo& g = GlobalInfo();
  g.m_ExchangeFilePath = exchange.c_str();
  g.m_IsServer = true;
  g.m_TableName = "ziel";
  // The connections follow the order of the columns in the file.
  for (const auto& c : columns) {
    cConnectListInfo info;
    info.m_Name = info.m_RealName = c.name;
    g.m_FieldConnections.push_back(info);
  }
  ASSERT_TRUE(g.m_Database.OpenEx(connect_.c_str(), CDatabase::noOdbcDialog));
  std::vector<std::string> boxes;
  // Answers any message box with OK and keeps its text, so an error cannot leave the run waiting
  // for a user.
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.push_back(context.text);
    EndDialog(context.window, IDOK);
  });
  EXPECT_TRUE(kelmora::RunExport());
  // The first text is read for the message just when the check fails, and then the list is not
  // empty.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(One("SELECT COUNT(*) FROM ziel"), "2");
  EXPECT_EQ(One("SELECT NAME FROM ziel WHERE BETRAG = 1.5"), "M\xc3\xbcller, Hans");
  // The exchange text has the day first, "24.12.2005.10.30.00.0"; the table must hold the same
  // moment as 2005-12-24 10:30:00.
  EXPECT_EQ(One("SELECT DATUM FROM ziel WHERE BETRAG = 1.5"), "2005-12-24 10:30:00");
  // "0815" goes into a number column and so loses its leading zero.
  EXPECT_EQ(One("SELECT BETRAG FROM ziel WHERE NAME LIKE 'x%'"), "815");
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                "table_name = 'ziel' AND column_name = 'alt'"),
            "0");
  EXPECT_TRUE(server_.Run("SELECT * FROM andere"));
}

TEST_F(MariaDbOdbcTest, RowAndColumnOperationsOnALink) {
  ASSERT_TRUE(server_.Run("CREATE TABLE kunden (ID INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(255))"));
  auto database = std::make_unique<CSpecialDB>();
  ASSERT_TRUE(database->OpenEx(connect_.c_str(), CDatabase::noOdbcDialog));
  // The link table owns the database from here on; the test reaches it through the id until the
  // close at the end.
  const int32_t link = kelmora::AddLink(std::move(database));
  ASSERT_NE(link, 0);
  char error[1024] = {};
  // Starts at -1, so the 1 expected below must have been written by the call.
  int id = -1;
  // The two ones after the field name clear what was staged before and execute at once, so this
  // single call is a whole insert.
  ASSERT_EQ(ODBC_EXEC_ADDNEW(link, "kunden", "ID", "text", "a]; DROP TABLE kunden;--", "Name", 1, 1, error,
                             sizeof error, &id),
            1)
      << error;
  EXPECT_EQ(id, 1);
  ASSERT_EQ(ODBC_EXEC_UPDATE(link, "kunden", "ID", 1, "text", "Größe", "Name", 1, 1, error, sizeof error), 1)
      << error;
  // The literal is split before the "e", which would otherwise be read as one more hex digit of
  // \x9f.
  EXPECT_EQ(One("SELECT Name FROM kunden WHERE ID = 1"), "Gr\xc3\xb6\xc3\x9f" "e");
  char* value = nullptr;
  ASSERT_EQ(ODBC_EXEC_GETVALUE(link, "kunden", "Name", "ID", 1, &value), 1);
  EXPECT_STREQ(value, "Größe");
  // The text was allocated by the call and belongs to the caller, who releases it with free.
  std::free(value);
  // Type 12 with size 40 asks for a variable text column; the server's own catalogue, not the
  // driver, confirms that it exists.
  ASSERT_EQ(ODBC_EXEC_ADDFIELD(link, "kunden", "Ort", 12, 40, error, sizeof error), 1) << error;
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                "table_name = 'kunden' AND column_name = 'Ort'"),
            "1");
  ASSERT_EQ(ODBC_EXEC_DELETEFIELD(link, "kunden", "Ort", error, sizeof error), 1) << error;
  ASSERT_EQ(ODBC_EXEC_DEL(link, "kunden", "ID", 1, error, sizeof error), 1) << error;
  EXPECT_EQ(One("SELECT COUNT(*) FROM kunden"), "0");
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(link), 1);
}

}  // namespace
