// The export wizard and the pages it shares with the import wizard,
// answered by the responder: the page layouts, an export into a text file
// and into SQLite through the driver page, help, the flags, damaged
// exchange files, the connect strings and the Access creation through the
// installer, the safe delete of an old target and the mends of the pages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelmora/choice_page.h"
#include "kelmora/connection.h"
#include "kelmora/driver_page.h"
#include "kelmora/export_fields_page.h"
#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/special_db.h"
#include "kelmora/system_info.h"
#include "kelmora/wizard.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/wizard_support.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/template_layout.h"
#include "tests/support/test_support.h"

namespace {

using namespace wizard_test;

// Runs the exported wizard functions and OpenDataSource against real files, with SQLite behind the
// driver names. A test hands Export or Import a script; the responder runs it on the sheet while
// the call is blocked in its modal loop, and also answers the file dialogs and message boxes that
// the script sets off. The script stores what it sees in locals, which the test compares after the
// call along with the files left on disk. Settings travel through the shared GlobalInfo object,
// which SetUp closes and resets first.
constexpr const char* kExcel = "Microsoft Excel-Treiber (*.xls)";
constexpr const char* kAccess = "Microsoft Access-Treiber (*.mdb)";

// The drivers of these tests, registered once per process (the driver
// manager keeps the first odbcinst.ini it read): the SQLite driver under the
// names of the Access, Excel and server drivers, the Access one with a setup
// library that records the installer's requests.
void UseWizardDrivers() {
  // The static initialiser writes the files on the first call; later calls only set the variables
  // again.
  static const std::string folder = [] {
    const std::string odbc = vorlan_test::MakeTempDir("odbc");
    const std::string driver = "Description=test\nDriver=" + vorlan_test::SqliteOdbcDriverPath() + "\n";
    // The Access section alone gets the setup library. The Excel, SQL Server and SQLite3 sections
    // hold just the description and the driver path.
    vorlan_test::WriteFile(odbc + "/odbcinst.ini", "[ODBC]\nTrace=No\n\n[" + std::string(kAccess) + "]\n" + driver +
                                                       "Setup=" KELMORA_TEST_SETUP_LIBRARY "\nSetup64=" KELMORA_TEST_SETUP_LIBRARY
                                                       "\n\n[" + kExcel + "]\n" + driver + "\n[SQL Server]\n" + driver +
                                                       "\n[SQLite3]\n" + driver);
    // An empty file keeps the data sources of the machine out of the tests.
    vorlan_test::WriteFile(odbc + "/odbc.ini", "");
    return odbc;
  }();
  // ODBCINSTINI is a name within the ODBCSYSINI folder, while ODBCINI takes a full path.
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
}

// Opens read-only so that looking at a file that does not exist yields an empty list and does not
// create it. The order is by bytes, so "Meine Daten" comes before "alt".
std::vector<std::string> Tables(const std::string& file) {
  std::vector<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
          return 0;
        },
        &names, nullptr);
  }
  // SQLite hands out a handle even when opening fails, so the close belongs to both outcomes.
  sqlite3_close(db);
  return names;
}

