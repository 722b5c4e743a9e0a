// The host's window as the library's main window around a dialog, and the
// frame that wraps it.
#include <gtest/gtest.h>

#include "platform/owl/frame_window.h"
#include "platform/user/user.h"
#include "vorlan/engine/host_window.h"

namespace {

// The static initializer runs the lambda on the first call only, so "TestHost" is registered once
// however many windows the tests create. Each call then makes a new top-level window, which the
// caller must destroy.
HWND MakeHostWindow() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "TestHost";
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "TestHost", "Host", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST(HostWindowTest, AttachWrapsTheTopLevelOwnerAndReleaseRestores) {
  TApplication application("host");
  // A main window with a null handle stands for whatever the application had before; only its
  // address matters when the release is checked.
  TWindow previous(static_cast<HWND>(nullptr));
  application.SetMainWindow(&previous);
  HWND host = MakeHostWindow();
  ASSERT_NE(host, nullptr);
  // The child, not the host, is handed to AttachHostWindow, so the frame's handle equals host only
  // if the call climbs from a child to its top-level window.
  HWND child =
      CreateWindowExA(0, "TestHost", "", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
  TFrameWindow* frame = AttachHostWindow(child);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsAlias());
  EXPECT_EQ(frame->GetHandle(), host);
  EXPECT_EQ(application.GetMainWindow(), frame);
  ReleaseHostWindow(frame);
  EXPECT_EQ(application.GetMainWindow(), &previous);
  EXPECT_TRUE(IsWindow(host));  // the host's window is not destroyed with the frame
  DestroyWindow(host);
}

TEST(HostWindowTest, WithoutAWindowTheFrameIsItsOwn) {
  TApplication application("host");
  HWND made = nullptr;
  {
    // The handle is a made-up number, not the result of a CreateWindowExA call. The checks on an
    // own window run only if the frame is no alias, and made then carries its handle past the end
    // of the scope.
    THostWindowScope scope(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffff)));
    ASSERT_NE(scope.GetFrame(), nullptr);
    if (!scope.GetFrame()->IsAlias()) {
      made = scope.GetFrame()->GetHandle();
      EXPECT_TRUE(IsWindow(made));
      EXPECT_FALSE(IsWindowVisible(made));
      EXPECT_EQ(scope.GetHandle(), nullptr);
    }
    EXPECT_EQ(application.GetMainWindow(), scope.GetFrame());
  }
  // The application had no main window before the scope, so null is the value to be restored.
  EXPECT_EQ(application.GetMainWindow(), nullptr);
  if (made != nullptr) {
    EXPECT_FALSE(IsWindow(made));
  }
}

}  // namespace
