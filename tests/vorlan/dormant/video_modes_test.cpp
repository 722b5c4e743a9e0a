// Display modes on the modes a test sets, the 148-byte mode record and
// the trace texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/user/display_settings.h"
#include "platform/user/user.h"
#include "vorlan/dormant/system/video_modes.h"

namespace {

// Checks how display modes are listed, ordered, chosen and applied, and how the mode record is
// filled. Most tests work on modes handed to the user layer by Set or added straight to a list;
// one runs against the screen Qt reports. The installed modes are global to the process, so
// TearDown takes them away after each test, and the Qt test depends on that.
class VideoModes : public ::testing::Test {
 protected:
  // Each entry is depth, width, height, refresh rate and whether the mode passes a change test.
  void Set(const std::vector<DisplayModeForTests>& modes) { SetDisplayModesForTests(modes.data(), modes.size()); }
  void TearDown() override { SetDisplayModesForTests(nullptr, 0); }
};

TEST_F(VideoModes, BestModeIsTheDeepestThenFastestThatPassesTheTest) {
  // Only entries 2 to 5 have the wanted 1024 by 768. Depth 32 beats 16, then 75 Hz beats 60; the
  // 85 Hz mode would win but is refused, and the 90 Hz one has another height.
  Set({{32, 1280, 1024, 60, true},
       {16, 1024, 768, 60, true},
       {32, 1024, 768, 75, true},
       {32, 1024, 768, 60, true},
       {32, 1024, 768, 85, false},  // refused by the test
       {32, 1024, 600, 90, true}});
  TVideoModeList list;
  ASSERT_TRUE(EnumVideoModes(list));
  ASSERT_EQ(list.GetCount(), 6);
  CVideoMode best;
  // Depth 8 and 50 Hz exist in no entry, yet a mode is found: only width and height have to match.
  ASSERT_TRUE(FindBestVideoMode(list, CVideoMode(8, 1024, 768, 50), best));
  EXPECT_EQ(best.BitsPerPixel, 32u);
  EXPECT_EQ(best.RefreshRate, 75u);
  EXPECT_EQ(best.Height, 768u);
  EXPECT_FALSE(best.Flag);

  // This form takes no list from the caller; depth and rate may be left at 0.
  ASSERT_TRUE(FindVideoMode(CVideoMode(0, 1280, 1024, 0), best));
  EXPECT_EQ(best.Width, 1280u);
  // A width or height of 0 is no wildcard: nothing is found, although 32-bit modes 1024 wide are
  // in the list.
  EXPECT_FALSE(FindBestVideoMode(list, CVideoMode(32, 1024, 0, 60), best));
  EXPECT_FALSE(FindBestVideoMode(list, CVideoMode(32, 0, 768, 60), best));
  EXPECT_FALSE(FindBestVideoMode(list, CVideoMode(32, 800, 600, 60), best));
}

// Add sorts by width, then depth: the 32-bit mode 800 wide comes before the 16-bit one 1024 wide.
// Modes that compare equal are neither merged nor reordered, so 768 stays ahead of 600 as added.
TEST_F(VideoModes, ModesDifferingOnlyInHeightKeepTheDriversOrder) {
  TVideoModeList list;
  list.Add(CVideoMode(32, 1024, 768, 60));
  list.Add(CVideoMode(16, 1024, 999, 60));
  list.Add(CVideoMode(32, 1024, 600, 60));
  list.Add(CVideoMode(32, 800, 600, 60));
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list[0].Width, 800u);
  EXPECT_EQ(list[1].BitsPerPixel, 16u);
  EXPECT_EQ(list[2].Height, 768u);
  EXPECT_EQ(list[3].Height, 600u);
  // Equality leaves the height out, in step with the ordering, so it cannot tell whether two modes
  // are the same size.
  EXPECT_TRUE(list[2] == list[3]);
  EXPECT_FALSE(list[2] < list[3] || list[3] < list[2]);
}

