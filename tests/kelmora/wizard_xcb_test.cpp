// The export wizard on a real X server, by clicks at the controls' screen
// positions and keys: into a text file and into SQLite through the driver
// page; Help; Esc and Alt+F4 with the host's window enabled after.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/system_info.h"
#include "platform/user/user.h"
#include "tests/kelmora/sqlite_tables.h"
#include "tests/kelmora/wizard_support.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using namespace wizard_test;
using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::WaitForActiveWindow;
using vorlan_test::XUser;

// SetUp installs this one driver, so it is row 0 of the list on the driver page, the row the
// SQLite test clicks.
constexpr const char* kExcel = "Microsoft Excel-Treiber (*.xls)";
constexpr const char* kBoxTitle = "Vorlan-ODBC-Datenaustausch";

// True for WM_INITDIALOG lets the dialog set its default focus; zero for the rest leaves the
// message to the dialog's own handling.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::vector<std::string> Tables(const std::string& file) { return kelmora_test::SqliteTables(file); }

// The active window with the focus inside, other than `other`.
HWND WaitForOtherDialog(HWND other) {
  // Filled from inside the wait and still null after a timeout, so callers assert on the result.
  HWND found = nullptr;
  WaitFor([&] {
    HWND a = GetActiveWindow();
    HWND f = GetFocus();
    // IsChild is false for a window and itself, hence the separate f == a. The focus is part of
    // the condition because callers type or press a key right after, and keys go to the window
    // with the focus.
    if (a && a != other && f && (f == a || IsChild(a, f))) found = a;
    return found != nullptr;
  });
  return found;
}

// Gives a test new folders, a new exchange file and cleared global state. The host window is not
// made here, since it needs the display that the test has to ask for first.
class RealWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("wizard");
    document_ = vorlan_test::MakeTempDir("dokument");
    exchange_ = folder_ + "/export.xch";
    vorlan_test::WriteFile(exchange_, ExchangeFile(kColumns, kRows));
    vorlan_test::UseTestDrivers({kExcel});
    // The global state outlives a test, so the database is closed before Reset and the export list
    // emptied; otherwise an earlier target could show up in the next wizard.
    GlobalInfo().CloseDatabase();
    GlobalInfo().Reset();
    ExportList().clear();
  }
  // The host's window, once the test display is in use.
  void MakeOwner() {
    DialogTemplate o;
    o.caption = "Gastgeber";
    o.cx = 120;
    o.cy = 40;
    o.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    // Modeless, so the call returns at once and the window stays up while Export runs its own
    // dialogs.
    owner_ = CreateDialogIndirectParamA(nullptr, &o, nullptr, OwnerProc, 0);
    ASSERT_NE(owner_, nullptr);
    SetActiveWindow(owner_);
  }
  void TearDown() override {
    GlobalInfo().CloseDatabase();
    // Null when the test ended before MakeOwner, for instance without a display.
    if (owner_) DestroyWindow(owner_);
  }
  // Runs the wizard and returns when it is closed, so the clicks must already be scheduled with
  // UserSession::Run. The result is 1 after a finished export and after a cancelled one alike;
  // what tells them apart is the exchange file, which is gone after the export and still there
  // after Esc or Alt+F4.
  int Export() {
    SetActiveWindow(owner_);
    return ODBC_EXPORT_VRL(nullptr, exchange_.c_str(), document_.c_str(), nullptr, 0, 0, nullptr, nullptr, nullptr);
  }
  // Looks in the page shown at the moment of the call. Ids repeat between pages (2002 is a button
  // on the first page, on the column page and on the driver page), so wait for the page before
  // asking for its control.
  static HWND Item(HWND sheet, int id) { return OnGuiThread([&] { return GetDlgItem(CurrentPage(sheet), id); }); }
  // For Next, Finish and Help, which belong to the sheet and not to a page.
  static HWND SheetItem(HWND sheet, int id) { return OnGuiThread([&] { return GetDlgItem(sheet, id); }); }
  static bool WaitForPage(HWND sheet, int id) { return WaitFor([&] { return PageId(sheet) == id; }); }
  static bool WaitForButton(HWND sheet, int id) { return WaitFor([&] { return SheetButton(sheet, id); }); }
  // Clicks the button of the box titled with the library's name.
  static void AnswerBox(XUser& x, int button) {
    HWND box = WaitForActiveWindow(kBoxTitle);
    ASSERT_NE(box, nullptr);
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, button); }));
  }

  std::string folder_, document_, exchange_;
  HWND owner_ = nullptr;
};

