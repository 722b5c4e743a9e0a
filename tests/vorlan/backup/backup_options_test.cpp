// Backup.Ini: defaults, the stored forms and the reading rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/backup/backup.h"

namespace {

// The closing slash matters: the options put "Backup.Ini" straight behind the folder string, so
// without it the file would land beside the folder.
std::string NewFolder() { return vorlan_test::MakeTempDir("ini") + "/"; }

TEST(BackupOptions, NewInstallationKeepsDefaultsAndSaveWritesEveryKey) {
  const std::string folder = NewFolder();
  TBackupOptions options;
  options.Load(folder.c_str());
  EXPECT_EQ(options.BACKUPPATH, "A:\\");
  EXPECT_EQ(options.ZIPFILENAME, "backup.zip");
  EXPECT_EQ(options.COPYMODE, 1);
  EXPECT_EQ(options.CHECKSUM, 1);
  EXPECT_EQ(options.SILENT, 1);
  EXPECT_EQ(options.OPENFILES, 1);
  EXPECT_TRUE(options.Files.empty());

  // Save writes the filter's ';' as '|', so "bak;txt" is stored as "bak|txt", and Load turns it
  // back. The object in memory keeps its ';', which the check after the file's keys proves.
  options.IGNOREFILTER = "bak;txt";
  options.Files = {"/data/a.txt", "/data/docs/"};
  options.Save(folder.c_str());
  const std::string ini = vorlan_test::ReadFile(folder + "Backup.Ini");
  for (const char* key : {"BACKUPPATH=A:\\", "ZIPFILENAME=backup.zip", "IGNOREFILTER=bak|txt",
                          "OPENFILES=1", "ONLYSELFILES=0", "OVERWRITEPROMPT=0", "ONLYNEWERFILES=0",
                          "COPYMODE=1", "CHECKSUM=1", "SILENT=1", "NUMFILES=2", "MAXZIPSIZE=0",
                          "FILE1=/data/a.txt", "FILE2=/data/docs/"})
    EXPECT_NE(ini.find(key), std::string::npos) << key;
  EXPECT_EQ(options.IGNOREFILTER, "bak;txt");

  TBackupOptions back;
  back.Load(folder.c_str());
  EXPECT_EQ(back.IGNOREFILTER, "bak;txt");
  EXPECT_EQ(back.Files, options.Files);
}

// Each case writes an ini by hand and loads it into options that already hold other values, so
// that the test also shows what Load overwrites.
TEST(BackupOptions, ReadingRules) {
  struct Case {
    const char* name;
    const char* ini;
    std::vector<std::string> files;
    uint8_t copyMode;
    int32_t maxZipSize;
    const char* backupPath;
    const char* filter;
  };
  // NUMFILES is an upper bound on the key number, not a promise: gaps and empty values are
  // skipped, and the list follows the numbers, so FILE2 before FILE1 still gives a, b. FILE01 and
  // FILEx don't count, but file2 does. COPYMODE is held in eight bits, hence 256 becomes 0; if the
  // key is missing it stays 1.
  const Case cases[] = {
      {"gap in the list", "[COMMON]\r\nNUMFILES=3\r\n[FILES]\r\nFILE1=a\r\nFILE3=c\r\n", {"a", "c"}, 1, 0,
       "A:\\", ""},
      {"empty key passed over", "[COMMON]\r\nNUMFILES=3\r\n[FILES]\r\nFILE1=a\r\nFILE2=\r\nFILE3=c\r\n",
       {"a", "c"}, 1, 0, "A:\\", ""},
      {"NUMFILES decides", "[COMMON]\r\nNUMFILES=2\r\n[FILES]\r\nFILE1=a\r\nFILE2=b\r\nFILE3=c\r\n",
       {"a", "b"}, 1, 0, "A:\\", ""},
      {"huge NUMFILES", "[COMMON]\r\nNUMFILES=2147483647\r\n[FILES]\r\nFILE2=b\r\nFILE1=a\r\n", {"a", "b"}, 1,
       0, "A:\\", ""},
      {"keys that are no FILEn", "[COMMON]\r\nNUMFILES=5\r\n[FILES]\r\nFILE01=x\r\nFILEx=y\r\nfile2=b\r\n",
       {"b"}, 1, 0, "A:\\", ""},
      {"256 reads as 0", "[COMMON]\r\nCOPYMODE=256\r\n", {}, 0, 0, "A:\\", ""},
      {"empty path keeps default", "[COMMON]\r\nBACKUPPATH=\r\nMAXZIPSIZE=-5\r\n", {}, 1, -5, "A:\\", ""},
      {"hand-written filter", "[COMMON]\r\nIGNOREFILTER=bak;txt\r\nBACKUPPATH=/b/\r\n", {}, 1, 0, "/b/",
       "bak;txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = NewFolder();
    ASSERT_TRUE(vorlan_test::WriteFile(folder + "Backup.Ini", c.ini));
    TBackupOptions options;
    options.MAXZIPSIZE = 77;  // a missing key gives 0, not the previous value
    // Load replaces the list instead of adding to it; the cases without a [FILES] section expect
    // an empty one.
    options.Files = {"stale"};
    options.Load(folder.c_str());
    EXPECT_EQ(options.Files, c.files);
    EXPECT_EQ(options.COPYMODE, c.copyMode);
    EXPECT_EQ(options.MAXZIPSIZE, c.maxZipSize);
    EXPECT_EQ(options.BACKUPPATH, c.backupPath);
    EXPECT_EQ(options.IGNOREFILTER, c.filter);
  }
}

TEST(BackupOptions, ShrinkingTheListLeavesStaleKeysThatAreNotRead) {
  const std::string folder = NewFolder();
  TBackupOptions options;
  options.Files = {"1", "2", "3", "4", "5"};
  options.Save(folder.c_str());
  // The second Save writes FILE1, FILE2 and NUMFILES=2 but does not remove FILE3 to FILE5. Reading
  // stops at number 2, so the old keys do no harm as long as NUMFILES is written with the list.
  options.Files = {"x", "y"};
  options.Save(folder.c_str());
  const std::string ini = vorlan_test::ReadFile(folder + "Backup.Ini");
  EXPECT_NE(ini.find("FILE5=5"), std::string::npos);
  TBackupOptions back;
  back.Load(folder.c_str());
  EXPECT_EQ(back.Files, (std::vector<std::string>{"x", "y"}));
}

TEST(BackupOptions, FindFileIgnoresCase) {
  TBackupOptions options;
  // 0xC4 and 0xE4 are the capital and small a-umlaut in Latin-1, so the comparison has to fold
  // case beyond ASCII.
  options.Files = {"/Data/X.TXT", "/daten/\xC4rger.txt"};
  EXPECT_EQ(options.FindFile("/data/x.txt"), 0);
  EXPECT_EQ(options.FindFile("/DATEN/\xE4RGER.TXT"), 1);
  EXPECT_EQ(options.FindFile("/data/y.txt"), -1);
  EXPECT_EQ(options.FindFile(nullptr), -1);
}

TEST(BackupOptions, FolderIsAPlainPrefix) {
  // No separator is added: "/tmp/data" gives a file in /tmp named dataBackup.Ini. Callers must
  // pass the slash themselves.
  EXPECT_EQ(TBackupOptions::IniPath("/tmp/data"), "/tmp/dataBackup.Ini");
  EXPECT_EQ(TBackupOptions::IniPath("/tmp/data/"), "/tmp/data/Backup.Ini");
}

}  // namespace