TEST_F(VideoModes, FillDevModeBytes) {
  DEVMODEA mode;
  // The filler shows up every byte that FillDevMode fails to write, since the whole record is
  // compared below.
  std::memset(&mode, 0xAB, sizeof mode);
  // The height of 0 means unnamed: its flag 0x100000 stays out of dmFields, leaving 0x40000 +
  // 0x80000 + 0x400000 = 0x4C0000.
  FillDevMode(mode, 32, 1024, 0, 75);
  ASSERT_EQ(sizeof mode, 148u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&mode);
  std::vector<unsigned char> expected(148, 0);
  // Writes the value low byte first: 148 at offset 36 gives 0x94, then 0.
  auto put = [&](size_t at, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) expected[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(36, 148, 2);                                          // dmSize
  put(40, DM_BITSPERPEL | DM_PELSWIDTH | DM_DISPLAYFREQUENCY, 4);  // dmFields 0x4C0000
  put(104, 32, 4);                                          // dmBitsPerPel
  put(108, 1024, 4);                                        // dmPelsWidth
  put(120, 75, 4);                                          // dmDisplayFrequency
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 148), expected);
  EXPECT_EQ(mode.dmFields, 0x4C0000u);
}

TEST_F(VideoModes, OnlyTheCurrentModeIsAccepted) {
  Set({{24, 1920, 1080, 60, true}, {24, 1280, 720, 60, false}});
  CVideoMode current(24, 1920, 1080, 60);
  EXPECT_EQ(TestVideoMode(current), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(SetVideoMode(current), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(SetVideoModePermanent(current), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(TestVideoMode(CVideoMode(0, 1920, 1080, 0)), DISP_CHANGE_SUCCESSFUL);  // unnamed fields stay
  // This mode is in the list but set to fail the test; the 16-bit one below is not listed at all.
  EXPECT_EQ(TestVideoMode(CVideoMode(24, 1280, 720, 60)), DISP_CHANGE_BADMODE);
  EXPECT_EQ(SetVideoMode(CVideoMode(16, 1920, 1080, 60)), DISP_CHANGE_BADMODE);
  EXPECT_EQ(RestoreVideoMode(), DISP_CHANGE_SUCCESSFUL);
  DEVMODEA small{};
  // Shorter than the 148-byte record, so the call is refused for its size and not for the mode.
  small.dmSize = 124;
  EXPECT_EQ(ChangeDisplaySettingsA(&small, CDS_TEST), DISP_CHANGE_BADPARAM);
  EXPECT_FALSE(IsWindows2000());  // the layer reports version 5.1
}

// Without the hook the display is Qt's screens: the current mode is listed
// first, matches the screen DC and is the one mode accepted.
TEST_F(VideoModes, QtScreensCurrentMode) {
  InitUserLayer(nullptr, nullptr);
  CVideoMode current;
  ASSERT_TRUE(GetCurrentVideoMode(current));
  TVideoModeList list;
  ASSERT_TRUE(EnumVideoModes(list));
  DEVMODEA mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  // The record went in zeroed, so the call itself has filled in the size.
  EXPECT_EQ(mode.dmSize, 148);
  EXPECT_EQ(mode.dmPelsWidth, current.Width);
  EXPECT_EQ(mode.dmPelsHeight, current.Height);
  EXPECT_EQ(mode.dmDisplayFrequency, current.RefreshRate);
  EXPECT_GT(mode.dmBitsPerPel, 0u);
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
  // Only the width changes, by one pixel, so it alone causes the refusal.
  mode.dmPelsWidth += 1;
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_BADMODE);
  // Valid indexes end at count - 1; the count itself ends the enumeration.
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, static_cast<DWORD>(list.GetCount()), &mode));
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", 0, &mode));
}

TEST_F(VideoModes, TraceTexts) {
  // Results from -4 to 1 have their own texts. The values just outside, -5 and 2, check that both
  // ends fall back to the common one.
  const std::vector<std::pair<LONG, const char*>> table = {
      {0, "ChangeDisplaySettings: The settings change was successful\n"},
      {1, "ChangeDisplaySettings: The computer must be restarted in order for the graphics mode to work\n"},
      {-1, "ChangeDisplaySettings: The display driver failed the specified graphics mode\n"},
      {-2, "ChangeDisplaySettings: The graphics mode is not supported\n"},
      {-3, "ChangeDisplaySettings: Unable to write settings to the registry\n"},
      {-4, "ChangeDisplaySettings: An invalid set of flags was passed in\n"},
      {-5, "ChangeDisplaySettings: Unexpected error value\n"},
      {2, "ChangeDisplaySettings: Unexpected error value\n"},
  };
  for (const auto& [result, text] : table) {
    EXPECT_STREQ(DisplayChangeText(result), text);
    TraceDisplayChange(result);  // the trace writes nothing
  }
}

}  // namespace