// Returns -1 when the file cannot be opened or the table does not exist, which keeps a failure
// apart from an empty table. The quotes allow names with a space, such as "Meine Daten"; the name
// itself must hold no quote.
int Rows(const std::string& file, const std::string& table) {
  int rows = -1;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, ("SELECT COUNT(*) FROM \"" + table + "\"").c_str(),
        [](void* out, int, char** values, char**) {
          *static_cast<int*>(out) = std::atoi(values[0]);
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

// Creates the file if need be. A failed ASSERT ends only this helper, not the test that called it.
void MakeSqlite(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Gives each test its own target folder, document folder and exchange file, and keeps the answers
// for the dialogs together with a record of the messages shown.
class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseWizardDrivers();
    folder_ = vorlan_test::MakeTempDir("wizard");
    document_ = vorlan_test::MakeTempDir("dokument");
    exchange_ = folder_ + "/export.xch";
    vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
    // The connection is closed before the reset, since an earlier test may have left the shared
    // object open on its own file.
    GlobalInfo().CloseDatabase();
    GlobalInfo().Reset();
    ImportList().clear();
    ExportList().clear();
    PathMapper() = nullptr;
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }

  // Answers the modal runs: the sheet with `script` (cancelled after it
  // unless it ended the wizard), file dialogs with the names in files_
  // (cancelled when none is left), message boxes by answer_.
  ScopedModalResponder Responder(std::function<void(HWND)> script) {
    // The lambda uses the fixture's members through this, so the responder must not outlive the
    // test.
    return ScopedModalResponder([this, script](const ModalContext& context) {
      switch (context.kind) {
        case ModalKind::kPropertySheet:
          sheetCaptions_.push_back(context.caption);
          script(context.window);
          // A script that stops early, for instance after a failed ASSERT, would leave the sheet
          // open and the modal call waiting; the Cancel ends it.
          if (!GetDialogResult(context.window, nullptr)) Press(context.window, PSBTN_CANCEL);
          break;
        case ModalKind::kMessageBox:
          boxes_.push_back(context.text);
          EndDialog(context.window, answer_(context.text));
          break;
        default:
          // The names are used up in order, one per file dialog, and the position carries on over
          // several runs of the same test.
          if (nextFile_ < files_.size()) {
            SetDlgItemTextA(context.window, edt1, files_[nextFile_++].c_str());
            SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
          } else {
            EndDialog(context.window, IDCANCEL);
          }
      }
    });
  }
  // The responder is a local, so it is in force for exactly the duration of the call.
  int Export(const char* definition, int flags, std::function<void(HWND)> script) {
    auto responder = Responder(std::move(script));
    return ODBC_EXPORT_VRL(definition, exchange_.c_str(), document_.c_str(), nullptr, flags, 0, nullptr, nullptr,
                           nullptr);
  }
  // Works like Export but names a separate import.xch and hands on the current PathMapper.
  int Import(const char* definition, int flags, std::function<void(HWND)> script) {
    auto responder = Responder(std::move(script));
    return ODBC_IMPORT_VRL(definition, (folder_ + "/import.xch").c_str(), document_.c_str(), PathMapper(), nullptr,
                           flags, 0, nullptr, nullptr, nullptr);
  }
  // From the choice page to the field page through the stand-in text page.
  void ToFieldPageWithTextFile(HWND sheet, const std::string& name) {
    files_.push_back(folder_ + "/" + name);
    Click(sheet, 2018);
    Click(sheet, 2002);
    Press(sheet, PSBTN_NEXT);
    Press(sheet, PSBTN_NEXT);
  }

  std::string folder_, document_, exchange_;
  std::vector<std::string> files_, boxes_, sheetCaptions_;
  size_t nextFile_ = 0;
  // By default questions are answered with No, so a Finish that offers to save the settings saves
  // nothing.
  std::function<int(const std::string&)> answer_ = [](const std::string&) { return IDNO; };
};

TEST_F(WizardTest, PageTemplatesFitTheirTexts) {
  // Page 2000 is also measured with the texts that items 2041 and 2002 can take on, besides those
  // in its template.
  for (const DialogTemplate& page : {CChoicedialog::Template(), CDriverList::Template(), CExportFields::Template()})
    EXPECT_EQ(vorlan_test::TemplateLayoutProblems(
                  page, page.id != 2000 ? std::vector<vorlan_test::LayoutText>{} : std::vector<vorlan_test::LayoutText>{{2041,
                          "Wählen Sie aus der Liste den für die Datenbank zu verwendenen Treiber aus und betätigen Sie "
                          "dann den Schalter 'Datenquelle erzeugen' falls noch keine Zieltabelle ausgewählt wurde."},
                         {2002, "Datenquelle erzeugen..."}}),
              std::vector<std::string>{})
        << page.id;
  // The password edits are masked.
  for (const DialogTemplate& page : {CChoicedialog::Template(), CDriverList::Template()})
    for (const DialogItemTemplate& item : page.items) {
      // The password edit has the id 2008 on page 2007 and the id 2007 on page 2000.
      if (item.id == (page.id == 2007 ? 2008 : 2007)) {
        EXPECT_TRUE(item.style & ES_PASSWORD) << page.id;
      }
    }
}

TEST_F(WizardTest, ExportIntoATextFile) {
  StandInPages standIn;
  std::vector<std::string> titles, sources, targets;
  // The flags start as the opposite of what is expected, so a script that never reaches its checks
  // makes the test fail.
  bool nextWithoutFile = true, appendShown = false, tableEnabled = true, finishBeforeTargets = true;
  std::string shownPath, tableText;
  // Yes to saving the settings opens a second file dialog, which takes the second name in files_.
  answer_ = [](const std::string& text) { return text == "Sollen die Einstellungen gespeichert werden?" ? IDYES : IDOK; };
  files_ = {folder_ + "/daten", document_ + "/gespeichert"};
  const int result = Export(nullptr, 0, [&](HWND sheet) {
    titles.push_back(Text(sheet));
    EXPECT_TRUE(SheetButton(sheet, ID_WIZNEXT));
    Click(sheet, 2018);
    // The text file is chosen but has no name yet, so Next has to be off here and on again after
    // the file dialog.
    nextWithoutFile = SheetButton(sheet, ID_WIZNEXT);
    Click(sheet, 2002);
    shownPath = ItemText(sheet, 2037);
    // An ASSERT in the script returns from the lambda only; the responder then cancels the sheet
    // and the checks after the call still run.
    ASSERT_TRUE(SheetButton(sheet, ID_WIZNEXT));
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2006);
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2008);
    titles.push_back(Text(sheet));
    appendShown = Visible(sheet, 2001);
    tableEnabled = Enabled(sheet, 2007);
    tableText = ItemText(sheet, 2007);
    sources = ListTexts(sheet, 2004);
    finishBeforeTargets = SheetButton(sheet, ID_WIZFINISH);
    Click(sheet, 2008);  // all in
    // The targets start as Name, Betrag, Datum. Moving entry 2 up gives Name, Datum, Betrag;
    // taking out entry 0 leaves Datum, Betrag; adding Name again puts it last.
    SelectList(sheet, 2000, 2);
    Click(sheet, 2002);  // Datum up
    SelectList(sheet, 2000, 0);
    Click(sheet, 2006);  // Name out
    SelectList(sheet, 2004, 0);
    Click(sheet, 2005);  // and in again, at the end
    targets = ListTexts(sheet, 2000);
    Press(sheet, PSBTN_FINISH);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Schritt 1: Auswahl der Zieldatenbank",
                                              "Letzter Schritt: Auswahl des Tabellennamens und der Exportfelder"}));
  EXPECT_FALSE(nextWithoutFile);
  EXPECT_NE(shownPath.find("daten.txt"), std::string::npos) << shownPath;
  EXPECT_TRUE(appendShown);
  EXPECT_FALSE(tableEnabled);
  // For a text file the table field shows the target's path and is locked.
  EXPECT_EQ(tableText, folder_ + "/daten.txt");
  EXPECT_EQ(sources, (std::vector<std::string>{"Name", "Betrag", "Datum"}));
  EXPECT_FALSE(finishBeforeTargets);
  EXPECT_EQ(targets, (std::vector<std::string>{"Datum", "Betrag", "Name"}));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sollen die Einstellungen gespeichert werden?"});
  const std::string text = vorlan_test::ReadFile(folder_ + "/daten.txt");
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "\"DATUM\";BETRAG;\"NAME\"") << text;
  // The rows hold the display texts, "1,50" and not "1.50", in the order of the targets.
  EXPECT_NE(text.find("\"24.12.2005 10:30\";1,50;\"Müller\""), std::string::npos) << text;
  EXPECT_NE(access(exchange_.c_str(), F_OK), 0) << "the exchange file is removed";
  // The dialog was given "gespeichert" and the saved file ends in .exp. Its connections are
  // numbered from 0 in target order, so DATUM is number 0.
  const std::string saved = vorlan_test::ReadFile(document_ + "/gespeichert.exp");
  EXPECT_NE(saved.find("FIELDCONNECTION_REALNAME0=DATUM"), std::string::npos) << saved;
}

