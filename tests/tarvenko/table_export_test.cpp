// "Exportieren" with the real database and exchange libraries: the
// calculator's table goes through the export wizard (answered by the
// responder) into a new SQLite file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/table_database.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/tarvenko/dialog_driver.h"

using namespace tarvenko_test;

namespace {

CEinkommensteuerApp g_app;

// The export wizard's pages and controls as a user meets them.
constexpr int kDriverList = 2000, kCreateSource = 2002, kTableName = 2007, kAllIn = 2008;
// The same name installs the driver and finds it in the wizard's list by an exact match, so both
// must use this constant.
constexpr const char* kFileDriver = "Microsoft Excel-Treiber (*.xls)";

// Asked anew after each step, since the sheet shows another page window after Next.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
void Press(HWND sheet, int button) { SendMessageA(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }
void ClickOnPage(HWND sheet, int id) { SendMessageA(GetDlgItem(CurrentPage(sheet), id), BM_CLICK, 0, 0); }


TEST(TableExportTest, ExportierenFillsANewSqliteFileThroughTheWizard) {
  const std::string folder = vorlan_test::MakeTempDir("export") + "/";
  // The test works on a copy in its own folder, so the original database stays as it is.
  std::filesystem::copy_file(STANDARD_DBD, folder + "Standard.dbd");
  SetTableDatabaseFolder(folder);
  TheVorlanLibrary().SetModuleName(VORLAN_LIBRARY);
  vorlan_test::UseTestDrivers({kFileDriver});
  vorlan_test::KeepLoadedUntilExit(KELMORA_LIBRARY);
  vorlan_test::KeepLoadedUntilExit(vorlan_test::SqliteOdbcDriverPath());
  const std::string target = folder + "tabelle";
  std::string table;
  std::vector<std::string> boxes;
  size_t listRows = 0;
  bool sheetSeen = false;
  DialogRun run = RunMainDialog([&](HWND dialog) {
    // Must exist before the export is clicked: that click returns only when the wizard is closed,
    // and the windows opened meanwhile are answered here.
    ScopedModalResponder responder([&](const ModalContext& context) {
      switch (context.kind) {
        case ModalKind::kPropertySheet: {
          sheetSeen = true;
          HWND sheet = context.window;
          Press(sheet, PSBTN_NEXT);  // to the driver page
          HWND page = CurrentPage(sheet);
          HWND list = GetDlgItem(page, kDriverList);
          const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(kFileDriver));
          SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
          // LB_SETCURSEL sends no notification to the parent, so the page is told of the choice by
          // hand, as after a real click.
          SendMessageA(page, WM_COMMAND, MAKEWPARAM(kDriverList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
          // The save dialog opens inside this click and calls the responder again, which handles
          // it in the default branch before the click returns.
          ClickOnPage(sheet, kCreateSource);  // the save dialog names the new file
          Press(sheet, PSBTN_NEXT);           // to the table and its fields
          char name[256] = "";
          // The name is the one the wizard offers; it is kept for the query after the run.
          GetDlgItemTextA(CurrentPage(sheet), kTableName, name, sizeof name);
          table = name;
          ClickOnPage(sheet, kAllIn);
          Press(sheet, PSBTN_FINISH);
          // If Finish did not end the sheet, it is cancelled, since an open wizard would keep the
          // test waiting.
          if (!GetDialogResult(sheet, nullptr)) Press(sheet, PSBTN_CANCEL);
          break;
        }
        case ModalKind::kMessageBox:
          boxes.push_back(context.text);
          // No to the question about saving the settings, Yes to every other box. The texts are
          // kept for the failure message.
          EndDialog(context.window, context.text.find("gespeichert") != std::string::npos ? IDNO : IDYES);
          break;
        default:
          // The save dialog is known by its file name field; any other dialog is cancelled.
          if (GetDlgItem(context.window, edt1)) {  // the save dialog
            SetDlgItemTextA(context.window, edt1, target.c_str());
            SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
          } else {
            EndDialog(context.window, IDCANCEL);
          }
      }
    });
    SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1990");
    SetItemText(dialog, IDC_ZVK, "20000");
    SetItemText(dialog, IDC_ENDWERT, "20400");
    SetItemText(dialog, IDC_INTERVALL, "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    // Counted before the export, as the number of rows the file must hold: 20000 to 20400 in steps
    // of 100 gives 5.
    listRows = ListRows(dialog).size();
    Click(dialog, IDC_EXPORTIEREN);
    EndDialog(dialog, IDCANCEL);
  });
  // The folder is a setting outside this test, so it is set back before the checks, which may
  // leave early.
  SetTableDatabaseFolder("");
  EXPECT_TRUE(sheetSeen);
  EXPECT_TRUE(run.message_boxes.empty());
  ASSERT_EQ(listRows, 5u);
  ASSERT_FALSE(table.empty());
  // The target was entered without an extension; the file is found under the chosen driver's
  // ".xls", although it holds an SQLite database.
  const std::vector<std::string> rows = vorlan_test::SqliteRows(target + ".xls", "SELECT * FROM \"" + table + "\"");
  ASSERT_EQ(rows.size(), listRows) << "boxes: " << (boxes.empty() ? "" : boxes[0]);
  // rfind with position 0 matches only at the start, so the first row must begin with the first
  // income.
  EXPECT_EQ(rows[0].rfind("20000", 0), 0u) << rows[0];
}

}  // namespace
