// A database linked to an SQLite table through the real exchange library:
// the link comes from a type-3 import of the table, bound at run time from
// this program's folder (the output folder) as the library binds it; the
// records' and the data-field page's changes reach the table, checked with
// SQLite itself.
#include <dlfcn.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/interface/linked_table_checks.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/external_bindings.h"
#include "vorlan/interface/interface.h"
#include "vorlan/settings/field_changes.h"

namespace {

using Rows = std::vector<std::string>;

class OdbcLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3"});
    // The driver and the exchange library stay mapped after they are let
    // go: under the leak checker what they keep until exit stays reachable
    // (the library leaves a few kilobytes at its unload: an open issue).
    dlopen(vorlan_test::SqliteOdbcDriverPath().c_str(), RTLD_NOW | RTLD_NODELETE);
    dlopen(KELMORA_LIBRARY, RTLD_NOW | RTLD_NODELETE);
    folder_ = vorlan_test::MakeTempDir("odbclink");
    table_ = folder_ + "/kunden.db";
    Sql("CREATE TABLE kunden (ID INTEGER PRIMARY KEY, Name TEXT, Betrag DOUBLE);"
        "INSERT INTO kunden VALUES (1, 'Meier', 1.5), (2, 'Schulz', NULL);");
    const std::string definition = folder_ + "/kunden.imp";
    std::ofstream(definition) << "[ODBC_IMPORT]\nDATASOURCE=" << table_
                              << "\nDRIVER=SQLite3\nTABLENAME=kunden\nIDENTFIELD=ID\nIMPORT_TYPE=3\n"
                                 "IMPORTFLAGS=4194304\nSQL_STATEMENT=SELECT * FROM kunden\n";
    db_ = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db_, nullptr);
    ASSERT_EQ(VORLAN_Import(db_, definition.c_str(), folder_.c_str(), nullptr, nullptr, nullptr, 0, nullptr,
                            nullptr, 0, nullptr, nullptr, nullptr),
              1)
        << VORLAN_GetLastError();
    database_ = DatabasePool().Find(db_);
    ASSERT_NE(database_, nullptr);
    link_ = database_->externalLink;
    ASSERT_NE(link_, 0);
  }
  void TearDown() override {
    if (db_) VORLAN_CloseDB(db_);
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(table_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  Rows Query(const std::string& sql) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_open(table_.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (i) row += "|";
        const unsigned char* t = sqlite3_column_text(s, i);
        row += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
  }
  Rows Columns() {
    Rows names;
    for (const std::string& row : Query("SELECT name FROM pragma_table_info('kunden')")) names.push_back(row);
    return names;
  }
  int FieldIndex(const char* name) {
    for (int i = 0; i < database_->GetFieldCount(); ++i)
      if (database_->GetField(i)->name == name) return i;
    return -1;
  }

  std::string folder_, table_;
  VORLAN_DB db_ = nullptr;
  TDBManager* database_ = nullptr;
  int32_t link_ = 0;
};

TEST_F(OdbcLink, RecordChangesReachTheTableAndClosingReleasesTheLink) {
  EXPECT_EQ(database_->externalTable, "kunden");
  EXPECT_EQ(database_->identityColumn, "ID");
  linked_table::CheckRecordRoundTrip(db_, *database_, [&](const std::string& sql) { return Query(sql); });

  ASSERT_EQ(VORLAN_CloseDB(db_), 1);
  db_ = nullptr;
  // The link is gone with the database.
  EXPECT_EQ(KelmoraLibrary().ODBC_CLOSE_DBHANDLE(link_), 0);
}

TEST_F(OdbcLink, TheDataFieldPagesApplyStepReachesTheTable) {
  std::vector<std::string> boxes;
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.push_back(context.caption);
    EndDialog(context.window, IDOK);
  });
  std::vector<std::unique_ptr<TDBFieldInfo>> owned;
  std::vector<TDBFieldInfo*> kept;
  linked_table::CheckFieldChanges(
      *database_, [&](const std::string& sql) { return Query(sql); }, [&] { return Columns(); }, owned, kept, boxes);

  // A type change SQLite refuses keeps the old field, with the box over
  // the page.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "OdbcLinkOwner";
  RegisterClassA(&windowClass);
  HWND owner = CreateWindowExA(0, "OdbcLinkOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  for (TDBFieldInfo* copy : kept)
    if (copy->name == "Ort") copy->type.sqlDataType = 4;
  ApplyFieldChanges(*database_, owner, kept, {});
  DestroyWindow(owner);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Fehler beim Ändern des Datenfeldes:");
  EXPECT_NE(database_->GetField(FieldIndex("Ort"))->type.sqlDataType, 4);
  EXPECT_EQ(Columns(), (Rows{"ID", "Ort", "Kunde"}));
}

}  // namespace
