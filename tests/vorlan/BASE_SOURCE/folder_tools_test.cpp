// Text files as lines, folder listings, matching copies and the
// current-folder switch.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace fs = std::filesystem;

namespace {

// Exercises the helpers for text lines, folder listings, matching copies, the current folder, box
// fitting, recent files and file times, using real files in temporary folders wherever files are
// involved. Results come back through return values and through lists or records the caller passes
// in. Within a test the steps share one folder, so files added or removed along the way change
// later counts. Several names have mixed case or bytes that are not UTF-8, because matching
// ignores case while copies must keep the original name.
TEST(FolderToolsTest, TextFileLines) {
  std::string file = vorlan_test::MakeTempDir("lines") + "/liste.txt";
  vorlan_test::WriteFile(file, "  erste Zeile \r\nZweite *Muster*\r\n\r\n  letzte  \n");
  TTextFileLines lines(file.c_str());
  ASSERT_EQ(lines.Lines().GetCount(), 4);
  EXPECT_EQ(lines.Lines()[0], "erste Zeile");
  EXPECT_EQ(lines.Lines()[2], "");
  EXPECT_EQ(lines.Lines()[3], "letzte");
  int start = -1, length = -1;
  EXPECT_EQ(lines.FindMatching("*muster*", start, length), 1);
  // An empty pattern matches nothing, although the list does contain an empty line.
  EXPECT_EQ(lines.FindMatching("", start, length), -1);
  EXPECT_EQ(lines.FindMatching("fehlt", start, length), -1);
  lines.Lines()[0] = "neu";
  ASSERT_TRUE(lines.Save());
  // Lines are joined with CR LF and nothing follows the last one, so the final line end of the
  // original is not restored. The blanks trimmed on loading are gone as well.
  EXPECT_EQ(vorlan_test::ReadFile(file), "neu\r\nZweite *Muster*\r\n\r\nletzte");
  TTextFileLines missing((file + ".fehlt").c_str());
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.Lines().GetCount(), 0);
}

