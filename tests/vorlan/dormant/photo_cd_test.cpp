// The Photo CD loader against stand-in libraries with scripted answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/system/photo_cd.h"

namespace {

// The script of one stand-in, reached through a load of our own (which
// also keeps its log readable after the loader let go of it).
struct StandIn {
  // A second load of the same library shares its globals with the first. That is why a script set
  // through this handle governs the calls the loader makes, and why those calls land in this log.
  HMODULE module;
  void (*setup)(uint32_t, int32_t);
  void (*fail)(const char*, int16_t);
  const char* (*log)();
  explicit StandIn(const std::string& folder) {
    module = LoadLibraryA((folder + "/pcdlib32.dll").c_str());
    // Google Test's fatal ASSERT macros cannot be used in a constructor, so a failed load is
    // reported here and the run goes on.
    EXPECT_NE(module, nullptr);
    setup = reinterpret_cast<void (*)(uint32_t, int32_t)>(GetProcAddress(module, "StandInSetup"));
    fail = reinterpret_cast<void (*)(const char*, int16_t)>(GetProcAddress(module, "StandInFail"));
    log = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "StandInLog"));
  }
  ~StandIn() { FreeLibrary(module); }
  // The lines are copies, so they stay valid when later calls or a new setup change the log.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The calls after the palettes were made, with their handles dropped.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // "PCDclose 258" becomes "PCDclose"; a line without a blank is kept whole.
    for (const std::string& line : Lines()) names.push_back(line.substr(0, line.find(' ')));
    return names;
  }
};

class PhotoCd : public ::testing::Test {
 protected:
  void SetUp() override { SetPhotoCdLibraryFolderForTests(PHOTO_CD_WHOLE); }
  void TearDown() override {
    // The release comes before the folder is reset, so the next test starts with no bound library
    // and no palettes left from this one.
    ReleasePhotoCdLibrary();
    SetPhotoCdLibraryFolderForTests(nullptr);
  }
  StandIn whole{PHOTO_CD_WHOLE};
};

// Being outside the fixture, this test starts without a folder override; the second half then sets
// one that points to an empty folder.
TEST(PhotoCdWithoutLibrary, LoadIsFalseAndNothingElseIsSearched) {
  // This module's folder has no library; the current folder has one, and
  // is never looked at.
  StandIn planted(PHOTO_CD_WHOLE);
  planted.setup(0x3F, 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(PHOTO_CD_WHOLE), 0);
  TKPCD pcd;
  EXPECT_FALSE(pcd.Load("image.pcd"));
  EXPECT_FALSE(pcd.HasResolution(1, 0));
  SetPhotoCdLibraryFolderForTests(vorlan_test::MakeTempDir("empty").c_str());
  EXPECT_FALSE(pcd.Load("image.pcd"));
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  EXPECT_EQ(chdir(previous), 0);
  // An empty log shows that none of the three calls above reached the planted library.
  EXPECT_STREQ(planted.log(), "");
  SetPhotoCdLibraryFolderForTests(nullptr);
}

TEST_F(PhotoCd, DefaultLoadFallsBackDownwardAndCallsInOrder) {
  whole.setup(0b000101, 90);  // resolutions 0 and 2
  TKPCD pcd;
  ASSERT_TRUE(pcd.Load("/pcd/img0001.pcd"));
  EXPECT_EQ(pcd.Resolution, 2);
  EXPECT_NE(pcd.Image, 0);
  EXPECT_NE(pcd.Bitmap, nullptr);
  const std::vector<std::string> lines = whole.Lines();
  ASSERT_GE(lines.size(), 2u);
  // The two palettes take the first handles, 256 and 257. The entry without a colour table comes
  // first, and FormatsAndTheirPalettes relies on that order.
  EXPECT_EQ(lines[0], "PCDcreatePalette none 0 0 256 0 3 3 2 1 1 1 -> 256");
  EXPECT_EQ(lines[1], "PCDcreatePalette table(0,156,...,137) 1 3 16 0 4 4 3 0 0 1 -> 257");
  const std::string image = std::to_string(pcd.Image);
  // The image handle is taken from the loaded object instead of being written out. The order
  // matters: the resolution is settled before the rotation is read, and everything is set before
  // PCDloadImage.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"PCDopen /pcd/img0001.pcd", "PCDgetCount " + image, "PCDgetCount " + image,
                                      "PCDgetCount " + image, "PCDgetRotation " + image,
                                      "PCDsetTransform " + image + " 90", "PCDsetResolution " + image + " 2",
                                      "PCDsetFormat " + image + " 11", "PCDloadImage " + image + " 0"}));
}

