// The export engine: text targets byte for byte, SQLite tables checked
// with libsqlite3, the mends, and failed file calls.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/target_files.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/exchange_file.h"
#include "tests/kelmora/failing_files.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

using kelmora_test::Column;
using kelmora_test::ExchangeFile;

// Runs the export on small exchange files and compares the target with the exact bytes or table
// rows expected. The base fixture writes the exchange file and connects its columns in
// GlobalInfo(); a test then picks a text target with UseText or, in the derived fixture, an open
// SQLite table. Run() calls the export and collects the text of its message boxes in boxes_, so a
// test can check result, target and messages together. Settings must be made after SetUp, which
// resets the shared state, and before Run().
const std::vector<Column> kColumns = {
    {"NAME", "Name", 12, 40}, {"BETRAG", "Betrag", 8, 10}, {"DATUM", "Datum", 11, 19}};
// The two texts differ on purpose: "1.50" against "1,50" shows which one was written, and the line
// break after the second name stands in the display text only. The empty number and date show how
// missing values come out.
const std::vector<std::vector<std::pair<std::string, std::string>>> kRows = {
    {{"Müller, Hans", "Müller, Hans"}, {"1.50", "1,50"}, {"24.12.2005.10.30.00.0", "24.12.2005 10:30"}},
    {{"Sag \"ja\"", "Sag \"ja\"\r\n"}, {"", ""}, {"", ""}},
};

class ExportEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("export");
    exchange_ = folder_ + "/export.xch";
    vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
    CGlobalInfo& g = GlobalInfo();
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
    g.m_ExchangeFilePath = exchange_.c_str();
    g.m_FieldConnections.clear();
    // The caption becomes m_Name and the column name m_RealName; the export looks columns up by
    // the latter.
    for (const Column& c : kColumns) {
      cConnectListInfo info;
      info.m_Name = c.caption.c_str();
      info.m_RealName = c.name.c_str();
      g.m_FieldConnections.push_back(info);
    }
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }
  bool Run() {
    // Answers every box with OK, as the export would otherwise wait for a user. The responder is
    // in force only until Run() returns.
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes_.push_back(context.text);
      EndDialog(context.window, IDOK);
    });
    return kelmora::RunExport();
  }
  void UseText(int separatorType, bool header, bool append = false) {
    CGlobalInfo& g = GlobalInfo();
    g.m_TextImportUse = true;
    g.m_DataSource = (folder_ + "/out.txt").c_str();
    g.m_TextSeparatorType = separatorType;
    // Takes effect with separator type 4 only, as the expected texts below show.
    g.m_TextUserSeparator = "|";
    g.m_TextUseHeader = header;
    g.m_TextStringDelimiter = "\"";
    g.m_AppendData = append;
  }
  std::string folder_, exchange_;
  std::vector<std::string> boxes_;
};

TEST_F(ExportEngineTest, TextTargetsByteForByte) {
  // Type 2 separates by comma and therefore writes the exchange value 1.50; the other types write
  // 1,50. Type 3 separates by a space and removes spaces inside values, so "Müller, Hans" becomes
  // "Müller,Hans". Text captions keep double quotes whatever the delimiter is. Inside a value only
  // the delimiter itself is doubled: with a double quote, Sag "ja" becomes "Sag ""ja""", with an
  // apostrophe its quotes stay single. Empty texts are delimited, empty numbers are not, and no
  // line break follows the last row.
  const struct {
    int separatorType;
    const char* delimiter;
    std::string expected;
  } cases[] = {
      {2, "\"", "\"NAME\",BETRAG,\"DATUM\"\r\n\"Müller, Hans\",1.50,\"24.12.2005 10:30\"\r\n\"Sag \"\"ja\"\"\",,\"\""},
      {1, "\"", "\"NAME\";BETRAG;\"DATUM\"\r\n\"Müller, Hans\";1,50;\"24.12.2005 10:30\"\r\n\"Sag \"\"ja\"\"\";;\"\""},
      {0, "", "\"NAME\"\tBETRAG\t\"DATUM\"\r\nMüller, Hans\t1,50\t24.12.2005 10:30\r\nSag \"ja\"\t\t"},
      {3, "", "\"NAME\" BETRAG \"DATUM\"\r\nMüller,Hans 1,50 24.12.200510:30\r\nSag\"ja\"  "},
      {4, "'", "\"NAME\"|BETRAG|\"DATUM\"\r\n'Müller, Hans'|1,50|'24.12.2005 10:30'\r\n'Sag \"ja\"'||''"},
      {7, "", "\"NAME\"BETRAG\"DATUM\"\r\nMüller, Hans1,5024.12.2005 10:30\r\nSag \"ja\""},
  };
  for (const auto& c : cases) {
    UseText(c.separatorType, true);
    // Must come after UseText, which sets the delimiter back to a double quote.
    GlobalInfo().m_TextStringDelimiter = c.delimiter;
    boxes_.clear();
    ASSERT_TRUE(Run()) << c.separatorType;
    EXPECT_EQ(vorlan_test::ReadFile(folder_ + "/out.txt"), c.expected) << c.separatorType;
    EXPECT_TRUE(boxes_.empty());
  }
  // Zero records with a header: the header line alone.
  vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, {}));
  UseText(1, true);
  ASSERT_TRUE(Run());
  // The header keeps its line break even with no row after it, whereas the last row of a file has
  // none.
  EXPECT_EQ(vorlan_test::ReadFile(folder_ + "/out.txt"), "\"NAME\";BETRAG;\"DATUM\"\r\n");
}

