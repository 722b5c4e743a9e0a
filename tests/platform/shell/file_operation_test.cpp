// SHFileOperationA: copy, move, rename and delete with wildcards, links
// kept as links, and the failures of missing sources and bad targets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/shell/shell.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// pFrom and pTo are lists of names that end with an empty name, so extra zeros are appended. An
// empty `to` is passed as a null pointer, which the deletes and one failure case use.
int FileOp(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
  std::string source = from + std::string(2, '\0');
  std::string target = to + std::string(2, '\0');
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = function;
  operation.pFrom = source.c_str();
  operation.pTo = to.empty() ? nullptr : target.c_str();
  operation.fFlags = flags;
  return SHFileOperationA(&operation);
}

// Each test gets a fresh folder. B.TXT tests case, c.dat must not match *.txt, and sub.txt is a
// folder whose name does match.
class FileOperationTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = vorlan_test::MakeTempDir("fileop");
    vorlan_test::WriteFile(root_ + "/a.txt", "A");
    vorlan_test::WriteFile(root_ + "/B.TXT", "B");
    vorlan_test::WriteFile(root_ + "/c.dat", "C");
    fs::create_directories(root_ + "/sub.txt/deep");
    vorlan_test::WriteFile(root_ + "/sub.txt/deep/d.txt", "D");
  }
  std::string root_;
};