// One run of the SQLite export: whether the box for deleting the old target stays checked, and
// which tables the target then holds, in the order that Tables returns.
struct SqliteCase {
  bool deleteOld;
  std::vector<std::string> tablesAfter;
};

class WizardSqliteTest : public WizardTest, public ::testing::WithParamInterface<SqliteCase> {};

TEST_P(WizardSqliteTest, ExportIntoSqliteThroughTheDriverPage) {
  UseWizardDrivers();
  // The file is called .xls because the Excel driver name is used, but its content is SQLite
  // throughout.
  const std::string target = folder_ + "/daten.xls";
  // The table "alt" marks the old file: if it is still there after the export, the file was not
  // replaced.
  MakeSqlite(target, "CREATE TABLE alt (x INTEGER)");
  std::string title, button, connect;
  std::vector<std::string> versions, tablesOnPage;
  bool nextBeforeSource = true, deleteChecked = false, versionsShown = false;
  answer_ = [](const std::string&) { return IDYES; };
  files_ = {folder_ + "/daten"};
  // Only the question about saving contains "gespeichert"; the overwrite question gets a Yes,
  // without which no target would be chosen.
  answer_ = [](const std::string& text) { return text.find("gespeichert") != std::string::npos ? IDNO : IDYES; };
  const int result = Export(nullptr, 0, [&](HWND sheet) {
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2000);
    title = Text(sheet);
    button = ItemText(sheet, 2002);
    nextBeforeSource = SheetButton(sheet, ID_WIZNEXT);
    deleteChecked = Checked(sheet, 2043);
    const std::vector<std::string> drivers = ListTexts(sheet, 2000);
    // The entry is looked up by name because the test does not rely on the order in which the
    // drivers are listed.
    const auto at = std::find(drivers.begin(), drivers.end(), kExcel);
    ASSERT_NE(at, drivers.end());
    SelectList(sheet, 2000, static_cast<int>(at - drivers.begin()));
    versionsShown = Visible(sheet, 2015);
    HWND combo = GetDlgItem(CurrentPage(sheet), 2015);
    for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      versions.push_back(text);
    }
    Click(sheet, 2002);  // the save dialog: "daten" -> daten.xls, overwrite: yes
    ASSERT_TRUE(SheetButton(sheet, ID_WIZNEXT));
    // Read before Finish: choosing an existing file and agreeing to overwrite it must not yet
    // touch its tables.
    tablesOnPage = Tables(target);
    // Entry 2 is "Excel 97", and the connect string read in the next step must carry its
    // DRIVERID=790.
    SelectCombo(sheet, 2015, 2);
    connect = GlobalInfo().m_Database.GetConnect().str();
    // The box is checked when the page opens, so one click turns the deletion off.
    if (!GetParam().deleteOld) Click(sheet, 2043);
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2008);
    // A database target gets a default table name, and the append box is hidden.
    EXPECT_EQ(ItemText(sheet, 2007), "Meine Daten");
    EXPECT_FALSE(Visible(sheet, 2001));
    Click(sheet, 2008);
    Press(sheet, PSBTN_FINISH);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(title, "Schritt 2: Auswahl des Treibers und der Datenquelle");
  EXPECT_EQ(button, "Datenquelle erzeugen...");
  EXPECT_FALSE(nextBeforeSource);
  EXPECT_TRUE(deleteChecked);
  EXPECT_TRUE(versionsShown);
  EXPECT_EQ(versions, (std::vector<std::string>{"Standard", "Excel 5.0/7.0", "Excel 97"}));
  EXPECT_EQ(tablesOnPage, std::vector<std::string>{"alt"}) << "the page opens the old target as it is";
  EXPECT_NE(connect.find("FIRSTROWHASNAMES=1;DRIVERID=790;"), std::string::npos) << connect;
  EXPECT_EQ(Tables(target), GetParam().tablesAfter);
  // Both rows of kRows arrive whether or not the old file was deleted.
  EXPECT_EQ(Rows(target, "Meine Daten"), 2);
}

