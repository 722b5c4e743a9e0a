// Export and import with the real exchange library from the output folder
// and the SQLite ODBC driver: a linked (type 3) import whose edits reach
// the table, and the file-export page's "Bearbeiten..." editing a saved
// export definition that the file-export action then runs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_pages.h"

namespace {

// Must be the same text in the driver list and in the definition's DRIVER line. The exported "xls"
// file is read back with SQLite, so it is a database despite its name.
constexpr const char* kFileDriver = "Microsoft Excel-Treiber (*.xls)";

// Runs the statements over a connection of its own and closes it, so the import later opens a
// finished file. A failed assertion leaves only this helper, not the calling test.
void Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}


class ExchangeEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip comes before any driver is set up; TearDown still runs and then has no database to
    // close.
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3", kFileDriver});
    vorlan_test::KeepLoadedUntilExit(KELMORA_LIBRARY);
    vorlan_test::KeepLoadedUntilExit(vorlan_test::SqliteOdbcDriverPath());
    folder = vorlan_test::MakeTempDir("ende") + "/";
  }
  void TearDown() override { VORLAN_CloseAllDBs(); }
  std::string folder;
};

TEST_F(ExchangeEndToEndTest, LinkedSqliteImportMirrorsEdits) {
  const std::string source = folder + "quelle.db";
  Sql(source,
      "CREATE TABLE t (name TEXT, betrag NUMERIC, ID INTEGER);"
      "INSERT INTO t VALUES ('Meier', 12.5, 1);"
      "INSERT INTO t VALUES ('Huber', 3, 2);");
  const std::string definition = folder + "quelle.imp";
  // Three source fields but two connections: ID is not connected to a field and serves as
  // IDENTFIELD, which tells the rows apart when an edit is written back. The temporary stream
  // closes with the statement, before the import reads the file.
  std::ofstream(definition) << "[ODBC_IMPORT]\nDRIVER=SQLite3\nDATASOURCE=" << source
                            << "\nTABLENAME=t\nIDENTFIELD=ID\nIMPORT_TYPE=3\nISMYSQL=0\n"
                               "SQL_STATEMENT=SELECT * FROM t\nNUM_SRC_FIELDS=3\nSRC_FIELD0=name\n"
                               "SRC_FIELD1=betrag\nSRC_FIELD2=ID\nNUMFIELDCONNECTIONS=2\n"
                               "FIELDCONNECTION_CONNECTNAME0=name\nFIELDCONNECTION_CONNECTNAME1=betrag\n";
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  std::vector<std::string> boxes;
  // No box is expected. One that appears is closed and its text kept, so the test fails with a
  // message instead of waiting forever.
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.push_back(context.text);
    EndDialog(context.window, IDOK);
  });
  int count = 0;
  // The import allocates this array; it has to be released with VORLAN_GetCategoryDeleteChildList.
  int* ids = nullptr;
  ASSERT_EQ(VORLAN_Import(db, definition.c_str(), nullptr, nullptr, nullptr, nullptr, 0, &count, &ids, 0,
                          nullptr, nullptr, nullptr),
            1)
      << VORLAN_GetLastError() << (boxes.empty() ? "" : " " + boxes[0]);
  ASSERT_EQ(count, 2);
  TDBManager& engine = *DatabasePool().Find(db);
  // The link must outlast the import, otherwise the later edit would stay in the database alone.
  EXPECT_NE(engine.externalLink, 0);
  // The database was opened without fields and the import created them, so the index is looked up
  // by name.
  const int name = engine.GetFieldIndex("name", false);
  ASSERT_GE(name, 0);
  // The record of "Huber" gets a new name; the table's row follows.
  EntryId huber = -1;
  std::string shown;
  // The record is searched by its shown value, so the test does not depend on the order in which
  // the import lists the rows. The text is cleared each time to keep nothing of the previous
  // record.
  for (int i = 0; i < count; ++i) {
    shown.clear();
    engine.GetDisplayValue(ids[i], engine.GetField(name), false, shown, true, true);
    if (shown == "Huber") huber = ids[i];
  }
  // huber holds a copy of the number, so the array can go before the edit.
  VORLAN_GetCategoryDeleteChildList(ids);
  ASSERT_NE(huber, -1);
  ASSERT_EQ(VORLAN_SetData(db, name, "Schulz", huber, 0, nullptr, nullptr), 1) << VORLAN_GetLastError();
  // Read straight from the file after VORLAN_SetData, so the edit must already be in the table by
  // then, without closing the database.
  EXPECT_EQ(vorlan_test::SqliteRows(source, "SELECT name FROM t WHERE ID = 2"), std::vector<std::string>{"Schulz"});
  // The other row guards against an update that is not limited to the record's ID.
  EXPECT_EQ(vorlan_test::SqliteRows(source, "SELECT name FROM t WHERE ID = 1"), std::vector<std::string>{"Meier"});
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
void Press(HWND sheet, int button) { SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }

