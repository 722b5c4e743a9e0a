// Shell operations of the foundation library: the folders-only refusal and
// moving the current folder out of a tree that is deleted.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/shell_operations.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the copy, rename, delete and move functions on real trees below a fresh temporary folder
// and checks the result on disk. The first test goes through wildcard patterns and the error code,
// the second through what happens to the current folder. That folder belongs to the whole process,
// so the second test saves it at the start and returns to it as its last step. CurrentFolder gives
// an empty string when getcwd fails.
std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(ShellOperationsTest, FileOperationsRefuseFolderOnlyPatterns) {
  std::string root = vorlan_test::MakeTempDir("shellops");
  fs::create_directories(root + "/only/a.dir");
  fs::create_directories(root + "/only/b.dir");
  // Cleared first, so that the code checked below comes from this call.
  SetLastError(0);
  EXPECT_FALSE(ShellCopyFiles((root + "/only/*.dir").c_str(), (root + "/target").c_str(), true));
  EXPECT_EQ(GetLastError(), kOnlyFoldersMatchedError);
  EXPECT_FALSE(fs::exists(root + "/target"));
  // One plain file among the matches is enough for the copy to go ahead. The folders a.dir and
  // b.dir still match the pattern but are left out.
  vorlan_test::WriteFile(root + "/only/c.dir", "a file");
  EXPECT_TRUE(ShellCopyFiles((root + "/only/*.dir").c_str(), (root + "/target").c_str(), true));
  EXPECT_TRUE(fs::is_regular_file(root + "/target/c.dir"));
  EXPECT_FALSE(fs::exists(root + "/target/a.dir"));
  // The new name has no folder, and the file stays in target, where the next line deletes it by
  // pattern.
  EXPECT_TRUE(ShellRenameFiles((root + "/target/c.dir").c_str(), "d.txt", true));
  EXPECT_TRUE(ShellDeleteFiles((root + "/target/*.txt").c_str(), false));
  EXPECT_TRUE(fs::is_empty(root + "/target"));
  EXPECT_TRUE(ShellCopyTree((root + "/only").c_str(), (root + "/copy").c_str(), true));
  EXPECT_TRUE(fs::is_directory(root + "/copy/a.dir"));
  EXPECT_FALSE(ShellCopyTree(std::string(300, 'x').c_str(), (root + "/copy").c_str(), true));
}

TEST(ShellOperationsTest, DeleteMovesTheCurrentFolderOutOfTheTree) {
  std::string saved = CurrentFolder();
  std::string root = vorlan_test::MakeTempDir("cwd");
  fs::create_directories(root + "/parent/current");
  fs::create_directories(root + "/other");
  ASSERT_EQ(chdir((root + "/other").c_str()), 0);
  EXPECT_TRUE(DeleteDirectoryTree((root + "/parent").c_str(), true));
  // canonical resolves links in the temporary path, as getcwd does; the plain strings could differ
  // for the same folder.
  EXPECT_EQ(CurrentFolder(), fs::canonical(root + "/other").string());  // outside: unmoved
  fs::create_directories(root + "/parent/current");
  ASSERT_EQ(chdir((root + "/parent/current").c_str()), 0);
  EXPECT_TRUE(DeleteDirectoryTree((root + "/parent").c_str(), true));
  EXPECT_FALSE(fs::exists(root + "/parent"));
  EXPECT_EQ(CurrentFolder(), fs::canonical(root).string());  // the parent's parent
  fs::create_directories(root + "/tree/inner");
  ASSERT_EQ(chdir((root + "/tree/inner").c_str()), 0);
  // A move takes the tree away from under the current folder too. The process ends up in root and
  // does not follow its folder to moved/inner.
  EXPECT_TRUE(ShellMoveTree((root + "/tree").c_str(), (root + "/moved").c_str(), true));
  EXPECT_TRUE(fs::is_directory(root + "/moved/inner"));
  EXPECT_EQ(CurrentFolder(), fs::canonical(root).string());
  EXPECT_FALSE(DeleteDirectoryTree((root + "/missing").c_str(), true));
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

}  // namespace
