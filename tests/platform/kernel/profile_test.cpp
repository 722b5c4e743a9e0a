// INI profiles and the registry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

// Writes and reads INI profiles and registry keys through the Windows calls, and in many tests
// also reads the file on disk to check its layout and what had to stay unchanged. Tests on the
// fixture start from the same prepared INI file and mostly read it through one helper, while the
// ProfileFile tests build files of their own. The WinIni and Registry tests work on fixed file
// names in the folder that WindowsFolderPath gives. List results contain NUL characters, so they
// are compared as strings of explicit length.
std::string List(const char* buffer, DWORD length) { return std::string(buffer, length); }

// The test framework builds a new fixture object for each test and runs SetUp on it, so a test may
// change the file without affecting the next one.
class ProfileTest : public testing::Test {
 protected:
  // Several expectations depend on the exact text: the three section names fix the list sizes 18
  // and 17, "name=second" repeats Name in another case, and the CRLF of the first line decides how
  // added lines end.
  void SetUp() override {
    path_ = vorlan_test::MakeTempDir("ini") + "/test.ini";
    // Written by another program: LF and CRLF mixed, comments, quotes,
    // blanks around keys and values, a key without "=".
    ASSERT_TRUE(vorlan_test::WriteFile(
        path_,
        "; comment\r\n"
        "[Main]\r\n"
        "  Name  =  Value with blanks  \r\n"
        "Quoted=\"  kept blanks  \"\n"
        "Single='x'\n"
        "Half=\"open\n"
        "Empty=\n"
        "# another comment\n"
        "Number= 42 \n"
        "Hex=0x1F\n"
        "Negative=-5\n"
        "Junk=12abc\n"
        "name=second\n"
        "Flag\n"
        "\n"
        "[ Other ]\n"
        "k=v\n"
        "[EMPTY]\n"));
  }
  // The buffer is one byte larger than the size passed on and filled with '#', so a missing
  // terminator shows up at buffer[length]. With size 6 there are 7 bytes, and "Value" must be
  // followed by NUL at index 5. The fallback "def" lets a test recognise a missing key.
  std::string Get(const char* section, const char* key, const char* fallback = "def", DWORD size = 256) {
    std::vector<char> buffer(size + 1, '#');
    const DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, path_.c_str());
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer.data(), length);
  }
  // Full path of the test's INI file. A bare name would be looked up in the Windows folder
  // instead.
  std::string path_;
};

TEST_F(ProfileTest, ReadRulesTable) {
  struct {
    const char* section;
    const char* key;
    const char* fallback;
    std::string expected;
  } cases[] = {
      {"Main", "Name", "d", "Value with blanks"},
      {"MAIN", "name", "d", "Value with blanks"},  // first of equal keys, any case
      {"main", "Quoted", "d", "  kept blanks  "},
      {"Main", "Single", "d", "x"},
      {"Main", "Half", "d", "\"open"},
      {"Main", "Empty", "d", ""},
      {"Main", "Flag", "d", ""},
      {"Other", "k", "d", "v"},                   // blanks in the section header
      {"Main", "Missing", "default  ", "default"},  // trailing blanks of the default cut
      {"Main", "Missing", nullptr, ""},
      {"Nowhere", "k", "d", "d"},
      {"Main", "; comment", "d", "d"},
  };
  // Quotes are removed only as a matching pair, so "Half" keeps its single one. A key with no
  // value gives an empty string and not the fallback, a null fallback reads as empty, and a
  // comment line cannot be read as a key.
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.fallback), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(ProfileTest, TruncationAndLists) {
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(Get("Main", "Name", "", 6), "Value");
  char buffer[64];
  DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path_.c_str());
  // The returned length leaves out the final NUL, so one more byte is compared to see both. The
  // names take 5, 6 and 6 bytes with their terminators, which makes 17, and the closing NUL makes
  // 18.
  EXPECT_EQ(List(buffer, length + 1), std::string("Main\0Other\0EMPTY\0\0", 18));
  length = GetPrivateProfileStringA("Other", nullptr, "", buffer, sizeof buffer, path_.c_str());
  EXPECT_EQ(List(buffer, length + 1), std::string("k\0\0", 3));
  // "Main" and its NUL take 5 of the 8 bytes, and the last 2 are kept for the double NUL, so just
  // the "O" of "Other" fits.
  length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 8, path_.c_str());
  EXPECT_EQ(length, 6u);  // size - 2
  EXPECT_EQ(List(buffer, 8), std::string("Main\0O\0\0", 8));
  // A list that fits exactly, and one byte short of it.
  length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 18, path_.c_str());
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(List(buffer, 18), std::string("Main\0Other\0EMPTY\0\0", 18));
  // With 17 bytes the last name loses its "T": 15 characters are kept and the double NUL fills the
  // rest. The result size - 2 is how a caller recognises a cut list.
  length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 17, path_.c_str());
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(List(buffer, 17), std::string("Main\0Other\0EMPT\0\0", 17));
  length = GetPrivateProfileStringA("EMPTY", nullptr, "", buffer, sizeof buffer, path_.c_str());
  EXPECT_EQ(length, 0u);
  // A size of zero leaves no room even for a terminator, and the result is 0.
  EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", buffer, 0, path_.c_str()), 0u);
  // The section call returns whole "key=value" entries, where a null key above returned only the
  // names.
  length = GetPrivateProfileSectionA("Other", buffer, sizeof buffer, path_.c_str());
  EXPECT_EQ(List(buffer, length + 1), std::string("k=v\0\0", 5));
}

