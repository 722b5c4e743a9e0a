// Zip volumes and zip extraction, checked with Info-ZIP's unzip and
// Python's zipfile as readers from outside the project.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/backup/backup_fixture.h"
#include "vorlan/backup/backup.h"

namespace {

using backup_test::PythonEntries;
using backup_test::RunCommand;
using vorlan_test::ListFolder;
using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

// Entry names are checked first, then written volumes, then extraction, with results judged by
// return codes, by the bytes on disk and by listings of a temporary folder, where a forgotten
// temporary file would show up. The writing tests also repeat a run with one file system call
// after another failing. The Extraction fixture supplies a worker and a target folder. Its
// archives come from a Python script when they are well formed and from MakeRawArchive, or edits
// of its bytes, when they are not. Extraction depends on the global CurrentCopyThread: with it
// null the call reports kZipCancelled.
TEST(ZipEntryName, NeverAbsoluteNeverClimbing) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Daten\\a.txt", "Daten/a.txt"},
      {"/home/u/Daten/a.txt", "home/u/Daten/a.txt"},
      {"\\\\server\\share\\a.txt", "server/share/a.txt"},
      {"/a/./b/../c.txt", "a/b/c.txt"},
      {"rel\\x.txt", "rel/x.txt"},
  };
  // Dot parts are dropped, not resolved: "/a/./b/../c.txt" becomes "a/b/c.txt", while resolving
  // ".." would give "a/c.txt".
  for (const auto& [path, stored] : cases) EXPECT_EQ(ZipEntryName(path, true), stored) << path;
}

TEST(ZipFiles, ArchiveIsReadableOutsideWithNamesModesAndDates) {
  const std::string dir = vorlan_test::MakeTempDir("zip");
  const std::string plain = dir + "/notiz.txt";
  // The literal is split after \xFC because a hex escape takes in the hex digits behind it, and
  // "be" would count as such. The %s has to arrive in the archive unchanged, which fails if the
  // name is ever used as a format.
  const std::string umlaut = dir + "/\xC4rger \xFC" "ber %s.txt";  // Windows-1252 name
  ASSERT_TRUE(WriteFile(plain, std::string(100000, 'x')));
  // The file is created under the converted name, while the zip call below gets the Windows-1252
  // bytes, so the writer has to do the same conversion to find it.
  ASSERT_TRUE(WriteFile(NativeFileName(umlaut.c_str()), "inhalt"));
  ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
  const std::string archive = dir + "/out.zip";
  const char* files[] = {plain.c_str(), umlaut.c_str()};
  ASSERT_TRUE(ZipFileList(archive.c_str(), 2, files));

  EXPECT_EQ(RunCommand({"unzip", "-tq", archive}).status, 0);
  const auto rows = PythonEntries(archive);
  ASSERT_EQ(rows.size(), 2u);
  // Stored names carry the path of the temporary folder without its leading slash, so the expected
  // prefix is made with the function tested above.
  const std::string folder = ZipEntryName(dir, false);
  EXPECT_EQ(rows[0][0], folder + "/notiz.txt");
  EXPECT_EQ(rows[0][1], "0");
  EXPECT_EQ(rows[0][2], "3");          // made by Unix
  EXPECT_EQ(rows[0][3], "0o100640");   // a regular file with its permission bits
  EXPECT_EQ(rows[0][5], "100000");
  EXPECT_EQ(rows[0][6], "ok");
  EXPECT_EQ(rows[1][0], folder + "/\xC3\x84rger \xC3\xBC" "ber %s.txt");  // UTF-8 in the archive
  EXPECT_EQ(rows[1][1], "1");          // with the UTF-8 flag
  // The DOS date is the file's local last-write time.
  uint32_t dos = 0;
  ASSERT_EQ(GetFileDosTime(plain.c_str(), nullptr, &dos), 1);
  char date[32];
  // The date is the upper half of the value: 7 bits of years since 1980, 4 of month, 5 of day. An
  // upper half of 0x34B1 gives 26, 5 and 17, so 2006-05-17. The year needs no mask, as the shift
  // by 25 leaves just its 7 bits.
  snprintf(date, sizeof date, "%04u-%02u-%02u", 1980 + (dos >> 25), (dos >> 21) & 15, (dos >> 16) & 31);
  EXPECT_EQ(rows[0][4].substr(0, 10), date);
  // The two inputs and the archive make three.
  EXPECT_EQ(ListFolder(dir).size(), 3u);  // no temporary file stays
}