// With the deletion the file starts anew and holds only the exported table; without it "alt"
// survives beside it.
INSTANTIATE_TEST_SUITE_P(DeleteOld, WizardSqliteTest,
                         ::testing::Values(SqliteCase{true, {"Meine Daten"}}, SqliteCase{false, {"Meine Daten", "alt"}}));

TEST_F(WizardTest, HelpOnEveryPageOpensTheWizardsHelpFile) {
  StandInPages standIn;
  std::vector<int> pages;
  Export(nullptr, 0, [&](HWND sheet) {
    auto help = [&] {
      pages.push_back(PageId(sheet));
      EXPECT_TRUE(SheetButton(sheet, IDHELP)) << PageId(sheet);
      Press(sheet, PSBTN_HELP);
    };
    help();
    ToFieldPageWithTextFile(sheet, "hilfe");
    help();
    Press(sheet, PSBTN_BACK);
    Press(sheet, PSBTN_BACK);
    Click(sheet, 2017);
    Press(sheet, PSBTN_NEXT);
    help();
  });
  EXPECT_EQ(pages, (std::vector<int>{2007, 2008, 2000}));
  // No help file lies beside the test program: the help layer says so,
  // naming the file it was asked to open.
  const std::string help = std::string(TSystemInfo().ProgramFolder().str()) + "zuvudo.chm";
  // One box for each of the three help calls, and none from the cancelled wizard itself.
  ASSERT_EQ(boxes_.size(), 3u);
  for (const std::string& box : boxes_) EXPECT_NE(box.find(help), std::string::npos) << box;
}

TEST_F(WizardTest, EscapeCancelsAndTheExportStillAnswersOne) {
  // Sends the command that Escape produces in a dialog. The result is 1 just as after a finished
  // export, so a caller cannot tell the two apart by it.
  EXPECT_EQ(Export(nullptr, 0, [&](HWND sheet) { SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0); }), 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(access(exchange_.c_str(), F_OK), 0) << "a cancelled wizard leaves the exchange file to its owner";
}

// A flag value passed to the export, and what the choice page and the field page should show under
// it.
struct FlagCase {
  int flags;
  bool definitionsListed;
  bool saveAsShown;
};

TEST_F(WizardTest, FlagsOfTheExportWizard) {
  StandInPages standIn;
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_DataSource = "/daten/x.mdb";
  // Puts one definition into the document folder, so that there is something for the choice page
  // to list or to hide.
  ASSERT_TRUE(g.WriteDefinition((document_ + "/alt.exp").c_str()));
  UseWizardDrivers();
  // The import-only flags leave the export pages alone; 0x4000 empties
  // the definitions and hides "Konfiguration speichern unter...".
  for (const FlagCase& c : {FlagCase{0x1, true, true}, FlagCase{0x2, true, true}, FlagCase{0x4, true, true},
                            FlagCase{0x8, true, true}, FlagCase{0x10, true, true}, FlagCase{0x20, true, true},
                            FlagCase{0x40, true, true}, FlagCase{0x80, true, true}, FlagCase{0x200000, true, true},
                            FlagCase{0x4000, false, true}}) {
    SCOPED_TRACE(c.flags);
    // All cases share one fixture, so the messages, the names and the position in files_ must
    // start afresh; a leftover position would skip the new name.
    boxes_.clear();
    files_.clear();
    nextFile_ = 0;
    vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
    bool listed = false, listEnabled = false, loadEnabled = false, driversEnabled = false, back = false;
    bool saveAs = false;
    Export(nullptr, c.flags, [&](HWND sheet) {
      // Two entries are expected with a single definition on disk: entry 0, which is no file, and
      // alt.exp after it.
      listed = SendDlgItemMessageA(CurrentPage(sheet), 2015, CB_GETCOUNT, 0, 0) == 2;
      listEnabled = Enabled(sheet, 2015);
      loadEnabled = Enabled(sheet, 2003);
      // Visits the driver page first and comes back, because the way over the text file to the
      // field page does not pass it.
      Press(sheet, PSBTN_NEXT);
      driversEnabled = Enabled(sheet, 2000);
      back = SheetButton(sheet, ID_WIZBACK);
      Press(sheet, PSBTN_BACK);
      ToFieldPageWithTextFile(sheet, "flaggen");
      saveAs = Visible(sheet, 2009);
    });
    EXPECT_EQ(listed, c.definitionsListed);
    EXPECT_EQ(listEnabled, c.definitionsListed);
    EXPECT_EQ(loadEnabled, c.definitionsListed);
    EXPECT_TRUE(driversEnabled);
    EXPECT_TRUE(back);
    EXPECT_EQ(saveAs, c.flags != 0x4000 && c.saveAsShown);
  }
}

