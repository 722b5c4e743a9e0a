// Paths and files: existence tests, path parts, suffix tests, folder
// trees and copies. Failures come from missing parents or paths through a
// file, so they hold when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the path helpers in two groups: functions that work on the text of a path, and functions
// that test, create or copy real files. The text functions report success separately from their
// output, and several cases preset the output to show that a failed call leaves it alone. The file
// tests each work in a temporary folder of their own. Both slash and backslash count as separators
// in the inputs, while a separator that a function adds itself is a slash.
TEST(PathsTest, FileExistsLengthRules) {
  std::string folder = vorlan_test::MakeTempDir("exists");
  EXPECT_TRUE(FileExists(folder.c_str()));
  EXPECT_FALSE(FileExists("/"));  // one character
  EXPECT_FALSE(FileExists(nullptr));
  // The folder, one slash and 259 minus the folder's length add up to exactly 260 characters. The
  // file does exist, so the refusal below comes from the length alone.
  std::string longName = folder + "/" + std::string(259 - folder.size(), 'n');
  ASSERT_EQ(longName.size(), 260u);
  vorlan_test::WriteFile(longName, "x");
  EXPECT_FALSE(FileExists(longName.c_str()));
  EXPECT_TRUE(IsDirectory(folder.c_str()));
  EXPECT_FALSE(IsDirectory((folder + "/missing").c_str()));
  EXPECT_FALSE(IsDirectory(""));
}

TEST(PathsTest, PathPartsTable) {
  struct Case {
    const char* path;
    bool folderOk;
    const char* folder;
    bool nameOk;
    const char* name;
    bool stemOk;
    const char* stem;
  } cases[] = {
      {"/data/sub/file.txt", true, "/data/sub/", true, "file.txt", true, "/data/sub/file"},
      {"C:\\Data\\file.txt", true, "C:\\Data\\", true, "file.txt", true, "C:\\Data\\file"},
      {"\\\\server\\share\\f.txt", false, "", true, "f.txt", false, ""},
      {"file.txt", false, "", true, "file.txt", false, ""},
      {"/data/sub/", true, "/data/sub/", false, "", true, "/data/sub/"},
      {"", false, "", false, "", false, ""},
      {"/a.b/c", true, "/a.b/", true, "c", true, "/a.b/c"},
  };
  for (const Case& c : cases) {
    // The preset text shows whether a call that returned false wrote to its output.
    std::string folder = "untouched", name = "untouched", stem = "untouched";
    EXPECT_EQ(GetFolderPart(c.path, folder), c.folderOk) << c.path;
    EXPECT_EQ(folder, c.folderOk ? c.folder : "untouched") << c.path;
    EXPECT_EQ(GetFileNamePart(c.path, name), c.nameOk) << c.path;
    EXPECT_EQ(name, c.nameOk ? c.name : "untouched") << c.path;
    EXPECT_EQ(GetPathWithoutExt(c.path, stem), c.stemOk) << c.path;
    EXPECT_EQ(stem, c.stemOk ? c.stem : "untouched") << c.path;
  }
  std::string out = "untouched";
  // The new extension may come with or without its dot; the result has one dot either way. An
  // empty extension is refused.
  EXPECT_TRUE(ReplaceFileExt("/d/report.txt", out, "pdf"));
  EXPECT_EQ(out, "/d/report.pdf");
  EXPECT_TRUE(ReplaceFileExt("/d/report", out, ".dbd"));
  EXPECT_EQ(out, "/d/report.dbd");
  out = "untouched";
  EXPECT_FALSE(ReplaceFileExt("/d/report", out, ""));
  EXPECT_EQ(out, "untouched");
  // Only the part after the last dot counts, so a.tar.gz gives gz.
  EXPECT_TRUE(GetFileExt("/d/a.tar.gz", out, false));
  EXPECT_EQ(out, "gz");
  EXPECT_FALSE(GetFileExt("/d/readme", out, true));
  // With false the old extension is kept and added to the new name.
  ReplaceFileName("/d/old.txt", "new", false, out);
  EXPECT_EQ(out, "/d/new.txt");
  // Drops the last part and ends the rest with a slash, even where the input uses backslashes.
  EXPECT_TRUE(GetContainingFolder("\\\\srv\\share\\dir", out, false));
  EXPECT_EQ(out, "\\\\srv\\share/");
}

