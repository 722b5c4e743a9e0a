// The caption painter on a real X server: the window comes without the
// window manager's frame, shows its own caption, and a click activates it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/x_display.h"
#include "vorlan/dormant/system/caption_frame.h"

namespace {

using vorlan_test::UserSession;
using vorlan_test::XUser;

const char kTitle[] = "Fensterkopf";

// COLORREF holds red in its lowest byte, while the grabbed pixels hold it in bits 16 to 23: RGB(1,
// 2, 3) is 0x030201 and becomes 0x010203.
uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// The lambda plays the user while the test itself pumps messages, without which the click would
// not be handled. The results are plain variables, so they are checked after done is set and
// Finish has returned.
TEST(RealCaptionFrameTest, OwnCaptionWithoutTheManagersFrameActivatedByAClick) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  TCaptionFrame frame(nullptr, kTitle);
  ASSERT_TRUE(frame.Create(WS_OVERLAPPEDWINDOW, 608, 300));
  ShowWindow(frame, SW_SHOW);
  std::atomic<bool> done{false};
  bool found = false, managerFrame = true, activeShown = false;
  long decorations = -1;
  uint32_t border = 0;
  UserSession user;
  user.Run([&](XUser& x) {
    RECT r{};
    for (int i = 0; i < 500 && !found; ++i) {
      found = x.WindowOf(kTitle, &r);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (found) {
      RECT outer{};
      // A frame counts as the manager's when it reaches beyond the window at the top or left.
      managerFrame = x.FrameOf(kTitle, &outer) && (outer.top < r.top || outer.left < r.left);
      decorations = x.MotifDecorations(kTitle);
      x.Click(r.left + 100, r.top + 150);
      // Activation arrives some time after the click, so the caption pixel is polled, up to 500
      // times with 10 ms between tries.
      for (int i = 0; i < 500 && !activeShown; ++i) {
        activeShown = x.Grab(r.left + 4 + 550, r.top + 4 + 17, 1, 1).At(0, 0) == Rgb(GetSysColor(COLOR_ACTIVECAPTION));
        if (!activeShown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      border = x.Grab(r.left + 3, r.top + 150, 1, 1).At(0, 0);
    }
    done = true;
  });
  PumpMessagesUntil([&] { return done.load(); }, 20000);
  user.Finish();
  ASSERT_TRUE(found);
  EXPECT_FALSE(managerFrame);
  if (vorlan_test::DisplayHasWindowManager()) {
    EXPECT_EQ(decorations, 0);
  }
  EXPECT_TRUE(activeShown);
  EXPECT_TRUE(frame.Active);
  EXPECT_EQ(border, Rgb(GetSysColor(COLOR_ACTIVEBORDER)));
}

}  // namespace
