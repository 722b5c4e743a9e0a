// A database linked to a MariaDB table through the real exchange library
// and MariaDB's ODBC driver, on the private server of the test run: the
// link comes from a type-3 import of the table; the records' and the
// data-field page's changes reach the table, checked on the server.
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/mysql_server.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/interface/linked_table_checks.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/external_bindings.h"
#include "vorlan/interface/interface.h"
#include "vorlan/settings/field_changes.h"

namespace {

using Rows = std::vector<std::string>;

// An absolute path, used both for the check that the driver is installed and for registering it
// under the name MariaDB, which the import definition refers to.
const char kMariaDbDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";

// The fixture ties one server table to one database through an import. The table has to exist
// before the import runs, and the link handle is copied into link_ so that a test can still ask
// about it after the database is closed.
class MariaDbOdbcLink : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_MYSQL(server_);
    // A missing driver skips the test instead of failing it. TearDown still runs after a skip,
    // which is why db_ starts out null.
    if (access(kMariaDbDriver, R_OK) != 0) GTEST_SKIP() << "odbc-mariadb is not installed";
    vorlan_test::UseTestDrivers({}, {{"MariaDB", kMariaDbDriver}});
    // The returned handles are dropped on purpose: RTLD_NODELETE keeps both libraries mapped until
    // the process ends, even if other code later closes its own handle to them.
    dlopen(kMariaDbDriver, RTLD_NOW | RTLD_NODELETE);
    dlopen(KELMORA_LIBRARY, RTLD_NOW | RTLD_NODELETE);
    ASSERT_TRUE(server_.Run("CREATE TABLE kunden (ID INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(255), "
                            "Betrag DOUBLE) CHARACTER SET utf8mb4"));
    ASSERT_TRUE(server_.Run("INSERT INTO kunden VALUES (1, 'Meier', 1.5), (2, 'Schulz', NULL)"));
    folder_ = vorlan_test::MakeTempDir("mariadblink");
    const std::string definition = folder_ + "/kunden.imp";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import opens it. SERVERNAME carries the server's socket, while TABLENAME and
    // IDENTFIELD come back as externalTable and identityColumn.
    std::ofstream(definition) << "[ODBC_IMPORT]\nDRIVER=MariaDB\nDATABASENAME=" << server_.database()
                              << "\nSERVERNAME=" << server_.socket() << "\nUSERNAME=" << server_.user()
                              << "\nPASSWORD=" << server_.password()
                              << "\nISSERVER=1\nTABLENAME=kunden\nIDENTFIELD=ID\nIMPORT_TYPE=3\n"
                                 "IMPORTFLAGS=4194304\nSQL_STATEMENT=SELECT * FROM kunden\n";
    db_ = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db_, nullptr);
    std::string boxes;
    // Any modal box raised during the import is answered with OK, so nobody has to click it, and
    // its text is kept for the failure message.
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes += context.text + "\n";
      EndDialog(context.window, IDOK);
    });
    ASSERT_EQ(VORLAN_Import(db_, definition.c_str(), folder_.c_str(), nullptr, nullptr, nullptr, 0, nullptr,
                            nullptr, 0, nullptr, nullptr, nullptr),
              1)
        << VORLAN_GetLastError() << boxes;
    database_ = DatabasePool().Find(db_);
    ASSERT_NE(database_, nullptr);
    link_ = database_->externalLink;
    ASSERT_NE(link_, 0);
  }
  void TearDown() override {
    // db_ is null when SetUp stopped early or when the test closed the database itself; closing
    // only a non-null handle covers both.
    if (db_) VORLAN_CloseDB(db_);
  }
  // Flattens each row into one string so that results compare as plain lists: the second seeded
  // row, read with all its columns, becomes "2|Schulz|NULL".
  Rows Query(const std::string& sql) {
    Rows rows;
    for (const auto& values : server_.Query(sql)) {
      std::string row;
      for (size_t i = 0; i < values.size(); ++i) {
        if (i) row += "|";
        row += values[i] ? *values[i] : "NULL";
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Sorted by position, so a moved column shows up as well as an added or renamed one. Before any
  // change the list is ID, Name, Betrag.
  Rows Columns() {
    return Query("SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                 "table_name = 'kunden' ORDER BY ordinal_position");
  }

  vorlan_test::TestMySQL server_;
  std::string folder_;
  VORLAN_DB db_ = nullptr;
  TDBManager* database_ = nullptr;
  int32_t link_ = 0;
};

TEST_F(MariaDbOdbcLink, RecordChangesReachTheTableAndClosingReleasesTheLink) {
  EXPECT_EQ(database_->externalTable, "kunden");
  EXPECT_EQ(database_->identityColumn, "ID");
  EXPECT_STREQ(VORLAN_GetData(db_, linked_table::FieldIndex(*database_, "Name"), 0, 0, 0), "Meier");
  linked_table::CheckRecordRoundTrip(db_, *database_, [&](const std::string& sql) { return Query(sql); });

  // Closed here rather than in TearDown because the release is what is being checked; clearing db_
  // afterwards prevents a second close. The 0 from ODBC_CLOSE_DBHANDLE then shows that the saved
  // handle no longer names an open link.
  ASSERT_EQ(VORLAN_CloseDB(db_), 1);
  db_ = nullptr;
  EXPECT_EQ(KelmoraLibrary().ODBC_CLOSE_DBHANDLE(link_), 0);
}

TEST_F(MariaDbOdbcLink, TheDataFieldPagesApplyStepReachesTheTable) {
  std::vector<std::string> boxes;
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.push_back(context.caption + ": " + context.text);
    EndDialog(context.window, IDOK);
  });
  // Declared in the test and passed in, so whatever the helper stores here outlives the call and
  // is destroyed before TearDown closes the database.
  std::vector<std::unique_ptr<TDBFieldInfo>> owned;
  std::vector<TDBFieldInfo*> kept;
  linked_table::CheckFieldChanges(
      *database_, [&](const std::string& sql) { return Query(sql); }, [&] { return Columns(); }, owned, kept, boxes);
}

}  // namespace
