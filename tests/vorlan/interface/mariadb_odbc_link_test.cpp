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
#include "vorlan/engine/pool.h"
#include "vorlan/interface/external_bindings.h"
#include "vorlan/interface/interface.h"
#include "vorlan/settings/field_changes.h"

namespace {

using Rows = std::vector<std::string>;

const char kMariaDbDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";

class MariaDbOdbcLink : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_MYSQL(server_);
    if (access(kMariaDbDriver, R_OK) != 0) GTEST_SKIP() << "odbc-mariadb is not installed";
    vorlan_test::UseTestDrivers({}, {{"MariaDB", kMariaDbDriver}});
    dlopen(kMariaDbDriver, RTLD_NOW | RTLD_NODELETE);
    dlopen(KELMORA_LIBRARY, RTLD_NOW | RTLD_NODELETE);
    ASSERT_TRUE(server_.Run("CREATE TABLE kunden (ID INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(255), "
                            "Betrag DOUBLE) CHARACTER SET utf8mb4"));
    ASSERT_TRUE(server_.Run("INSERT INTO kunden VALUES (1, 'Meier', 1.5), (2, 'Schulz', NULL)"));
    folder_ = vorlan_test::MakeTempDir("mariadblink");
    const std::string definition = folder_ + "/kunden.imp";
    std::ofstream(definition) << "[ODBC_IMPORT]\nDRIVER=MariaDB\nDATABASENAME=" << server_.database()
                              << "\nSERVERNAME=" << server_.socket() << "\nUSERNAME=" << server_.user()
                              << "\nPASSWORD=" << server_.password()
                              << "\nISSERVER=1\nTABLENAME=kunden\nIDENTFIELD=ID\nIMPORT_TYPE=3\n"
                                 "IMPORTFLAGS=4194304\nSQL_STATEMENT=SELECT * FROM kunden\n";
    db_ = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db_, nullptr);
    std::string boxes;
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
    if (db_) VORLAN_CloseDB(db_);
  }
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
  Rows Columns() {
    return Query("SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                 "table_name = 'kunden' ORDER BY ordinal_position");
  }
  int FieldIndex(const char* name) {
    for (int i = 0; i < database_->GetFieldCount(); ++i)
      if (database_->GetField(i)->name == name) return i;
    return -1;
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
  const int name = FieldIndex("Name");
  ASSERT_GE(name, 0);
  EXPECT_STREQ(VORLAN_GetData(db_, name, 0, 0, 0), "Meier");
  const int entry = VORLAN_AddRecord(db_, -1, "Neu", 0, "Neu", 1, 1, nullptr);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM kunden"), Rows{"3"});
  EXPECT_EQ(database_->GetEntry(entry)->externalRowId, 3);
  char message[256] = {};
  // Issue 22's hostile texts are stored as data.
  for (const char* text : {"Größe €", "a]; DROP TABLE kunden;--", "x'); DELETE FROM kunden;--"}) {
    ASSERT_EQ(VORLAN_SetData(db_, name, text, entry, 1, message, nullptr), 1) << message;
    EXPECT_EQ(Query("SELECT Name FROM kunden WHERE ID = 3"), Rows{Utf8FromAnsi(text)});
  }
  EXPECT_STREQ(VORLAN_GetData(db_, name, entry, 0, 0), "x'); DELETE FROM kunden;--");
  ASSERT_EQ(VORLAN_DeleteRecord(db_, entry, 0, 0, nullptr, 1), 1);
  EXPECT_EQ(Query("SELECT ID FROM kunden ORDER BY ID"), (Rows{"1", "2"}));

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
  std::vector<std::unique_ptr<TDBFieldInfo>> owned;
  std::vector<TDBFieldInfo*> kept;
  uint32_t betrag = 0;
  for (int i = 0; i < database_->GetFieldCount(); ++i) {
    owned.push_back(std::make_unique<TDBFieldInfo>(*database_->GetField(i)));
    if (owned.back()->name == "Betrag") betrag = owned.back()->serial;
    else kept.push_back(owned.back().get());
  }
  // A new field adds a column; a deleted one drops its column.
  owned.push_back(std::make_unique<TDBFieldInfo>());
  owned.back()->name = "Ort";
  kept.push_back(owned.back().get());
  ApplyFieldChanges(*database_, nullptr, kept, {betrag});
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(Columns(), (Rows{"ID", "Name", "Ort"}));
  EXPECT_EQ(FieldIndex("Betrag"), -1);
  EXPECT_GE(FieldIndex("Ort"), 0);

  // A rename moves the values into a new column.
  for (TDBFieldInfo* copy : kept)
    if (copy->name == "Name") copy->name = "Kunde";
  ApplyFieldChanges(*database_, nullptr, kept, {});
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(Columns(), (Rows{"ID", "Ort", "Kunde"}));
  EXPECT_EQ(Query("SELECT Kunde FROM kunden ORDER BY ID"), (Rows{"Meier", "Schulz"}));
  EXPECT_GE(FieldIndex("Kunde"), 0);
}

}  // namespace
