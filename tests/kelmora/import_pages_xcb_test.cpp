// The import wizard's text and field pages on a real X server, with real
// clicks at the controls' screen positions and keys: a CSV file from the
// preview's column header to Finish; a SQLite source whose host fields are
// navy on silver once connected, connecting by clicks, the context menu's
// copy, Help, Esc and Alt+F4 with the owner enabled after.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "kelmora/connection.h"
#include "kelmora/field_page.h"
#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/text_page.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/kelmora/import_pages_support.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::WaitForActiveWindow;
using vorlan_test::XUser;
using kelmora::CFieldSelect;
using kelmora::CTextImport3;

using import_pages_test::kTextDriver;

// Returns TRUE for WM_INITDIALOG, so the dialog manager sets the first focus; for every other
// message it returns FALSE and leaves the default handling in place.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Clicks entry `index` of a list box.
void ClickEntry(XUser& x, HWND list, int index) {
  // LB_GETITEMRECT answers in the list's own coordinates, so the centre of the rectangle can be
  // handed to ClickWindow together with the list. The message is sent on the GUI thread, since the
  // user script that calls this runs beside the modal loop.
  RECT r = OnGuiThread([&] {
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item;
  });
  x.ClickWindow(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The handle is looked up at the time of the call, so the page must already have its window; the
// scripts wait for the sheet's title first.
HWND Item(CWnd& page, int id) {
  return OnGuiThread([&] { return GetDlgItem(page.m_hWnd, id); });
}

// Clicks the "Nein" of the question box once it is up.
void AnswerNo(XUser& x) {
  // A failed ASSERT here leaves just this helper, not the script that called it, which then goes
  // on with its next step.
  HWND box = WaitForActiveWindow("Vorlan");
  ASSERT_NE(box, nullptr);
  x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDNO); }));
}

// Builds the folder and the owner window for each test and runs the pages in a modal wizard sheet.
// The tests start their user script first and then block in RunSheet until that script has closed
// the sheet.
class RealImportPages : public ::testing::Test {
 protected:
  // A skip ends SetUp before the folder is prepared. The test body is then left out, but TearDown
  // still runs, so it has to cope with members that were never set.
  void SetUp() override {
    if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
    folder_ = import_pages_test::PrepareImport("xpages");
  }
  // After VORLAN_REQUIRE_TEST_DISPLAY: the owner of the wizard.
  void MakeOwner() {
    DialogTemplate o;
    o.caption = "Besitzer";
    o.cx = 120;
    o.cy = 40;
    o.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    // The visible popup gives the sheet a real owner, which a modal sheet disables while it is up;
    // the tests check afterwards that it is enabled again.
    owner_ = CreateDialogIndirectParamA(nullptr, &o, nullptr, OwnerProc, 0);
    ASSERT_NE(owner_, nullptr);
  }
  // The source is closed in every case, since GlobalInfo outlives the fixture. The owner is null
  // when the test was skipped before MakeOwner.
  void TearDown() override {
    GlobalInfo().CloseDatabase();
    if (owner_) DestroyWindow(owner_);
  }
  // The sheet keeps pointers to the pages, which stay the caller's and must live until DoModal
  // returns. Wizard mode and the help flag have to be set before DoModal creates the window.
  INT_PTR RunSheet(std::vector<CPropertyPage*> pages) {
    CPropertySheet sheet("", CWnd::FromHandle(owner_));
    for (CPropertyPage* page : pages) sheet.AddPage(page);
    sheet.SetWizardMode();
    // Without this flag the sheet would have no Help button for the second test to click.
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    return sheet.DoModal();
  }
  std::string folder_;
  HWND owner_ = nullptr;
};