TEST_F(FileOperationTest, CopiesWildcardIntoNewFolderFilesOnly) {
  // The pattern matches a.txt, B.TXT and the folder sub.txt; FOF_FILESONLY drops the folder. The
  // target folder does not exist yet and is created by the copy.
  EXPECT_EQ(FileOp(FO_COPY, root_ + "/*.txt", root_ + "/out", FOF_FILESONLY | FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/out/a.txt"), "A");
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/out/B.TXT"), "B");  // wildcards ignore case
  EXPECT_FALSE(fs::exists(root_ + "/out/c.dat"));
  EXPECT_FALSE(fs::exists(root_ + "/out/sub.txt"));  // a folder: files only
}

TEST_F(FileOperationTest, CopiesTreeAndSingleFileUnderNewName) {
  // The target does not exist, so the folder becomes "copy" itself: the file lands in copy/deep,
  // not in copy/sub.txt/deep.
  EXPECT_EQ(FileOp(FO_COPY, root_ + "/sub.txt", root_ + "/copy", 0), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/copy/deep/d.txt"), "D");
  EXPECT_EQ(FileOp(FO_COPY, root_ + "/a.txt", root_ + "/renamed.txt", 0), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/renamed.txt"), "A");
  // Into an existing folder: the item goes inside, replacing a file there.
  vorlan_test::WriteFile(root_ + "/copy/a.txt", "old");
  // Backslashes are accepted as separators in both paths.
  EXPECT_EQ(FileOp(FO_COPY, root_ + "\\a.txt", root_ + "\\copy", 0), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/copy/a.txt"), "A");
}

TEST_F(FileOperationTest, WildcardCopyOfNamesThatDoNotConvert) {
  // A Latin-1 name is copied under its own bytes; a name too long for the
  // caller's form stops the copy before anything is copied.
  vorlan_test::WriteFile(root_ + "/latin\xFC.txt", "L");
  EXPECT_EQ(FileOp(FO_COPY, root_ + "/*.txt", root_ + "/out", FOF_FILESONLY | FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/out/latin\xFC.txt"), "L");
  vorlan_test::WriteFile(root_ + "/" + std::string(100, '\xFC') + ".txt", "X");
  // Goes to a new folder, since out already holds a.txt from the first copy and could not show
  // that nothing was copied this time.
  EXPECT_NE(FileOp(FO_COPY, root_ + "/*.txt", root_ + "/out2", FOF_FILESONLY | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(fs::exists(root_ + "/out2/a.txt"));
}

TEST_F(FileOperationTest, MovesAndRenames) {
  EXPECT_EQ(FileOp(FO_MOVE, root_ + "/sub.txt", root_ + "/moved", 0), 0);
  EXPECT_FALSE(fs::exists(root_ + "/sub.txt"));
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/moved/deep/d.txt"), "D");
  // A target without a folder names a file beside the source, so z.txt appears in the test folder
  // and not in the current directory.
  EXPECT_EQ(FileOp(FO_RENAME, root_ + "/a.txt", "z.txt", 0), 0);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/z.txt"), "A");
  // Renaming onto an existing file is refused, and c.dat keeps its content. A copy into a folder,
  // by contrast, replaces a file of the same name.
  EXPECT_EQ(FileOp(FO_RENAME, root_ + "/z.txt", root_ + "/c.dat", 0), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/c.dat"), "C");
}

TEST_F(FileOperationTest, DeletesTreeButNotWhatLinksPointTo) {
  std::string outside = vorlan_test::MakeTempDir("outside");
  vorlan_test::WriteFile(outside + "/keep.txt", "K");
  // The link sits inside the tree to be deleted. Deleting must remove the link itself and not
  // descend into the folder behind it.
  fs::create_directory_symlink(outside, root_ + "/sub.txt/link");
  EXPECT_EQ(FileOp(FO_DELETE, root_ + "/sub.txt", "", FOF_NOCONFIRMATION | FOF_SILENT), 0);
  EXPECT_FALSE(fs::exists(root_ + "/sub.txt"));
  EXPECT_EQ(vorlan_test::ReadFile(outside + "/keep.txt"), "K");
  // The folder sub.txt is gone by now. The upper-case pattern still matches a.txt, as wildcards
  // ignore case.
  EXPECT_EQ(FileOp(FO_DELETE, root_ + "/*.TXT", "", FOF_FILESONLY), 0);
  EXPECT_FALSE(fs::exists(root_ + "/a.txt"));
  EXPECT_TRUE(fs::exists(root_ + "/c.dat"));
}

TEST_F(FileOperationTest, Failures) {
  vorlan_test::WriteFile(root_ + "/plain", "x");
  // In order: a missing file, a pattern without a match, a target folder that does not exist, a
  // plain file used as a folder, a folder copied into itself, a copy without a target, and a
  // function code of 0.
  struct Case {
    UINT function;
    std::string from;
    std::string to;
    int expected;
  } cases[] = {
      {FO_COPY, root_ + "/missing.txt", root_ + "/out", ERROR_FILE_NOT_FOUND},
      {FO_DELETE, root_ + "/*.none", "", ERROR_FILE_NOT_FOUND},
      {FO_COPY, root_ + "/a.txt", root_ + "/no/such/folder/x.txt", ERROR_PATH_NOT_FOUND},
      {FO_COPY, root_ + "/a.txt", root_ + "/plain/x.txt", ERROR_PATH_NOT_FOUND},
      {FO_COPY, root_ + "/sub.txt", root_ + "/sub.txt/deep/inside", ERROR_INVALID_PARAMETER},
      {FO_COPY, root_ + "/a.txt", "", ERROR_INVALID_PARAMETER},
      {0, root_ + "/a.txt", root_ + "/b", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileOp(c.function, c.from, c.to, FOF_NOCONFIRMATION), c.expected) << c.from << " " << c.to;
  // None of the failed operations may have touched the source.
  EXPECT_EQ(vorlan_test::ReadFile(root_ + "/a.txt"), "A");
}

TEST(SpecialFolderTest, ItemListsAndFolders) {
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list), S_OK);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(list, path));
  // The personal folder is the user's home directory here.
  EXPECT_EQ(std::string(path), std::string(getenv("HOME")));
  LPMALLOC allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  // The caller owns the item list and gives it back through the shell's allocator.
  allocator->Free(list);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7e, &list), E_INVALIDARG);
  // `list` still held the freed pointer before the failed call, so null here shows that a failure
  // clears the output.
  EXPECT_EQ(list, nullptr);
  // The last argument asks for the folder to be created if it is missing, so it must exist
  // afterwards.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTUP, TRUE));
  EXPECT_TRUE(fs::is_directory(path));
  // MAX_PATH characters leave no room for the terminating zero in a buffer of MAX_PATH, so the
  // conversion must fail rather than cut the path.
  std::string tooLong(MAX_PATH, 'x');
  list = ILCreateFromPathA(tooLong.c_str());
  EXPECT_FALSE(SHGetPathFromIDListA(list, path));
  ILFree(list);
}

}  // namespace
