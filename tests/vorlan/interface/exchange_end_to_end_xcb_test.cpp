// "Bearbeiten..." on a real X server with the real exchange library: the
// file-export page of the settings sheet opens the export wizard on the
// set's definition; clicks and typed keys give it a new table name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/user/common_controls.h"
#include "platform/user/user.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_pages.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Used twice, to register the test driver and in the DRIVER= line of the definition, so both uses
// must keep the same text.
constexpr const char* kFileDriver = "Microsoft Excel-Treiber (*.xls)";
constexpr int kWizardNext = 0x3024, kWizardFinish = 0x3025;

// Ask again after each page change: the handle belongs to the page now shown, so one kept from
// before a tab click or "next" would point at the wrong page.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

TEST(RealExchangeEndToEndTest, BearbeitenByClicksAndKeys) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  if (vorlan_test::SqliteOdbcDriverPath().empty()) GTEST_SKIP() << "libsqliteodbc is not installed";
  vorlan_test::UseTestDrivers({kFileDriver});
  vorlan_test::KeepLoadedUntilExit(KELMORA_LIBRARY);
  vorlan_test::KeepLoadedUntilExit(vorlan_test::SqliteOdbcDriverPath());
  const std::string folder = vorlan_test::MakeTempDir("ende") + "/";
  // Starts with TABLENAME=Alt, so the new name found at the end can only have come from the typed
  // keys.
  const std::string definition = "[ODBC_EXPORT]\nDRIVER=" + std::string(kFileDriver) + "\nDATASOURCE=" + folder +
                                 "ziel.xls\nTABLENAME=Alt\nDELOLDDB=1\nISMYSQL=0\n";
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  FieldDescription name{};
  name.maxChars = -1;
  name.mayBeEmpty = 1;
  name.duplicatesAllowed = 1;
  name.name = "Name";
  ASSERT_GE(VORLAN_AddField(db, &name, -1, 1), 0);
  TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
  // This pointer is read again after the sheet has closed, so the entry must stay in place while
  // the options are open.
  TFileExpData* set = sets->FileExport.EntryAt(sets->FileExport.Add("Export"));
  ASSERT_NE(set, nullptr);
  set->Definition.Assign(definition.data(), static_cast<int32_t>(definition.size()));

  UserSession user;
  // The script has to be under way before VORLAN_ConfigOptions is called below, because that call
  // returns only after the script has closed the sheet.
  user.Run([&](XUser& x) {
    HWND sheet = vorlan_test::WaitForActiveCaptionPrefix("Dateiexport");
    ASSERT_NE(sheet, nullptr);
    // The set in the list, then the tab of its page.
    HWND list = OnGuiThread([&] { return GetDlgItem(CurrentPage(sheet), kListPageListId); });
    const RECT item = OnGuiThread([&] {
      // A start index of -1 searches the list from its first item.
      const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>("Export"));
      RECT r{};
      SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
      return r;
    });
    // Item rectangles are in the list's client coordinates: 10 pixels in from the left, halfway
    // down the row.
    x.ClickWindow(list, item.left + 10, (item.top + item.bottom) / 2);
    HWND tab = OnGuiThread([&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)); });
    // Tab indexes count from zero, so 1 is the second tab.
    const RECT second = OnGuiThread([&] {
      RECT r{};
      SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
      return r;
    });
    x.ClickWindow(tab, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    // The edit button exists on the new page, so finding it under the current page shows that the
    // tab click has taken effect.
    ASSERT_TRUE(WaitFor([&] { return GetDlgItem(CurrentPage(sheet), kFileExportEditId) != nullptr; }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(CurrentPage(sheet), kFileExportEditId); }));

    HWND wizard = vorlan_test::WaitForActiveCaptionPrefix("Schritt 1");
    ASSERT_NE(wizard, nullptr) << "the wizard never came up";
    auto button = [&](int id) { return OnGuiThread([&] { return GetDlgItem(wizard, id); }); };
    // Next and Finish are children of the wizard frame, while fields sit on its current page. The
    // page is looked up on every call, so the same helper works after each step.
    auto pageItem = [&](int id) { return OnGuiThread([&] { return GetDlgItem(CurrentPage(wizard), id); }); };
    x.ClickWindow(button(kWizardNext));
    // Wait for the new title before clicking again, or the second click could reach the wizard
    // while it still shows the first step.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(wizard).rfind("Schritt 2", 0) == 0; }));
    x.ClickWindow(button(kWizardNext));
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(wizard).rfind("Letzter Schritt", 0) == 0; }));
    HWND tableName = pageItem(2007);
    // The old length decides how often BackSpace is pressed: "Alt" takes three, after End has put
    // the caret behind the last character.
    const size_t old = OnGuiThread([&] { return vorlan_test::TextOf(tableName); }).size();
    x.ClickWindow(tableName);
    x.Key("End");
    for (size_t i = 0; i < old; ++i) x.Key("BackSpace");
    x.Type("Bearbeitet");
    x.ClickWindow(pageItem(2008));  // every field in
    // A click on a disabled button is lost, so wait until the wizard accepts the page.
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(wizard, kWizardFinish)) != 0; }));
    x.ClickWindow(button(kWizardFinish));
    // The sheet is active again once the wizard has gone; OK is clicked after that.
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == sheet; }));
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(sheet, IDOK); }));
  });
  // Runs the sheet on this thread until the script's OK ends it, which gives the 1 checked below.
  const int result = VORLAN_ConfigOptions(db, nullptr, 7, 0, "Dateiexport", nullptr);
  user.Finish();
  EXPECT_EQ(result, 1);
  // Built from pointer and size, so no terminating zero is needed in the stored definition.
  const std::string edited(reinterpret_cast<const char*>(set->Definition.GetData()),
                           static_cast<size_t>(set->Definition.GetSize()));
  EXPECT_NE(edited.find("TABLENAME=Bearbeitet"), std::string::npos) << edited;
  VORLAN_CloseAllDBs();
}

}  // namespace