TEST_F(RealImportPages, CsvFromTheColumnHeaderToFinish) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  MakeOwner();
  CGlobalInfo& g = GlobalInfo();
  const std::string csv = folder_ + "/preise.csv";
  // Three lines of three columns. With m_TextUseHeader false the first line is data too, which is
  // why three records are expected further down instead of two.
  vorlan_test::WriteFile(csv, "Name;Preis;Code\nMüller;1,5;x\nSchulz;2,25;y");
  g.m_DataSource = csv.c_str();
  g.m_Driver = kTextDriver;
  g.m_TextImportUse = true;
  g.m_TextUseHeader = false;
  CallContext().m_Flags = kOfferNewDatabase | kCategoryDialog | kInsertMode;
  CTextImport3 text;
  CFieldSelect fields;
  std::string clickedTitle, fieldCount;
  UserSession user;
  // The script is started before the sheet because DoModal does not return while the wizard is
  // open. A failed ASSERT inside it leaves the lambda, not the test.
  user.Run([&](XUser& x) {
    ASSERT_NE(WaitForActiveWindow("Schritt 2: Auswahl der Trennzeichen"), nullptr);
    HWND preview = Item(text, 2000);
    // The click offset is measured, not fixed: the second column starts where the first one ends,
    // so eight pixels past the width of column 0 lie inside its header whatever the font.
    const int first = OnGuiThread([&] { return static_cast<int>(SendMessageA(preview, LVM_GETCOLUMNWIDTH, 0, 0)); });
    x.ClickWindow(preview, first + 8, 6);  // the header of the second column
    // Columns count from 0, so the second one is 1. The wait keeps the title from being read
    // before the click has been handled.
    ASSERT_TRUE(WaitFor([&] { return text.m_SelectedColumn == 1; }));
    clickedTitle = OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(text.m_hWnd, 2004)); });
    x.ClickWindow(Item(text, 2004));
    // Selects the old title "Feld2" first, so that the typed text replaces it and does not mix
    // with it.
    x.Key("ctrl+a");
    x.Type("Betrag");
    // The size is tested before the index, because the poll can run while the list of names is
    // still shorter than two.
    ASSERT_TRUE(WaitFor([&] { return g.m_TextFieldNames.size() > 1 && g.m_TextFieldNames[1] == "Betrag"; }, 5000))
        << OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(text.m_hWnd, 2004)) + "|" + vorlan_test::TextOf(GetFocus()) + "|" + std::to_string(IsWindowEnabled(GetDlgItem(text.m_hWnd, 2004))) + "|" + std::to_string(text.m_SelectedColumn); });
    x.Key("Return");  // Next
    ASSERT_NE(WaitForActiveWindow("Schritt 3: Auswahl der Importfelder"), nullptr);
    // Read after the title of step 3 is up: a property page gets its window when it is first
    // shown, so the control does not exist before that.
    fieldCount = OnGuiThread([&] { return vorlan_test::TextOf(fields.m_RowCount.m_hWnd); });
    // Entry 1 is the second column, which by now carries the typed name; the connection checked at
    // the end is therefore "Betrag" and not "Feld2".
    ClickEntry(x, Item(fields, 2009), 1);
    x.ClickWindow(Item(fields, 2012));  // "Einfügen"
    ASSERT_TRUE(WaitFor([&] { return fields.m_Targets.GetCount() == 1; }));
    // Finish belongs to the sheet and not to the page, so the search starts at the page's root
    // window.
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(GetAncestor(fields.m_hWnd, GA_ROOT), ID_WIZFINISH); }));
    // Finish brings up a question first. Answering it with No still ends the sheet with
    // ID_WIZFINISH, as the result shows.
    AnswerNo(x);
  });
  INT_PTR result = RunSheet({&text, &fields});
  // Finish comes before the captured strings are compared, since the script writes them.
  user.Finish();
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(clickedTitle, "Feld2");  // no header line: numbered names
  EXPECT_EQ(fieldCount, "(3 Datens\xE4tze)");
  ASSERT_EQ(g.m_FieldConnections.size(), 1u);
  EXPECT_EQ(g.m_FieldConnections[0].m_ConnectName, "Betrag");
  EXPECT_NE(GetFileAttributesA(g.m_ExchangeFilePath), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// The two arrays run in parallel: entry i of both describes one host field, and m_FieldCount must
// equal their length. They stand at namespace scope, so they outlast both rounds of the test.
const char* const kHostNames[] = {"Name", "Ort"};
const char* const kHostOwn[] = {"NAME_F", "ORT_F"};

TEST_F(RealImportPages, HostFieldsNavyOnSilverConnectByClicksHelpAndCancel) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  MakeOwner();
  const std::string db = folder_ + "/quelle.db";
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE t (name TEXT, plz TEXT); INSERT INTO t VALUES ('a', '1');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  // The file is written and closed through libsqlite3 before the ODBC side opens it, so the wizard
  // finds a finished table.
  sqlite3_close(handle);
  CGlobalInfo& g = GlobalInfo();
  g.m_Driver = "SQLite3";
  g.m_DataSource = db.c_str();
  ASSERT_TRUE(OpenDataSource(""));
  g.m_ImportType = 1;
  KelmoraCallContext& call = CallContext();
  // Connect mode pairs host fields with source columns: an entry of the target list reads
  // "host+column" once it is connected.
  call.m_Flags = kOfferNewDatabase | kOfferCompleteDatabase | kConnectMode;
  call.m_FieldCount = 2;
  call.m_Names = kHostNames;
  call.m_OwnNames = kHostOwn;
  constexpr int kMenu = 4961;
  RegisterMenuResource(nullptr, {kMenu, {{0, 0, "Liste",
                                          {{MF_STRING, ID_EDIT_COPY, "&Kopieren", {}},
                                           {MF_STRING, ID_EDIT_SELECT_ALL, "&Alles markieren", {}}}}}});
  // Two ways to cancel, each with a fresh page and a fresh user session, so the second round
  // starts unconnected again.
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {{"Esc", "Escape"}, {"Alt+F4", "alt+F4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFieldSelect page;
    bool navy = false, silver = false;
    std::string connected, help, copied;
    UserSession user;
    user.Run([&](XUser& x) {
      ASSERT_NE(WaitForActiveWindow("3. Schritt: Auswahl der Importfelder"), nullptr);
      HWND targets = Item(page, 2001);
      // "Name+name": navy text on silver.
      RECT entry = OnGuiThread([&] {
        // The item rectangle is relative to the list, while the grab takes screen coordinates,
        // hence the shift by the list's screen position.
        RECT item{};
        SendMessageA(targets, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        RECT screen = vorlan_test::ScreenRectOf(targets);
        OffsetRect(&item, screen.left, screen.top);
        return item;
      });
      vorlan_test::Pixels pixels = x.GrabSettled(entry);
      // One exact pixel of each colour is enough, so smoothed edges of the letters in mixed shades
      // do no harm.
      for (uint32_t p : pixels.rgb) {
        navy = navy || p == 0x000080;
        silver = silver || p == 0xC0C0C0;
      }
      // Connect "plz" to "Ort" by clicks.
      ClickEntry(x, Item(page, 2009), 0);
      ClickEntry(x, targets, 1);
      x.ClickWindow(Item(page, 2019));
      ASSERT_TRUE(WaitFor([&] {
        CString t;
        page.m_Targets.GetText(1, t);
        return t == "Ort+plz";
      }));
      // Set after the wait has succeeded; if the ASSERT leaves the script earlier, the string
      // stays empty and the check after the sheet fails as well.
      connected = "Ort+plz";
      // The context menu: right button, then "Kopieren" by keys.
      OnGuiThread([&] { page.m_Targets.SetContextMenuId(kMenu); });
      ClickEntry(x, targets, 1);
      RECT second = OnGuiThread([&] {
        RECT item{};
        SendMessageA(targets, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        return item;
      });
      // Button 3 is the right button in X. Down then marks the first menu item and Return picks
      // it.
      x.ClickWindow(targets, (second.left + second.right) / 2, (second.top + second.bottom) / 2, 3);
      x.Key("Down");
      x.Key("Return");
      // The copy ran once the window's clipboard holds the text.
      WaitFor([&] {
        if (!OpenClipboard(nullptr)) return false;
        HANDLE data = GetClipboardData(CF_TEXT);
        const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
        // The text is compared before the unlock, as the pointer holds just while the data is
        // locked. The copy ends each entry with a line feed.
        const bool done = text && std::string(text) == "Ort+plz\n";
        if (data) GlobalUnlock(data);
        CloseClipboard();
        return done;
      });
      copied = x.ClipboardText();
      // Help: the help file is missing here, which its box says.
      HWND sheet = OnGuiThread([&] { return GetAncestor(page.m_hWnd, GA_ROOT); });
      x.ClickWindow(OnGuiThread([&] { return GetDlgItem(sheet, IDHELP); }));
      HWND box = nullptr;
      // The box is recognised as an active window other than the sheet, so its title need not be
      // known.
      ASSERT_TRUE(WaitFor([&] {
        box = GetActiveWindow();
        return box && box != sheet;
      }));
      help = OnGuiThread([&] {
        std::string all;
        // Joins the texts of all direct children, so the file name is found whichever control
        // shows it.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
          all += vorlan_test::TextOf(child);
        return all;
      });
      x.Key("Return");
      // The sheet must be active again before the cancel key is sent, or the key could still reach
      // the help box.
      ASSERT_NE(WaitForActiveWindow("3. Schritt: Auswahl der Importfelder"), nullptr);
      x.Key(c.key);
    });
    INT_PTR result = RunSheet({&page});
    user.Finish();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(navy);
    EXPECT_TRUE(silver);
    EXPECT_EQ(connected, "Ort+plz");
    EXPECT_EQ(copied, "Ort+plz\n");
    EXPECT_NE(help.find("zuvudo.chm"), std::string::npos) << help;
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
}

}  // namespace