TEST_F(WizardTest, WizardOnlySavesTheDefinitionAndTransfersNothing) {
  StandInPages standIn;
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  // The definition already names a text file as its target, so the later runs need no file dialog.
  g.m_TextImportUse = true;
  g.m_DataSource = (folder_ + "/ziel.txt").c_str();
  const std::string definition = document_ + "/bearbeiten.exp";
  ASSERT_TRUE(g.WriteDefinition(definition.c_str()));
  const std::string before = vorlan_test::ReadFile(definition);

  // 0x400 with 0x4000 (the file-export page): the page starts on the given
  // definition, Cancel leaves it as it was.
  std::string selectedShown, pathShown;
  bool textChosen = false;
  // The script presses nothing, so the responder cancels the sheet, and the definition must keep
  // its bytes.
  Export(definition.c_str(), 0x4400, [&](HWND sheet) {
    selectedShown = ItemText(sheet, 2042);
    pathShown = ItemText(sheet, 2037);
    textChosen = Checked(sheet, 2018);
  });
  EXPECT_EQ(selectedShown, definition);
  EXPECT_NE(pathShown.find("ziel.txt"), std::string::npos) << pathShown;
  EXPECT_TRUE(textChosen);
  EXPECT_EQ(vorlan_test::ReadFile(definition), before);

  // Finish writes it back, exports nothing and removes the exchange file.
  Export(definition.c_str(), 0x4400, [&](HWND sheet) {
    Press(sheet, PSBTN_NEXT);
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2008);
    Click(sheet, 2008);
    Press(sheet, PSBTN_FINISH);
  });
  // The given definition is overwritten without a question, unlike in the run on a new definition
  // further down.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_NE(access((folder_ + "/ziel.txt").c_str(), F_OK), 0);
  EXPECT_NE(access(exchange_.c_str(), F_OK), 0);
  // The three columns go in unsorted, so DATUM, the third, has the number 2.
  EXPECT_NE(vorlan_test::ReadFile(definition).find("FIELDCONNECTION_REALNAME2=DATUM"), std::string::npos);

  // 0x400 alone: the wizard runs on a new definition; Finish asks.
  vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
  Export(definition.c_str(), 0x400, [&](HWND sheet) {
    selectedShown = ItemText(sheet, 2042);
    ToFieldPageWithTextFile(sheet, "neu");
    Click(sheet, 2008);
    Press(sheet, PSBTN_FINISH);
  });
  EXPECT_EQ(selectedShown, "");
  // The question is answered with No by default. That the text file is still not written shows
  // that 0x400 alone holds back the transfer.
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sollen die Einstellungen gespeichert werden?"});
  EXPECT_NE(access((folder_ + "/neu.txt").c_str(), F_OK), 0);
}

TEST_F(WizardTest, DamagedExchangeFilesLeaveTheListsEmpty) {
  StandInPages standIn;
  std::string whole = ExchangeFile(kColumns, kRows);
  // Keeps the 4 bytes of the row count and the 2 bytes of the column count; a forged first column
  // follows.
  std::string longName = whole.substr(0, 6);
  PutInt(longName, 1000, 4);  // the first name runs past the end
  longName += "NAME";
  // Three bytes end within the row count. Twenty bytes end within the first caption: 6 for the
  // counts, 8 for the name with its length, 4 for the caption's length and the 2 letters "Na". The
  // last case is an empty file.
  for (const std::string& bytes : {whole.substr(0, 3), whole.substr(0, 20), longName, std::string()}) {
    vorlan_test::WriteFile(exchange_, bytes);
    // Starts at -1 so that a page that was never reached is not taken for an empty list.
    int sources = -1, targets = -1;
    Export(nullptr, 0, [&](HWND sheet) {
      ToFieldPageWithTextFile(sheet, "kaputt");
      sources = ListCount(sheet, 2004);
      // Moving all fields over must also cope with an empty source list.
      Click(sheet, 2008);
      targets = ListCount(sheet, 2000);
    });
    EXPECT_EQ(sources, 0) << bytes.size();
    EXPECT_EQ(targets, 0) << bytes.size();
  }
}

TEST_F(WizardTest, HostFieldsAndKnownConnectionsFillTheFieldPage) {
  StandInPages standIn;
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_TextImportUse = true;
  g.m_DataSource = (folder_ + "/ziel.txt").c_str();
  // A path is stored as the table name on purpose; the last check expects the default name in its
  // place.
  g.m_TableName = "C:\\alt\\tabelle";
  // OWN_B is among the host's fields and FEHLT is not, so only the first connection can become a
  // target.
  for (const char* real : {"OWN_B", "FEHLT"}) {
    cConnectListInfo c;
    c.m_RealName = real;
    g.m_FieldConnections.push_back(c);
  }
  const std::string definition = document_ + "/host.exp";
  ASSERT_TRUE(g.WriteDefinition(definition.c_str()));
  // The two arrays run in parallel and their length, 2, is passed with them. The page shows the
  // names from the first, while stored connections are matched by those in the second.
  const char* names[] = {"Feld A", "Feld B"};
  const char* own[] = {"OWN_A", "OWN_B"};
  std::vector<std::string> sources, targets;
  std::string table;
  {
    // Calls the exported function directly because the Export helper passes no host fields.
    auto responder = Responder([&](HWND sheet) {
      Press(sheet, PSBTN_NEXT);
      Press(sheet, PSBTN_NEXT);
      sources = ListTexts(sheet, 2004);
      targets = ListTexts(sheet, 2000);
      SelectList(sheet, 2000, 0);
      // Removes the only target, so the list is empty afterwards and there is no entry left to
      // select.
      Click(sheet, 2006);  // the last target out: the selection stays on the new last
    });
    ODBC_EXPORT_VRL(definition.c_str(), exchange_.c_str(), document_.c_str(), nullptr, 0x4400, 2, names, own, nullptr);
  }
  EXPECT_EQ(sources, std::vector<std::string>{"Feld A"});
  EXPECT_EQ(targets, std::vector<std::string>{"Feld B"});
  EXPECT_EQ(g.m_TableName, "Meine Daten") << "a path is no table name";
}