TEST_F(ExchangeEndToEndTest, BearbeitenEditsTheDefinitionThatTheFileExportRuns) {
  const std::string target = folder + "ziel.xls";
  std::ofstream definition(folder + "start.exp");
  definition << "[ODBC_EXPORT]\nDRIVER=" << kFileDriver << "\nDATASOURCE=" << target
             << "\nTABLENAME=Alt\nDELOLDDB=1\nISMYSQL=0\n";
  // Closed explicitly, as the text could otherwise still sit in the stream's buffer when it is
  // read back below.
  definition.close();
  std::ifstream in(folder + "start.exp", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});

  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  FieldDescription name{};
  name.maxChars = -1;
  name.mayBeEmpty = 1;
  name.duplicatesAllowed = 1;
  name.name = "Name";
  ASSERT_GE(VORLAN_AddField(db, &name, -1, 1), 0);
  for (const char* text : {"Meier", "Huber", "Schmidt"}) {
    const EntryId entry = VORLAN_AddRecord(db, -2, text, 0, nullptr, -1, 1, nullptr);
    VORLAN_SetData(db, 0, text, entry, 0, nullptr, nullptr);
  }
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  TFileExpData* set = sets->FileExport.EntryAt(sets->FileExport.Add("Export"));
  ASSERT_NE(set, nullptr);
  // The definition is stored in the entry as bytes with a length, not as a path, so editing it
  // leaves start.exp alone.
  set->Definition.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));

  // The settings sheet, its file-export page and "Bearbeiten...", which
  // opens the export wizard on the definition: a new table name, Finish.
  std::vector<std::string> sheets, boxes, pagesSeen;
  // Handles nested windows: the click on "Bearbeiten..." in the first sheet opens the wizard,
  // which calls this responder again before the click returns. Message boxes are noted and
  // answered with No, and other dialogs are cancelled, so nothing unexpected can block the test.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kMessageBox) {
      boxes.push_back(context.text);
      EndDialog(context.window, IDNO);
      return;
    }
    if (context.kind != ModalKind::kPropertySheet) {
      EndDialog(context.window, IDCANCEL);
      return;
    }
    HWND sheet = context.window;
    // Added before the size is tested, so the settings sheet sees 1 and the wizard opened from it
    // sees 2.
    sheets.push_back(context.caption);
    if (sheets.size() == 1) {
      HWND list = GetDlgItem(CurrentPage(sheet), kListPageListId);
      const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>("Export"));
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      // LB_SETCURSEL sends no notification, so the page has to be told of the selection as if the
      // user had made it.
      SendMessageA(CurrentPage(sheet), WM_COMMAND, MAKEWPARAM(kListPageListId, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
      // The file-export page is the second one, index 1. The current page is asked for again
      // afterwards, because the earlier handle belongs to the list page.
      SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
      // Returns only when the wizard is closed, so OK is pressed with the edited definition
      // already in place.
      SendMessageA(GetDlgItem(CurrentPage(sheet), kFileExportEditId), BM_CLICK, 0, 0);
      Press(sheet, PSBTN_OK);
      return;
    }
    // Two steps lead to the third page, which holds the table name. The titles are collected only
    // to show in a failure message how far the wizard got.
    for (int step = 0; step < 2; ++step) {
      char title[256] = "";
      GetWindowTextA(sheet, title, sizeof title);
      pagesSeen.push_back(title);
      Press(sheet, PSBTN_NEXT);
    }
    char title[256] = "";
    GetWindowTextA(sheet, title, sizeof title);
    pagesSeen.push_back(title);
    HWND page = CurrentPage(sheet);
    SetDlgItemTextA(page, 2007, "Bearbeitet");
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(2007, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 2007)));
    SendMessageA(GetDlgItem(page, 2008), BM_CLICK, 0, 0);  // every field in
    Press(sheet, PSBTN_FINISH);
    // If the wizard refuses to finish, it has no result yet and would stay open; cancelling lets
    // the test go on and fail at its checks.
    if (!GetDialogResult(sheet, nullptr)) Press(sheet, PSBTN_CANCEL);
  });
  EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 7, 0, "Dateiexport", nullptr), 1);
  ASSERT_EQ(sheets.size(), 2u);
  // The same entry is read again: the wizard's result must have replaced TABLENAME=Alt in it.
  const std::string edited(reinterpret_cast<const char*>(set->Definition.GetData()),
                           static_cast<size_t>(set->Definition.GetSize()));
  EXPECT_NE(edited.find("TABLENAME=Bearbeitet"), std::string::npos)
      << edited << "\npages: " << (pagesSeen.empty() ? "" : pagesSeen.back());
  EXPECT_TRUE(vorlan_test::SqliteRows(target, "SELECT name FROM sqlite_master").empty()) << "editing exports nothing";
  EXPECT_TRUE(boxes.empty()) << boxes[0];

  // The file-export action runs the edited definition without a wizard.
  EXPECT_EQ(VORLAN_ExecAction(db, 0, 0, 7, "Export", 0, nullptr), 1);
  // Still the two sheets from before, so the action opened none of its own.
  EXPECT_EQ(sheets.size(), 2u);
  // No record numbers were passed, yet all three records arrive, in the order they were added. The
  // table has the single column "Name", so each row gives one text.
  EXPECT_EQ(vorlan_test::SqliteRows(target, "SELECT * FROM \"Bearbeitet\""),
            (std::vector<std::string>{"Meier", "Huber", "Schmidt"}));
}

}  // namespace