TEST_F(ProfileTest, IntegersTable) {
  struct {
    const char* key;
    int fallback;
    UINT expected;
  } cases[] = {{"Number", 7, 42},        {"Hex", 7, 0x1F}, {"Negative", 7, static_cast<UINT>(-5)},
               {"Junk", 7, 12},          {"Name", 7, 0},   {"Missing", 7, 7},
               {"Missing", -1, static_cast<UINT>(-1)}};
  // The fallback applies only when the key is missing: "Name" exists but does not start with a
  // number, so it gives 0 and not 7. Reading stops at the first character that is no digit, so
  // "12abc" gives 12, and negative numbers come back as their unsigned bit pattern.
  for (const auto& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntA("Main", c.key, c.fallback, path_.c_str()), c.expected) << c.key;
  }
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
  // The section is matched without regard to case, so this changes the line in [Main] and does not
  // start a second section.
  ASSERT_TRUE(WritePrivateProfileStringA("main", "Number", "43", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "New", "added", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Third", "a", "b", path_.c_str()));
  // A null value deletes the key, and a null key in the next call deletes the whole section.
  // Deleting something that is not there counts as success.
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Single", nullptr, path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "gone", nullptr, path_.c_str()));  // nothing to delete
  EXPECT_EQ(GetPrivateProfileIntA("Main", "Number", 0, path_.c_str()), 43u);
  EXPECT_EQ(Get("Main", "New"), "added");
  EXPECT_EQ(Get("Third", "a"), "b");
  EXPECT_EQ(Get("Main", "Single"), "def");
  EXPECT_EQ(Get("Other", "k"), "def");
  EXPECT_EQ(Get("Main", "Quoted"), "  kept blanks  ");
  // The text is kept so that the refused write at the end can be compared with it byte for byte.
  const std::string text = vorlan_test::ReadFile(path_);
  EXPECT_NE(text.find("; comment\r\n[Main]\r\n"), std::string::npos);  // the CRLF style of the file
  EXPECT_NE(text.find("# another comment"), std::string::npos);
  // The new key goes after the last line of its section and before the blank line. [EMPTY] follows
  // at once because [ Other ] was deleted.
  EXPECT_NE(text.find("New=added\r\n\r\n[EMPTY]"), std::string::npos);  // inside its section
  EXPECT_EQ(text.find("[ Other ]"), std::string::npos);
  // A write needs a section name.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "a", "b", path_.c_str()));
  // A file in a folder that does not exist cannot be written, and nothing is made.
  EXPECT_FALSE(WritePrivateProfileStringA("a", "b", "c", (path_ + ".d/x.ini").c_str()));
  // A read-only profile is not replaced.
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("Main", "Number", "44", path_.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(vorlan_test::ReadFile(path_), text);
  // The attribute belongs to the file and would outlast the test, so it is taken off again.
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(ProfileTest, NamesWithBlanksAroundThemAreTrimmedOnWriteAndRead) {
  // One round would not show the problem: a writer that failed to recognise its own trimmed name
  // would add another line in each further round.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WritePrivateProfileStringA(" Main\t", "  Number ", "7", path_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("  Fresh ", " key ", "v", path_.c_str()));
  }
  EXPECT_EQ(Get("Main", "Number"), "7");
  EXPECT_EQ(Get(" Main ", " Number\t"), "7");
  EXPECT_EQ(Get(" Fresh", "key "), "v");
  const std::string text = vorlan_test::ReadFile(path_);
  // The first and the last match are at the same place only if the name occurs once.
  EXPECT_EQ(text.find("Number"), text.rfind("Number")) << text;  // one line, not one per write
  EXPECT_NE(text.find("[Fresh]\r\nkey=v\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[ Main"), std::string::npos);
  ASSERT_TRUE(WritePrivateProfileStringA(" Fresh ", " key ", nullptr, path_.c_str()));
  EXPECT_EQ(Get("Fresh", "key"), "def");
  // A name made of blanks is empty after trimming and is refused.
  EXPECT_FALSE(WritePrivateProfileStringA("  ", "a", "b", path_.c_str()));
}

// Each row would be parsed as something else when read again: "]" ends the header early, "="
// splits the key, ";" and "#" start a comment, "[" starts a header, and a line break starts a new
// line.
TEST_F(ProfileTest, NamesAndValuesThatWouldNotReadBackAreRefused) {
  const std::string before = vorlan_test::ReadFile(path_);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Main", "k", "one\n[Other]\nk=injected"},  // a value adding lines
      {"Ma]in", "k", "v"},     {"Ma\nin", "k", "v"}, {"Main", "a=b", "v"},
      {"Main", "a\nb", "v"},  {"Main", ";k", "v"},   {"Main", "#k", "v"},
      {"Main", "[k", "v"},     {"Main", "a\rb", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, path_.c_str())) << c.key << c.value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A refused write leaves the file exactly as it was, and the value that tried to add a line to
  // [Other] has no effect.
  EXPECT_EQ(vorlan_test::ReadFile(path_), before);
  EXPECT_EQ(Get("Other", "k"), "v");
  // What reads back is still written: "=" and ";" inside a value, "[" inside a key.
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "a[1]", "x=y;z", path_.c_str()));
  EXPECT_EQ(Get("Main", "a[1]"), "x=y;z");
}

