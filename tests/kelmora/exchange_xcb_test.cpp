// The export's save dialog and box and the batch import dialog on a real X
// server: keys typed and buttons clicked as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kelmora/batch_settings.h"
#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "platform/user/user.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Drives the export and the batch import through their dialogs on a real display. The fixtures put
// the inputs into a temporary folder and the settings into the shared GlobalInfo() or into
// definition files. A test first hands UserSession a script that waits for a window, then types or
// clicks; only afterwards does it make the blocking call that opens this window. Finish() comes
// before the test reads what the script captured, as both sides use the same local variables.
const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

// The active window with the focus inside, other than `not_`.
HWND WaitForActiveDialog(HWND not_ = nullptr) {
  // Stays null if no window qualifies before WaitFor gives up; its answer is not looked at here,
  // so callers must check the returned handle.
  HWND found = nullptr;
  WaitFor([&] {
    return OnGuiThread([&] {
      HWND a = GetActiveWindow();
      HWND f = GetFocus();
      // A window that is active but has no focus yet is passed over, because typed keys go to the
      // focus window and would be lost.
      if (a && a != not_ && f && (f == a || IsChild(a, f))) found = a;
      return found != nullptr;
    });
  });
  return found;
}

HWND Control(HWND dialog, int id) { return OnGuiThread([&] { return GetDlgItem(dialog, id); }); }

// An export exchange file of one text column and one record.
std::string OneRecordExchange() {
  std::string out;
  auto put = [&](uint32_t v, int bytes) {
    // Low byte first: put(40, 4) appends 28 00 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto text = [&](const std::string& t) {
    put(static_cast<uint32_t>(t.size()), 4);
    out += t;
  };
  // The record count takes four bytes and the column count two; the column's name, caption, type
  // and width must follow in just this order.
  put(1, 4);
  put(1, 2);
  text("NAME");
  text("Name");
  put(12, 2);
  put(40, 4);
  // Exchange value and display text are equal, so the expected output does not depend on which of
  // them the export writes.
  text("Meier");
  text("Meier");
  return out;
}

class RealExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("xexport");
    // GlobalInfo() outlives a single test, so whatever an earlier one left there is cleared before
    // the new settings go in.
    CGlobalInfo& g = GlobalInfo();
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
    ImportMode() = false;
    g.m_ExchangeFilePath = (folder_ + "/export.xch").c_str();
    vorlan_test::WriteFile(g.m_ExchangeFilePath.str(), OneRecordExchange());
    cConnectListInfo c;
    c.m_Name = "Name";
    // This has to match the column name in the exchange file; a connection without a matching
    // column is skipped by the export.
    c.m_RealName = "NAME";
    g.m_FieldConnections = {c};
    g.m_TextImportUse = true;
    g.m_TextSeparatorType = 1;
    // Without header and string delimiter the whole target file is the bare value "Meier".
    g.m_TextUseHeader = false;
    g.m_TextStringDelimiter.Empty();
  }
  std::string folder_;
};

TEST_F(RealExchangeTest, AMissingTargetFolderAsksForTheFileByKeyboard) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  // The folder "fehlt" is never created, so the target cannot be opened and the export asks for
  // another file.
  GlobalInfo().m_DataSource = (folder_ + "/fehlt/ziel.txt").c_str();
  const std::string chosen = folder_ + "/gewaehlt.txt";
  std::string caption;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = WaitForActiveDialog();
    ASSERT_NE(dialog, nullptr);
    caption = vorlan_test::TextOf(dialog);
    // Selects the name already in the field, so that the typed path replaces it instead of being
    // added to it.
    x.Key("ctrl+a");
    x.Type(chosen);
    x.Key("Return");
  });
  EXPECT_TRUE(kelmora::RunExport());
  user.Finish();
  EXPECT_EQ(vorlan_test::ReadFile(chosen), "Meier");
  // The path chosen in the dialog is written back to the settings, not just used for this one run.
  EXPECT_EQ(GlobalInfo().m_DataSource, chosen);
}

TEST_F(RealExchangeTest, AnUnopenableTargetShowsTheBoxClosedWithAClick) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  // The target is a folder: it cannot be opened as a file.
  ASSERT_EQ(::mkdir((folder_ + "/ordner").c_str(), 0700), 0);
  GlobalInfo().m_DataSource = (folder_ + "/ordner").c_str();
  std::string text;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND box = vorlan_test::WaitForActiveWindow("Vorlan-ODBC-Datenaustausch");
    ASSERT_NE(box, nullptr);
    // Joins the texts of all direct children, so the check needs no knowledge of which control
    // carries the message.
    text = OnGuiThread([&] {
      std::string all;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        all += vorlan_test::TextOf(child) + "|";
      return all;
    });
    x.ClickWindow(Control(box, IDOK));
  });
  EXPECT_FALSE(kelmora::RunExport());
  user.Finish();
  EXPECT_NE(text.find("SQL-Fehler: Die Ausgabedatei "), std::string::npos) << text;
}

class RealBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorlan_test::UseTestDrivers({"SQLite3"}, {{kTextDriver, KELMORA_TEST_TEXT_DRIVER}});
    document_ = vorlan_test::MakeTempDir("xbatch");
    ASSERT_EQ(::mkdir((document_ + "/ziel").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((document_ + "/quelle").c_str(), 0700), 0);
    // Target and source share only the id 42, which is why the import is expected to give exactly
    // one record.
    vorlan_test::WriteFile(document_ + "/ziel/t.txt", "Nr;Name\r\n42;Anna\r\n");
    vorlan_test::WriteFile(document_ + "/quelle/q.txt", "Nr;Wert\r\n42;a\r\n");
    ImportMode() = true;
    kelmora::CBatchSettings s;
    s.m_TargetDefinition = (document_ + "/ziel.imp").c_str();
    s.m_SourceDefinition = (document_ + "/quelle.imp").c_str();
    s.m_TargetFolder = (document_ + "/ziel").c_str();
    s.m_SourceFolder = (document_ + "/quelle").c_str();
    s.m_TargetIdField = s.m_SourceIdField = "Nr";
    // Writes both definitions in one loop; comparing the pointer with the target's path decides
    // whether the second field is "Name" or "Wert".
    for (const CString* path : {&s.m_TargetDefinition, &s.m_SourceDefinition}) {
      // A fresh object in each pass keeps the first definition's field connections out of the
      // second.
      CGlobalInfo g;
      g.m_Driver = kTextDriver;
      g.m_TextImportUse = true;
      g.m_TextSeparatorType = 1;
      g.m_DataSource = "x.txt";
      g.m_TextFieldNames = {"Nr", path == &s.m_TargetDefinition ? "Name" : "Wert"};
      g.m_TextFieldTypes = {12, 12};
      g.m_SourceFields = g.m_TextFieldNames;
      for (const CString& column : g.m_TextFieldNames) {
        cConnectListInfo c;
        c.m_ConnectName = column;
        g.m_FieldConnections.push_back(c);
      }
      ASSERT_TRUE(g.WriteDefinition(*path));
    }
    ASSERT_TRUE(kelmora::WriteBatchSettings((document_ + "/lauf.einst").c_str(), s));
    output_ = document_ + "/ausgabe.dat";
  }
  std::string document_, output_;
};

TEST_F(RealBatchTest, SettingsLoadedByTheFileDialogThenStartedWithAClick) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  std::vector<std::string> fields;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND batch = vorlan_test::WaitForActiveWindow("Batch-Import konfigurieren");
    ASSERT_NE(batch, nullptr);
    x.ClickWindow(Control(batch, 2009));  // "Einstellungen laden..."
    // The batch dialog is still active right after the click, so it is excluded; otherwise it
    // would be taken for the file dialog.
    HWND open = WaitForActiveDialog(batch);
    ASSERT_NE(open, nullptr);
    x.Type("lauf.einst");  // the keyboard has no '_'
    x.Key("Return");
    // Three entries, not four: "Nr" occurs in both definitions but is listed once, beside "Name"
    // and "Wert".
    ASSERT_TRUE(WaitFor([&] {
      return OnGuiThread([&] { return SendMessageA(GetDlgItem(batch, 2000), LB_GETCOUNT, 0, 0) == 3; });
    }));
    // A field of its own: its name typed, then "Neu".
    x.ClickWindow(Control(batch, 2014));
    x.Key("ctrl+a");  // it shows the selected field's name
    x.Type("Extra");
    x.ClickWindow(Control(batch, 2013));
    // The result is not asserted here; if the fourth entry fails to appear, the comparison of the
    // field list below reports it.
    WaitFor([&] {
      return OnGuiThread([&] { return SendMessageA(GetDlgItem(batch, 2000), LB_GETCOUNT, 0, 0) == 4; });
    });
    fields = OnGuiThread([&] {
      std::vector<std::string> texts;
      HWND list = GetDlgItem(batch, 2000);
      for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
        // LB_GETTEXT is given no buffer size, so the field names used here must stay below 128
        // characters.
        char text[128] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
      }
      return texts;
    });
    x.ClickWindow(Control(batch, IDOK));  // "Import starten..."
  });
  EXPECT_EQ(ODBC_IMPORT_VRL_BATCH(output_.c_str(), document_.c_str()), 1);
  user.Finish();
  EXPECT_EQ(fields, (std::vector<std::string>{"Nr", "Name", "Wert", "Extra"}));
  const std::string bytes = vorlan_test::ReadFile(output_);
  ASSERT_GE(bytes.size(), 4u);
  // The record count 1, low byte first. The length 4 is passed because the literal contains zero
  // bytes, at which a plain C string would end.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(RealBatchTest, EscapeCancelsTheDialog) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  UserSession user;
  user.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow("Batch-Import konfigurieren"), nullptr);
    x.Key("Escape");
  });
  EXPECT_EQ(ODBC_IMPORT_VRL_BATCH(output_.c_str(), document_.c_str()), 0);
  user.Finish();
  // A nonzero answer means that the file does not exist: a cancelled dialog returns 0 and leaves
  // no output behind.
  EXPECT_NE(::access(output_.c_str(), F_OK), 0);
}

}  // namespace