TEST_F(WizardTest, BracketsAroundTheTableNameAreDropped) {
  UseWizardDrivers();
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_Driver = "SQLite3";
  g.m_DataSource = (folder_ + "/z.db").c_str();
  g.m_DeleteOldDatabase = false;
  // A path counts as no table name and gives way to the default; from "[[Kunden]]" both pairs of
  // brackets go, leaving "Kunden".
  for (const char* name : {"/home/x/tabelle", "[[Kunden]]"}) {
    g.m_TableName = name;
    const std::string definition = document_ + "/klammer.exp";
    ASSERT_TRUE(g.WriteDefinition(definition.c_str()));
    std::string shown;
    Export(definition.c_str(), 0x4400, [&](HWND sheet) {
      Press(sheet, PSBTN_NEXT);
      Press(sheet, PSBTN_NEXT);
      shown = ItemText(sheet, 2007);
      Click(sheet, 2008);
      Press(sheet, PSBTN_FINISH);
    });
    // Reads back what Finish wrote, so the check is about the stored name and not just the one on
    // the page.
    GlobalInfo().ReadDefinition(definition.c_str());
    EXPECT_EQ(g.m_TableName, name[0] == '/' ? "Meine Daten" : "Kunden") << shown;
    // Reading the definition has replaced these settings and Finish has removed the exchange file,
    // so both are set up again for the next name.
    g.m_DataSource = (folder_ + "/z.db").c_str();
    g.m_Driver = "SQLite3";
    g.m_DeleteOldDatabase = false;
    vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
  }
}

// Settings for one target and the connect string they should yield. The version is the number of
// the entry in the driver page's version list: for Excel, 0 adds no DRIVERID, 1 adds 22 and 2 adds
// 790.
struct ConnectCase {
  const char* driver;
  int version;
  bool server;
  const char* expected;  // %s: the data source
};

TEST_F(WizardTest, ConnectStringsByKindVersionAndServer) {
  CGlobalInfo& g = GlobalInfo();
  // Numbers the files so that each case starts on a new one; in a shared file the second CREATE
  // TABLE t would fail.
  int number = 0;
  for (const ConnectCase& c : {
           ConnectCase{kAccess, 2, false, "DRIVER={Microsoft Access-Treiber (*.mdb)};DSN='';READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s"},
           ConnectCase{kExcel, 0, false, "DRIVER={Microsoft Excel-Treiber (*.xls)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s"},
           ConnectCase{kExcel, 1, false, "DRIVER={Microsoft Excel-Treiber (*.xls)};DSN='';FIRSTROWHASNAMES=1;DRIVERID=22;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s"},
           ConnectCase{kExcel, 2, false, "DRIVER={Microsoft Excel-Treiber (*.xls)};DSN='';FIRSTROWHASNAMES=1;DRIVERID=790;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s"},
           ConnectCase{"SQL Server", 0, true, "DRIVER={SQL Server};DSN='';DATABASE=%s;SERVER=host;UID=ich;PWD=geheim"},
       }) {
    SCOPED_TRACE(c.driver);
    g.Reset();
    ImportMode() = false;
    g.m_Driver = c.driver;
    g.m_ExportDataVersion = c.version;
    g.m_IsServer = c.server;
    g.m_DeleteOldDatabase = false;
    const std::string file = folder_ + "/ziel" + std::to_string(++number) + ".db";
    g.m_DataSource = file.c_str();
    // The server case takes its DATABASE from this name. It is given the file's path too, so the
    // SQLite driver behind "SQL Server" opens the same kind of target.
    g.m_DatabaseName = file.c_str();
    g.m_ServerName = "host";
    g.m_UserName = "ich";
    g.m_Password = "geheim";
    std::string expected = c.expected;
    // Fills in every %s, twice in the file cases and once in the server case. It ends because the
    // path put in contains no %s itself.
    for (size_t at; (at = expected.find("%s")) != std::string::npos;) expected.replace(at, 2, file);
    EXPECT_EQ(TargetConnectString(g).str(), expected);

    // The SQLite driver under the name opens the chosen file, not one in
    // memory (DATABASE comes from DBQ).
    UseWizardDrivers();
    // Opens with the settings just checked and creates a table, so the string is shown to work and
    // not only to match.
    ASSERT_TRUE(OpenDataSource(nullptr));
    g.m_Database.ExecuteSQL("CREATE TABLE t (x INTEGER)");
    g.CloseDatabase();
    EXPECT_EQ(Tables(file), std::vector<std::string>{"t"});
  }
  // A value with ';', '{' or '}' never reaches a connect string.
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes_.push_back(context.text);
    EndDialog(context.window, IDOK);
  });
  // The last case was a server, which would take its database from another field; the file path
  // counts only with this off.
  g.m_IsServer = false;
  g.m_DataSource = (folder_ + "/a.db;DRIVER={x}").c_str();
  EXPECT_FALSE(OpenDataSource(nullptr));
  ASSERT_EQ(boxes_.size(), 1u);
  // The password is still set from the loop, and the error message must not repeat it.
  EXPECT_EQ(boxes_[0].find("geheim"), std::string::npos);
}

