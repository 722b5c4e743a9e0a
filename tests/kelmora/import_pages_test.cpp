// The import wizard's text page and field page, answered by the responder:
// the preview, column clicks, renaming, types and decimals, the separator
// and integer messages; the field lists of a SQLite source with the host's
// fields (connect, disconnect, categories, moves, the import types), the
// host callback, the RevaVuvovir check and Finish with its import; the
// default statements.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kelmora/connection.h"
#include "kelmora/field_page.h"
#include "kelmora/global_info.h"
#include "kelmora/import_engine.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/text_page.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/support/mysql_server.h"
#include "tests/kelmora/import_pages_support.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/template_layout.h"
#include "tests/support/test_support.h"

namespace {

using kelmora::CFieldSelect;
using kelmora::CTextImport3;

using import_pages_test::kTextDriver;

// The buffer starts empty, so a control without text yields "". Texts of 512 bytes or more come
// back cut to 511.
std::string Text(HWND window) {
  char buffer[512] = "";
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// The visible texts of a list (a coloured list's without the colours).
template <class List>
std::vector<std::string> Items(const List& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    items.push_back(text.str());
  }
  return items;
}

// For a CComboBox this plain overload wins over the template, which could not be used because a
// combo box hands out its entries through GetLBText.
std::vector<std::string> Items(const CComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    items.push_back(text.str());
  }
  return items;
}

// The raw texts of the coloured list: two colour bytes, then the text.
std::vector<std::string> Raw(const CListBox& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.GetCount(); ++i) {
    char buffer[256] = "";
    // The qualified call reaches CListBox's own GetText even when the list's class has one that
    // strips the colours. No buffer size is passed, so entries must stay below 256 bytes.
    list.CListBox::GetText(i, buffer);
    items.push_back(buffer);
  }
  return items;
}

// Both colours are stored one higher, which keeps colour 0 from becoming the zero byte that would
// end the string. Entry(5, 8, "Ort+plz") therefore starts with the bytes 6 and 9. The first byte
// is made a std::string because adding two chars would add their numbers.
std::string Entry(int fore, int back, const std::string& text) {
  return std::string(1, static_cast<char>(fore + 1)) + static_cast<char>(back + 1) + text;
}

// Sends the notification the way the control itself would, with its handle in lParam. SendMessage
// returns after the page's handler has run, so a test can look at the result on the next line.
void Command(CWnd& page, int id, int code) {
  page.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(page.m_hWnd, id)));
}
void Click(CWnd& page, int id) { Command(page, id, BN_CLICKED); }
// LB_SETCURSEL changes the selection without telling the parent window, so LBN_SELCHANGE has to be
// sent by hand or the page would keep working with the old selection. An index of -1, as a failed
// search returns, clears the selection.
void SelectList(CWnd& page, int id, int index) {
  ::SendDlgItemMessageA(page.m_hWnd, id, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Command(page, id, LBN_SELCHANGE);
}
// CB_SELECTSTRING searches from the top for an entry that starts with the text, ignoring case.
// Like the list message, it sends no notification to the page, so CBN_SELCHANGE follows by hand.
void SelectCombo(CWnd& page, int id, const char* text) {
  ::SendDlgItemMessageA(page.m_hWnd, id, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  Command(page, id, CBN_SELCHANGE);
}
// Imitates a click on a header of the preview list 2000. Columns count from 0, and iItem is -1
// because a header click belongs to no row.
void ColumnClick(CWnd& page, int column) {
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = ::GetDlgItem(page.m_hWnd, 2000);
  nm.hdr.idFrom = 2000;
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iItem = -1;
  nm.iSubItem = column;
  page.SendMessage(WM_NOTIFY, 2000, reinterpret_cast<LPARAM>(&nm));
}
bool Enabled(CWnd& page, int id) { return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)); }
bool Visible(CWnd& page, int id) { return ::IsWindowVisible(::GetDlgItem(page.m_hWnd, id)); }

class ImportPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves the test body out, but googletest still calls TearDown, so closing the
    // database there has to work without PrepareImport having run.
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    folder_ = import_pages_test::PrepareImport("pages");
  }
  void TearDown() override { GlobalInfo().CloseDatabase(); }

  // Runs a wizard over the pages; `script` acts on the shown sheet and
  // must end it (Finish or Cancel). Message boxes are recorded and answered from `answers`
  // (IDOK when it runs out).
  INT_PTR Run(std::vector<CPropertyPage*> pages, const std::function<void(CPropertySheet&)>& script) {
    CPropertySheet sheet("");
    for (CPropertyPage* page : pages) sheet.AddPage(page);
    sheet.SetWizardMode();
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    // The responder must live until DoModal returns. Boxes raised by a button that the script
    // presses come back through this same lambda while the script is still running, so boxes_
    // fills and answers_ empties in the order of the script's steps.
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes_.push_back(context.text);
        int answer = IDOK;
        if (!answers_.empty()) {
          answer = answers_.front();
          answers_.pop_front();
        }
        EndDialog(context.window, answer);
        return;
      }
      if (context.kind == ModalKind::kPropertySheet) {
        script(sheet);
      }
    });
    return sheet.DoModal();
  }

  // Builds the source file with SQLite directly, closes that handle, and then opens the same file
  // through ODBC. The driver name must be the one PrepareImport registered, so this can run only
  // after SetUp.
  void MakeSqlite(const std::string& sql) {
    db_ = folder_ + "/quelle.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    CGlobalInfo& g = GlobalInfo();
    g.m_Driver = "SQLite3";
    g.m_DataSource = db_.c_str();
    ASSERT_TRUE(OpenDataSource(""));
  }

  std::string folder_, db_;
  // Texts of the message boxes in the order they were shown. A script may empty it midway to keep
  // later comparisons free of earlier boxes.
  std::vector<std::string> boxes_;
  // One entry is taken from the front for each message box, whatever its text. Queue an answer
  // just before the step that raises its box, or an earlier box uses it up.
  std::deque<int> answers_;
};