// One archive stays open over two calls. The second call is aborted, and its entry must vanish
// without harming the first.
TEST(ZipFiles, CutEntryIsLeftOutOfTheFinishedVolume) {
  const std::string dir = vorlan_test::MakeTempDir("zip");
  const std::string a = dir + "/a.txt", b = dir + "/b.txt";
  ASSERT_TRUE(WriteFile(a, "first"));
  ASSERT_TRUE(WriteFile(b, std::string(50000, 'b')));
  const std::string archive = dir + "/v.zip";
  TZipArchive* holder = nullptr;
  const char* first[] = {a.c_str()};
  // This call fills holder, and the next one passes it again to add to the same archive.
  ASSERT_TRUE(ZipFiles(archive.c_str(), 1, first, &holder, true));
  // The abort flag is set before the second call starts, so b.txt is the entry that gets cut, and
  // its path comes back in cut.
  std::atomic<int> abort{1};
  std::string cut;
  const char* second[] = {b.c_str()};
  EXPECT_FALSE(ZipFiles(archive.c_str(), 1, second, &holder, true, &abort, &cut));
  EXPECT_EQ(cut, b);
  EXPECT_FALSE(std::filesystem::exists(archive));  // nothing under the name before it is whole
  // Closing is what puts the archive under its name, with the entry that was completed before the
  // abort.
  ASSERT_TRUE(CloseZip(holder));
  EXPECT_EQ(RunCommand({"unzip", "-tq", archive}).status, 0);
  const auto rows = PythonEntries(archive);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], ZipEntryName(a, true));
  EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"a.txt", "b.txt", "v.zip"}));
}

// A first run without faults counts the file system calls. Then the same job is repeated with call
// 1, 2 and so on failing, so a new call in the writer is covered without changing the test.
TEST(ZipFiles, AnyFailedWriteLeavesNeitherVolumeNorTemporary) {
  const std::string dir = vorlan_test::MakeTempDir("zip");
  const std::string a = dir + "/a.bin";
  ASSERT_TRUE(WriteFile(a, std::string(200000, 'q')));
  const std::string archive = dir + "/v.zip";
  const char* files[] = {a.c_str()};
  int calls = 0;
  {
    vorlan_test::TFaultyFileSystem counting;
    ASSERT_TRUE(ZipFileList(archive.c_str(), 1, files));
    calls = counting.Count();
  }
  // Later failures are compared with these bytes even if a run in between succeeded and replaced
  // the volume, so equal input has to give equal archives.
  const std::string good = ReadFile(archive);
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    bool ok;
    {
      vorlan_test::TFaultyFileSystem faulty;
      faulty.FailCall(k);
      ok = ZipFileList(archive.c_str(), 1, files);
    }
    // A run may succeed although one call failed, so the old bytes are demanded just of failed
    // runs. The folder listing below holds for both outcomes.
    if (!ok) {
      EXPECT_EQ(ReadFile(archive), good);  // the old volume stays as it was
    }
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"a.bin", "v.zip"}));
  }
  // With the old volume gone, a failed run must leave nothing under the name.
  ASSERT_EQ(unlink(archive.c_str()), 0);
  {
    vorlan_test::TFaultyFileSystem faulty;
    faulty.FailCall(3);  // a write of the volume
    EXPECT_FALSE(ZipFileList(archive.c_str(), 1, files));
  }
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"a.bin"});
}