TEST_F(WizardTest, AccessTargetsAreCreatedThroughTheInstaller) {
  UseWizardDrivers();
  const std::string record = folder_ + "/requests.txt";
  // The setup library reads these variables at each request, so setting them here takes effect at
  // once.
  setenv("KELMORA_TEST_SETUP_RECORD", record.c_str(), 1);
  unsetenv("KELMORA_TEST_SETUP_FAIL");
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_Driver = kAccess;
  g.m_ExportDataVersion = 2;
  const std::string file = folder_ + "/neu.mdb";
  g.m_DataSource = file.c_str();
  ASSERT_TRUE(OpenDataSource(nullptr));
  g.CloseDatabase();
  // The recorder writes the request number, the driver and the attributes with bars between them.
  // Version 2 asks for CREATE_DBV4, version 1 further down for CREATE_DBV3.
  EXPECT_EQ(vorlan_test::ReadFile(record), "1|" + std::string(kAccess) + "|CREATE_DBV4=\"" + file + "\"\n");
  // The page opens the existing target without a new request; the
  // transfer creates it anew.
  ASSERT_TRUE(OpenDataSource(nullptr));
  g.CloseDatabase();
  // The recorder appends, so a second request would show as a second line; the same single line
  // proves that there was none.
  EXPECT_EQ(vorlan_test::ReadFile(record), "1|" + std::string(kAccess) + "|CREATE_DBV4=\"" + file + "\"\n");
  g.m_ExportDataVersion = 1;
  // The second argument opens the target as the transfer does: although the file exists, it is
  // created again.
  ASSERT_TRUE(OpenDataSource(nullptr, true));
  g.CloseDatabase();
  EXPECT_NE(vorlan_test::ReadFile(record).find("|CREATE_DBV3=\""), std::string::npos);

  // A refused creation fails with the installer's message.
  setenv("KELMORA_TEST_SETUP_FAIL", "1", 1);
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes_.push_back(context.text);
    EndDialog(context.window, IDOK);
  });
  EXPECT_FALSE(OpenDataSource(nullptr, true));
  // The text behind the prefix is the one the setup library posted, carried unchanged to the user.
  EXPECT_EQ(boxes_, std::vector<std::string>{"Kann Datenbank nicht öffnen: Die Datenbank kann hier nicht erzeugt werden."});
  // The environment belongs to the whole process, so a variable left set would make later Access
  // creations fail or be recorded.
  unsetenv("KELMORA_TEST_SETUP_FAIL");
  unsetenv("KELMORA_TEST_SETUP_RECORD");
}

TEST_F(WizardTest, TheTransferDeletesAFileOrALinkNeverAFolderOrALinksTarget) {
  UseWizardDrivers();
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_Driver = "SQLite3";
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes_.push_back(context.text);
    EndDialog(context.window, IDOK);
  });
  // The file behind the link; its table tells afterwards whether the deletion followed the link.
  const std::string kept = folder_ + "/behalten.db";
  MakeSqlite(kept, "CREATE TABLE bleibt (x INTEGER)");
  const std::string link = folder_ + "/verweis.db";
  ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
  g.m_DataSource = link.c_str();
  // Opens as the transfer does, so whatever lies at the path is deleted first. Here that is the
  // link and not the file it points to.
  ASSERT_TRUE(OpenDataSource(nullptr, true));
  g.CloseDatabase();
  EXPECT_EQ(Tables(kept), std::vector<std::string>{"bleibt"});
  struct stat info {};
  // lstat looks at the path itself, where stat would follow a link and could not tell that one is
  // there.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_FALSE(S_ISLNK(info.st_mode)) << "the link itself went, a new file took its place";

  const std::string folder = folder_ + "/ordner.db";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The content shows that neither the folder nor anything in it was removed when the opening is
  // refused.
  vorlan_test::WriteFile(folder + "/inhalt", "x");
  g.m_DataSource = folder.c_str();
  EXPECT_FALSE(OpenDataSource(nullptr, true));
  EXPECT_EQ(vorlan_test::ReadFile(folder + "/inhalt"), "x");
  // One message in all: replacing the link went without any, and only the folder was refused.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].find("Kann Datenbank nicht öffnen: "), 0u) << boxes_[0];
}