TEST_F(RealWizardTest, ExportIntoATextFileByClicks) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  MakeOwner();
  StandInPages standIn;
  std::vector<std::string> targets;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank");
    ASSERT_NE(sheet, nullptr);
    x.ClickWindow(Item(sheet, 2018));
    // The button is enabled by the choice just clicked; a click on it while disabled would be
    // lost.
    ASSERT_TRUE(WaitFor([&] { return Enabled(sheet, 2002); }));
    x.ClickWindow(Item(sheet, 2002));
    ASSERT_NE(WaitForOtherDialog(sheet), nullptr);
    // Typed without an extension: the export is read back from daten.txt below.
    x.Type(folder_ + "/daten");
    x.Key("Return");
    ASSERT_TRUE(WaitForButton(sheet, ID_WIZNEXT));
    x.ClickWindow(SheetItem(sheet, ID_WIZNEXT));
    ASSERT_TRUE(WaitForPage(sheet, 2006));
    x.ClickWindow(SheetItem(sheet, ID_WIZNEXT));
    ASSERT_TRUE(WaitForPage(sheet, 2008));
    x.ClickWindow(Item(sheet, 2008));  // Alle einfügen
    ASSERT_TRUE(WaitFor([&] { return ListCount(sheet, 2000) == 3; }));
    // The last target up, by a click on it and on "Nach Oben".
    HWND list = Item(sheet, 2000);
    RECT third = OnGuiThread([&] {
      RECT r{};
      SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
      return r;
    });
    // Item rectangles are in the list's client coordinates, as ClickWindow takes them here. Ten
    // pixels in and half way down hits the row itself, not its border.
    x.ClickWindow(list, third.left + 10, (third.top + third.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return Enabled(sheet, 2002); }));
    x.ClickWindow(Item(sheet, 2002));
    // The list was Name, Betrag, Datum; moving index 2 up one place puts Datum at index 1 and
    // Betrag last.
    ASSERT_TRUE(WaitFor([&] { return ListTexts(sheet, 2000)[1] == "Datum"; }));
    // Copied while the page still exists, and compared after the wizard has closed.
    targets = OnGuiThread([&] { return ListTexts(sheet, 2000); });
    ASSERT_TRUE(WaitForButton(sheet, ID_WIZFINISH));
    x.ClickWindow(SheetItem(sheet, ID_WIZFINISH));
    AnswerBox(x, IDNO);  // "Sollen die Einstellungen gespeichert werden?"
  });
  const int result = Export();
  user.Finish();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(targets, (std::vector<std::string>{"Name", "Datum", "Betrag"}));
  const std::string text = vorlan_test::ReadFile(folder_ + "/daten.txt");
  // Compares the header line alone. Without a line end, find gives npos, substr returns the whole
  // text and the comparison fails with the text shown.
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "\"NAME\";\"DATUM\";BETRAG") << text;
  EXPECT_NE(access(exchange_.c_str(), F_OK), 0);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(RealWizardTest, ExportIntoSqliteThroughTheDriverPageByClicks) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  MakeOwner();
  const std::string target = folder_ + "/daten.xls";
  {
    // The target exists beforehand with a table of its own, so the run can show whether old
    // content survives. It is an SQLite file in spite of its .xls name, and is closed again before
    // the wizard opens it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(target.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE alt (x INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  std::string connect;
  bool kept = false;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND sheet = WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank");
    ASSERT_NE(sheet, nullptr);
    x.Key("Return");  // Next: any ODBC database
    ASSERT_NE(WaitForActiveWindow("Schritt 2: Auswahl des Treibers und der Datenquelle"), nullptr);
    HWND list = Item(sheet, 2000);
    RECT first = OnGuiThread([&] {
      RECT r{};
      SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
      return r;
    });
    x.ClickWindow(list, first.left + 10, (first.top + first.bottom) / 2);
    // Both follow from the driver just selected: the version list appears and the button for the
    // data source is enabled.
    ASSERT_TRUE(WaitFor([&] { return Visible(sheet, 2015) && Enabled(sheet, 2002); }));
    x.ClickWindow(Item(sheet, 2043));  // keep the old database
    // The box starts ticked, so one click clears it. Left ticked, the table "alt" would not be
    // expected to survive.
    ASSERT_TRUE(WaitFor([&] { return !Checked(sheet, 2043); }));
    x.ClickWindow(Item(sheet, 2002));  // "Datenquelle erzeugen..."
    ASSERT_NE(WaitForOtherDialog(sheet), nullptr);
    x.Type(folder_ + "/daten");
    x.Key("Return");
    // The save dialog asks before it names an existing file.
    HWND question = nullptr;
    // Two outcomes end the wait: a question box, or the sheet active again with Next available.
    // The test for an IDYES button keeps the save dialog, still active at first, from being taken
    // for the question.
    ASSERT_TRUE(WaitFor([&] {
      HWND active = GetActiveWindow();
      if (active && active != sheet && GetDlgItem(active, IDYES)) question = active;
      return question || (active == sheet && SheetButton(sheet, ID_WIZNEXT));
    }));
    if (question) x.ClickWindow(OnGuiThread([&] { return GetDlgItem(question, IDYES); }));
    ASSERT_TRUE(WaitForButton(sheet, ID_WIZNEXT));
    // "Excel 97" in the version list, by keys.
    x.ClickWindow(Item(sheet, 2015));
    x.Key("Down");
    x.Key("Down");
    x.Key("Return");
    // Two steps down in the list stand for version 2. A timeout is not fatal here; the DRIVERID
    // check after the run would show the wrong choice.
    WaitFor([&] { return GlobalInfo().m_ExportDataVersion == 2; });
    connect = OnGuiThread([&] { return GlobalInfo().m_Database.GetConnect().str(); });
    ASSERT_TRUE(WaitForButton(sheet, ID_WIZNEXT));
    x.ClickWindow(SheetItem(sheet, ID_WIZNEXT));
    ASSERT_TRUE(WaitForPage(sheet, 2008));
    x.ClickWindow(Item(sheet, 2008));
    ASSERT_TRUE(WaitForButton(sheet, ID_WIZFINISH));
    x.ClickWindow(SheetItem(sheet, ID_WIZFINISH));
    AnswerBox(x, IDNO);
    // An ASSERT in the script returns from the lambda alone and the test goes on, so this flag
    // shows that the script got to its end.
    kept = true;
  });
  const int result = Export();
  user.Finish();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(kept);
  EXPECT_NE(connect.find("DRIVERID=790;"), std::string::npos) << connect;
  // "Meine Daten" is the exported table; "alt" is still there because the box was cleared.
  EXPECT_EQ(Tables(target), (std::vector<std::string>{"Meine Daten", "alt"}));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(RealWizardTest, HelpThenEscapeOrAltF4LeaveTheHostEnabled) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  MakeOwner();
  // Both passes use the same exchange file, which works because leaving the wizard does not delete
  // it.
  for (const char* key : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(key);
    std::string helpBox;
    UserSession user;
    user.Run([&](XUser& x) {
      HWND sheet = WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank");
      ASSERT_NE(sheet, nullptr);
      x.ClickWindow(SheetItem(sheet, IDHELP));
      // No help file beside the test program: the help layer names it.
      HWND box = WaitForOtherDialog(sheet);
      ASSERT_NE(box, nullptr);
      helpBox = OnGuiThread([&] {
        std::string all;
        // Joins the texts of all direct children, since the message sits in one of them and its id
        // is not known here.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
          all += vorlan_test::TextOf(child) + "|";
        return all;
      });
      x.Key("Return");
      // The sheet must be active again before the next key, or Escape would go to the help box.
      ASSERT_NE(WaitForActiveWindow("Schritt 1: Auswahl der Zieldatenbank"), nullptr);
      x.Key(key);
    });
    const int result = Export();
    user.Finish();
    EXPECT_EQ(result, 1);
    EXPECT_NE(helpBox.find(std::string(TSystemInfo().ProgramFolder().str()) + "zuvudo.chm"), std::string::npos)
        << helpBox;
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(access(exchange_.c_str(), F_OK), 0);
  }
}

}  // namespace
