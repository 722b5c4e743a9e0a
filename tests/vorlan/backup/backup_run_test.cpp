// Backup runs through the dialog, answered by the responder: the worker's
// targets, questions, summary, error file and zip volumes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/backup/backup_fixture.h"
#include "vorlan/backup/backup.h"

namespace {

using vorlan_test::ListFolder;
using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

struct Box {
  std::string caption;
  std::string text;
};

// Gives each test a fresh directory with a source and a target folder, and runs the real dialog
// and worker on them. Backup does the driving; the tests only set controls, answer boxes and look
// at the files left behind.
class BackupRun : public testing::Test {
 protected:
  // The error file, the free-space figure and the volume limit are set through global functions
  // and outlive a test. Setting them here undoes what an earlier test changed, such as a free
  // space of 5 bytes or a limit of 2 files.
  void SetUp() override {
    dir_ = vorlan_test::MakeTempDir("backup");
    source_ = dir_ + "/Daten/";
    target_ = dir_ + "/Sicherung/";
    WriteProfileStringA("SHELL", "OPENER", "true");
    SetBackupErrorFileForTests(dir_ + "/error.txt");
    SetBackupFreeBytesForTests(-2);
    SetZipVolumeFileLimit(65000);
  }
  void TearDown() override { SetBackupErrorFileForTests(""); }

  // A failed ASSERT in here leaves only this helper; the test is marked as failed but carries on.
  void File(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteFile(path, bytes));
  }

  // Opens the dialog on entries, lets configure set its controls, presses
  // Start, waits for the worker and leaves with OK. answer gives each
  // message box's button (IDOK when it returns 0).
  std::vector<Box> Backup(const std::vector<std::string>& entries,
                          const std::function<void(TBackupDialog&)>& configure,
                          const std::function<int(const Box&)>& answer = nullptr) {
    // The array holds pointers into the strings of entries, which therefore must not change while
    // the dialog is in use.
    std::vector<const char*> names;
    for (const std::string& entry : entries) names.push_back(entry.c_str());
    const std::string ini = dir_ + "/";
    TBackupDialog dialog(nullptr, static_cast<int>(names.size()), names.data(), true, ini.c_str(),
                         nullptr, "", -1);
    dialog.Settings.BACKUPPATH = target_;
    std::vector<Box> boxes;
    // One responder serves both the dialog and its message boxes. The dialog's branch stays active
    // from Start to OK, so a box raised in between calls the responder again from inside it; boxes
    // keeps them in the order they appeared.
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes.push_back({context.caption, context.text});
        const int button = answer ? answer(boxes.back()) : 0;
        EndDialog(context.window, button ? button : IDOK);
        return;
      }
      if (context.templateName != "BACKUP_DIALOG") return;
      HWND window = context.window;
      if (configure) configure(dialog);
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(TBackupDialog::kStart, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, TBackupDialog::kStart)));
      // Messages must keep flowing while the worker runs, or its boxes could not be answered.
      // Having no worker also ends the wait, which covers a Start that was turned down.
      PumpMessagesUntil([&] {
        TCopyThread* worker = CurrentCopyThread.load();
        return !worker || worker->GetStatus() == TThread::Finished;
      });
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    });
    dialog.Execute();
    return boxes;
  }

  static void Check(TBackupDialog& dialog, int id, bool on) {
    CheckDlgButton(dialog.HWindow, id, on ? BST_CHECKED : BST_UNCHECKED);
  }
  // CheckDlgButton changes one button and leaves the rest of the group alone, so copy mode has to
  // be switched off by hand.
  static void ZipMode(TBackupDialog& dialog, const char* maxSize) {
    Check(dialog, TBackupDialog::kCopyMode, false);
    Check(dialog, TBackupDialog::kZipMode, true);
    SetDlgItemTextA(dialog.HWindow, TBackupDialog::kZipSize, maxSize);
  }

  std::string dir_, source_, target_;
};