TEST_F(WizardTest, ChoicePageMendsAndMessages) {
  // MySQL is no export target.
  Export(nullptr, 0, [&](HWND sheet) {
    // MySQL can be clicked, but Next shows the message and the choice page stays.
    Click(sheet, 2020);
    Press(sheet, PSBTN_NEXT);
    EXPECT_EQ(PageId(sheet), 2007);
  });
  EXPECT_EQ(boxes_, std::vector<std::string>{"Der Export in eine mySQL-Datenbank wird bisher noch nicht unterstützt!"});
  // Two clicks on "Textdatei" keep the file; "Beliebige ODBC-Datenbank" empties it.
  std::string afterSecond, afterOdbc;
  // A single name for a single file dialog: the second click on the text file must neither ask
  // again nor lose the path.
  files_ = {folder_ + "/zwei"};
  Export(nullptr, 0, [&](HWND sheet) {
    Click(sheet, 2018);
    Click(sheet, 2002);
    Click(sheet, 2018);
    afterSecond = GlobalInfo().m_DataSource.str();
    Click(sheet, 2017);
    afterOdbc = GlobalInfo().m_DataSource.str();
  });
  EXPECT_EQ(afterSecond, folder_ + "/zwei.txt");
  EXPECT_EQ(afterOdbc, "");
  // A backtick inside the name is doubled, so it cannot end the quoted name early.
  EXPECT_EQ(MySqlQuotedName("kun`den").str(), "`kun``den`");
}

TEST_F(WizardTest, ImportChoiceRepairsOnlyDrivePaths) {
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = true;
  vorlan_test::WriteFile(folder_ + "/quelle.txt", "a;b\r\n1;2\r\n");
  // The path stored in the definition, the path expected once it is loaded, and the number of
  // messages on the way.
  struct Case {
    std::string stored, after;
    size_t boxes;
  };
  // The folder starts with a slash, so dropping "D:" from the first path gives an existing file,
  // and the path is repaired without a word. The second has a drive but no such file, so it stays
  // and a message appears. The third has no drive and is left alone, although it does not exist
  // either.
  for (const Case& c : {Case{"D:" + folder_ + "/quelle.txt", folder_ + "/quelle.txt", 0},
                        Case{"D:\\fehlt\\quelle.txt", "D:\\fehlt\\quelle.txt", 1},
                        Case{"/fehlt/quelle.txt", "/fehlt/quelle.txt", 0}}) {
    SCOPED_TRACE(c.stored);
    g.Reset();
    g.m_TextImportUse = true;
    g.m_DataSource = c.stored.c_str();
    ASSERT_TRUE(g.WriteDefinition((document_ + "/quelle.imp").c_str()));
    boxes_.clear();
    std::string after;
    Import(nullptr, 0, [&](HWND sheet) {
      // Entry 1 is the definition just written, and selecting it loads it. The script notes the
      // path before the sheet is cancelled.
      SelectCombo(sheet, 2015, 1);
      after = g.m_DataSource.str();
    });
    EXPECT_EQ(after, c.after);
    // The ASSERT also guards the access to boxes_[0] below.
    ASSERT_EQ(boxes_.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes_[0], "Die Datei\n\n'" + c.stored +
                               "'\n\nexistiert nicht, bitte wählen Sie einen gültigen Dateinamen aus.");
    }
  }
}

TEST_F(WizardTest, AccessPresetSurvivesTheNewDefinitionAndTheMapperKeepsItsRule) {
  UseWizardDrivers();
  std::string selected;
  bool driversEnabled = true, back = true;
  // Under 0x200000 the import starts with the Access driver chosen. Neither the driver list nor
  // Back may then let the user leave it.
  Import(nullptr, 0x200000, [&](HWND sheet) {
    Press(sheet, PSBTN_NEXT);
    ASSERT_EQ(PageId(sheet), 2000);
    HWND list = GetDlgItem(CurrentPage(sheet), 2000);
    const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    char text[128] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    selected = text;
    driversEnabled = Enabled(sheet, 2000);
    back = SheetButton(sheet, ID_WIZBACK);
    // The box for deleting the old target and the version list belong to the export and stay
    // hidden here.
    EXPECT_FALSE(Visible(sheet, 2043));
    EXPECT_FALSE(Visible(sheet, 2015));
  });
  EXPECT_EQ(selected, kAccess);
  EXPECT_FALSE(driversEnabled);
  EXPECT_FALSE(back);

  // The driver page's mapper call: a path that does not fit its buffer
  // stays as it is.
  static int calls = 0;
  PathMapper() = [](char path[260]) {
    ++calls;
    std::string text = std::string(path) + ".gemappt";
    // The buffer holds 260 bytes with the closing zero, so at most 259 characters are written.
    if (text.size() < 260) std::strcpy(path, text.c_str());
  };
  std::string shortPath, longPath;
  // 305 characters, more than the mapper's buffer can take.
  const std::string tooLong = "/" + std::string(300, 'x') + ".mdb";
  Import(nullptr, 0, [&](HWND sheet) {
    GlobalInfo().m_DataSource = "/kurz.mdb";
    Press(sheet, PSBTN_NEXT);
    shortPath = GlobalInfo().m_DataSource.str();
    // The mapper call comes with the step to the driver page, so the script goes back and forward
    // again for the second path.
    Press(sheet, PSBTN_BACK);
    GlobalInfo().m_DataSource = tooLong.c_str();
    Press(sheet, PSBTN_NEXT);
    longPath = GlobalInfo().m_DataSource.str();
  });
  EXPECT_EQ(shortPath, "/kurz.mdb.gemappt");
  EXPECT_EQ(longPath, tooLong);
  // One call for two visits: for the long path the mapper is not asked at all, so nothing is cut
  // to fit.
  EXPECT_EQ(calls, 1);
  PathMapper() = nullptr;
}

}  // namespace
