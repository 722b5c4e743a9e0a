// The print preview on a real X server: keys of the page view, the three
// tool buttons clicked, and the dialogs they open answered by keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/owl/window_host.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "tests/vorlan/print/print_fixture.h"
#include "vorlan/print/preview.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// The active window of either caption (the dialogs are German on a German
// system), null after 15 s.
HWND WaitForEither(const char* german, const char* english) {
  // Each round tries both captions with a short limit of 50, so that waiting for one language
  // cannot use up the time in which the other one may appear. The lambda writes to found by
  // reference, which leaves it null when WaitFor gives up.
  HWND found = nullptr;
  WaitFor([&] {
    found = vorlan_test::WaitForActiveWindow(german, 50);
    if (!found) found = vorlan_test::WaitForActiveWindow(english, 50);
    return found != nullptr;
  });
  return found;
}

TEST(RealPreview, KeysButtonsAndTheirDialogs) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  PrintFixture fixture;
  fixture.AddRows(300);
  TPrintData layout = fixture.Layout();
  LibraryPrinter()->GetSetup().DeviceName = "PDF";
  const std::string pdf = fixture.PdfPath("real.pdf");
  WriteProfileStringA("PRINT", "FILE", pdf.c_str());
  bool settingsOpened = false;
  int zoom = -1;
  // The start values are ones the script cannot leave behind on success. An ASSERT inside the
  // lambda ends only the lambda, so the checks at the bottom still run, and end = -1 against range
  // = -2 then fails instead of comparing equal.
  long pageDown = -1, end = -1, range = -2;
  UserSession user;
  // The script is handed over before RunPrintPreview opens anything, so its first step has to wait
  // for the frame.
  user.Run([&](XUser& x) {
    HWND frame = vorlan_test::WaitForActiveWindow("Druckvoransicht");
    ASSERT_NE(frame, nullptr);
    auto* preview = OnGuiThread([&] { return dynamic_cast<TQLVPreviewWindow*>(WindowObjectOf(frame)); });
    ASSERT_NE(preview, nullptr);
    // Preview members belong to the GUI thread, so the script reads them there and not directly.
    auto state = [&](auto read) { return OnGuiThread([&] { return read(); }); };
    x.Key("KP_Add");
    // One key up gives 9 and one key down gives 8, so this holds only while the preview opens at
    // zoom index 8.
    ASSERT_TRUE(WaitFor([&] { return state([&] { return preview->ZoomIndex; }) == 9; }));
    zoom = 9;
    x.Key("KP_Subtract");
    ASSERT_TRUE(WaitFor([&] { return state([&] { return preview->ZoomIndex; }) == 8; }));
    x.Key("Next");
    ASSERT_TRUE(WaitFor([&] { return state([&] { return preview->Client->GetScroller().YPos; }) > 0; }));
    pageDown = state([&] { return preview->Client->GetScroller().YPos; });
    x.Key("ctrl+End");
    ASSERT_TRUE(WaitFor([&] {
      return state([&] { return preview->Client->GetScroller().YPos == preview->Client->GetScroller().YRange; });
    }));
    end = state([&] { return preview->Client->GetScroller().YPos; });
    range = state([&] { return preview->Client->GetScroller().YRange; });
    // The buttons, at their gadgets' places in the control bar.
    auto click = [&](int command) {
      // The bar is in screen coordinates and the gadget's bounds are relative to the bar, hence
      // the sum. A bar at left 100 with a gadget from 10 to 34 is clicked at x = 100 + 22 = 122.
      RECT bar = OnGuiThread([&] { return vorlan_test::ScreenRectOf(preview->ControlBar->GetHandle()); });
      RECT gadget = OnGuiThread([&] { return preview->ControlBar->GadgetWithId(command)->Bounds; });
      x.Click(bar.left + (gadget.left + gadget.right) / 2, bar.top + (gadget.top + gadget.bottom) / 2);
    };
    click(400);
    HWND settings = vorlan_test::WaitForActiveWindow("Druckeinstellungen");
    ASSERT_NE(settings, nullptr);
    settingsOpened = true;
    x.Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return !state([&] { return IsWindow(settings); }); }));
    // The dialog being gone is not enough here: the next button is clicked only once Busy has
    // dropped too.
    ASSERT_TRUE(WaitFor([&] { return !state([&] { return preview->Busy; }); }));
    click(402);
    HWND setup = WaitForEither("Druckereinrichtung", "Print Setup");
    ASSERT_NE(setup, nullptr);
    x.Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return !state([&] { return IsWindow(setup); }); }));
    click(401);
    HWND print = WaitForEither("Drucken", "Print");
    ASSERT_NE(print, nullptr);
    x.Key("Return");
    // The file existing shows that printing has begun to write, not that it has finished.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(pdf); }));
    // The frame must be the active window again, or alt+F4 would go to some other window and the
    // preview would stay open.
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::WaitForActiveWindow("Druckvoransicht", 100) == frame; }));
    x.Key("alt+F4");
  });
  RunPrintPreview(&fixture.db, &layout, nullptr, 0, nullptr, -1);
  // The script fills zoom, pageDown, end and range by reference, so they are read only after
  // Finish.
  user.Finish();
  // A null value deletes the FILE key, which keeps this path from leaking into later print-outs.
  WriteProfileStringA("PRINT", "FILE", nullptr);
  EXPECT_EQ(zoom, 9);
  EXPECT_GT(pageDown, 0);
  EXPECT_EQ(end, range);
  EXPECT_TRUE(settingsOpened);
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

}  // namespace