// A folder entry keeps its own name below the target (Daten/x.txt), while a file entry lands
// directly in it (b.bak). The filter ignores case, so alt.BAK is dropped, and "txt2" does not
// match x.txt. The dropped file is not counted either: x.txt, a.doc and b.bak make the 3 in the
// summary.
TEST_F(BackupRun, CopyModeMapsFolderAndFileEntriesAndHonoursTheIgnoreFilter) {
  File(source_ + "x.txt", "x");
  File(source_ + "Briefe/a.doc", "a");
  File(source_ + "alt.BAK", "old");
  File(dir_ + "/einzeln/b.bak", "b");
  const auto boxes = Backup({source_, dir_ + "/einzeln/b.bak"}, [](TBackupDialog& d) {
    SetDlgItemTextA(d.HWindow, TBackupDialog::kIgnoreFilter, "bak; txt2");
  });
  EXPECT_EQ(ReadFile(target_ + "Daten/x.txt"), "x");
  EXPECT_EQ(ReadFile(target_ + "Daten/Briefe/a.doc"), "a");
  EXPECT_EQ(ReadFile(target_ + "b.bak"), "b");  // the filter leaves file entries alone
  EXPECT_FALSE(std::filesystem::exists(target_ + "Daten/alt.BAK"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Info:");
  // The literal is split after \xFC because the following "b" is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(boxes[0].text,
            "Der Vorgang wurde beendet!\r\nAnzahl an Quelldateien:3, davon wurden 3 Dateien kopiert, 0 "
            "Dateien wurden aufgrund des Dateidatums \xFC" "bersprungen.");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/error.txt"));
  // The settings were saved by Start and OK.
  EXPECT_NE(ReadFile(dir_ + "/Backup.Ini").find("IGNOREFILTER=bak| txt2"), std::string::npos);
}

TEST_F(BackupRun, NamesTooLongToReadAreReportedNotPassedOver) {
  File(source_ + "latin\xFC.txt", "L");  // Latin-1 bytes on disk: backed up under them
  // 100 bytes of 0xFC plus ".txt" make a name of 104 bytes, which cannot be read, while the short
  // name with the same byte is copied. The run still completes; the skipped name shows up as a
  // second box and a line in the error file.
  File(source_ + std::string(100, '\xFC') + ".txt", "X");
  const auto boxes = Backup({source_}, nullptr);
  EXPECT_EQ(ReadFile(target_ + "Daten/latin\xFC.txt"), "L");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Es sind Fehler aufgetreten!");
  EXPECT_EQ(ReadFile(dir_ + "/error.txt"),
            "\r\nNicht gesichert: 1 Name(n) unter '" + source_ + "' sind zu lang, um sie zu lesen.");
}

// Both files are written anew in each pass, so an answer cannot profit from the one before. No and
// Cancel both keep the old file; they differ in the summary, since No lets the run finish and
// Cancel breaks it off.
TEST_F(BackupRun, OverwriteQuestion) {
  const int answers[] = {IDYES, IDNO, IDCANCEL};
  for (int answer : answers) {
    SCOPED_TRACE(answer);
    File(source_ + "a.txt", "new");
    File(target_ + "a.txt", "old");
    const auto boxes = Backup(
        {source_ + "a.txt"}, [](TBackupDialog& d) { Check(d, TBackupDialog::kOverwritePrompt, true); },
        [&](const Box& box) { return box.caption == "Frage:" ? answer : 0; });
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Die Datei " + target_ + "a.txt existiert bereits! \xDC" "berschreiben?");
    EXPECT_EQ(ReadFile(target_ + "a.txt"), answer == IDYES ? "new" : "old");
    // 26 characters are the 18 of "Der Vorgang wurde " plus eight more: "beendet!" in full, or
    // "abgebroc" from the longer word.
    EXPECT_EQ(boxes[1].text.substr(0, 26), answer == IDCANCEL ? "Der Vorgang wurde abgebro" + std::string("c")
                                                              : "Der Vorgang wurde beendet!");
  }
}

TEST_F(BackupRun, DateTestComparesDosDateTimeAndSize) {
  struct Case {
    const char* name;
    time_t targetOffset;
    const char* targetBytes;
    bool copied;
  };
  setenv("TZ", "Europe/Berlin", 1);  // the DOS times are local times
  tzset();
  const time_t base = 1166956800;  // 2006-12-24 10:40:00 UTC, an even second
  // DOS times count in steps of two seconds. With an even base, one second more falls in the same
  // step and the file is skipped, while two seconds less is a step older and gets copied. At equal
  // times a different size, 6 bytes against 4, is enough to copy; a newer target is left alone.
  const Case cases[] = {
      {"target a day newer", 86400, "same", false},
      {"same time, other size", 0, "longer", true},
      {"same time and size", 0, "same", false},
      {"target two seconds older", -2, "same", true},
      {"within one two-second step", 1, "same", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File(source_ + "a.txt", "same");
    File(target_ + "a.txt", c.targetBytes);
    const utimbuf sourceTime{base, base};
    const utimbuf targetTime{base + c.targetOffset, base + c.targetOffset};
    // The times are set after both files are written, because writing would replace them with the
    // current time.
    ASSERT_EQ(utime((source_ + "a.txt").c_str(), &sourceTime), 0);
    ASSERT_EQ(utime((target_ + "a.txt").c_str(), &targetTime), 0);
    const auto boxes =
        Backup({source_ + "a.txt"}, [](TBackupDialog& d) { Check(d, TBackupDialog::kFileDate, true); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.copied ? "1 Dateien kopiert, 0 Dateien" : "0 Dateien kopiert, 1 Dateien"),
              std::string::npos)
        << boxes[0].text;
  }
}

TEST_F(BackupRun, FullDiskKeepsTheEarlierBackupAndReportsIt) {
  File(source_ + "big.bin", std::string(300000, 'n'));
  File(target_ + "big.bin", "earlier backup");
  // A write beyond the file size limit raises SIGXFSZ, which by default kills the process.
  // Ignored, it lets the write fail with an error, so 300,000 bytes against a limit of 100,000
  // behave like a disk that fills up midway.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  // Enough free space: the write error is logged; silent mode off asks.
  SetBackupFreeBytesForTests(1e12L);
  auto boxes = Backup({source_ + "big.bin"}, [](TBackupDialog& d) { Check(d, TBackupDialog::kSilent, false); },
                      [](const Box& box) { return box.caption == "Fehler!" ? IDYES : 0; });
  // The limit goes back before the checks, because a failing ASSERT leaves the test at once and
  // would keep it in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(ReadFile(target_ + "big.bin"), "earlier backup");
  // Only the earlier backup may be in the folder: the broken attempt leaves no partial file behind
  // under another name.
  EXPECT_EQ(ListFolder(target_), std::vector<std::string>{"big.bin"});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Fehler!");
  // rfind with position 0 tests for a prefix; whatever follows the colon is left open.
  EXPECT_EQ(boxes[0].text.rfind("\r\nFehler beim Schreiben der Zieldatei '" + target_ + "big.bin':", 0), 0u);
  EXPECT_EQ(boxes[2].text, "Es sind Fehler aufgetreten!");
  const std::string log = ReadFile(dir_ + "/error.txt");
  EXPECT_EQ(log.rfind("\r\nFehler beim Schreiben der Zieldatei '" + target_ + "big.bin':", 0), 0u);

  // Not enough space: the disk question; No ends the run.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // With 5 bytes reported free, the same failed write leads to the disk question, which quotes
  // that figure, instead of the write error.
  SetBackupFreeBytesForTests(5);
  boxes = Backup({source_ + "big.bin"}, nullptr, [](const Box& box) { return box.caption == "Fehler!" ? IDNO : 0; });
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text.rfind("Auf dem Ziellaufwerk steht nicht mehr gen\xFCgend Speicherplatz (5 Byte)", 0), 0u);
  EXPECT_EQ(boxes[1].text.substr(0, 30), "Der Vorgang wurde abgebrochen!");
  EXPECT_EQ(ReadFile(target_ + "big.bin"), "earlier backup");
}

TEST_F(BackupRun, ZipVolumesBySizeAndCount) {
  // Random bytes hardly compress, so each 600,000-byte file keeps its size and two would need
  // about 1.2 million bytes in one volume. The fixed seed gives the same bytes in every run.
  std::mt19937 random(7);
  for (const char* name : {"1.bin", "2.bin", "3.bin"}) {
    std::string bytes(600000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    File(source_ + name, bytes);
  }
  File(target_ + "backup4.zip", "stale volume of a longer run");
  File(target_ + "backup.zip", "old");
  // The read-only backup.zip must be replaced all the same, and without an error box.
  ASSERT_EQ(chmod((target_ + "backup.zip").c_str(), 0444), 0);
  const auto boxes = Backup({source_}, [](TBackupDialog& d) { ZipMode(d, "1"); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("3 Dateien kopiert"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(ListFolder(target_),
            (std::vector<std::string>{"backup.zip", "backup2.zip", "backup3.zip", "backup4.zip"}));
  for (const char* volume : {"backup.zip", "backup2.zip", "backup3.zip"}) {
    SCOPED_TRACE(volume);
    EXPECT_EQ(backup_test::RunCommand({"unzip", "-tq", target_ + volume}).status, 0);
    const auto rows = backup_test::PythonEntries(target_ + volume);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][6], "ok");
  }
  EXPECT_EQ(ReadFile(target_ + "backup4.zip"), "stale volume of a longer run");

  // Now the count decides: with the size field empty, three files at two per volume give one
  // volume of two and one of one. The target is cleared first, so that volumes from the first run
  // do not show in the listing.
  SetZipVolumeFileLimit(2);
  std::filesystem::remove_all(target_);
  Backup({source_}, [](TBackupDialog& d) { ZipMode(d, ""); });
  EXPECT_EQ(ListFolder(target_), (std::vector<std::string>{"backup.zip", "backup2.zip"}));
  EXPECT_EQ(backup_test::PythonEntries(target_ + "backup.zip").size(), 2u);
}

TEST_F(BackupRun, DriveLetterTargetIsRefused) {
  File(source_ + "a.txt", "a");
  target_ = "A:\\";
  const auto boxes = Backup({source_ + "a.txt"}, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Ung\xFCltiger Zielpfad!");
  // The path is relative: had the drive letter been taken for an ordinary name, a folder "A:"
  // would appear in the working directory.
  EXPECT_FALSE(std::filesystem::exists("A:"));
}

TEST_F(BackupRun, PowerOffAfterAFinishedRunShowsWhyItCannot) {
  File(source_ + "a.txt", "a");
  const auto boxes = Backup({source_ + "a.txt"}, [](TBackupDialog& d) { Check(d, TBackupDialog::kPowerOff, true); });
  ASSERT_EQ(boxes.size(), 1u);  // no summary: the run finished and power-off was asked
  EXPECT_FALSE(boxes[0].text.empty());
}

// This test starts no run. The responder reads the controls while the dialog exists, stores them
// in locals and closes it; the checks follow after Execute, when the window is gone.
TEST_F(BackupRun, DialogShowsSettingsAndSizeSummary) {
  File(source_ + "a.bin", std::string(1000000, 'a'));
  File(source_ + "b.bin", std::string(500000, 'b'));
  const std::string entry = source_;
  const char* names[] = {entry.c_str(), "/nicht/da.txt"};
  const std::string ini = dir_ + "/";
  TBackupDialog dialog(nullptr, 2, names, true, ini.c_str(), nullptr, "", -1);
  std::string summary, zipSize;
  bool cancelEnabled = true, compareEnabled = true;
  int listed = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    char text[256] = "";
    GetDlgItemTextA(context.window, TBackupDialog::kSummary, text, sizeof text);
    summary = text;
    GetDlgItemTextA(context.window, TBackupDialog::kZipSize, text, sizeof text);
    zipSize = text;
    listed = static_cast<int>(SendDlgItemMessageA(context.window, TBackupDialog::kEntryList, LB_GETCOUNT, 0, 0));
    cancelEnabled = IsWindowEnabled(GetDlgItem(context.window, IDCANCEL));
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(TBackupDialog::kZipMode, BN_CLICKED), 0);
    CheckDlgButton(context.window, TBackupDialog::kCopyMode, BST_UNCHECKED);
    CheckDlgButton(context.window, TBackupDialog::kZipMode, BST_CHECKED);
    // CheckDlgButton sends no click to the dialog, so the message is sent by hand once both
    // buttons show zip mode. Only then is the state of the compare control read.
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(TBackupDialog::kZipMode, BN_CLICKED), 0);
    compareEnabled = IsWindowEnabled(GetDlgItem(context.window, TBackupDialog::kCompare));
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);  // the close box
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // 1,000,000 and 500,000 bytes give 1,500 MB, with a decimal comma and a million bytes to the MB.
  // The missing file counts neither as an entry nor as a file.
  EXPECT_EQ(summary, "1 Eintr\xE4ge, 2 Dateien,  Gr\xF6\xDF" "e: 1,500 MB");
  EXPECT_EQ(listed, 1);  // the missing file stays in the settings but is not shown
  EXPECT_EQ(dialog.Settings.Files.size(), 2u);
  EXPECT_EQ(zipSize, "");
  EXPECT_FALSE(cancelEnabled);
  EXPECT_FALSE(compareEnabled);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Backup.Ini"));  // closing saves nothing
}

}  // namespace
