// Opening and saving .dbd files on disk: the backup copy, the replacing
// write under every injected fault and crash point, links, modes,
// read-only files and the password prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/memory_file.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"

namespace {

using vorlan_test::ListFolder;
using vorlan_test::ReadFile;
using vorlan_test::TFaultyFileSystem;

std::string Golden(const std::string& name) {
  return ReadFile(vorlan_test::DataPath("engine/dbd/" + name));
}

// Gives the database one more record, so that its next save differs.
void Change(TDBManager& database, const char* title) {
  database.NewRecord(title);
  // Save sets this flag back to 0 when it succeeds and leaves it at 1 when it fails, which the
  // tests below check.
  database.modified = 1;
}

// Gives each test a folder of its own and a password prompt that refuses. The hooks are shared by
// all databases, so the earlier prompt is kept in SetUp and put back in TearDown, which runs while
// the environment member still exists.
class DbdSave : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("dbd");
    path_ = folder_ + "/kunden.dbd";
    saved_ = EngineHooks().askPassword;
    // Returning false means the user cancelled. A test that expects a prompt puts its own function
    // here.
    EngineHooks().askPassword = [](TDBManager&, std::string&) { return false; };
  }
  void TearDown() override { EngineHooks().askPassword = saved_; }

  FakeEnvironment environment_;
  std::string folder_;
  std::string path_;
  std::function<bool(TDBManager&, std::string&)> saved_;
};

TEST_F(DbdSave, NewFileIsCreatedBySaveAndBackedUpOnce) {
  TDBManager database;
  // With the second argument set, a missing file is created and saved during the opening, so its
  // bytes can be read at once.
  ASSERT_TRUE(database.Open(path_.c_str(), true, false, false));
  const std::string first = ReadFile(path_);
  ASSERT_GT(first.size(), 20u);
  EXPECT_EQ(first.substr(0, 4), "YMRA");
  // The first save backs up no empty file; opening copies the saved one.
  EXPECT_EQ(ReadFile(folder_ + "/kunden.dbd_backup"), first);
  // The temporary file lies in the same folder as the database, so a rename within one file system
  // can put it in place in a single step.
  EXPECT_EQ(database.temporaryPath, folder_ + "/~kunden.dbd");
  EXPECT_EQ(database.backupPath, folder_ + "/kunden.dbd_backup");

  Change(database, "eins");
  ASSERT_TRUE(database.Save());
  EXPECT_EQ(database.modified, 0);
  const std::string second = ReadFile(path_);
  EXPECT_NE(second, first);
  // The backup holds the file as it was before this save, not the bytes just written.
  EXPECT_EQ(ReadFile(folder_ + "/kunden.dbd_backup"), first);
  // The complete listing also proves that "~kunden.dbd" is gone after the save.
  EXPECT_EQ(ListFolder(folder_), (std::vector<std::string>{"kunden.dbd", "kunden.dbd_backup"}));

  TDBManager reread;
  ASSERT_TRUE(reread.Open(path_.c_str(), false, false, false));
  EXPECT_EQ(reread.RecordIndex().Count(), 1);
}