TEST_F(PhotoCd, FallbackTable) {
  struct Case {
    int32_t wanted, fallback;
    uint32_t mask;
    bool loads;
    int32_t used;
  };
  // Fallback 2 searches downward and 1 upward: wanted 3 with 0b000101 gives 2, wanted 1 with
  // 0b110000 gives 4. With 0 or the unknown value 7 there is no search, so wanted 3 fails although
  // lower resolutions are offered. A wanted 40 lies outside the mask and still comes down to 0.
  const std::vector<Case> cases = {
      {3, 2, 0b001000, true, 3},   {3, 2, 0b000101, true, 2}, {3, 2, 0b110000, false, 3},
      {5, 1, 0b011111, false, 5},  {1, 1, 0b110000, true, 4}, {3, 0, 0b000101, false, 3},
      {0, 2, 0b000000, false, 0},  {3, 7, 0b000001, false, 3}, {40, 2, 0b000001, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted << "/" << c.fallback << "/" << c.mask);
    whole.setup(c.mask, 0);
    TKPCD pcd;
    pcd.Resolution = c.wanted;
    pcd.Fallback = c.fallback;
    EXPECT_EQ(pcd.Load("x.pcd"), c.loads);
    // In the failing rows the last column just repeats the wanted value and is not compared.
    if (c.loads) {
      EXPECT_EQ(pcd.Resolution, c.used);
    }
    EXPECT_EQ(pcd.Bitmap != nullptr, c.loads);
  }
}

