// The replacing write: every failure and every crash point leaves the old
// or the new file byte for byte, links stay links, modes are kept.
#include "vorlan/BASE_SOURCE/filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"

namespace {

using vorlan_test::ListFolder;
using vorlan_test::ReadFile;
using vorlan_test::TFaultyFileSystem;

// Checks WriteFileReplacing on real files, with TFaultyFileSystem recording its calls or making
// them fail. The faulty object is never passed in: it acts on the calls made during its lifetime,
// so tests keep it in an inner block and inspect the folder after it is gone. The old and new
// contents differ in length and in every byte, so a partly written file matches neither.
const std::string kOld = "old contents\n";
const std::string kNew(100000, 'n');

TEST(FileSystem, ReplacesAndKeepsModeAndFolderClean) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/data.txt";
  ASSERT_TRUE(vorlan_test::WriteFile(path, kOld));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  ASSERT_TRUE(WriteFileReplacing(path, kNew));
  EXPECT_EQ(ReadFile(path), kNew);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  // A different inode shows that a new file was put in the old one's place and the old one was not
  // overwritten where it stood.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"data.txt"});
}

TEST(FileSystem, CallOrderSyncsFileBeforeRenameAndFolderAfter) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/data.txt";
  TFaultyFileSystem faulty;
  ASSERT_TRUE(WriteFileReplacing(path, kNew));
  // The data must be on disk before the name points to it, or a crash could leave the name on an
  // incomplete file. The folder sync afterwards makes the rename itself lasting.
  const int sync = faulty.IndexOf("Sync");
  const int rename = faulty.IndexOf("Rename");
  const int folder = faulty.IndexOf("SyncFolder " + dir);
  // A missing call has a negative index. With this check, the two comparisons below also prove
  // that the rename and the folder sync took place.
  ASSERT_GE(sync, 0);
  EXPECT_LT(sync, rename);
  EXPECT_LT(rename, folder);
}

TEST(FileSystem, EachFailedCallKeepsOldFileAndLeavesNoTemporary) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/data.txt";
  int calls = 0;
  {
    ASSERT_TRUE(vorlan_test::WriteFile(path, kOld));
    TFaultyFileSystem counting;
    ASSERT_TRUE(WriteFileReplacing(path, kNew));
    // A run without faults gives the number of calls, so the loop below can fail each of them
    // once, counting from 1.
    calls = counting.Count();
  }
  ASSERT_GE(calls, 5);
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    // An earlier round may have left the new contents, so each round starts again from the old
    // file.
    ASSERT_TRUE(vorlan_test::WriteFile(path, kOld));
    bool ok;
    {
      TFaultyFileSystem faulty;
      faulty.FailCall(k);
      ok = WriteFileReplacing(path, kNew);
    }
    const std::string now = ReadFile(path);
    if (ok) {
      EXPECT_EQ(now, kNew);
    } else {
      EXPECT_TRUE(now == kOld || now == kNew);  // a failed folder sync comes after the rename
    }
    EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"data.txt"});
  }
}

TEST(FileSystem, CrashAtAnyCallLeavesOldOrNewFile) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/data.txt";
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(vorlan_test::WriteFile(path, kOld));
    {
      TFaultyFileSystem faulty;
      faulty.CrashFromCall(k);
      WriteFileReplacing(path, kNew);
    }
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == kOld || now == kNew);
    // A crash leaves no chance to clean up, so temporary files are allowed here, unlike after a
    // failed call. They are removed so that the next round starts with the data file alone.
    for (const std::string& name : ListFolder(dir))
      if (name != "data.txt") unlink((dir + "/" + name).c_str());
  }
}

TEST(FileSystem, LinkStaysLinkAndItsTargetIsReplaced) {
  const std::string dir = vorlan_test::MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0700), 0);
  const std::string target = dir + "/real/data.txt";
  const std::string link = dir + "/link.txt";
  ASSERT_TRUE(vorlan_test::WriteFile(target, kOld));
  // The link's target is relative to the link's own folder, not to the current folder, and has to
  // be resolved that way.
  ASSERT_EQ(symlink("real/data.txt", link.c_str()), 0);

  ASSERT_TRUE(WriteFileReplacing(link, kNew));
  struct stat info;
  // lstat looks at the link itself; stat would follow it and could not show whether it is still a
  // link.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(target), kNew);
  EXPECT_EQ(ListFolder(dir + "/real"), std::vector<std::string>{"data.txt"});
}

TEST(FileSystem, NamedTemporaryReplacesStaleOneAndNeverFollowsALink) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/data.dbd";
  const std::string victim = dir + "/victim";
  ASSERT_TRUE(vorlan_test::WriteFile(victim, "keep"));
  // The temporary name is already taken by a link to the victim. Writing through it would destroy
  // the victim's contents, so the link has to be removed first.
  ASSERT_EQ(symlink("victim", (dir + "/~data.dbd").c_str()), 0);

  ASSERT_TRUE(WriteFileReplacing(path, kNew, "~data.dbd"));
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"data.dbd", "victim"}));
}

TEST(FileSystem, MissingFolderFailsCleanly) {
  const std::string dir = vorlan_test::MakeTempDir();
  EXPECT_FALSE(WriteFileReplacing(dir + "/missing/data.txt", kNew));
  EXPECT_TRUE(ListFolder(dir).empty());
}

TEST(FileSystem, FolderOfPathForms) {
  // The root keeps its slash, a bare name belongs to the current folder ".", and a backslash
  // separates folders just as a slash does.
  EXPECT_EQ(FolderOfPath("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(FolderOfPath("/c.txt"), "/");
  EXPECT_EQ(FolderOfPath("c.txt"), ".");
  EXPECT_EQ(FolderOfPath("a\\c.txt"), "a");
}

}  // namespace