TEST(PathsTest, TrailingSeparatorAndTexts) {
  // A mixed run of trailing separators shrinks to a single slash, but an empty path stays empty
  // instead of turning into the root.
  std::string path = "/data//\\";
  AddTrailingBackslash(path);
  EXPECT_EQ(path, "/data/");
  path = "";
  AddTrailingBackslash(path);
  EXPECT_EQ(path, "");
  EXPECT_TRUE(EndsWithNoCase("HILFE.CHM  ", ".chm"));
  EXPECT_TRUE(EndsWithNoCase("a.htm.htm", ".htm"));
  EXPECT_FALSE(EndsWithNoCase("a.html", ".htm"));
  EXPECT_TRUE(EndsWithNoCaseCStr("SEITE.SHTML", ".shtml"));
  EXPECT_FALSE(EndsWithNoCaseCStr("seite.htm ", ".htm"));  // blanks kept here
  // The bytes D6 and F6 are the upper and lower case of one letter, so case folding has to reach
  // beyond ASCII. The literal is split because E would be read as a further hex digit.
  EXPECT_TRUE(
      ContainsNoCase("Gr\xD6\xDF"
                     "E",
                     "\xF6\xDF"));
  std::string name = "a*b?c\"d<e>f|g/h\\i:j";
  // With false the separators and the colon survive, and the six characters * ? " < > | go. The
  // second call with true then removes the remaining three: slash, backslash and colon.
  EXPECT_EQ(RemoveInvalidPathChars(name, false), 6);
  EXPECT_EQ(name, "abcdefg/h\\i:j");
  EXPECT_EQ(RemoveInvalidPathChars(name, true), 3);
  EXPECT_EQ(name, "abcdefghij");
  EXPECT_TRUE(IsExecutableName("SETUP.EXE"));
  EXPECT_FALSE(IsExecutableName("daten.dbd"));
  // Blanks at both ends and the leading separator go, and a slash is added. Text made up of blanks
  // alone is refused.
  std::string folder = "  \\sub ";
  EXPECT_TRUE(NormaliseFolderText(folder));
  EXPECT_EQ(folder, "sub/");
  folder = "   ";
  EXPECT_FALSE(NormaliseFolderText(folder));
}

TEST(PathsTest, CreateDirectoryTree) {
  std::string root = vorlan_test::MakeTempDir("tree");
  // Only the part up to the last separator is created: without a final slash, c counts as a file
  // name.
  EXPECT_TRUE(CreateDirectoryTree((root + "/a/b/c").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/a/b"));
  EXPECT_FALSE(fs::exists(root + "/a/b/c"));
  EXPECT_TRUE(CreateDirectoryTree((root + "/a/b/c/").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
  vorlan_test::WriteFile(root + "/file", "x");
  // A regular file cannot be the parent of a folder, whatever rights the user has.
  EXPECT_FALSE(CreateDirectoryTree((root + "/file/x/").c_str()));
  char* error = nullptr;
  EXPECT_FALSE(CreateDirectoryTreeEx((root + "/file/y/").c_str(), error));
  ASSERT_NE(error, nullptr);
  EXPECT_GT(strlen(error), 0u);
  // The message comes from new[] and belongs to the caller, who has to release it.
  delete[] error;
  error = nullptr;
  EXPECT_TRUE(CreateDirectoryTreeEx((root + "/p/q/").c_str(), error));
  EXPECT_TRUE(fs::is_directory(root + "/p/q"));
}

TEST(PathsTest, CopyFileTo) {
  std::string root = vorlan_test::MakeTempDir("copy");
  std::string source = root + "/source.txt";
  vorlan_test::WriteFile(source, "Inhalt");
  // Makes the source read-only, so the owner's write bit checked on the copy cannot have been
  // taken over from it.
  chmod(source.c_str(), 0444);
  EXPECT_TRUE(CopyFileTo(source.c_str(), (root + "/copy.txt").c_str(), 1000000, true));
  EXPECT_EQ(vorlan_test::ReadFile(root + "/copy.txt"), "Inhalt");
  struct stat status;
  ASSERT_EQ(stat((root + "/copy.txt").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & 0200, 0u);  // writable by its owner
  // The same file under its own name: nothing to copy.
  EXPECT_TRUE(CopyFileTo(source.c_str(), source.c_str(), 0, false));
  // The two texts differ but name one file, so comparing the strings would not be enough to notice
  // it.
  EXPECT_TRUE(CopyFileTo(source.c_str(), (root + "/./source.txt").c_str(), 0, false));
  // Names that differ in case are different files here: a real copy.
  EXPECT_TRUE(CopyFileTo(source.c_str(), (root + "/SOURCE.TXT").c_str(), 0, false));
  EXPECT_EQ(vorlan_test::ReadFile(root + "/SOURCE.TXT"), "Inhalt");
  // A failed copy changes no permissions of an existing target.
  chmod((root + "/SOURCE.TXT").c_str(), 0444);
  EXPECT_FALSE(CopyFileTo((root + "/missing").c_str(), (root + "/SOURCE.TXT").c_str(), 0, true));
  ASSERT_EQ(stat((root + "/SOURCE.TXT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0444u);
  EXPECT_FALSE(CopyFileTo(source.c_str(), (root + "/no/folder/x").c_str(), 0, true));
  EXPECT_FALSE(CopyFileTo(nullptr, source.c_str(), 0, true));
}

TEST(PathsTest, MakeCopyNameAndUnusedNames) {
  std::string root = vorlan_test::MakeTempDir("names");
  std::string file = root + "/daten.dbd";
  std::string out = "untouched";
  // The name is still free, so the call succeeds without touching the output.
  EXPECT_TRUE(MakeCopyName(file, out));
  EXPECT_EQ(out, "untouched");
  vorlan_test::WriteFile(file, "x");
  // The prefix may be German or English, so number 1 is taken in both forms and the next free name
  // has number 2 in either.
  vorlan_test::WriteFile(root + "/Kopie1vondaten.dbd", "x");
  vorlan_test::WriteFile(root + "/Copy1ofdaten.dbd", "x");
  EXPECT_TRUE(MakeCopyName(file, out));
  EXPECT_TRUE(out == root + "/Kopie2vondaten.dbd" || out == root + "/Copy2ofdaten.dbd") << out;
}

}  // namespace
