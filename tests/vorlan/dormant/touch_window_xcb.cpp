// The pick-a-pixel dialog on a real X server: the picture on the screen,
// a click beside it ignored, a click on its last pixel picked, Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/x_display.h"
#include "vorlan/dormant/bitmaps/touch_window.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::XUser;

// Drives the modal dialog through a real display: a scripted user waits for the window, grabs its
// pixels and clicks, while the test itself blocks in Execute. The grabbed colours come back
// through captured locals and are compared after Finish; the picked point and colour are read from
// the dialog class's static members. A second run ends by key and must leave no pick behind.
const char kCaption[] = "Bildpunkt aufnehmen";

// For the 40 by 30 picture the channels stay within a byte: red ends at 39 * 6 = 234, green at 255
// - 29 * 5 = 110.
COLORREF Colour(int x, int y) { return RGB(x * 6, 255 - y * 5, (x * y) % 256); }

std::unique_ptr<TDib> Picture(int w, int h) {
  auto d = std::make_unique<TDib>(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows lie bottom-up in the bitmap, so y = 0 goes into the last one.
      uint8_t* p = d->GetBits() + (h - 1 - y) * d->RowBytes() + 3 * x;
      COLORREF c = Colour(x, y);
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return d;
}

TEST(RealTouchWindowTest, ClicksPickTheLastPixelAndEscapeCancels) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const int w = 40, h = 30;
  auto picture = Picture(w, h);
  uint32_t shown = 0, shownBeside = 0;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kCaption);
    ASSERT_NE(dialog, nullptr);
    RECT r = OnGuiThread([&] { return vorlan_test::ScreenRectOf(dialog); });
    // The picture is on the screen once (10, 10) shows its colour.
    bool painted = false;
    for (int i = 0; i < 300 && !painted; ++i) {
      // Colour(10, 10) is red 60, green 205, blue 100, which makes 0x3CCD64.
      painted = x.Grab(r.left + 10, r.top + 10, 1, 1).At(0, 0) == 0x3CCD64u;
      if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(painted);
    // One column wider than the picture, so that At(w, 0) reads the dialog beside it.
    vorlan_test::Pixels p = x.Grab(r.left, r.top, w + 1, h);
    shown = p.At(w - 1, h - 1);
    shownBeside = p.At(w, 0);
    x.ClickWindow(dialog, w, 0);  // beside the picture: ignored
    x.ClickWindow(dialog, w - 1, h - 1);
  });
  TTouchWindow dialog(nullptr, picture.get());
  EXPECT_EQ(dialog.Execute(), IDOK);
  user.Finish();
  EXPECT_EQ(shown, uint32_t(GetRValue(Colour(w - 1, h - 1))) << 16 | uint32_t(GetGValue(Colour(w - 1, h - 1))) << 8 |
                       GetBValue(Colour(w - 1, h - 1)));
  EXPECT_EQ(shownBeside, 0xD4D0C8u);  // the dialog's face beside the picture
  EXPECT_TRUE(TTouchWindow::PointPicked);
  EXPECT_EQ(TTouchWindow::PickedPoint.x, w - 1);
  EXPECT_EQ(TTouchWindow::PickedPoint.y, h - 1);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(w - 1, h - 1));

  UserSession again;
  again.Run([&](XUser& x) {
    ASSERT_NE(vorlan_test::WaitForActiveWindow(kCaption), nullptr);
    x.Key("Escape");
  });
  TTouchWindow cancelled(nullptr, picture.get());
  EXPECT_EQ(cancelled.Execute(), IDCANCEL);
  again.Finish();
  // The first run left this true, so false shows that the second one reset it.
  EXPECT_FALSE(TTouchWindow::PointPicked);
}

}  // namespace