TEST_F(DbdSave, KeepsModeAndLinkAndBlanksTheReplacedFileOnlyWithoutOtherNames) {
  ASSERT_TRUE(vorlan_test::WriteFile(path_, Golden("v14_plain.dbd")));
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const std::string link = folder_ + "/verweis.dbd";
  // The relative target is resolved from the folder of the link, so it names the database beside
  // it.
  ASSERT_EQ(symlink("kunden.dbd", link.c_str()), 0);
  const std::string second = folder_ + "/zweiter_name.dbd";
  // The hard link gives the same file a second name. The first save must notice it, because
  // blanking the replaced file would destroy what this name shows.
  ASSERT_EQ(::link(path_.c_str(), second.c_str()), 0);

  TDBManager database;
  ASSERT_TRUE(database.Open(link.c_str(), false, false, false));
  Change(database, "neu");
  ASSERT_TRUE(database.Save());
  struct stat info;
  // lstat looks at the link itself. Had the save renamed its new file over the link and not over
  // the target, this would be a regular file.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // stat follows to the real file. The save puts a newly created file there, so the old mode has
  // to be carried over to it.
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFile(path_), Golden("v14_plain.dbd"));
  // Another name still links the old file: it is left alone.
  EXPECT_EQ(ReadFile(second), Golden("v14_plain.dbd"));

  // Without another name the replaced bytes are overwritten with zeros.
  const std::string before = ReadFile(path_);
  // An open descriptor keeps the replaced file readable after the rename takes away its last name;
  // without it the old bytes could not be inspected. The file saved above has one name only, since
  // the second name stayed with the golden bytes.
  const int reader = open(path_.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  Change(database, "noch einer");
  ASSERT_TRUE(database.Save());
  std::string old(before.size(), 'x');
  // The full old length must still be readable, so the file was overwritten and not cut short. The
  // buffer starts filled with 'x', so the zeros compared below can only come from the file.
  ASSERT_EQ(pread(reader, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
  close(reader);
  EXPECT_EQ(old, std::string(before.size(), '\0'));
}

// A link or a second name of another file where the backup copy goes is
// replaced by the copy, by the opening and by every save; the file it
// named keeps its bytes.
TEST_F(DbdSave, BackupNamedByALinkIsReplacedNeverWrittenThrough) {
  const std::string backup = folder_ + "/kunden.dbd_backup";
  const std::string outside = folder_ + "/fremd.txt";
  for (const char* kind : {"symbolic link", "dangling link", "hard link"}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(vorlan_test::WriteFile(path_, Golden("v14_plain.dbd")));
    // Clears what the previous round left. Removing a symbolic link takes away the link and not
    // its target, hence the separate call for the other file. In the first round there is nothing
    // to remove, so the results are ignored.
    std::remove(backup.c_str());
    std::remove(outside.c_str());
    // For the dangling link the target is left out. A copy written through the link would create
    // it, which the check after the save detects.
    if (std::string(kind) != "dangling link") {
      ASSERT_TRUE(vorlan_test::WriteFile(outside, "fremd"));
    }
    if (std::string(kind) == "hard link") {
      // Both names now share one file, so writing the backup in place would change "fremd" as
      // well.
      ASSERT_EQ(::link(outside.c_str(), backup.c_str()), 0);
    } else {
      ASSERT_EQ(symlink(outside.c_str(), backup.c_str()), 0);
    }
    TDBManager database;
    ASSERT_TRUE(database.Open(path_.c_str(), false, false, false));
    Change(database, "neu");
    ASSERT_TRUE(database.Save());
    if (std::string(kind) == "dangling link") {
      EXPECT_FALSE(std::filesystem::exists(outside));
    } else {
      EXPECT_EQ(ReadFile(outside), "fremd");
    }
    struct stat info;
    ASSERT_EQ(lstat(backup.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A hard link also counts as a regular file, so only the link count of 1 shows that the backup
    // was separated from the other name.
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(ReadFile(backup), Golden("v14_plain.dbd"));
    // No name starting with a dot may remain, so a helper file made under such a name would be
    // noticed here.
    for (const std::string& name : ListFolder(folder_)) EXPECT_NE(name[0], '.') << name;
  }
}

TEST_F(DbdSave, CallOrderSyncsFileBeforeRenameAndFolderAfter) {
  TDBManager database;
  ASSERT_TRUE(database.Open(path_.c_str(), true, false, false));
  Change(database, "eins");
  // Installed after the opening, so the recorded calls are those of this one save.
  TFaultyFileSystem faulty;
  ASSERT_TRUE(database.Save());
  const int copy = faulty.IndexOf("Copy " + path_);
  const int create = faulty.IndexOf("Create " + folder_ + "/~kunden.dbd");
  const int sync = faulty.IndexOf("Sync");
  const int rename = faulty.IndexOf("Rename " + folder_ + "/~kunden.dbd -> " + path_);
  const int syncFolder = faulty.IndexOf("SyncFolder " + folder_);
  // One check for presence is enough: with the copy at 0 or later and each following index larger
  // than the one before, none of the others can be negative.
  ASSERT_GE(copy, 0);
  EXPECT_LT(copy, create);
  EXPECT_LT(create, sync);
  // The data must reach the disk before the name points to it, or a power failure could leave the
  // name on an incomplete file. Syncing the folder afterwards makes the rename itself lasting.
  EXPECT_LT(sync, rename);
  EXPECT_LT(rename, syncFolder);
}

// First counts the file system calls of an undisturbed save, then repeats a save in a new folder
// for each position, with just that call failing. The caller must end up with a complete file in
// every round.
TEST_F(DbdSave, EveryFailedCallKeepsOldOrNewFileAndNoTemporary) {
  int calls = 0;
  {
    TDBManager database;
    ASSERT_TRUE(database.Open(path_.c_str(), true, false, false));
    Change(database, "eins");
    TFaultyFileSystem counting;
    ASSERT_TRUE(database.Save());
    calls = counting.Count();
  }
  // Guards the loop below: if the calls were no longer counted, it would run for almost no
  // position and prove nothing.
  ASSERT_GT(calls, 8);
  // The last round goes one past the counted calls: with 12 counted, k would run from 1 to 13.
  for (int k = 1; k <= calls + 1; ++k) {
    SCOPED_TRACE(k);
    const std::string dir = vorlan_test::MakeTempDir("fail");
    const std::string path = dir + "/daten.dbd";
    TDBManager database;
    ASSERT_TRUE(database.Open(path.c_str(), true, false, false));
    Change(database, "eins");
    ASSERT_TRUE(database.Save());
    const std::string old = ReadFile(path);
    Change(database, "zwei");
    MemoryFile expected;
    // Writing to memory first gives the bytes a successful save must produce. This relies on Write
    // giving the same bytes when the same state is written twice.
    ASSERT_TRUE(database.Write(expected));
    const std::string fresh(expected.GetData(), static_cast<size_t>(expected.Length()));
    bool saved = false;
    {
      TFaultyFileSystem faulty;
      faulty.FailCall(k);
      saved = database.Save();
    }
    const std::string now = ReadFile(path);
    if (saved) {
      EXPECT_EQ(now, fresh);
    } else {
      // Both contents are allowed because a call can fail after the rename, when the new file is
      // already in place although Save reports failure. The flag stays at 1, so the change still
      // counts as unsaved.
      EXPECT_TRUE(now == old || now == fresh);
      EXPECT_EQ(database.modified, 1);
    }
    // The failed save must clean up after itself: neither a temporary file nor a partial extra one
    // may stay, while the backup must.
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"daten.dbd", "daten.dbd_backup"}));
    EXPECT_NE(database.file, nullptr);
  }
}

// Unlike a single failing call, a crash also stops the cleaning up, so a temporary file may stay
// behind. The test accepts that and asks only for a complete database file and for a following
// save that leaves the folder tidy.
TEST_F(DbdSave, CrashFromAnyCallLeavesOldOrNewFileAndTheNextSaveCleansUp) {
  for (int k = 1; k <= 20; ++k) {
    SCOPED_TRACE(k);
    const std::string dir = vorlan_test::MakeTempDir("crash");
    const std::string path = dir + "/daten.dbd";
    std::string old, fresh;
    {
      TDBManager database;
      ASSERT_TRUE(database.Open(path.c_str(), true, false, false));
      Change(database, "eins");
      ASSERT_TRUE(database.Save());
      old = ReadFile(path);
      Change(database, "zwei");
      MemoryFile expected;
      // The bytes a successful save writes.
      ASSERT_TRUE(database.Write(expected));
      fresh = std::string(expected.GetData(), static_cast<size_t>(expected.Length()));
      TFaultyFileSystem faulty;
      faulty.CrashFromCall(k);
      // The result is ignored on purpose, since depending on k the save may or may not get
      // through.
      database.Save();
      // The faulty file system is declared after the database and so is destroyed first. Closing
      // the database then meets the real one, and without this flag it could still save and hide
      // the crash. A read-only database makes no file system call in Save.
      database.readOnly = 1;  // the crashed process writes nothing more
    }
    const std::string now = ReadFile(path);
    EXPECT_TRUE(now == old || now == fresh);
    // A later run replaces a stale "~daten.dbd" and leaves none.
    TDBManager next;
    ASSERT_TRUE(next.Open(path.c_str(), false, false, false));
    Change(next, "drei");
    ASSERT_TRUE(next.Save());
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"daten.dbd", "daten.dbd_backup"}));
  }
}