TEST_F(ImportPagesTest, TextPagePreviewRenameTypeAndDecimalsThenTheFieldPage) {
  CGlobalInfo& g = GlobalInfo();
  const std::string csv = folder_ + "/preise.csv";
  // The file is written in a single-byte code page, where \xFC is the u umlaut. A hex escape
  // swallows every hex digit after it, so the next letter must not be one of a to f. The decimal
  // commas also show that the scan must not settle on ',' as the separator.
  vorlan_test::WriteFile(csv, "Name;Preis;Code\r\nM\xFCller;1,5;x\r\nSchulz;2,25;y\r\n");
  g.m_DataSource = csv.c_str();
  g.m_Driver = kTextDriver;
  g.m_TextImportUse = true;
  g.m_TextSeparatorType = 4;  // none given: the scan finds ';'
  g.m_TextStringDelimiter = "'";
  CallContext().m_Flags = kOfferNewDatabase | kCategoryDialog | kInsertMode;
  CTextImport3 text;
  CFieldSelect fields;
  std::vector<std::string> preview, helpBoxes;
  bool titleWhileHeader = true, decimalsForFloat = false, decimalsForText = true;
  std::string delimiter, renamed, fieldPageCount;
  std::vector<std::string> sources;
  INT_PTR result = Run({&text, &fields}, [&](CPropertySheet& sheet) {
    ASSERT_EQ(sheet.GetActivePage(), &text);
    EXPECT_EQ(Text(sheet.m_hWnd), "Schritt 2: Auswahl der Trennzeichen");
    sheet.PressButton(PSBTN_HELP);
    helpBoxes = boxes_;
    // The help box is set aside so that boxes_ can later be compared with just the messages from
    // the editing steps.
    boxes_.clear();
    EXPECT_EQ(text.IsDlgButtonChecked(2020), static_cast<UINT>(BST_CHECKED));  // ';' chosen by the scan
    delimiter = Items(text.m_Delimiter)[static_cast<size_t>(text.m_Delimiter.GetCurSel())];
    for (int row = 0; row < text.m_Preview.GetItemCount(); ++row)
      preview.push_back((text.m_Preview.GetItemText(row, 0) + "|" + text.m_Preview.GetItemText(row, 2)).str());
    // While the first line counts as the header, selecting a column must leave the title field
    // 2004 disabled, because the names come from the file.
    ColumnClick(text, 1);
    titleWhileHeader = Enabled(text, 2004);
    // Without a header line the title can be edited.
    text.m_Header.SetCheck(BST_UNCHECKED);
    // SetCheck alone sends no notification. The click message makes the page take up the new
    // state, after which the title field can be used.
    Click(text, 2001);
    ColumnClick(text, 1);
    text.SetDlgItemText(2004, "Betrag");
    SelectCombo(text, 2015, "Gleitkommazahl");
    decimalsForFloat = Enabled(text, 2006);
    text.SetDlgItemText(2006, "x");
    // The refused page change raises the first expected message. The script then corrects "x" to
    // "3" on the same page.
    sheet.PressButton(PSBTN_NEXT);  // not an integer: stays
    EXPECT_EQ(sheet.GetActivePage(), &text);
    text.SetDlgItemText(2006, "3");
    ColumnClick(text, 2);  // keeps the new name, type and decimals of column 1
    decimalsForText = Enabled(text, 2006);
    // Going to column 2 and back shows that the edits are stored per column: the title is read
    // again from what was kept for column 1, not from text left over in the field.
    ColumnClick(text, 1);
    renamed = Text(::GetDlgItem(text.m_hWnd, 2004));
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &fields);
    EXPECT_EQ(Text(sheet.m_hWnd), "Schritt 3: Auswahl der Importfelder");
    fieldPageCount = Text(fields.m_RowCount.m_hWnd);
    sources = Items(fields.m_Sources);
    SelectList(fields, 2009, 1);
    Click(fields, 2012);  // "Betrag" becomes a new field
    // Queued only now, because the integer message above would otherwise have used it up and the
    // question about saving would get IDOK.
    answers_ = {IDNO};    // do not save the settings
    sheet.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(result, ID_WIZFINISH);
  ASSERT_EQ(helpBoxes.size(), 1u);
  EXPECT_NE(helpBoxes[0].find("zuvudo.chm"), std::string::npos);
  EXPECT_EQ(delimiter, "'");
  EXPECT_EQ(preview, (std::vector<std::string>{"M\xFCller|x", "Schulz|y"}));  // the header line is no row
  EXPECT_FALSE(titleWhileHeader);
  EXPECT_TRUE(decimalsForFloat);
  EXPECT_FALSE(decimalsForText);
  EXPECT_EQ(renamed, "Betrag");
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"Name", "Betrag", "Code"}));
  // Only the edited column changes its type: choosing "Gleitkommazahl" gives 8, while the two
  // untouched columns hold 12.
  EXPECT_EQ(g.m_TextFieldTypes, (std::vector<int32_t>{12, 8, 12}));
  EXPECT_EQ(g.m_TextFieldPrecisions[1], 3);
  EXPECT_EQ(fieldPageCount, "(3 Datens\xE4tze)");  // no header line: three rows
  EXPECT_EQ(sources, (std::vector<std::string>{"Name", "Betrag", "Code"}));
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Geben Sie bitte eine ganze Zahl ein.",
                                              "Sollen die Einstellungen gespeichert werden?"}));
  // Three sources were offered, but only the one moved to the targets becomes a connection, and
  // under its new name.
  ASSERT_EQ(g.m_FieldConnections.size(), 1u);
  EXPECT_EQ(g.m_FieldConnections[0].m_ConnectName, "Betrag");
  EXPECT_TRUE(GetFileAttributesA(g.m_ExchangeFilePath) != INVALID_FILE_ATTRIBUTES);
}

TEST_F(ImportPagesTest, TextPageInExportModeShowsOnlyTheSeparatorsAndAsksForOne) {
  // PrepareImport turned import mode on in SetUp, so it has to be switched off before the page is
  // created.
  ImportMode() = false;
  CGlobalInfo& g = GlobalInfo();
  g.m_TextSeparatorType = 1;
  CTextImport3 text;
  std::vector<bool> shown;
  LRESULT next = 0;
  Run({&text}, [&](CPropertySheet& sheet) {
    for (int id : {2017, 2022, 2003, 2001, 2007, 2000, 2004, 2015, 2006, 2045}) shown.push_back(Visible(text, id));
    text.CheckRadioButton(2017, 2022, 2022);
    // Separator 2022 needs a character in 2003. Without one the page stays and shows its message,
    // so the script can go on with the same page.
    sheet.PressButton(PSBTN_NEXT);  // "Sonstig:" without a character
    text.SetDlgItemText(2003, "|");
    // The sheet calls OnKillActive before OnWizardNext, and the test keeps that order. It calls
    // both directly because PressButton would not hand back the page number that OnWizardNext
    // returns.
    EXPECT_TRUE(text.OnKillActive());
    next = text.OnWizardNext();
    sheet.PressButton(PSBTN_CANCEL);
  });
  // In the order of the ids above: the separator controls stay visible, while the preview 2000 and
  // the column's fields 2004, 2015, 2006 and 2045 are hidden.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true, false, false, false, false, false}));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Bitte w\xE4hlen Sie zuerst einen Separator aus!"});
  EXPECT_EQ(next, 2008);
  EXPECT_EQ(g.m_TextSeparatorType, 4);
  EXPECT_EQ(g.m_TextUserSeparator, "|");
}