// A value that ends in CR is hard to tell from a CRLF line end once it is in the file. In an LF
// file "cr=abc\r" and its LF look just like a CRLF line.
TEST(ProfileFile, ValueBytesSurviveARewrite) {
  const std::string path = vorlan_test::MakeTempDir("ini") + "/lf.ini";
  ASSERT_TRUE(vorlan_test::WriteFile(path, "[s]\nk=v\n"));  // "\n" lines
  ASSERT_TRUE(WritePrivateProfileStringA("s", "cr", "abc\r", path.c_str()));
  // This second write matters: it has to carry the earlier line over, and that is where the CR
  // could be lost.
  ASSERT_TRUE(WritePrivateProfileStringA("s", "other", "1", path.c_str()));
  char buffer[16];
  // Three letters and the CR make 4.
  EXPECT_EQ(GetPrivateProfileStringA("s", "cr", "", buffer, sizeof buffer, path.c_str()), 4u);
  EXPECT_STREQ(buffer, "abc\r");
  // This file does not exist yet, so the writer creates it with CRLF lines, and the CR of the
  // value stands before another CR.
  const std::string crlf = vorlan_test::MakeTempDir("ini") + "/crlf.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("s", "cr", "abc\r", crlf.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "other", "1", crlf.c_str()));
  EXPECT_EQ(GetPrivateProfileStringA("s", "cr", "", buffer, sizeof buffer, crlf.c_str()), 4u);
  EXPECT_STREQ(buffer, "abc\r");
}

