// The failure box of a linked insertion on a real X server: it shows the
// library's text over the owner and goes with Enter.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_display.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/fake_external.h"
#include "vorlan/engine/dbmanager.h"

namespace {

// Answers true to WM_INITDIALOG only, which lets the system set the focus; all other messages go
// to the default dialog handling.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The insertion blocks inside its modal box, so the user's script has to be started first. It
// waits for the box, reads its text and presses Enter, which lets the insertion return its
// failure.
TEST(RealExternalBoxTest, AFailedInsertShowsItsBoxUntilEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  DialogTemplate t;
  t.caption = "Kunden";
  t.x = 10;
  t.y = 10;
  t.cx = 160;
  t.cy = 60;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND owner = CreateDialogIndirectParamA(nullptr, &t, nullptr, OwnerProc, 0);
  ASSERT_NE(owner, nullptr);

  FakeEnvironment environment;
  TFakeExternalTable fake;
  fake.failName = "ODBC_EXEC_ADDNEW";
  fake.errorText = "Tabelle gesperrt";
  TDBManager db;
  // The kind of link is left at its default, which leads to the ODBC function set to fail above.
  db.externalLink = 3;
  db.externalTable = "Kunden";
  db.identityColumn = "ID";
  TDBFieldInfo field;
  field.name = "Name";
  db.InsertField(field, -1);
  TDBRecordData* record = db.NewRecord("a");
  TDBCategoryData* entry = db.NewEntry(-2, record->recordId, false, -1, -1);

  std::string text;
  vorlan_test::UserSession user;
  user.Run([&](vorlan_test::XUser& x) {
    HWND box = vorlan_test::WaitForActiveWindow("Fehler beim Einfügen des Datensatzes:");
    ASSERT_NE(box, nullptr);
    // The text is fetched on the GUI thread, which owns the box. 0xFFFF is the id of a message
    // box's text.
    text = vorlan_test::OnGuiThread([&] {
      return vorlan_test::TextOf(GetDlgItem(box, 0xFFFF));
    });
    x.Key("Return");
  });
  EXPECT_FALSE(db.ExternalInsertRecord(owner, entry));
  // Ends the script before the text it wrote is compared.
  user.Finish();
  EXPECT_EQ(text, "Tabelle gesperrt");
  EXPECT_EQ(entry->externalRowId, -1);
  DestroyWindow(owner);
}

}  // namespace