TEST_F(ExportEngineTest, AppendWritesNoHeaderAndBreaksAnOpenLine) {
  // An open line, a finished line and an empty file: only the first needs a line break before the
  // new rows.
  for (const std::string& old : {std::string("alt"), std::string("alt\r\n"), std::string()}) {
    vorlan_test::WriteFile(folder_ + "/out.txt", old);
    // The header is asked for, yet none is expected when appending, not even in the empty file.
    UseText(1, true, true);
    ASSERT_TRUE(Run());
    const std::string rows = "\"Müller, Hans\";1,50;\"24.12.2005 10:30\"\r\n\"Sag \"\"ja\"\"\";;\"\"";
    EXPECT_EQ(vorlan_test::ReadFile(folder_ + "/out.txt"), old + (old == "alt" ? "\r\n" : "") + rows);
  }
}

using kelmora_test::FailingFiles;

TEST_F(ExportEngineTest, EveryFailedFileCallLeavesTheOldOrTheNewFile) {
  const std::string path = folder_ + "/out.txt";
  for (bool append : {false, true}) {
    vorlan_test::WriteFile(path, "alt\r\n");
    UseText(1, false, append);
    // An undisturbed run supplies the complete text to compare with; when appending, it includes
    // the old line.
    ASSERT_TRUE(Run());
    const std::string complete = vorlan_test::ReadFile(path);
    // Fails the first file call, then the second, and so on. If an export makes k calls, pass k +
    // 1 hits none of them, must succeed and ends the loop, so the number of calls need not be
    // known here.
    for (int n = 1;; ++n) {
      vorlan_test::WriteFile(path, "alt\r\n");
      boxes_.clear();
      // Installed only after the old file is back in place; its destructor restores the real file
      // calls at the end of each pass.
      FailingFiles files(n);
      const bool ok = Run();
      if (files.calls_ < n) {
        EXPECT_TRUE(ok);
        break;
      }
      // A failed run leaves the old file with one box; a run that answers
      // true (an append's close after its sync) the complete one.
      EXPECT_EQ(vorlan_test::ReadFile(path), ok ? complete : "alt\r\n") << "append " << append << " call " << n;
      EXPECT_EQ(boxes_.size(), ok ? 0u : 1u);
      // The working file beside the target must be gone whether the run succeeded or not.
      EXPECT_NE(::access((path + ".~export").c_str(), F_OK), 0);
    }
    EXPECT_EQ(vorlan_test::ReadFile(path), complete);
  }
}