TEST_F(PhotoCd, FormatsAndTheirPalettes) {
  struct Case {
    int32_t format;
    bool loads;
    std::vector<std::string> tail;  // the calls after PCDsetResolution
  };
  // Formats 0 and 1 both ask the library for 13 and differ in the palette: 0 takes the one made
  // from the table, 257, and 1 takes 256. Formats 2 and 3 set no palette.
  const std::vector<Case> cases = {
      {0, true, {"PCDsetFormat 13", "PCDsetPalette 257", "PCDloadImage 0"}},
      {1, true, {"PCDsetFormat 13", "PCDsetPalette 256", "PCDloadImage 0"}},
      {2, true, {"PCDsetFormat 11", "PCDloadImage 0"}},
      {3, true, {"PCDsetFormat 10", "PCDloadImage 0"}},
      {4, false, {}},
      {-1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // This restarts the handle counter, but the palettes made in the first round stay with the
    // bound library, so 256 and 257 hold for the later rows too.
    whole.setup(0x3F, 0);
    TKPCD pcd;
    pcd.Format = c.format;
    EXPECT_EQ(pcd.Load("x.pcd"), c.loads);
    std::vector<std::string> tail;
    bool after = false;
    // The log is read while pcd is still alive, so the calls of its destructor are not in the
    // tail.
    for (const std::string& line : whole.Lines()) {
      if (after) {
        // The image handle is dropped; the palette and reserved value stay.
        const size_t first = line.find(' '), second = line.find(' ', first + 1);
        // "PCDsetFormat 258 13" has its blanks at 12 and 16 and becomes "PCDsetFormat 13"; a line
        // with a single argument keeps just its name.
        tail.push_back(line.substr(0, first) + (second == std::string::npos ? "" : line.substr(second)));
      }
      // Testing this after the push keeps the PCDsetResolution line itself out of the tail.
      if (line.rfind("PCDsetResolution", 0) == 0) after = true;
    }
    EXPECT_TRUE(after);  // format 4 fails only after the image was opened and turned
    EXPECT_EQ(tail, c.tail);
    if (c.format == 0 || c.format == 1) {
      EXPECT_EQ(pcd.Palette, c.format == 0 ? 257 : 256);
    }
    EXPECT_NE(pcd.Image, 0);  // kept open after a failure too
  }
}

TEST_F(PhotoCd, AFailingStepGivesFalse) {
  // PCDsetPalette is not among these because the default format does not call it, as the order
  // test shows.
  for (const char* entry : {"PCDopen", "PCDgetRotation", "PCDsetTransform", "PCDsetResolution", "PCDsetFormat",
                            "PCDloadImage", "PCDgetCount"}) {
    SCOPED_TRACE(entry);
    // Setup also clears the statuses, so one entry fails at a time; 7 serves as some value other
    // than 0.
    whole.setup(0x3F, 0);
    whole.fail(entry, 7);
    TKPCD pcd;
    EXPECT_FALSE(pcd.Load("x.pcd"));
    EXPECT_EQ(pcd.Bitmap, nullptr);
  }
}

TEST_F(PhotoCd, ReloadReleasesThePreviousImageAndBitmapAndMakesNoNewPalettes) {
  whole.setup(0x3F, 0);
  {
    TKPCD pcd("first.pcd");
    ASSERT_NE(pcd.Bitmap, nullptr);
    const std::string image = std::to_string(pcd.Image);
    const std::string bitmap = std::to_string(reinterpret_cast<intptr_t>(pcd.Bitmap));
    // Emptying the log here leaves just the calls of the second load to be examined.
    whole.setup(0x3F, 0);
    ASSERT_TRUE(pcd.Load("second.pcd"));
    const std::vector<std::string> lines = whole.Lines();
    EXPECT_EQ(lines.front(), "PCDclose " + image);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PCDfreeBitmap " + bitmap), lines.end());
    // The palettes belong to the library binding and not to one TKPCD, so a reload finds them
    // already made.
    for (const std::string& line : lines) EXPECT_EQ(line.find("PCDcreatePalette"), std::string::npos);

    // A failing bitmap release stops the next load and keeps the bitmap.
    whole.setup(0x3F, 0);
    whole.fail("PCDfreeBitmap", 3);
    HBITMAP held = pcd.Bitmap;
    EXPECT_FALSE(pcd.Load("third.pcd"));
    EXPECT_EQ(pcd.Bitmap, held);
    // This lifts the scripted failure and empties the log, so the destructor can free the bitmap
    // and its calls are the whole log below.
    whole.setup(0x3F, 0);
  }
  // The destructor frees the bitmap, then closes the image.
  EXPECT_EQ(whole.Names(), (std::vector<std::string>{"PCDfreeBitmap", "PCDclose"}));
}

TEST_F(PhotoCd, ALibraryWithoutOneNameIsNeverCalled) {
  // Any binding has to go before the folder changes, or the loader could keep using the library it
  // already has.
  ReleasePhotoCdLibrary();
  SetPhotoCdLibraryFolderForTests(PHOTO_CD_PARTIAL);
  StandIn partial(PHOTO_CD_PARTIAL);
  partial.setup(0x3F, 0);
  TKPCD pcd;
  EXPECT_FALSE(pcd.Load("x.pcd"));
  EXPECT_FALSE(pcd.HasResolution(1, 0));
  EXPECT_STREQ(partial.log(), "");
  // Nothing stays bound: the whole library binds afterwards.
  SetPhotoCdLibraryFolderForTests(PHOTO_CD_WHOLE);
  whole.setup(0x3F, 0);
  // The same object loads now, so the failed attempt left nothing in it that blocks a later one.
  EXPECT_TRUE(pcd.Load("x.pcd"));
}

TEST_F(PhotoCd, UnloadFreesBothPalettesOnceAndReleasesTheLibrary) {
  whole.setup(0x3F, 0);
  {
    // Two objects and three loads share one pair of palettes, which the release below frees once,
    // in the order they were made.
    TKPCD a, b;
    ASSERT_TRUE(a.Load("a.pcd"));
    ASSERT_TRUE(b.Load("b.pcd"));
    ASSERT_TRUE(a.Load("c.pcd"));
  }
  // Both objects are gone by now, so their closing calls are wiped and the log shows the release
  // alone.
  whole.setup(0x3F, 0);
  ReleasePhotoCdLibrary();
  EXPECT_EQ(whole.Lines(), (std::vector<std::string>{"PCDfreePalette 256", "PCDfreePalette 257"}));
  whole.setup(0x3F, 0);
  ReleasePhotoCdLibrary();  // a second release frees nothing
  EXPECT_STREQ(whole.log(), "");
  // A new binding makes its own palettes.
  TKPCD again;
  EXPECT_TRUE(again.Load("d.pcd"));
  EXPECT_EQ(whole.Names().front(), "PCDcreatePalette");
}

}  // namespace