TEST_F(DbdSave, FailedLoadRefusesSaveUntilALoadSucceeds) {
  ASSERT_TRUE(vorlan_test::WriteFile(path_, Golden("v14_plain.dbd")));
  TDBManager database;
  ASSERT_TRUE(database.Open(path_.c_str(), false, false, false));
  std::string damaged = Golden("v14_plain.dbd");
  // Cutting off the last 10 bytes makes the load fail at the end of the data, after the start of
  // the file was intact.
  damaged.resize(damaged.size() - 10);
  MemoryFile bad(std::vector<uint8_t>(damaged.begin(), damaged.end()));
  EXPECT_FALSE(database.Load(bad));
  // After a failed load the content in memory can't be relied on, so saving is refused. Otherwise
  // a partly loaded database could replace the good file on disk.
  EXPECT_FALSE(database.Save());
  EXPECT_EQ(ReadFile(path_), Golden("v14_plain.dbd"));
  // The database's own file is still open and can be loaded again from the start, which lifts the
  // refusal.
  ASSERT_TRUE(database.Load(*database.file));
  EXPECT_TRUE(database.Save());
}

TEST_F(DbdSave, ReadOnlyAndWriteProtectedFiles) {
  ASSERT_TRUE(vorlan_test::WriteFile(path_, Golden("v14_plain.dbd")));
  {
    TDBManager database;
    ASSERT_TRUE(database.Open(path_.c_str(), false, true, false));
    EXPECT_EQ(database.readOnly, 1);
    Change(database, "neu");
    TFaultyFileSystem faulty;
    // Save reports success for a read-only database but touches nothing, so the changed record
    // exists only in memory.
    EXPECT_TRUE(database.Save());
    EXPECT_EQ(faulty.Count(), 0);
  }
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  {
    TDBManager database;
    // A write-protected file still opens when writing was not demanded; the database then becomes
    // read-only by itself.
    ASSERT_TRUE(database.Open(path_.c_str(), false, false, false));
    EXPECT_EQ(database.readOnly, 1);
  }
  {
    TDBManager database;
    // The last argument demands write access, so the same file is refused and no file stays
    // attached.
    EXPECT_FALSE(database.Open(path_.c_str(), false, false, true));
    EXPECT_EQ(database.file, nullptr);
  }
  {
    // With create set the file must open for writing, which it refuses.
    TDBManager database;
    EXPECT_FALSE(database.Open(path_.c_str(), true, false, false));
  }
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);  // never made writable
  EXPECT_EQ(ReadFile(path_), Golden("v14_plain.dbd"));
}