// A writer that simply put a new file in place of the given name would destroy the link and leave
// the real file unchanged.
TEST(ProfileFile, WritesThroughASymbolicLink) {
  const std::string dir = vorlan_test::MakeTempDir("ini");
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/real/app.ini", "[a]\r\nold=1\r\n"));
  // The target is relative, so it has to be resolved from the folder of the link and not from the
  // current folder.
  ASSERT_EQ(symlink("real/app.ini", (dir + "/link.ini").c_str()), 0);
  ASSERT_EQ(symlink("link.ini", (dir + "/link2.ini").c_str()), 0);  // a link to a link
  ASSERT_TRUE(WritePrivateProfileStringA("a", "new", "2", (dir + "/link2.ini").c_str()));
  struct stat st;
  // lstat looks at the link itself, where stat would follow it and report the real file.
  ASSERT_EQ(lstat((dir + "/link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat((dir + "/link2.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/real/app.ini"), "[a]\r\nold=1\r\nnew=2\r\n");
  // A link whose target is missing gets its target made.
  ASSERT_EQ(symlink("real/later.ini", (dir + "/dangling.ini").c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("b", "k", "v", (dir + "/dangling.ini").c_str()));
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/real/later.ini"), "[b]\r\nk=v\r\n");
}

// A write also clears away leftovers of earlier writers, but only those that carry this profile's
// temporary name and are old enough.
TEST(ProfileFile, StaleTemporaryFilesOfDeadWritersAreRemoved) {
  const std::string dir = vorlan_test::MakeTempDir("ini");
  const std::string path = dir + "/app.ini";
  const std::string stale = path + ".~write-Ab12Cd";
  const std::string fresh = path + ".~write-Zz9Yy8";
  const std::string other = dir + "/notes.~write-x";  // not one of the writer's names
  for (const std::string& name : {stale, fresh, other}) ASSERT_TRUE(vorlan_test::WriteFile(name, "torn"));
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Two minutes in the past counts as abandoned, while the file just written does not.
  const struct timeval old[2] = {{now.tv_sec - 120, 0}, {now.tv_sec - 120, 0}};
  ASSERT_EQ(utimes(stale.c_str(), old), 0);
  // This one is made old as well, so only its name can be what saves it.
  ASSERT_EQ(utimes(other.c_str(), old), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("a", "k", "v", path.c_str()));
  EXPECT_NE(access(stale.c_str(), F_OK), 0);
  EXPECT_EQ(access(fresh.c_str(), F_OK), 0);  // may belong to a writer still at work
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
  // The writer's own temporary name is the recognisable one.
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "/app.ini.~write-*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The fresh file is the only match left, which also shows that the finished write left no
  // temporary file of its own.
  EXPECT_STREQ(data.cFileName, "app.ini.~write-Zz9Yy8");
  EXPECT_FALSE(FindNextFileA(search, &data));
  FindClose(search);
}

// Three writers add 30 keys each to one section at the same time. Each write reads and rewrites
// the file, so without exclusion one writer would undo the keys of another.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  const std::string path = vorlan_test::MakeTempDir("ini") + "/shared.ini";
  // The fork comes before the thread is started, so the child begins without a second writer in
  // it.
  const pid_t child = fork();
  auto write_keys = [&](const char* prefix) {
    for (int i = 0; i < 30; ++i) {
      const std::string key = prefix + std::to_string(i);
      WritePrivateProfileStringA("S", key.c_str(), "1", path.c_str());
    }
  };
  if (child == 0) {
    // The child must leave through _exit, or it would go on to run the rest of the tests and
    // report results of its own.
    write_keys("child");
    _exit(0);
  }
  // The thread competes with the parent inside one process and the child competes from another, so
  // a lock that works only between processes, or only between threads, is not enough.
  std::thread thread(write_keys, "thread");
  write_keys("parent");
  thread.join();
  int status = 0;
  // The child has to be finished before the keys are counted.
  waitpid(child, &status, 0);
  char buffer[4096];
  const DWORD length = GetPrivateProfileStringA("S", nullptr, "", buffer, sizeof buffer, path.c_str());
  int keys = 0;
  // Each key name in the list ends in one NUL, and the length leaves out the closing one, so the
  // number of NULs is the number of keys: 3 times 30.
  for (DWORD i = 0; i < length; ++i) keys += buffer[i] == '\0';
  EXPECT_EQ(keys, 90);
}

TEST(WinIni, LivesInTheWindowsFolderAndGivesDefaults) {
  const std::string folder = WindowsFolderPath();
  // XDG_CONFIG_HOME has to be set before this test, since a string cannot be made from a null
  // pointer.
  EXPECT_EQ(folder, std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan");
  char buffer[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), folder.size());
  EXPECT_EQ(std::string(buffer), folder);
  // With too small a buffer the result is the size needed with the terminator, while the call
  // above, which fits, leaves the terminator out.
  EXPECT_EQ(GetSystemDirectoryA(buffer, 3), folder.size() + 1);

  EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ",", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, ",");
  // This replaces the whole file. Its lines end in LF, so the section added below must use LF too.
  ASSERT_TRUE(vorlan_test::WriteFile(folder + "/win.ini", "[intl]\nsDate=/\n"));  // lower-case name
  GetProfileStringA("intl", "sDate", ".", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/");
  ASSERT_TRUE(WriteProfileStringA("MAIL", "SENDMAIL", "/bin/true"));
  EXPECT_NE(vorlan_test::ReadFile(folder + "/win.ini").find("SENDMAIL=/bin/true\n"), std::string::npos);
  EXPECT_EQ(GetProfileIntA("intl", "iDigits", 2), 2u);
  // A bare file name lies in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringA("MAIN", "ZVK", "1000", "TARVENKO.INI"));
  // A newly made profile gets CRLF lines.
  EXPECT_NE(vorlan_test::ReadFile(folder + "/TARVENKO.INI").find("[MAIN]\r\nZVK=1000\r\n"), std::string::npos);
}

TEST(Registry, CreateSetQueryEnumerateDelete) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the "e" is one. The quotes and backslashes check the escaping in the stored file, and sizeof
  // includes the terminator, which is part of REG_SZ data.
  const char text[] = "Gr\xFC\xDF" "e \"quoted\" \\ back";
  ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  const DWORD number = 42;
  // A null value name means the key's default value, which is read back below under the name "".
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 255};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  RegCloseKey(key);

  // Opening again in another case shows that key names ignore case, as value names do in the
  // queries below.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TEST\\sub", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buffer[64];
  DWORD type = 0;
  // Size goes in as the room available and comes out as the size of the data. Four bytes are too
  // few, so the call reports ERROR_MORE_DATA together with the full size, and size must be set
  // again before each query.
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "TEXT", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(buffer, text);
  DWORD read_number = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(&read_number), &size), ERROR_SUCCESS);
  EXPECT_EQ(read_number, 42u);
  BYTE read_blob[8];
  size = sizeof read_blob;
  ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, read_blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(read_blob[2], 255);
  EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "Blob"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &parent), ERROR_SUCCESS);
  HKEY other = nullptr;
  // "alpha" is made after "Sub" but listed before it. By byte value "S" would come before "a", so
  // the expected order fits a sort that ignores case.
  RegCreateKeyA(parent, "alpha", &other);
  RegCloseKey(other);
  char name[16];
  DWORD name_size = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "alpha");
  // Two characters cannot hold "Sub" and its terminator. The name size is also changed by the
  // call, so it is reset each time.
  name_size = 2;
  EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  name_size = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(parent, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Sub");
  EXPECT_EQ(RegEnumKeyExA(parent, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Test"), ERROR_ACCESS_DENIED);  // has sub-keys
  // Only a key without sub-keys can be deleted, so a tree has to be taken down from its leaves.
  EXPECT_EQ(RegDeleteKeyA(parent, "Sub"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "Sub"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(parent, "Sub", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
  // A closed handle is refused on the second close.
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
  // The key that was not deleted is stored under its full path, starting with the name of the
  // root.
  EXPECT_NE(vorlan_test::ReadFile(WindowsFolderPath() + "/registry.reg").find("[HKEY_CURRENT_USER\\Software\\Test\\alpha]"),
            std::string::npos);
}

TEST(Registry, NamesTheFileCannotHoldAreRefusedAndValueBytesKept) {
  const std::string file = WindowsFolderPath() + "/registry.reg";
  HKEY key = nullptr;
  // Key names become header lines in the file, so line breaks and "]" cannot be stored. The last
  // two have an empty part in the path, though a single trailing backslash is accepted below.
  for (const char* bad : {"Software\\Bad\nKey", "Software\\Bad\rKey", "Software\\Bad]Key", "\\Software\\Bad",
                          "Software\\\\Bad"}) {
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, bad, &key), ERROR_INVALID_PARAMETER) << bad;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(vorlan_test::ReadFile(file).find("Bad"), std::string::npos);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Good\\", &key), ERROR_SUCCESS);
  // Value names and data with line breaks, quotes and backslashes are kept
  // whole across rewrites of the file.
  const std::string names[] = {"two\nlines", "cr\r", "\"quoted\\\"", "=eq"};
  // The terminator is stored too, so the CR is neither the last byte of the data nor at the end of
  // the line in the file.
  const std::string data = "ends in cr\r";
  for (const std::string& name : names) {
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
  }
  // One more write after the others makes the file be rewritten with all four difficult names in
  // it, and gives the fifth value counted below.
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(key, "later", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const std::string& name : names) {
    char buffer[32] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS)
        << name;
    EXPECT_EQ(std::string(buffer), data);
  }
  DWORD count = 0;
  char name[32];
  // The index grows until the call fails, which marks the end. A name broken in two by its line
  // break would make the count differ from 5.
  for (;; ++count) {
    DWORD name_size = sizeof name;
    if (RegEnumValueA(key, count, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
  }
  EXPECT_EQ(count, 5u);
  RegCloseKey(key);
}

TEST(Registry, BrowserCommandDefaultsUnlessTheFileSaysOtherwise) {
  for (const char* protocol : {"http", "https", "mailto"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string(protocol) + "\\shell\\open\\command").c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char buffer[64];
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "xdg-open \"%1\"");
    RegCloseKey(key);
  }
  // The file is replaced behind the back of the registry functions, and the next open has to see
  // the new content. "@" names the default value, and its quotes are escaped with backslashes.
  ASSERT_TRUE(vorlan_test::WriteFile(WindowsFolderPath() + "/registry.reg",
                                     "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"/usr/bin/browser \\\"%1\\\"\"\n"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "/usr/bin/browser \"%1\"");
  RegCloseKey(key);
}

TEST(Registry, BrowserCommandFollowsTheOpenerSettingAndIsNotStored) {
  // The default command is built from this win.ini setting when it is present, and from xdg-open
  // otherwise.
  ASSERT_TRUE(WriteProfileStringA("SHELL", "OPENER", "/opt/opener"));
  HKEY key = nullptr;
  // https is used here because the test above stores a command for http in the file, and a stored
  // command takes precedence.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "https\\shell\\open\\command", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "/opt/opener \"%1\"");
  RegCloseKey(key);
  // Any write stores the registry; the derived command is not in it.
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Other", 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(other);
  std::string stored = vorlan_test::ReadFile(WindowsFolderPath() + "/registry.reg");
  // Finding the new key first proves that the file was written, so the missing "opener" below
  // means something.
  EXPECT_NE(stored.find("Other"), std::string::npos);
  EXPECT_EQ(stored.find("opener"), std::string::npos);
  // A null value removes the setting, so later tests get the default command again.
  ASSERT_TRUE(WriteProfileStringA("SHELL", "OPENER", nullptr));
}

}  // namespace
