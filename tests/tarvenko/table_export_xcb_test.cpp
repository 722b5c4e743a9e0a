// "Exportieren" on a real X server with the real database and exchange
// libraries: the export wizard walked by clicks and typed keys into a new
// SQLite file, as a person does it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/comdlg/comdlg.h"
#include "platform/mfc/mfc.h"
#include "tarvenko/dialog_resources.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/resource.h"
#include "tarvenko/table_database.h"
#include "tarvenko/vorlan_library.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// AfxGetApp below returns this object, so it must exist before the test runs.
CEinkommensteuerApp g_app;

constexpr const char* kCaption = "Tarvenko 2007";
constexpr const char* kFileDriver = "Microsoft Excel-Treiber (*.xls)";

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

TEST(TableExportWalkTest, ExportierenThroughTheWizardByClicksAndKeys) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string folder = vorlan_test::MakeTempDir("export") + "/";
  std::filesystem::copy_file(STANDARD_DBD, folder + "Standard.dbd");
  // The calculator takes its table database from the copy in this folder, not from the original.
  SetTableDatabaseFolder(folder);
  TheVorlanLibrary().SetModuleName(VORLAN_LIBRARY);
  vorlan_test::UseTestDrivers({kFileDriver});
  vorlan_test::KeepLoadedUntilExit(KELMORA_LIBRARY);
  vorlan_test::KeepLoadedUntilExit(vorlan_test::SqliteOdbcDriverPath());
  RegisterCalculatorResources(nullptr);
  const std::string target = folder + "tabelle";
  std::string table;
  UserSession user;
  // These steps run while DoModal further down keeps the main thread in its message loop. Whatever
  // touches windows directly is therefore handed over with OnGuiThread.
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kCaption);
    ASSERT_NE(dialog, nullptr);
    OnGuiThread([&] {
      SetDlgItemTextA(dialog, IDC_GEBURTSDATUM, "15.06.1990");
      SetDlgItemTextA(dialog, IDC_ZVK, "20000");
      SetDlgItemTextA(dialog, IDC_ENDWERT, "20400");
      SetDlgItemTextA(dialog, IDC_INTERVALL, "100");
      return 0;
    });
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDC_BERECHNEN); }));
    // The export button becomes enabled when there is a table to export, so this also waits for
    // the calculation.
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_EXPORTIEREN)); }) != 0; }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDC_EXPORTIEREN); }));

    HWND sheet = vorlan_test::WaitForActiveCaptionPrefix("Schritt 1");
    ASSERT_NE(sheet, nullptr) << "the wizard never came up";
    auto sheetButton = [&](int id) { return OnGuiThread([&] { return GetDlgItem(sheet, id); }); };
    // Looks up the current page at each call, because the page window changes with Next while the
    // sheet stays the same.
    auto pageItem = [&](int id) { return OnGuiThread([&] { return GetDlgItem(CurrentPage(sheet), id); }); };
    x.ClickWindow(sheetButton(ID_WIZNEXT));
    // The caption shows that the new page is up; a click sent earlier could still meet the old
    // one.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(sheet).rfind("Schritt 2", 0) == 0; }));
    // The point lies near the upper left corner of the list, on its first row. Only one driver was
    // installed, so that row is the right one.
    x.ClickWindow(pageItem(2000), 20, 8);  // the one driver
    x.ClickWindow(pageItem(2002));         // "Datenquelle erzeugen...": the save dialog
    HWND save = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      HWND active = GetActiveWindow();
      // The active window counts as the save dialog only if it is not the wizard and has a file
      // name field.
      if (active && active != sheet && GetDlgItem(active, edt1)) save = active;
      return save != nullptr;
    }));
    // Keys go to the control with the focus, so the wait above for the active save dialog must
    // come first.
    x.Type(target);
    x.Key("Return");
    // Next is usable once the save dialog is gone and the wizard has its data source.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet && IsWindowEnabled(GetDlgItem(sheet, ID_WIZNEXT)); }));
    x.ClickWindow(sheetButton(ID_WIZNEXT));
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(sheet).rfind("Letzter Schritt", 0) == 0; }));
    // Read before Finish, while the page that shows the name still exists.
    table = OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(CurrentPage(sheet), 2007)); });
    x.ClickWindow(pageItem(2008));  // every field in
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(sheet, ID_WIZFINISH)) != 0; }));
    x.ClickWindow(sheetButton(ID_WIZFINISH));
    // "Sollen die Einstellungen gespeichert werden?": No.
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      HWND active = GetActiveWindow();
      // The question box is neither the wizard nor the calculator and has a No button.
      if (active && active != sheet && active != dialog && GetDlgItem(active, IDNO)) box = active;
      return box != nullptr;
    }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDNO); }));
    // Escape goes to the active window, so the calculator must be active again; the key then ends
    // it and lets DoModal return.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::WaitForActiveWindow(kCaption, 100) == dialog; }));
    x.Key("Escape");
  });
  // The calculator is the program's main window, as when it runs.
  CEinkommensteuerDlg dialog;
  AfxGetApp()->m_pMainWnd = &dialog;
  dialog.DoModal();
  // The pointer refers to a local dialog and is cleared before that dialog is destroyed.
  AfxGetApp()->m_pMainWnd = nullptr;
  // The walk must be over before its table name is read below.
  user.Finish();
  SetTableDatabaseFolder("");
  // A walk that stopped early leaves the name empty, and the test ends here instead of querying a
  // table without a name.
  ASSERT_FALSE(table.empty());
  const std::vector<std::string> rows =
      vorlan_test::SqliteRows(target + ".xls", "SELECT * FROM \"" + table + "\"");
  // One row for each income from 20000 to 20400 in steps of 100.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].rfind("20000", 0), 0u) << rows[0];
}

}  // namespace