TEST_F(ExportEngineTest, AMissingFolderAsksForTheTargetFileByTheSaveDialog) {
  UseText(1, false);
  GlobalInfo().m_DataSource = (folder_ + "/fehlt/ziel.txt").c_str();
  const std::string chosen = folder_ + "/gewählt.txt";
  std::vector<std::string> dialogs;
  for (bool choose : {true, false}) {
    boxes_.clear();
    ScopedModalResponder responder([&](const ModalContext& context) {
      // One responder serves both windows: message boxes are noted and closed, and whatever else
      // comes up is taken for the save dialog.
      if (context.kind == ModalKind::kMessageBox) {
        boxes_.push_back(context.text);
        EndDialog(context.window, IDOK);
        return;
      }
      dialogs.push_back(context.templateName);
      if (!choose) return (void)SendMessageA(context.window, WM_COMMAND, IDCANCEL, 0);
      SetDlgItemTextA(context.window, edt1, chosen.c_str());
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    });
    if (choose) {
      ASSERT_TRUE(kelmora::RunExport());
      EXPECT_EQ(GlobalInfo().m_DataSource, chosen);
      // Fourteen bytes are two quotes and twelve characters, which counts the ü as a single byte.
      EXPECT_EQ(vorlan_test::ReadFile(chosen).substr(0, 14), "\"Müller, Hans\"");
      // The successful run has put the chosen path into m_DataSource, so the missing folder is set
      // again for the cancelled pass.
      GlobalInfo().m_DataSource = (folder_ + "/fehlt/ziel.txt").c_str();
    } else {
      // Cancelled: the export goes on with the old target, which fails.
      EXPECT_FALSE(kelmora::RunExport());
      ASSERT_EQ(boxes_.size(), 1u);
    }
  }
  // One save dialog per pass: after cancelling, the export does not ask a second time.
  EXPECT_EQ(dialogs, (std::vector<std::string>{"COMDLG_FILE", "COMDLG_FILE"}));
}

TEST_F(ExportEngineTest, DamagedExchangeFilesFailWithOneBoxAndKeepTheTarget) {
  const std::string good = ExchangeFile(kColumns, kRows);
  // The first name's length starts at offset 6, after four bytes of record count and two of column
  // count.
  std::string huge = good, negative = good, beyond = good;
  huge.replace(0, 4, std::string("\xff\xff\xff\x7f", 4));        // 2^31 - 1 records
  negative.replace(6, 4, std::string("\xfe\xff\xff\xff", 4));    // a name of length -2
  beyond.replace(6, 4, std::string("\x00\x00\x01\x00", 4));      // a name beyond the data
  // The first case ends inside the record count, the second inside the length of the very last
  // text. The last one announces one record and 0xffff columns with no data behind them.
  const std::string cases[] = {good.substr(0, 3), good.substr(0, good.size() - 1), huge, negative, beyond,
                               std::string("\x01\x00\x00\x00\xff\xff", 6)};
  const std::string path = folder_ + "/out.txt";
  for (const std::string& bytes : cases) {
    vorlan_test::WriteFile(exchange_, bytes);
    // Written anew for each case, so that the final check proves this very run left the target
    // alone, without even a header.
    vorlan_test::WriteFile(path, "alt");
    UseText(1, true);
    boxes_.clear();
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "SQL-Fehler: Die Austauschdatei ist beschädigt.");
    EXPECT_EQ(vorlan_test::ReadFile(path), "alt");
  }
}

class ExportTableTest : public ExportEngineTest {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does;
    // closing the database must therefore work without one having been opened.
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    vorlan_test::UseTestDrivers({"SQLite3"});
    // Has to run before the lines below: it creates folder_ and resets GlobalInfo(), which would
    // wipe the table settings.
    ExportEngineTest::SetUp();
    db_ = folder_ + "/ziel.db";
    // The old table has a column the export does not know, so replacing it can be told from adding
    // to it; "andere" must survive untouched.
    Sql("CREATE TABLE ziel (alt INTEGER); INSERT INTO ziel VALUES (1); CREATE TABLE andere (y); INSERT INTO andere VALUES (5);");
    CGlobalInfo& g = GlobalInfo();
    g.m_TextImportUse = false;
    g.m_IsServer = true;
    g.m_TableName = "ziel";
    ASSERT_TRUE(g.m_Database.OpenEx(("DRIVER={SQLite3};Database=" + db_).c_str(), CDatabase::noOdbcDialog));
  }
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT macros return from the enclosing function, which must be void; they end this helper
    // but not the test that calls it.
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Reads through a connection of its own, so it sees only what the export has committed.
  std::vector<std::string> Query(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open(db_.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // If the statement could not be prepared, s is null and the result stays empty, after the
    // failure has been reported.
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
  std::string db_;
};

TEST_F(ExportTableTest, TheTableIsReplacedOtherTablesKept) {
  GlobalInfo().m_FieldConnections[1].m_RealName = "fehlt";  // not in the exchange file: skipped
  ASSERT_TRUE(Run());
  // The message after << is evaluated only on failure, when boxes_ has at least one element.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_EQ(Query("SELECT * FROM ziel"),
            (std::vector<std::string>{Utf8FromAnsi("Müller, Hans") + "|2005-12-24 10:30:00.000", "Sag \"ja\"|NULL"}));
  EXPECT_EQ(Query("SELECT y FROM andere"), std::vector<std::string>{"5"});
}