// The host's two fields: "Name" is connected by itself to the column of
// that name, "Ort" waits for one.
const char* const kHostNames[] = {"Name", "Ort"};
// Runs parallel to kHostNames: entry i is the host's own name for field i. Both arrays must hold
// m_FieldCount entries.
const char* const kHostOwn[] = {"NAME_F", "ORT_F"};
// Globals, because the callback is a plain function pointer with no room for test data. They keep
// their values between tests, so a test that installs the callback must set both first.
std::vector<std::string> g_calls;
int g_accept = 1;
// Notes one call as "connect,real,count,last", with "null" for a null pointer, and answers with
// g_accept. A 0 makes the page refuse Finish.
int Callback(const char* connect, const char* real, int count, int last) {
  g_calls.push_back(std::string(connect ? connect : "null") + "," + (real ? real : "null") + "," +
                    std::to_string(count) + "," + std::to_string(last));
  return g_accept;
}

TEST_F(ImportPagesTest, FieldPageConnectsHostFieldsAndHandsThemToTheHost) {
  // The table mixes the kinds of columns the page must sort apart: "name" matches the host's
  // "Name" apart from case, the CATEGORY_ columns go to the category lists, and the others stay as
  // sources. The table "leer" is there so that the table list has a second entry.
  MakeSqlite(
      "CREATE TABLE adressen (name TEXT, plz TEXT, CATEGORY_0 TEXT, CATEGORY_2 TEXT, QUORVANT_ID INTEGER, ID INTEGER);"
      "INSERT INTO adressen VALUES ('a', '1', 'x', 'y', 1, 1);"
      "INSERT INTO adressen VALUES ('b', '2', 'x', 'z', 2, 2);"
      "CREATE TABLE leer (k INTEGER);");
  CGlobalInfo& g = GlobalInfo();
  g.m_TableName = "adressen";
  g.m_ImportType = 1;
  KelmoraCallContext& call = CallContext();
  call.m_Flags = kOfferNewDatabase | kOfferCompleteDatabase | kOfferLinkedTable | kCategoryDialog | kConnectMode |
                 kInsertMode | kWizardOnly;
  call.m_FieldCount = 2;
  call.m_Names = kHostNames;
  call.m_OwnNames = kHostOwn;
  call.m_FieldCallback = Callback;
  g_calls.clear();
  g_accept = 0;
  CFieldSelect page;
  std::vector<std::string> types, tables, targets, sources, categories, afterConnect, afterDisconnect, ident;
  std::string count, statement, identLabel;
  bool connectShown = false, insertShown = true, identShown = false, finishEnabled = false;
  std::vector<std::string> callsAtRevaVuvovir;
  INT_PTR result = Run({&page}, [&](CPropertySheet& sheet) {
    // The first state is copied before any step changes it. The lists exist only while the sheet
    // is open, so the checks after Run work on these copies.
    types = Items(page.m_ImportType);
    tables = Items(page.m_Tables);
    count = Text(page.m_RowCount.m_hWnd);
    statement = Text(page.m_Sql.m_hWnd);
    targets = Raw(page.m_Targets);
    sources = Items(page.m_Sources);
    categories = Items(page.m_Categories);
    connectShown = Visible(page, 2019);
    insertShown = Visible(page, 2012);
    finishEnabled = ::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_WIZFINISH));
    // Connect "plz" to "Ort", then undo it.
    SelectList(page, 2009, page.m_Sources.FindStringExact(-1, "plz"));
    SelectList(page, 2001, 1);
    Click(page, 2019);
    afterConnect = Raw(page.m_Targets);
    Click(page, 2020);
    afterDisconnect = Raw(page.m_Targets);
    // Categories: remove the top one, add it back at the end, move it up.
    SelectList(page, 2000, 0);
    Click(page, 2006);
    SelectList(page, 2004, page.m_CategorySources.FindStringExact(-1, "CATEGORY_0"));
    Click(page, 2005);
    Click(page, 2002);
    SelectList(page, 2004, 0);
    // Connect "plz" to "Ort" again and finish: the host refuses first.
    SelectList(page, 2009, page.m_Sources.FindStringExact(-1, "plz"));
    SelectList(page, 2001, 1);
    Click(page, 2019);
    // With g_accept at 0 the host turns down the first field. The page must stay open and not ask
    // about the second, so this attempt leaves a single entry in g_calls.
    sheet.PressButton(PSBTN_FINISH);
    EXPECT_EQ(sheet.GetActivePage(), &page);
    // RevaVuvovir without an identification column: refused before the
    // host hears of it.
    SelectCombo(page, 2016, "RevaVuvovir");
    identShown = Visible(page, 2017);
    identLabel = Text(::GetDlgItem(page.m_hWnd, 2038));
    ident = Items(page.m_IdentField);
    // Taken before the next Finish, so that comparing the two lists proves the missing
    // identification column is noticed before the callback runs.
    callsAtRevaVuvovir = g_calls;
    page.m_IdentField.SetCurSel(0);  // the empty entry
    sheet.PressButton(PSBTN_FINISH);
    EXPECT_EQ(g_calls, callsAtRevaVuvovir);
    SelectCombo(page, 2016, "Bestehende Datenbank erg\xE4nzen");
    SelectList(page, 2009, page.m_Sources.FindStringExact(-1, "plz"));
    // The search uses the bare name "Ort", which the entry has only while unconnected; a connected
    // one reads "Ort+plz". The field is connected anew here after the import type was changed
    // twice.
    SelectList(page, 2001, page.m_Targets.FindStringExact(-1, "Ort"));
    Click(page, 2019);
    g_accept = 1;
    // Set after the identification message has been answered, so that this IDNO goes to the
    // question about saving the settings.
    answers_ = {IDNO};
    sheet.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(result, ID_WIZFINISH) << testing::PrintToString(boxes_);
  EXPECT_EQ(types, (std::vector<std::string>{"Neue Datenbank erstellen", "Bestehende Datenbank erg\xE4nzen",
                                             "RevaVuvovir"}));
  EXPECT_EQ(tables, (std::vector<std::string>{"[adressen]", "[leer]"}));
  EXPECT_EQ(count, "(2 Datens\xE4tze)");
  EXPECT_EQ(statement, "SELECT * FROM \"adressen\"");
  // A connected target shows both names joined by '+' on back colour 8, and one still waiting has
  // back colour 1.
  EXPECT_EQ(targets, (std::vector<std::string>{Entry(5, 8, "Name+name"), Entry(5, 1, "Ort")}));
  EXPECT_EQ(sources, (std::vector<std::string>{"plz", "QUORVANT_ID", "ID"}));
  EXPECT_EQ(categories, (std::vector<std::string>{"CATEGORY_0", "CATEGORY_2"}));
  EXPECT_TRUE(connectShown);
  EXPECT_FALSE(insertShown);
  EXPECT_TRUE(finishEnabled);
  EXPECT_EQ(afterConnect, (std::vector<std::string>{Entry(5, 8, "Name+name"), Entry(5, 8, "Ort+plz")}));
  // Disconnecting must restore names and colours exactly, including the entry that was connected
  // by itself.
  EXPECT_EQ(afterDisconnect, targets);
  EXPECT_TRUE(identShown);
  EXPECT_EQ(identLabel, "Datenfeld zur Identifikation:");
  EXPECT_EQ(ident, (std::vector<std::string>{"", "ID", "name", "plz"}));  // sorted, no category or id columns
  // The refused Finish, then the accepted one: each connected field in
  // list order, the last flagged.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"name,NAME_F,2,0", "name,NAME_F,2,0", "plz,ORT_F,2,1"}));
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Sie m\xFCssen bei diesem Importtyp ein Datenfeld zur Identifikation ausw\xE4hlen (Autoinkrement).",
                        "Sollen die Einstellungen gespeichert werden?"}));
  EXPECT_EQ(g.m_Categories, (std::vector<CString>{"CATEGORY_0", "CATEGORY_2"}));
  EXPECT_EQ(g.m_ImportType, 1);
  // With 0x400 Finish saves only: no exchange file.
  EXPECT_EQ(GetFileAttributesA(g.m_ExchangeFilePath), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ImportPagesTest, NewFieldsTakeTypesDecimalsAndMoves) {
  MakeSqlite("CREATE TABLE t (a TEXT, b REAL, c TEXT); INSERT INTO t VALUES ('1', 2.5, 'x');");
  GlobalInfo().m_TableName = "t";
  CallContext().m_Flags = kOfferNewDatabase | kInsertMode | kMoveButtons;
  CFieldSelect page;
  // One change to target "b" and what its record must hold afterwards. The steps build on each
  // other: typing "3" relies on the type chosen in the step before.
  struct Step {
    const char* type;     // chosen in 2031, or null
    const char* decimals; // typed into 2032, or null
    int sqlType;
    int precision;
    bool decimalsEnabled;
  };
  // A precision of -1 means none is given. Typing "3" stores 3, clearing the field returns to -1,
  // and "Ganzzahl" disables the field and leaves no precision.
  const Step steps[] = {{"Gleitkommazahl", nullptr, 8, -1, true},
                        {nullptr, "3", 8, 3, true},
                        {nullptr, "", 8, -1, true},
                        {"Ganzzahl", nullptr, 4, -1, false},
                        {"", nullptr, 0, -1, false}};  // the empty entry: the source's type again
  std::vector<std::string> order, messages;
  bool upOnFirst = true, downOnLast = true, noCategoriesShown = true;
  Run({&page}, [&](CPropertySheet& sheet) {
    EXPECT_EQ(Text(::GetDlgItem(page.m_hWnd, 2039)), "W\xE4hlen Sie die Datenfelder aus, die Sie importieren wollen:");
    noCategoriesShown = !Visible(page, 2000) && !Visible(page, 2004) && !Visible(page, 2005);
    sheet.PressButton(PSBTN_HELP);
    for (int i = 0; i < 3; ++i) {
      // Index 0 works each time because a source leaves the list once it becomes a target: a goes
      // first, then b and c move up in turn.
      SelectList(page, 2009, 0);
      Click(page, 2012);
    }
    SelectList(page, 2001, 0);
    upOnFirst = Enabled(page, 2010);
    SelectList(page, 2001, 1);  // "b"
    for (const Step& step : steps) {
      // The trace needs a text, so each step must give a type or decimals; with both null it would
      // receive a null pointer.
      SCOPED_TRACE(step.type ? step.type : step.decimals);
      if (step.type) SelectCombo(page, 2031, step.type);
      // Setting the text of an edit field makes it notify the page by itself, unlike the lists and
      // combo boxes, so no message is sent by hand.
      if (step.decimals) page.SetDlgItemText(2032, step.decimals);
      const cConnectListInfo* record = page.TargetRecord(1);
      EXPECT_EQ(record->m_SqlType, step.sqlType);
      EXPECT_EQ(record->m_Precision, step.precision);
      EXPECT_EQ(Enabled(page, 2032), step.decimalsEnabled);
    }
    // "b" moves from position 1 to 2, giving a, c, b. The selection must go with it, since the
    // next line expects the down button to be disabled without selecting anything again.
    Click(page, 2011);  // "b" goes down
    downOnLast = Enabled(page, 2011);
    order = Items(page.m_Targets);
    // "a" left the sources when it became a target. It is put back by hand because the buttons
    // alone would not offer the same name twice.
    page.SendDlgItemMessage(2009, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    SelectList(page, 2009, 0);
    Click(page, 2012);  // already a target
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_TRUE(noCategoriesShown);
  EXPECT_FALSE(upOnFirst);
  EXPECT_FALSE(downOnLast);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"}));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("zuvudo.chm"), std::string::npos) << boxes_[0];  // Help
  EXPECT_EQ(boxes_[1], "Der Eintrag wurde bereits zugeordnet!");
}

TEST_F(ImportPagesTest, FinishWithAFailedImportStillClosesButTheCallFails) {
  MakeSqlite("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('1');");
  CGlobalInfo& g = GlobalInfo();
  g.m_TableName = "t";
  // The exchange file's folder is in fact an ordinary file, written on the next line, so the file
  // cannot be created and the import has to fail.
  g.m_ExchangeFilePath = (folder_ + "/eine_datei/import.xch").c_str();
  vorlan_test::WriteFile(folder_ + "/eine_datei", "kein Ordner");
  CallContext().m_Flags = kOfferNewDatabase | kInsertMode;
  // The flag outlives a single wizard. It is cleared first so that a value left by another test
  // cannot make the check at the end pass.
  kelmora::WizardImportFailed() = false;
  CFieldSelect page;
  INT_PTR result = Run({&page}, [&](CPropertySheet& sheet) {
    SelectList(page, 2009, 0);
    Click(page, 2012);
    answers_ = {IDNO};
    sheet.PressButton(PSBTN_FINISH);
  });
  // The sheet's result does not show the failure: it ends with ID_WIZFINISH just the same, so a
  // caller must look at WizardImportFailed as well.
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_TRUE(kelmora::WizardImportFailed());
}

TEST_F(ImportPagesTest, MySqlSourceCountsItsRowsAndAWrongPasswordLeavesTheListsEmpty) {
  vorlan_test::TestMySQL server;
  VORLAN_REQUIRE_MYSQL(server);
  ASSERT_TRUE(server.Run("CREATE TABLE personal (id INT, name VARCHAR(20))"));
  ASSERT_TRUE(server.Run("INSERT INTO personal VALUES (1, 'eins'), (2, 'zwei'), (3, NULL)"));
  CGlobalInfo& g = GlobalInfo();
  g.m_IsMySql = true;
  g.m_DatabaseName = server.database().c_str();
  g.m_UserName = server.user().c_str();
  // Wrong on purpose. The page reads its source when it is shown, before the script's first line,
  // so the first attempt uses this password.
  g.m_Password = "falsch";
  g.m_TableList = {"personal"};
  g.m_TableName = "personal";
  CallContext().m_Flags = kOfferNewDatabase | kInsertMode;
  CFieldSelect page;
  std::string wrongCount, rightCount, statement;
  std::vector<std::string> wrongSources, rightSources;
  LRESULT back = 0;
  Run({&page}, [&](CPropertySheet& sheet) {
    wrongCount = Text(page.m_RowCount.m_hWnd);
    wrongSources = Items(page.m_Sources);
    // The page looks up the password again for each read, so changing the global and clicking 2029
    // is enough.
    g.m_Password = server.password().c_str();
    Click(page, 2029);  // "Test:" reads again
    rightCount = Text(page.m_RowCount.m_hWnd);
    rightSources = Items(page.m_Sources);
    statement = Text(page.m_Sql.m_hWnd);
    back = page.OnWizardBack();
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(wrongCount, "");
  EXPECT_TRUE(wrongSources.empty());
  // The text after << is evaluated only when the check fails, and boxes_ then has a first entry.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];  // no message, and never the password
  // The row with the NULL name counts too.
  EXPECT_EQ(rightCount, "(3 Datens\xE4tze)");
  EXPECT_EQ(rightSources, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(statement, "SELECT * FROM `" + server.database() + "`.`personal`");
  EXPECT_EQ(back, 2007);
  EXPECT_EQ(kelmora::MySqlColumnNames(), (std::vector<CString>{"id", "name"}));
}

// The whole import wizard as the host calls it: the choice page, the text
// page, the field page and Finish, which reports the import's result.
struct ImportCase {
  const char* name;
  bool importFails;
  int result;
};

// The fixture already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in Test a second time.
class ImportWizardTest : public ImportPagesTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportWizardTest, FromATextFileToFinish) {
  const std::string csv = folder_ + "/preise.csv";
  vorlan_test::WriteFile(csv, "Name;Preis\r\nM\xFCller;1,5\r\n");
  std::string exchange = folder_ + "/import.xch";
  if (GetParam().importFails) {
    vorlan_test::WriteFile(folder_ + "/datei", "kein Ordner");
    exchange = folder_ + "/datei/import.xch";
  }
  GlobalInfo().m_TextSeparatorType = 1;
  std::vector<int> pages;
  // Here the wizard is built inside ODBC_IMPORT_VRL, so Run cannot be used and the test knows the
  // sheet only by its window handle. It drives the sheet with messages and finds the page objects
  // through their handles.
  ScopedModalResponder responder([&](const ModalContext& context) {
    switch (context.kind) {
      case ModalKind::kPropertySheet: {
        HWND sheet = context.window;
        // Asked anew for each step, because the current page changes with every Next.
        auto page = [&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); };
        auto press = [&](int button) { SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); };
        SendMessageA(GetDlgItem(page(), 2018), BM_CLICK, 0, 0);  // "Textdatei"
        // The click returns only after the file dialog has closed. Meanwhile the responder is
        // called again and its default branch enters the path.
        SendMessageA(GetDlgItem(page(), 2002), BM_CLICK, 0, 0);  // "...": the file dialog
        press(PSBTN_NEXT);
        CWnd* text = CWnd::FromHandlePermanent(page());
        // The cast gives null for another page class as well as for a null pointer, so a wrong
        // page is noted as 0 and shows up in the comparison at the end.
        pages.push_back(dynamic_cast<CTextImport3*>(text) ? 2006 : 0);
        press(PSBTN_NEXT);
        CFieldSelect* fields = dynamic_cast<CFieldSelect*>(CWnd::FromHandlePermanent(page()));
        pages.push_back(fields ? 2001 : 0);
        if (!fields) {
          // Without the field page the script cannot go on. Cancelling closes the sheet so that
          // the call returns and the checks can report it.
          press(PSBTN_CANCEL);
          return;
        }
        SelectList(*fields, 2009, 0);
        Click(*fields, 2012);
        press(PSBTN_FINISH);
        break;
      }
      case ModalKind::kMessageBox:
        boxes_.push_back(context.text);
        // The answer depends on the text, not on a queue, so further boxes in the failing case do
        // not disturb it.
        EndDialog(context.window, context.text == "Sollen die Einstellungen gespeichert werden?" ? IDNO : IDOK);
        break;
      default:  // the file dialog
        SetDlgItemTextA(context.window, edt1, csv.c_str());
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    }
  });
  const int result = ODBC_IMPORT_VRL(nullptr, exchange.c_str(), folder_.c_str(), nullptr, nullptr,
                                     kOfferNewDatabase | kCategoryDialog | kInsertMode, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(pages, (std::vector<int>{2006, 2001}));
  EXPECT_EQ(result, GetParam().result);
  // The exchange file must exist exactly when the import succeeded.
  EXPECT_EQ(GetFileAttributesA(exchange.c_str()) != INVALID_FILE_ATTRIBUTES, !GetParam().importFails);
}

INSTANTIATE_TEST_SUITE_P(Results, ImportWizardTest,
                         ::testing::Values(ImportCase{"Imported", false, 1}, ImportCase{"ImportFailed", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportStatements, DefaultStatementsAreQuotedAndOldFormsRecognised) {
  CGlobalInfo& g = GlobalInfo();
  g.CloseDatabase();
  g.m_IsMySql = true;
  // The backtick checks the quoting: inside a quoted name it is doubled, so lohn`db becomes
  // `lohn``db`. The name stays set for the MySQL cases below, whose statements contain it.
  g.m_DatabaseName = "lohn`db";
  EXPECT_EQ(kelmora::DefaultSelect("perso`nal"), "SELECT * FROM `lohn``db`.`perso``nal`");
  struct Case {
    bool mysql;
    const char* statement;
    const char* table;
    bool reads;
  } cases[] = {
      {true, "SELECT * FROM `lohn``db`.`perso``nal` WHERE x=1", "perso`nal", true},
      {true, "select * from lohn`db.perso`nal", "perso`nal", true},  // stored before quoting
      {true, "SELECT * FROM `lohn``db`.`personal2`", "personal", false},
      {false, "SELECT * FROM [Adressen] WHERE PLZ > 5", "Adressen", true},
      {false, "SELECT * FROM adressen", "Adressen", true},
      {false, "SELECT * FROM Adressen2", "Adressen", false},
      {false, "SELECT * FROM [preise.csv]", "[preise.csv]", true},
      {false, "SELECT name FROM Adressen", "Adressen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    g.m_IsMySql = c.mysql;
    // The whole table name has to match, so "personal2" does not count as "personal", while text
    // after the name does not matter. Case is ignored, brackets are optional, and a list of
    // columns in place of * is not recognised.
    EXPECT_EQ(kelmora::StatementReadsTable(c.statement, c.table), c.reads);
  }
  // The flag is global and this test has no fixture to reset it, so it is put back here for the
  // tests that follow.
  g.m_IsMySql = false;
}

TEST(ImportPageTemplates, ControlsLieInTheirPagesApartAndTheirTextsFit) {
  // The field page has two layouts, chosen by the argument, and each is checked by itself.
  for (const DialogTemplate* page : {&kelmora::TextPageTemplate(), &kelmora::FieldPageTemplate(true),
                                     &kelmora::FieldPageTemplate(false)}) {
    SCOPED_TRACE(page->id);
    // The map gives texts that controls receive while running, with a seven-digit row count to
    // leave room for large tables. Comparing with an empty list makes a failure print the problems
    // found.
    EXPECT_EQ(vorlan_test::TemplateLayoutProblems(
                  *page, {{2039, "W\xE4hlen Sie die Datenfelder aus, die Sie importieren wollen:"},
                          {2038, "Datenfeld zur Identifikation:"},
                          {2030, "(1000000 Datens\xE4tze)"}}),
              std::vector<std::string>{});
  }
}

}  // namespace