TEST(FolderToolsTest, ListingsAndMatchingCopies) {
  std::string root = vorlan_test::MakeTempDir("listing");
  fs::create_directories(root + "/src/Unter/tief");
  fs::create_directories(root + "/src/.versteckt");
  vorlan_test::WriteFile(root + "/src/a.prn", "A");
  vorlan_test::WriteFile(root + "/src/b.PRN", "B");
  vorlan_test::WriteFile(root + "/src/c.txt", "C");
  vorlan_test::WriteFile(root + "/src/Unter/d.prn", "D");
  TUSStrings folders;
  EXPECT_TRUE(ListFolderEntries(root + "/src", folders, true, true));
  // The hidden folder is left out. Names come back relative to the listed folder and in upper
  // case, so they serve for comparing and not as paths on a case-sensitive file system.
  ASSERT_EQ(folders.GetCount(), 2) << folders[0] << " " << folders[1] << " " << folders[2];
  EXPECT_EQ(folders[0], "UNTER");
  EXPECT_EQ(folders[1], "UNTER/TIEF");

  TUSStrings masks;
  masks.Add("*.prn");
  // Neither "out" nor "layouts" exists yet; the copy has to create both levels.
  TCopyMatchingFilesRecord copy{root + "/src/", root + "/out/layouts", &masks};
  EXPECT_TRUE(CopyMatchingFiles(copy));
  EXPECT_EQ(vorlan_test::ReadFile(root + "/out/layouts/a.prn"), "A");
  EXPECT_EQ(vorlan_test::ReadFile(root + "/out/layouts/b.PRN"), "B");
  EXPECT_FALSE(fs::exists(root + "/out/layouts/c.txt"));
  EXPECT_FALSE(fs::exists(root + "/out/layouts/d.prn"));  // not recursive

  // A matching name too long for its caller's form stops the copy before
  // it starts; a Latin-1 name is copied under its own bytes.
  vorlan_test::WriteFile(root + "/src/latin\xFC.prn", "L");
  // Each further copy gets a target folder of its own, so files from an earlier copy cannot make a
  // check pass.
  TCopyMatchingFilesRecord again{root + "/src/", root + "/out/second", &masks};
  EXPECT_TRUE(CopyMatchingFiles(again));
  EXPECT_EQ(vorlan_test::ReadFile(root + "/out/second/latin\xFC.prn"), "L");
  // In its escaped form each of the 100 bytes takes three characters, as in "|FC", so the name
  // alone grows to 304 characters and exceeds MAX_PATH.
  vorlan_test::WriteFile(root + "/src/" + std::string(100, '\xFC') + ".prn", "X");
  TCopyMatchingFilesRecord skipped{root + "/src/", root + "/out/third", &masks};
  EXPECT_FALSE(CopyMatchingFiles(skipped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // The name of a.prn converts without trouble, yet it is not copied either: the names are checked
  // before the first file is written.
  EXPECT_FALSE(fs::exists(root + "/out/third/a.prn"));
  TUSStrings collected;
  TCollectFilesRecord withSkip{&collected, false};
  CollectMatchingFiles(root + "/src", masks, false, withSkip);
  // Unlike the copy, collecting does not stop at such a name; it leaves it out and counts it.
  EXPECT_EQ(withSkip.skipped, 1);
  // Both special files have to go, or the last listing would find one match more and report a
  // skipped name.
  fs::remove(root + "/src/" + std::string(100, '\xFC') + ".prn");
  fs::remove(root + "/src/latin\xFC.prn");

  TUSStrings found;
  // The list already holds one match, to show that collecting adds to a list without entering the
  // same path twice.
  found.Add(root + "/src/a.prn");
  TCollectFilesRecord collect{&found, false};
  CollectMatchingFiles(root + "/src", masks, true, collect);
  EXPECT_EQ(found.GetCount(), 3);  // a.prn already listed, b.PRN, Unter/d.prn
  EXPECT_EQ(collect.skipped, 0);
}

TEST(FolderToolsTest, CurrentFolderSwitch) {
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  std::string root = vorlan_test::MakeTempDir("switch");
  {
    // The switch lasts as long as this object; leaving the block brings the old folder back.
    TCurrentFolderSwitch change(nullptr, (root + "/").c_str());
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // getcwd gives the path with links resolved, so the expected path is resolved too in case the
    // temporary folder is reached through a link.
    EXPECT_EQ(std::string(now), fs::canonical(root).string());
  }
  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

}  // namespace

namespace {

TEST(FolderToolsTest, FitRectToBoxTable) {
  struct Case {
    double w, h, bw, bh;
    bool enlarge, ok;
    RECT out;
  } cases[] = {
      {100, 50, 200, 200, false, true, {50, 75, 150, 125}},  // smaller: keeps its size
      {100, 50, 200, 200, true, true, {0, 50, 200, 150}},    // enlarged to the width
      {400, 100, 200, 200, false, true, {0, 75, 200, 125}},  // wider: to the box width
      {100, 400, 200, 200, false, true, {75, 0, 125, 200}},  // taller: to the box height
      {0, 10, 200, 200, false, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The rectangle starts with ones so that the refused row, which has a width of zero, proves
    // that the result is cleared on failure.
    RECT out{1, 1, 1, 1};
    EXPECT_EQ(FitRectToBox(c.w, c.h, c.bw, c.bh, c.enlarge, out), c.ok);
    // For 400x100 in a 200x200 box the scale is 200 / 400 = 0.5, giving 200x50. Centring leaves
    // (200 - 50) / 2 = 75 above it, so it runs from 75 to 125.
    EXPECT_EQ(out.left, c.out.left) << c.w << "x" << c.h;
    EXPECT_EQ(out.top, c.out.top) << c.w << "x" << c.h;
    EXPECT_EQ(out.right, c.out.right) << c.w << "x" << c.h;
    EXPECT_EQ(out.bottom, c.out.bottom) << c.w << "x" << c.h;
  }
}

TEST(FolderToolsTest, RecentFilesAndFileTimes) {
  std::string root = vorlan_test::MakeTempDir("recent");
  std::string profile = root + "/host.ini";
  vorlan_test::WriteFile(root + "/eins.dbd", "1");
  vorlan_test::WriteFile(root + "/zwei.dbd", "2");
  UpdateRecentFileMenu(nullptr, 100, 50, profile.c_str(), "RECENT", (root + "/eins.dbd").c_str());
  UpdateRecentFileMenu(nullptr, 100, 50, profile.c_str(), "RECENT", (root + "/zwei.dbd").c_str());
  // Naming a file that is already listed moves it to the front. It is not entered twice, so FILE2
  // stays empty.
  UpdateRecentFileMenu(nullptr, 100, 50, profile.c_str(), "RECENT", (root + "/eins.dbd").c_str());
  char value[MAX_PATH];
  GetPrivateProfileStringA("RECENT", "FILE0", "", value, sizeof value, profile.c_str());
  EXPECT_EQ(std::string(value), root + "/eins.dbd");
  GetPrivateProfileStringA("RECENT", "FILE1", "", value, sizeof value, profile.c_str());
  EXPECT_EQ(std::string(value), root + "/zwei.dbd");
  GetPrivateProfileStringA("RECENT", "FILE2", "", value, sizeof value, profile.c_str());
  EXPECT_STREQ(value, "");

  FILETIME when{0xD53E8000u, 0x01A8E79Fu};  // 2000-01-01
  ASSERT_TRUE(SetFileTimes((root + "/eins.dbd").c_str(), nullptr, nullptr, &when));
  HANDLE file = nullptr;
  ASSERT_TRUE(OpenFileHandle((root + "/eins.dbd").c_str(), true, false, &file));
  FILETIME written{};
  GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  // One step of the high half is about seven minutes, so rounding of file times by the file system
  // does not disturb the comparison.
  EXPECT_EQ(written.dwHighDateTime, when.dwHighDateTime);
  EXPECT_FALSE(SetFileTimes((root + "/fehlt/x").c_str(), nullptr, nullptr, &when));
}

}  // namespace