TEST_F(ExportTableTest, ZeroEightFifteenStaysTextAndRejectedRowsAreCounted) {
  // The second record's date cannot be read, so the whole record is left out, including its valid
  // "x"; the empty date of the third is no error and becomes NULL.
  vorlan_test::WriteFile(exchange_, ExchangeFile({{"NR", "Nr", 12, 300}, {"D", "D", 11, 19}},
                                   {{{"0815", "0815"}, {"1.1.2000.0.0.0.0", ""}},
                                    {{"x", "x"}, {"kaputt", ""}},
                                    {{"y", "y"}, {"", ""}}}));
  CGlobalInfo& g = GlobalInfo();
  g.m_FieldConnections.clear();
  for (const char* name : {"NR", "D"}) {
    cConnectListInfo info;
    info.m_Name = info.m_RealName = name;
    g.m_FieldConnections.push_back(info);
  }
  // Rejected records do not make the export fail; they are reported in one box at the end.
  ASSERT_TRUE(Run());
  EXPECT_EQ(Query("SELECT NR, typeof(NR), D FROM ziel"),
            (std::vector<std::string>{"0815|text|2000-01-01 00:00:00.000", "y|text|NULL"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "1 von 3 Datensätzen wurden nicht übernommen:\n\nUngültiger Datumswert: kaputt");
}

// Rows reuse one prepared INSERT: a text that crosses 255/256 characters,
// grows past the last buffer, shrinks or empties, and a date that comes and
// goes, must each reach the table as written.
TEST_F(ExportTableTest, ValuesOfEveryLengthOnTheReusedStatement) {
  const std::vector<size_t> lengths = {1, 255, 256, 300, 0, 2, 255};
  std::vector<std::vector<std::pair<std::string, std::string>>> rows;
  std::vector<std::string> expected;
  for (size_t i = 0; i < lengths.size(); ++i) {
    // Every row has its own letter, so characters left over from an earlier, longer value would
    // show up in the comparison.
    const std::string text(lengths[i], static_cast<char>('a' + i));
    // Only row 5 has no date, between rows that have one: NULL must neither keep the previous date
    // nor stick to the next row.
    const bool dated = i != 5;
    rows.push_back({{text, text}, {dated ? "24.12.2005.10.30.0.0" : "", ""}});
    expected.push_back(std::to_string(lengths[i]) + "|" + (lengths[i] ? text : std::string()) + "|" +
                       (dated ? "2005-12-24 10:30:00.000" : "NULL"));
  }
  vorlan_test::WriteFile(exchange_, ExchangeFile({{"T", "T", 12, 300}, {"D", "D", 11, 19}}, rows));
  CGlobalInfo& g = GlobalInfo();
  g.m_FieldConnections.clear();
  for (const char* name : {"T", "D"}) {
    cConnectListInfo info;
    info.m_Name = info.m_RealName = name;
    g.m_FieldConnections.push_back(info);
  }
  ASSERT_TRUE(Run());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  // coalesce accepts an empty text stored either as NULL or as ''.
  EXPECT_EQ(Query("SELECT length(coalesce(T, '')), coalesce(T, ''), D FROM ziel"), expected);
}

TEST_F(ExportTableTest, AFailingCreateKeepsTheOldTable) {
  // Connection 1 already names BETRAG, so creating the new table fails on the duplicate, and the
  // old one must still hold its row.
  GlobalInfo().m_FieldConnections[0].m_RealName = "BETRAG";  // two columns BETRAG
  GlobalInfo().m_FieldConnections[0].m_Name = "Betrag";
  ASSERT_FALSE(Run());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("SQL-Fehler: ", 0), 0u) << boxes_[0];
  EXPECT_EQ(Query("SELECT alt FROM ziel"), std::vector<std::string>{"1"});
}

}  // namespace
