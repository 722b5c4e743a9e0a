// Emptying and removing folder trees, waited for and in the background.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/system/kill_directory.h"

namespace fs = std::filesystem;
using vorlan_test::MakeTempDir;
using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

namespace {

// Runs KillDirectory on temporary trees and checks what is left on disk, what is asked and what is
// reported. Tree builds a folder tree with links leading out of it, Options fills in the path and
// a mask, and the tests switch on further options before the call. In the background tests the
// static Recorder::current has to point to a live Recorder before KillDirectory is called. The
// test then waits for the end report before it looks at the reports or the disk.
struct Report {
  std::string name;
  // The number of files on the list path (4 in the last test), -1 throughout on the file-by-file
  // path.
  long double total;
  // Counts the files from 1 upwards; it is -1 only in the end report.
  long double done;
};

// Collects the reports of a background deletion; Wait returns after the
// end report.
struct Recorder {
  std::mutex mutex;
  std::condition_variable ended;
  // Guarded by mutex while the deletion runs. The tests read it without the lock, but only after
  // Wait has returned true.
  std::vector<Report> reports;
  bool finished = false;
  std::function<void(const char*)> onFile;

  // The callback is a plain function and its userData has just 32 bits, so the recorder is found
  // through this pointer instead. The recorder must live until the end report has come.
  static Recorder* current;
  static void Callback(uint32_t userData, const char* fileName, long double total, long double done) {
    Recorder* r = current;
    EXPECT_EQ(userData, 77u);
    // The hook runs before the lock is taken and before the report is stored. The end report has
    // an empty name and so does not trigger it.
    if (*fileName && r->onFile) r->onFile(fileName);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->reports.push_back({fileName, total, done});
    // Both values have to be -1. File-by-file reports carry total -1 with done 1, 2, 3, so testing
    // total alone would end the wait at the first file.
    if (total == -1 && done == -1) {
      r->finished = true;
      // Notifying under the lock keeps Wait from returning, and the test from destroying the
      // condition variable, while notify_all is still at work.
      r->ended.notify_all();
    }
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers an end report that arrives before Wait is called. After 60 seconds
    // without one the result is false and the test fails instead of hanging.
    return ended.wait_for(lock, std::chrono::seconds(60), [&] { return finished; });
  }
};
Recorder* Recorder::current = nullptr;

// root/a.txt, root/b.dat, root/sub/c.txt, root/sub/deep/d.txt, a link to an
// outside folder and a link to an outside file.
struct Tree {
  // base has to stay the first member: root and outside are initialised from it in declaration
  // order.
  std::string base = MakeTempDir("kill");
  std::string root = base + "/root";
  std::string outside = base + "/outside";
  Tree() {
    fs::create_directories(root + "/sub/deep");
    fs::create_directories(outside);
    WriteFile(root + "/a.txt", "aaaa");
    WriteFile(root + "/b.dat", "bbbb");
    WriteFile(root + "/sub/c.txt", "cccc");
    WriteFile(root + "/sub/deep/d.txt", "dddd");
    WriteFile(outside + "/keep.txt", "keep");
    fs::create_directory_symlink(outside, root + "/sub/folderlink");
    // This link matches "*.txt" and is counted as a file of the tree, while its target has to
    // survive.
    fs::create_symlink(outside + "/keep.txt", root + "/filelink.txt");
  }
  // symlink_status looks at the link itself, so a link counts as present even when its target is
  // gone.
  bool Has(const std::string& relative) const { return fs::exists(fs::symlink_status(root + "/" + relative)); }
  void ExpectOutsideIntact() const {
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
    // The text alone would not show a change of mode made through one of the links.
    EXPECT_EQ(fs::status(outside + "/keep.txt").permissions() & fs::perms::others_read, fs::perms::others_read);
  }
};

TKillDirOptions Options(const std::string& path) {
  TKillDirOptions o;
  o.Path = path;
  o.Mask = "*.*";
  return o;
}

TEST(KillDirectory, MissingFolderDeletesNothingAndRecreatesOnlyWhatEndsWithASeparator) {
  const std::string base = MakeTempDir("missing");
  // A missing folder counts as success, and without Recreate not even its parent is made.
  EXPECT_TRUE(KillDirectory(Options(base + "/none/x")));
  EXPECT_FALSE(fs::exists(base + "/none"));

  // Without a closing separator the last part is taken as a name: "/made/part" yields only "made",
  // whereas "/whole/tree/" below yields both levels.
  TKillDirOptions o = Options(base + "/made/part");
  o.Recreate = true;
  EXPECT_TRUE(KillDirectory(o));
  EXPECT_TRUE(fs::is_directory(base + "/made"));
  EXPECT_FALSE(fs::exists(base + "/made/part"));

  o.Path = base + "/whole/tree/";
  EXPECT_TRUE(KillDirectory(o));
  EXPECT_TRUE(fs::is_directory(base + "/whole/tree"));
}

TEST(KillDirectory, AsksFirstAndOnlyYesDeletes) {
  const std::string empty = MakeTempDir("empty");
  std::vector<ModalContext> asked;
  // Captured by reference, so setting it to IDYES later changes what the same responder answers.
  int answer = IDNO;
  ScopedModalResponder responder([&](const ModalContext& c) {
    asked.push_back(c);
    EndDialog(c.window, answer);
  });
  TKillDirOptions o = Options(empty);
  o.Ask = true;
  EXPECT_FALSE(KillDirectory(o));  // an empty folder is asked about too
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, ModalKind::kMessageBox);
  EXPECT_EQ(asked[0].caption, "Verzeichnis löschen?");
  EXPECT_EQ(asked[0].text, "Das Verzeichnis '" + empty + "' ist nicht leer, soll es gelöscht werden?");
  // The button set sits in the lowest four bits of the type and the icon in the next four. Masking
  // each one lets further flags be added without breaking the test.
  EXPECT_EQ(asked[0].type & 0xF0u, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(asked[0].type & 0x0Fu, static_cast<UINT>(MB_YESNO));
  EXPECT_TRUE(fs::is_directory(empty));

  answer = IDYES;
  EXPECT_TRUE(KillDirectory(o));
  EXPECT_FALSE(fs::exists(empty));
}

TEST(KillDirectory, PercentInThePathIsShownAsItStands) {
  const std::string base = MakeTempDir("pct");
  // Used as part of a format string, this name would have its "%s" and "%d" replaced; the text has
  // to show them unchanged.
  const std::string odd = base + "/100%s %d";
  fs::create_directories(odd);
  std::string text;
  ScopedModalResponder responder([&](const ModalContext& c) {
    text = c.text;
    EndDialog(c.window, IDNO);
  });
  TKillDirOptions o = Options(odd);
  o.Ask = true;
  EXPECT_FALSE(KillDirectory(o));
  EXPECT_EQ(text, "Das Verzeichnis '" + odd + "' ist nicht leer, soll es gelöscht werden?");
}

// The waited-for paths: what stays of the tree afterwards.
TEST(KillDirectory, WaitedForTable) {
  struct Case {
    const char* what;
    bool fileByFile;
    int32_t secure;
    bool keepFolders;
    bool recursive;
    const char* mask;
    // Must be listed in sorted order, because it is compared with a sorted listing. It is not
    // looked at when rootLeft is false.
    std::vector<std::string> left;  // entries of the tree that remain
    bool rootLeft;
  };
  // With "*.txt" and Recursive, a.txt, filelink.txt, c.txt and d.txt go, while b.dat and the
  // folders stay. Without Recursive, c.txt and d.txt stay too. The folder link survives wherever
  // folders are kept, even under "*.*".
  const std::vector<Case> cases = {
      {"tree delete", false, 0, false, false, "*.*", {}, false},
      {"file by file, then tree delete", true, 0, false, true, "*.*", {}, false},
      {"keep folders, recursive, mask", false, 0, true, true, "*.txt",
       {"b.dat", "sub", "sub/deep", "sub/folderlink"}, true},
      {"keep folders, top level only", false, 0, true, false, "*.txt",
       {"b.dat", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.txt", "sub/folderlink"}, true},
      {"secure > 0 selects file by file, keep folders", false, 1, true, true, "*.*",
       {"sub", "sub/deep", "sub/folderlink"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    TKillDirOptions o = Options(tree.root);
    o.FileByFile = c.fileByFile;
    o.Secure = c.secure;
    o.KeepFolders = c.keepFolders;
    o.Recursive = c.recursive;
    o.Mask = c.mask;
    EXPECT_TRUE(KillDirectory(o));
    EXPECT_EQ(fs::exists(tree.root), c.rootLeft);
    if (c.rootLeft) {
      std::vector<std::string> left;
      // The iterator does not follow folder links by default, so sub/folderlink is one entry and
      // keep.txt behind it is not listed. Its order is unspecified, hence the sort.
      for (auto it = fs::recursive_directory_iterator(tree.root); it != fs::recursive_directory_iterator(); ++it) {
        left.push_back(it->path().lexically_relative(tree.root).string());
      }
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, c.left);
    }
    tree.ExpectOutsideIntact();
  }
}

TEST(KillDirectory, RecreateAfterAWaitedDeletion) {
  Tree tree;
  // The closing separator matters: without it Recreate would make only the parent folder.
  TKillDirOptions o = Options(tree.root + "/");
  o.Recreate = true;
  EXPECT_TRUE(KillDirectory(o));
  EXPECT_TRUE(fs::is_directory(tree.root));
  EXPECT_TRUE(fs::is_empty(tree.root));
  tree.ExpectOutsideIntact();
}

// A second name of a file outside the tree shows whether the file's bytes
// were overwritten before it was deleted.
TEST(KillDirectory, SecureMinusOneOverwritesOnlyFileByFile) {
  for (bool fileByFile : {false, true}) {
    SCOPED_TRACE(fileByFile);
    Tree tree;
    const std::string second = tree.base + "/second-name";
    // A hard link shares the file's data and outlives the deletion of the first name. It lies in
    // base, beside the tree, so that it is not deleted as well.
    ASSERT_EQ(link((tree.root + "/sub/c.txt").c_str(), second.c_str()), 0);
    TKillDirOptions o = Options(tree.root);
    o.Secure = -1;
    o.FileByFile = fileByFile;
    o.Recursive = true;
    EXPECT_TRUE(KillDirectory(o));
    EXPECT_FALSE(fs::exists(tree.root));
    // Overwriting replaces the four bytes "cccc" with four spaces, keeping the length; the tree
    // delete leaves them as they were.
    EXPECT_EQ(ReadFile(second), fileByFile ? "    " : "cccc");
    tree.ExpectOutsideIntact();
  }
}

TEST(KillDirectory, BackgroundTreeDeleteSendsOnlyTheEndReport) {
  Tree tree;
  Recorder recorder;
  Recorder::current = &recorder;
  TKillDirOptions o = Options(tree.root);
  o.Progress = &Recorder::Callback;
  o.UserData = 77;
  EXPECT_TRUE(KillDirectory(o));
  ASSERT_TRUE(recorder.Wait());
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].name, "");
  EXPECT_FALSE(fs::exists(tree.root));
  tree.ExpectOutsideIntact();
}

TEST(KillDirectory, BackgroundFileByFileCountsAndRecreatesAtTheEnd) {
  Tree tree;
  Recorder recorder;
  Recorder::current = &recorder;
  TKillDirOptions o = Options(tree.root + "/");
  o.FileByFile = true;
  o.Recursive = true;
  o.Recreate = true;
  o.Progress = &Recorder::Callback;
  o.UserData = 77;
  EXPECT_TRUE(KillDirectory(o));
  ASSERT_TRUE(recorder.Wait());
  // a.txt, b.dat, filelink.txt, sub/c.txt, sub/deep/d.txt; the folder link
  // is no file of the tree.
  ASSERT_EQ(recorder.reports.size(), 6u);
  // Stops before the last entry, which is the end report. The five before it carry done 1 to 5.
  for (size_t i = 0; i + 1 < recorder.reports.size(); ++i) {
    EXPECT_EQ(recorder.reports[i].total, -1);
    EXPECT_EQ(recorder.reports[i].done, static_cast<long double>(i + 1));
  }
  EXPECT_EQ(recorder.reports.back().name, "");
  // The folder is already back when the end report arrives, so recreating it has to come before
  // that report.
  EXPECT_TRUE(fs::is_directory(tree.root));
  EXPECT_TRUE(fs::is_empty(tree.root));
  tree.ExpectOutsideIntact();
}

// The list path reports every file found, also one whose deletion fails
// (here: removed by someone else in the meantime).
TEST(KillDirectory, BackgroundListPathReportsEveryFileFound) {
  Tree tree;
  Recorder recorder;
  Recorder::current = &recorder;
  // Runs inside the callback, so c.txt disappears during the first file report. Later calls find
  // nothing to remove, and the error_code overload keeps them from throwing.
  recorder.onFile = [&](const char*) {
    std::error_code ignored;
    fs::remove(tree.root + "/sub/c.txt", ignored);
  };
  TKillDirOptions o = Options(tree.root);
  o.KeepFolders = true;
  o.Recursive = true;
  o.Mask = "*.txt";
  o.Progress = &Recorder::Callback;
  o.UserData = 77;
  EXPECT_TRUE(KillDirectory(o));
  ASSERT_TRUE(recorder.Wait());
  ASSERT_EQ(recorder.reports.size(), 5u);  // a.txt, filelink.txt, c.txt, d.txt, end
  std::vector<std::string> names;
  for (size_t i = 0; i < 4; ++i) {
    // The total is 4 from the first report on, so the list is complete before deletion starts, and
    // it does not shrink when c.txt vanishes.
    EXPECT_EQ(recorder.reports[i].total, 4);
    EXPECT_EQ(recorder.reports[i].done, static_cast<long double>(i + 1));
    names.push_back(fs::path(recorder.reports[i].name).filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt", "d.txt", "filelink.txt"}));
  EXPECT_TRUE(tree.Has("b.dat"));
  EXPECT_TRUE(tree.Has("sub/deep"));
  tree.ExpectOutsideIntact();
}

}  // namespace