TEST_F(DbdSave, OpenFailures) {
  TDBManager database;
  const std::string missing = folder_ + "/fehlt.dbd";
  EXPECT_FALSE(database.Open(missing.c_str(), false, false, false));
  // Creating and read-only contradict each other for a missing file, so nothing is created.
  EXPECT_FALSE(database.Open(missing.c_str(), true, true, false));
  EXPECT_FALSE(database.Open((folder_ + "/kein/ordner.dbd").c_str(), true, false, false));
  EXPECT_FALSE(database.Open((folder_ + "/liste.imp").c_str(), true, false, false));
  // None of the four refused openings may leave a file or a folder behind.
  EXPECT_TRUE(ListFolder(folder_).empty());

  std::string damaged = Golden("v14_plain.dbd");
  damaged[4] = 15;
  ASSERT_TRUE(vorlan_test::WriteFile(path_, damaged));
  // The code outlasts a call, so it is reset to make sure that the 25 below comes from this
  // opening.
  SetEngineErrorCode(0);
  EXPECT_FALSE(database.Open(path_.c_str(), false, false, false));
  EXPECT_EQ(EngineLastErrorCode(), 25);
  EXPECT_EQ(database.file, nullptr);

  // A new file whose first save fails: code 26.
  SetEngineErrorCode(0);
  TFaultyFileSystem faulty;
  // The crash begins at the third call, while Open is doing the first save of the new file, so the
  // opening as a whole fails.
  faulty.CrashFromCall(3);
  EXPECT_FALSE(database.Open((folder_ + "/neu.dbd").c_str(), true, false, false));
  EXPECT_EQ(EngineLastErrorCode(), 26);
  // An empty path keeps the database in memory.
  faulty.Heal();
  EXPECT_TRUE(database.Open("", true, false, false));
  EXPECT_EQ(database.file, nullptr);
}

TEST_F(DbdSave, EncryptedFilePromptsOnceAndCancelGives25) {
  ASSERT_TRUE(vorlan_test::WriteFile(path_, Golden("v14_both.dbd")));
  int asked = 0;
  // The function refers to a local counter, so it must not outlive the test body unnoticed;
  // TearDown puts the earlier prompt back.
  EngineHooks().askPassword = [&](TDBManager&, std::string&) {
    ++asked;
    return false;
  };
  {
    TDBManager database;
    SetEngineErrorCode(0);
    EXPECT_FALSE(database.Open(path_.c_str(), false, false, false));
    EXPECT_EQ(EngineLastErrorCode(), 25);
    EXPECT_TRUE(database.password.empty());
    // Cancelling ends the opening at once, with no second prompt and no password kept.
    EXPECT_EQ(asked, 1);
  }
  EngineHooks().askPassword = [&](TDBManager&, std::string& password) {
    ++asked;
    password = "geheim123";
    return true;
  };
  {
    TDBManager database;
    ASSERT_TRUE(database.Open(path_.c_str(), false, false, false));
    EXPECT_EQ(asked, 2);
    Change(database, "neu");
    ASSERT_TRUE(database.Save());
  }
  {
    TDBManager database;
    // This is a new database object, so the password can't come from the earlier one. The save in
    // between has kept both encryption and compression.
    ASSERT_TRUE(database.Open(path_.c_str(), false, false, false));
    EXPECT_EQ(asked, 2);  // remembered for the path
    EXPECT_EQ(database.encrypted, 1);
    EXPECT_EQ(database.compressed, 1);
  }
  // The password is in no file beside the database.
  for (const std::string& name : ListFolder(folder_))
    EXPECT_EQ(ReadFile(folder_ + "/" + name).find("geheim123"), std::string::npos) << name;
}

}  // namespace