// Fixture whose worker_ lives as long as the test. SetUp chooses target_ but does not create it,
// so most tests here also show that extraction makes the folder itself.
class Extraction : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = vorlan_test::MakeTempDir("unzip");
    target_ = dir_ + "/Ziel";
  }
  // Builds an archive whose entries contain their own names as text, which the tests compare after
  // extraction. The running number keeps several archives of one test apart: in1.zip, in2.zip.
  // EXPECT is used because ASSERT needs a function returning void.
  std::string Archive(const std::vector<std::string>& names) {
    const std::string path = dir_ + "/in" + std::to_string(++made_) + ".zip";
    std::vector<std::string> argv = {"python3", backup_test::ZipCheck(), "make", path};
    argv.insert(argv.end(), names.begin(), names.end());
    EXPECT_EQ(RunCommand(argv).status, 0);
    return path;
  }
  backup_test::CurrentWorker worker_;
  std::string dir_, target_;
  int made_ = 0;
};

TEST_F(Extraction, KeepsOrDropsFoldersAndRestoresDates) {
  const std::string archive = Archive({"Daten/", "Daten/a.txt", "b.txt"});
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), 0);
  EXPECT_EQ(ReadFile(target_ + "/Daten/a.txt"), "Daten/a.txt");
  EXPECT_EQ(ReadFile(target_ + "/b.txt"), "b.txt");
  struct stat info;
  ASSERT_EQ(stat((target_ + "/Daten/a.txt").c_str(), &info), 0);
  struct tm local;
  localtime_r(&info.st_mtime, &local);
  // tm_year counts from 1900, so 106 is 2006. The hour is compared in local time, so the entry's
  // time has to be read as local too.
  EXPECT_EQ(local.tm_year, 106);
  EXPECT_EQ(local.tm_hour, 10);

  const std::string flat = dir_ + "/Flach/";  // a trailing separator changes nothing
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), flat.c_str(), false, true), 0);
  // Without folders "Daten/a.txt" lands as "a.txt", and the entry "Daten/" leaves nothing behind.
  EXPECT_EQ(ListFolder(dir_ + "/Flach"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(Extraction, ExistingFileIsKeptWithoutOverwrite) {
  const std::string archive = Archive({"a.txt", "c.txt"});
  ASSERT_TRUE(CreateFolderPath((target_ + "/").c_str()));
  ASSERT_TRUE(WriteFile(target_ + "/a.txt", "mine"));
  // Skipping an existing file is no error: the result is 0 and the following entry is still
  // extracted.
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, false), 0);
  EXPECT_EQ(ReadFile(target_ + "/a.txt"), "mine");
  EXPECT_EQ(ReadFile(target_ + "/c.txt"), "c.txt");
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), 0);
  EXPECT_EQ(ReadFile(target_ + "/a.txt"), "a.txt");
}

TEST_F(Extraction, NothingLeavesTheTargetFolder) {
  const char* hostile[] = {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "a\\..\\..\\evil.txt",
                           "C:\\evil.txt", "\\\\server\\evil.txt", "a/..", "a/."};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    const std::string archive = dir_ + "/hostile.zip";
    // The good entry comes first, so the refusal is met in the middle of the work: ok.txt stays in
    // the target although the call returns kZipUnusable.
    ASSERT_TRUE(backup_test::MakeRawArchive(archive, {{"ok.txt", "ok"}, {name, "evil"}}));
    EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), kZipUnusable);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/evil.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt"));
  EXPECT_EQ(ListFolder(target_), std::vector<std::string>{"ok.txt"});

  // A link already in the target is neither followed as a folder nor as a file.
  const std::string outside = dir_ + "/outside";
  ASSERT_TRUE(CreateFolderPath((outside + "/").c_str()));
  ASSERT_EQ(symlink(outside.c_str(), (target_ + "/sub").c_str()), 0);
  // The link points at a file that does not exist yet. Writing through it, or through the folder
  // link, would create something in outside, so an empty listing there proves that neither was
  // followed.
  ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (target_ + "/link.txt").c_str()), 0);
  const std::string linked = Archive({"sub/x.txt", "link.txt"});
  EXPECT_EQ(ExtractZipArchive(linked.c_str(), target_.c_str(), true, true), kZipUnusable);
  EXPECT_TRUE(ListFolder(outside).empty());
  const std::string file = Archive({"link.txt"});
  EXPECT_EQ(ExtractZipArchive(file.c_str(), target_.c_str(), true, true), 0);
  EXPECT_TRUE(ListFolder(outside).empty());
  EXPECT_EQ(ReadFile(target_ + "/link.txt"), "link.txt");  // the link was replaced by the file

  // A name of 261 characters is reported as unusable, not as a failed write.
  EXPECT_EQ(ExtractZipArchive(Archive({std::string(261, 'n')}).c_str(), target_.c_str(), true, true),
            kZipUnusable);
}

