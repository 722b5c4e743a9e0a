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
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

// The import exchange file, read back.
struct Exchange {
  int32_t records = 0, link = 0, largest = 0, flags = 0;
  int mysql = 0, categories = 0, importType = 0;
  std::string source, table, ident;
  std::vector<std::string> names;
  std::vector<int> types, precisions;
  std::vector<std::vector<std::string>> rows;
};

Exchange ReadExchange(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string b = s.str();
  size_t p = 0;
  auto num = [&](int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(p + static_cast<size_t>(i)));
    p += static_cast<size_t>(bytes);
    return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
  };
  auto text = [&] {
    const size_t n = static_cast<size_t>(num(4));
    std::string t = b.substr(p, n);
    p += n;
    return t;
  };
  Exchange e;
  e.records = num(4);
  e.link = num(4);
  e.largest = num(4);
  e.flags = num(4);
  e.mysql = num(2);
  e.source = text();
  e.table = text();
  e.ident = text();
  const int columns = num(2);
  e.categories = num(2);
  e.importType = num(2);
  for (int i = 0; i < columns; ++i) {
    e.names.push_back(text());
    e.types.push_back(num(2));
    e.precisions.push_back(num(2));
  }
  for (int r = 0; r < e.records; ++r) {
    std::vector<std::string> row;
    for (int i = 0; i < columns + (e.importType == 3 ? 1 : 0); ++i) row.push_back(text());
    e.rows.push_back(row);
  }
  EXPECT_EQ(p, b.size());
  return e;
}

class ImportEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3"});
    folder_ = vorlan_test::MakeTempDir("import");
    db_ = folder_ + "/quelle.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    const std::string sql = Utf8FromAnsi(
        "CREATE TABLE t (grp TEXT, name TEXT, betrag NUMERIC, zeit TIMESTAMP, tag TIMESTAMP, QUORVANT_ID INTEGER, "
        "ID INTEGER);"
        "INSERT INTO t VALUES ('A', '  Müller ', 12.50, '1899-12-30 14:05:00', '2005-12-24 00:00:00', 7, 1);"
        "INSERT INTO t VALUES ('B', 'x', 3.125, '1899-12-30 00:00:00', '1950-01-01 00:00:00', NULL, 2);"
        "INSERT INTO t VALUES ('A', 'y', 1.00, '1899-12-30 01:00:00', NULL, 12, 3);");
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    CGlobalInfo& g = GlobalInfo();
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
    OverrideStatement().Empty();
    ImportMode() = true;
    g.m_Driver = "SQLite3";
    g.m_DataSource = db_.c_str();
    g.m_TableName = "t";
    g.m_SqlStatement = "SELECT * FROM t";
    g.m_ExchangeFilePath = (folder_ + "/neu/import.xch").c_str();
    g.m_SourceFields = {"grp", "name", "betrag", "zeit", "tag", "QUORVANT_ID", "ID"};
    g.m_Categories = {"grp", "fehlt"};
    g.m_FieldConnections.clear();
    for (const char* field : {"name", "betrag", "zeit", "tag"}) {
      cConnectListInfo c;
      c.m_ConnectName = field;
      g.m_FieldConnections.push_back(c);
    }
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
  EXPECT_EQ(e.largest, 12);
  EXPECT_EQ(e.categories, 1);  // "fehlt" is no source field
  EXPECT_EQ(e.names, (std::vector<std::string>{"grp", "Name", "betrag", "zeit", "tag"}));
  EXPECT_EQ(e.types[3], 10);  // every year before 1900: times of day
  EXPECT_EQ(e.types[4], 9);   // every time midnight: dates
  EXPECT_EQ(e.precisions[2], 3);
  ASSERT_EQ(e.rows.size(), 3u);
  EXPECT_EQ(e.rows[0], (std::vector<std::string>{"A", "Müller", e.rows[0][2], "30.12.1899.14.5.0.0", "24.12.2005.0.0.0.0"}));
  EXPECT_EQ(e.rows[1][4], "1.1.1950.0.0.0.0");
  EXPECT_EQ(e.rows[2][4], "");
  EXPECT_FALSE(GlobalInfo().m_Database.IsOpen());
}

TEST_F(ImportEngineTest, FirstRowOnlyAndAnEmptySource) {
  CallContext().m_Flags = 0x8000;
  ASSERT_TRUE(OpenDataSource("dummy"));
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(ReadExchange(folder_ + "/neu/import.xch").records, 1);
  CallContext().m_Flags = 0;
  GlobalInfo().m_SqlStatement = "SELECT * FROM t WHERE 0";
  ASSERT_TRUE(OpenDataSource("dummy"));
  ASSERT_TRUE(Run()) << (boxes_.empty() ? "" : boxes_.back());
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  EXPECT_EQ(e.records, 0);
  EXPECT_EQ(e.largest, -1);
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
  ASSERT_EQ(ODBC_EXEC_UPDATE(e.link, "t", "ID", 2, "text", "neu", "name", 1, 1, error, sizeof(error)), 1) << error;
  char* value = nullptr;
  ASSERT_EQ(ODBC_EXEC_GETVALUE(e.link, "t", "name", "ID", 2, &value), 1);
  EXPECT_STREQ(value, "neu");
  std::free(value);
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(e.link), 1);
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(e.link), 0);
}

TEST_F(ImportEngineTest, AFailedRunAnswersFalseAndRetiresItsLink) {
  GlobalInfo().m_ImportType = 3;
  GlobalInfo().m_SqlStatement = "SELECT * FROM fehlt";
  EXPECT_FALSE(Run());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("fehlt"), std::string::npos) << boxes_[0];
  const Exchange e = ReadExchange(folder_ + "/neu/import.xch");
  EXPECT_EQ(e.records, 0);
  // The link would have been the first slot's first id.
  EXPECT_EQ(kelmora::FindLink(0x10001), nullptr);
}

}  // namespace
