// Temporary files and folders, and the overwrite-then-delete of files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Tests temporary files, the shared working folder and SecureDeleteFile against the real file
// system. TempRoot reads TMPDIR anew at each call and needs it to be set, since a std::string
// can't be built from null. One test points TMPDIR elsewhere and has to put it back for those that
// follow. File contents and existence are checked on disk, not just through the return values.
std::string TempRoot() { return getenv("TMPDIR"); }

TEST(TempTest, TempFileNamesAreNewUniqueAndUnguessable) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[MAX_PATH];
    ASSERT_TRUE(CreateTempFileName(name, "tmp"));
    std::string text = name;
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(text.rfind(TempRoot() + "/tmp", 0), 0u) << text;
    EXPECT_TRUE(fs::is_regular_file(text));
    EXPECT_EQ(fs::file_size(text), 0u);
    names.insert(text);
  }
  EXPECT_EQ(names.size(), 20u);
  char folder[MAX_PATH];
  GetTempFolder(folder);
  EXPECT_EQ(std::string(folder), TempRoot() + "/");
}

TEST(TempTest, NoTempFolderGivesEmptyNameAndNoFallback) {
  std::string saved = TempRoot();
  std::string file = vorlan_test::MakeTempDir("nofolder") + "/plain";
  vorlan_test::WriteFile(file, "x");
  // A folder can't exist or be created below a plain file, so this fails whatever rights the test
  // runs with.
  setenv("TMPDIR", (file + "/below").c_str(), 1);  // a path through a file
  // The old content shows that a failure empties the name, so no caller goes on with a stale path.
  char name[MAX_PATH] = "old";
  EXPECT_FALSE(CreateTempFileName(name, "tmp"));
  EXPECT_STREQ(name, "");
  setenv("TMPDIR", saved.c_str(), 1);
}

TEST(TempTest, WorkingFolderIsPrivateSharedAndDeletedByTheLast) {
  std::string path;
  {
    TTempFolder first("~quorvant_global\\");
    path = first.GetPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(TempRoot() + "/~quorvant_global", 0), 0u) << path;
    EXPECT_NE(path, TempRoot() + "/~quorvant_global/");  // never the predictable name
    vorlan_test::WriteFile(path + "inner.tmp", "x");
    fs::create_directories(path + "sub/deeper");
    {
      // The same name without the trailing backslash leads to the same folder. When this second
      // user goes, the files stay, because the first still holds the folder.
      TTempFolder second("~quorvant_global");
      EXPECT_EQ(second.GetPath(), path);
    }
    EXPECT_TRUE(fs::exists(path + "inner.tmp"));
  }
  EXPECT_FALSE(fs::exists(path));
  {
    TTempFolder kept("keep");
    path = kept.GetPath();
    // After Release the destructor leaves the folder on disk.
    kept.Release();
  }
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(TempTest, SecureDeleteCases) {
  std::string root = vorlan_test::MakeTempDir("secure");
  std::string file = root + "/data.bin";
  vorlan_test::WriteFile(file, std::string(100000, 'Q'));
  chmod(file.c_str(), 0444);
  // A second name for the same bytes shows that they were blanked.
  ASSERT_EQ(link(file.c_str(), (root + "/witness").c_str()), 0);
  EXPECT_TRUE(SecureDeleteFile(file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  // Both names share one set of bytes, so the witness shows what was written before the delete:
  // blanks over the full 100000 bytes.
  EXPECT_EQ(vorlan_test::ReadFile(root + "/witness"), std::string(100000, ' '));

  std::string missing = root + "/missing.tmp";
  // A file that is already gone counts as deleted if its folder exists. A missing folder, or a
  // folder given in place of a file, is refused.
  EXPECT_TRUE(SecureDeleteFile(missing.c_str()));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(SecureDeleteFile((root + "/no/such/file").c_str()));
  EXPECT_FALSE(SecureDeleteFile(root.c_str()));
  EXPECT_TRUE(fs::is_directory(root));

  // A link is removed; what it points to is neither blanked nor deleted.
  std::string target = root + "/target.txt";
  vorlan_test::WriteFile(target, "keep me");
  fs::create_symlink(target, root + "/link");
  EXPECT_TRUE(SecureDeleteFile((root + "/link").c_str()));
  EXPECT_FALSE(fs::is_symlink(root + "/link"));
  EXPECT_EQ(vorlan_test::ReadFile(target), "keep me");
}

}  // namespace
