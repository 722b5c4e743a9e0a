// The print settings dialog on a real X server: the width typed with real
// keys derives the height, OK is clicked.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_display.h"
#include "vorlan/dormant/printout/print_info_dialog.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;
using D = TBasePrintInfoDialog;

TEST(RealPrintDialog, TypedTitleAndClickedProportionsAreStoredByReturn) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  TBasePrintOutInfo info;
  info.Flags = TBasePrintOutInfo::kExplicitSize;
  info.BitmapWidth = 50;
  info.BitmapHeight = 40;
  TDib dib(200, 100, 0);
  D dialog(nullptr, info, &dib, nullptr);
  std::string height;
  UserSession user;
  // The script is started before Execute, which blocks until the dialog closes, so it works
  // alongside the dialog and has its window lookups done on the GUI thread.
  user.Run([&](XUser& x) {
    HWND window = vorlan_test::WaitForActiveWindow("Druckeinstellungen");
    ASSERT_NE(window, nullptr);
    HWND title = OnGuiThread([&] { return GetDlgItem(window, D::kHeaderText); });
    x.ClickWindow(title);
    // Typed keys go to the window with the focus, so typing before the title has it could lose the
    // text.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::FocusedWindow() == title; }));
    x.Type("Titel");
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::TextOf(title) == "Titel"; }));
    // Checking the box derives the height from the width at once: 50 / (200 / 100) = 25 replaces
    // the 40 of the record.
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(window, D::kKeepProportions); }), 6);
    ASSERT_TRUE(WaitFor([&] {
      return vorlan_test::TextOf(GetDlgItem(window, D::kBitmapHeight)) == "25.00";
    }));
    height = OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(window, D::kBitmapHeight)); });
    // Return triggers the default button, and the result below shows that this is OK.
    x.Key("Return");
  });
  const int result = dialog.Execute();
  // The script is finished before its results are checked.
  user.Finish();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(height, "25.00");
  EXPECT_EQ(info.HeaderText, "Titel");
  EXPECT_EQ(info.Flags, TBasePrintOutInfo::kExplicitSize | TBasePrintOutInfo::kKeepProportions);
  EXPECT_DOUBLE_EQ(info.BitmapWidth, 50);
  EXPECT_DOUBLE_EQ(info.BitmapHeight, 25);
}

}  // namespace