TEST_F(Extraction, OldVolumesWithBackslashesAndWindows1252Names) {
  const std::string archive = dir_ + "/old.zip";
  // The backslash has to act as a folder separator and the byte C4 has to become the UTF-8 pair C3
  // 84.
  ASSERT_TRUE(backup_test::MakeRawArchive(archive, {{"Daten\\\xC4rger.txt", "alt"}}));
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), 0);
  EXPECT_EQ(ReadFile(target_ + "/Daten/\xC3\x84rger.txt"), "alt");
}

TEST_F(Extraction, DamagedArchivesGiveCleanNegativeCodes) {
  const std::string good = Archive({"a.txt", "b.txt"});
  const std::string bytes = ReadFile(good);
  // Signature 4, version 2, flags 2, method 2, time 2 and date 2 bytes come before it, 14 in sum.
  const size_t crcAt = 14;  // the first local header's CRC
  std::string badCrc = bytes;
  // XOR with a value other than zero is certain to change the byte, whatever the CRC was.
  badCrc[crcAt] = static_cast<char>(badCrc[crcAt] ^ 0x55);
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The cut falls ten bytes into the first central record, so the end record is missing as well.
  std::string cutCentral = bytes.substr(0, central + 10);
  std::string hugeCount = bytes;
  const size_t end = bytes.rfind("PK\x05\x06");
  // The end record holds the entry count twice, for this disk at 8 and in total at 10. Both now
  // say 65535 while the archive has two entries.
  hugeCount[end + 10] = hugeCount[end + 11] = '\xFF';
  hugeCount[end + 8] = hugeCount[end + 9] = '\xFF';
  for (const auto& [name, damaged] : std::vector<std::pair<std::string, std::string>>{
           {"truncated", bytes.substr(0, bytes.size() / 2)},
           {"central directory cut", cutCentral},
           {"bad crc", badCrc},
           {"entry count", hugeCount},
           {"empty", ""}}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/damaged.zip";
    ASSERT_TRUE(WriteFile(path, damaged));
    const std::string into = dir_ + "/D" + name;
    EXPECT_LT(ExtractZipArchive(path.c_str(), into.c_str(), true, true), 0);
    // A name starting with a dot would be a leftover temporary file.
    for (const std::string& file : ListFolder(into)) EXPECT_EQ(file[0] == '.', false) << file;
  }
  // A bad CRC leaves no file under the entry's name.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Dbad crc/a.txt"));
}

// Overwrites four bytes in place, lowest first: 0x7FFFFFFF becomes FF FF FF 7F. The string must
// already reach to at + 3.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// An archive of one entry "a00.bin" whose central record is listed count
// times ("a00.bin", "a01.bin", ...), each pointing at the same local data.
std::string ListedManyTimes(const std::string& path, const std::string& body, int count) {
  EXPECT_TRUE(backup_test::MakeRawArchive(path, {{"a00.bin", body}}));
  const std::string bytes = ReadFile(path);
  const size_t central = bytes.find("PK\x01\x02"), end = bytes.rfind("PK\x05\x06");
  // With one entry, the bytes from the central signature to the end record are exactly one central
  // record.
  const std::string record = bytes.substr(central, end - central);
  std::string out = bytes.substr(0, central);
  for (int i = 0; i < count; ++i) {
    std::string copy = record;
    // The name follows the 46 fixed bytes of the record, and its second and third characters are
    // the digits: i = 13 gives "a13.bin". Two digits limit count to 100.
    copy[46 + 1] = static_cast<char>('0' + i / 10);
    copy[46 + 2] = static_cast<char>('0' + i % 10);
    out += copy;
  }
  std::string tail = bytes.substr(end);
  // Both counts and the directory size at 12 must match the copies. The directory's offset stays
  // right because it still starts at the same byte.
  Put16(tail, 8, static_cast<uint16_t>(count));
  Put16(tail, 10, static_cast<uint16_t>(count));
  Put32(tail, 12, static_cast<uint32_t>(record.size() * count));
  return out + tail;
}

// Reports little free space on every file system.
class TNearlyFull : public vorlan_test::TFaultyFileSystem {
 public:
  bool FreeBytes(const std::string&, uint64_t& out) override {
    // 64 MiB and 1,000 bytes. The body needs 1 MiB, so it is refused only if the margin kept free
    // is above 63 MiB.
    out = (uint64_t{64} << 20) + 1000;
    return true;
  }
};

// Bounds of extraction, each checked before anything is written: entries
// whose packed data overlap, a plain size that its packed size cannot
// give, and more than the target's free space less a margin.
TEST_F(Extraction, BombsAndOverfullTargetsWriteNothing) {
  const std::string body(1 << 20, '\0');
  const std::string path = dir_ + "/bomb.zip";
  const std::string once = ListedManyTimes(path, body, 1);
  std::string inflated = once;
  // Offset 24 of the central record is the plain size, now 2 GiB less one byte. The local header
  // keeps the true one.
  Put32(inflated, inflated.find("PK\x01\x02") + 24, 0x7FFFFFFF);  // the plain size
  struct Case {
    const char* name;
    std::string bytes;
    bool full;
  };
  for (const Case& c : std::vector<Case>{{"16 entries over one body", ListedManyTimes(path, body, 16), false},
                                         {"declared plain size", inflated, false},
                                         {"no room", once, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const std::string into = dir_ + "/B" + c.name;
    // The small disk is in force for one pass of the loop, and just in the case that asks for it.
    std::unique_ptr<TNearlyFull> full(c.full ? new TNearlyFull : nullptr);
    EXPECT_EQ(ExtractZipArchive(path.c_str(), into.c_str(), true, true), kZipUnusable);
    EXPECT_TRUE(ListFolder(into).empty());
  }
  // The same body, listed once and with enough room, extracts. The refusals above are therefore
  // due to the bounds and not to the archive builder.
  ASSERT_TRUE(WriteFile(path, once));
  EXPECT_EQ(ExtractZipArchive(path.c_str(), target_.c_str(), true, true), 0);
  EXPECT_EQ(ReadFile(target_ + "/a00.bin"), body);
}

TEST_F(Extraction, WithoutWorkerEveryExtractionIsCancelled) {
  // Cleared after the fixture has set up its worker. Building the archive does not need one,
  // extracting does.
  CurrentCopyThread = nullptr;
  const std::string archive = Archive({"a.txt"});
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), kZipCancelled);
  EXPECT_FALSE(std::filesystem::exists(target_ + "/a.txt"));
}

TEST_F(Extraction, FailedWriteLeavesNoFile) {
  const std::string archive = Archive({"a.txt"});
  vorlan_test::TFaultyFileSystem faulty;
  // The archive is finished before the faulty file system exists, so call 1 belongs to the
  // extraction.
  faulty.FailCall(1);
  EXPECT_EQ(ExtractZipArchive(archive.c_str(), target_.c_str(), true, true), kZipWriteFailed);
  EXPECT_TRUE(ListFolder(target_).empty());
}

}  // namespace

namespace {

TEST(ZipFiles, FileOfFourGigabytesTakesZip64) {
  const std::string dir = vorlan_test::MakeTempDir("zip64");
  const std::string big = dir + "/sparse.bin";
  {
    FILE* file = fopen(big.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Seeking to 4,294,967,296 and writing one byte gives a size of 4,294,967,297, above the
    // 4,294,967,295 that a 32-bit size field can hold. The holes take hardly any disk space.
    ASSERT_EQ(fseeko(file, (off_t{1} << 32), SEEK_SET), 0);  // 4 GiB of holes, then one byte
    fputc('x', file);
    fclose(file);
  }
  const std::string archive = dir + "/big.zip";
  const char* files[] = {big.c_str()};
  ASSERT_TRUE(ZipFileList(archive.c_str(), 1, files));
  unlink(big.c_str());
  EXPECT_EQ(RunCommand({"unzip", "-tq", archive}).status, 0);
  const auto rows = PythonEntries(archive, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][5], "4294967297");
}

}  // namespace
