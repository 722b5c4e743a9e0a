// Wildcards, find order and temporary names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

// Checks how file names are matched, listed, converted and made up. Names on disk are arbitrary
// bytes, while callers see Windows-1252 text with "|XX" escapes for bytes that have no such form,
// and patterns are matched against the caller's form. A helper runs a whole search and returns its
// names, which the tests compare with files made through the layer or directly with open. The last
// part covers temporary names, including their creation by many threads at once.
TEST(Wildcards, MatchTable) {
  // Two patterns have special meanings: "*.*" also matches names without a dot, such as "README",
  // and "*." matches only names without one. An extension must match in full, so "*.dbd" does not
  // take "x.dbd_backup".
  struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"a.txt", "*.*", true},      {"README", "*.*", true},      {".profile", "*.*", true},
      {"a.txt", "*", true},        {"A.TXT", "*.txt", true},     {"a.txt", "*.TXT", true},
      {"a.txtx", "*.txt", false},  {"a.txt", "?.txt", true},     {"ab.txt", "?.txt", false},
      {"\xC4rger.dbd", "\xE4*.DBD", true},  // case-insensitive beyond ASCII
      {"abc", "a*c", true},        {"abbbc", "a*b*c", true},     {"abcd", "a*c", false},
      {"README", "*.", true},      {"a.txt", "*.", false},       {"x.dbd", "*.dbd", true},
      {"x.dbd_backup", "*.dbd", false},  {"", "*", true},       {"abc", "ABC", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFindPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

// Returns an empty list when nothing matches or the search fails; callers who need the reason call
// FindFirstFileA themselves.
std::vector<std::string> FindAll(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already delivered the first entry, so it is stored before asking for the
  // next.
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileA(search, &data));
  // Tells a normal end from a search that broke off, and must be read before FindClose can change
  // the error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  return names;
}

TEST(Find, FixedCaseInsensitiveOrderAndAttributes) {
  const std::string dir = vorlan_test::MakeTempDir("find");
  for (const char* name : {"b.txt", "A.txt", "c.DAT", "a_1.txt", ".hidden", "Zeta", "\xE4pfel.txt"}) {
    HANDLE file = CreateFileA((dir + "/" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(file, "12345", 5, &done, nullptr);
    CloseHandle(file);
  }
  CreateDirectoryA((dir + "/sub").c_str(), nullptr);
  const std::vector<std::string> all = FindAll(dir + "/*.*");
  // Order ignores case, and folders are mixed in with files. "A.txt" comes before "a_1.txt"
  // because "." sorts below "_", and the name starting with byte E4 comes after the ASCII ones.
  const std::vector<std::string> expected = {".",     "..",    ".hidden", "A.txt", "a_1.txt",
                                             "b.txt", "c.DAT", "sub",     "Zeta",  "\xE4pfel.txt"};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(FindAll(dir + "\\*.TXT"), (std::vector<std::string>{"A.txt", "a_1.txt", "b.txt", "\xE4pfel.txt"}));

  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "/.hid*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  FindClose(search);
  search = FindFirstFileA((dir + "/s*").c_str(), &data);
  // Only "sub" begins with an s, so this is the folder's entry, with no other attribute set.
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(search);

  // Three failures with three errors: no match in an existing folder, a missing folder, and a
  // wildcard in the folder part, which is not allowed.
  EXPECT_EQ(FindFirstFileA((dir + "/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA((dir + "/missing/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA((dir + "/s*/x").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST(FileNames, ConversionTable) {
  // native bytes, caller's form
  const struct {
    const char* native;
    const char* ansi;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xC3\xA4pfel", "\xE4pfel"},                         // UTF-8 ä is the 1252 byte
      {"\xE2\x82\xAC", "\x80"},                             // the euro sign
      {"latin\xFC.txt", "latin|FC.txt"},                    // a byte of no UTF-8 sequence
      {"\xE6\x97\xA5.txt", "|E6|97|A5.txt"},                // no Windows-1252 form
      {"a\\b", "a|5Cb"},                                    // the layer's separator
      {"p|41", "p|7C41"},                                   // would read as an escape
      {"p|x|4", "p|x|4"},                                   // would not
      {"p|00|2F", "p|00|2F"},                               // NUL and "/" never decode
      {"dir/sub\xFF/f", "dir/sub|FF/f"},                    // "/" stays a separator
      {"\xC3", "|C3"},                                      // a cut sequence
  };
  // Each pair must hold in both directions. For "p|41" the bar itself is escaped: "p|7C41" decodes
  // to a bar followed by plain "41", whereas an unescaped "p|41" would come back as "pA".
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiPathFromNative(c.native), c.ansi) << c.native;
    EXPECT_EQ(NativePathFromAnsi(c.ansi), c.native) << c.ansi;
  }
  EXPECT_EQ(NativePathFromAnsi("a\\b|5c"), "a/b|5c");  // lower-case digits are no escape
}

// Every byte string a name on disk can be comes back from its caller's
// form, and every caller's name without "|" and "\" keeps its form.
TEST(FileNames, RoundTripsOfArbitraryNames) {
  // The fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 random(13);
  const char pieces[] = {'|', 'A', 'F', '0', '9', '\\', 'a', '\x80', '\xC3', '\xA4', '\xE6', '\x97', '\xFF', ' '};
  for (int round = 0; round < 20000; ++round) {
    std::string native;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      // Half of the characters come from the list of bars, hex digits and pieces of UTF-8
      // sequences, because purely random bytes would seldom form an escape or a valid sequence.
      char c = random() % 2 ? pieces[random() % sizeof pieces] : static_cast<char>(1 + random() % 255);
      // A name on disk cannot contain "/" or NUL; the slash is replaced here and the NUL is left
      // out by starting at 1.
      if (c == '/') c = '|';
      native += c;
    }
    const std::string ansi = AnsiPathFromNative(native);
    ASSERT_EQ(NativePathFromAnsi(ansi), native) << ansi;
    // A backslash in the caller's form would be read as a separator on the way back, so it has to
    // appear as an escape.
    ASSERT_EQ(ansi.find('\\'), std::string::npos) << ansi;
    std::string caller = native;
    for (char& c : caller) {
      // With bar and backslash gone, nothing in the name can be read as an escape or a separator,
      // and the opposite direction must hold too.
      if (c == '|' || c == '\\') c = '_';
    }
    ASSERT_EQ(AnsiPathFromNative(NativePathFromAnsi(caller)), caller);
  }
}

TEST(FileNames, EveryFoundNameReachesItsOwnFile) {
  const std::string dir = vorlan_test::MakeTempDir("names");
  // Contains names that a lossy conversion would merge, such as "a\b.txt" with "a_b.txt", or
  // "p|41.txt" with "pA.txt".
  const std::vector<std::string> natives = {"latin\xFC.txt", "latin?.txt",   "\xE6\x97\xA5.txt",
                                            "?.txt",         "a\\b.txt",     "a_b.txt",
                                            "p|41.txt",      "pA.txt",       "ok\xC3\xBC.txt"};
  for (size_t i = 0; i < natives.size(); ++i) {
    // Goes straight to the system so the exact bytes reach the disk; O_EXCL makes two entries for
    // one file fail here.
    const int fd = open((dir + "/" + natives[i]).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << natives[i];
    // The content is the file's own index, which later tells which file a found name really
    // opened.
    const std::string body = std::to_string(i);
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fd);
  }
  const std::vector<std::string> found = FindAll(dir + "/*.txt");
  ASSERT_EQ(found.size(), natives.size());
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), natives.size()) << "names collide";
  std::set<std::string> bodies;
  for (const std::string& name : found) {
    HANDLE file = CreateFileA((dir + "\\" + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    char buffer[8] = {};
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    CloseHandle(file);
    // Nine different contents mean nine different files were reached.
    bodies.insert(std::string(buffer, done));
  }
  EXPECT_EQ(bodies.size(), natives.size()) << "two found names opened the same file";
  // Deleting by the found name removes that file and no other.
  for (size_t left = found.size(); const std::string& name : found) {
    ASSERT_TRUE(DeleteFileA((dir + "/" + name).c_str())) << name;
    // Counts down from 9 to 0; a delete that hit the wrong file would make a later delete fail.
    EXPECT_EQ(FindAll(dir + "/*.txt").size(), --left) << name;
  }
  EXPECT_EQ(GetFindSkippedCount(), 0u);
}

TEST(FileNames, NameTooLongForItsCallersFormIsSkippedVisibly) {
  const std::string dir = vorlan_test::MakeTempDir("longname");
  // The 124 bytes fit on disk, but each FC byte turns into three characters: 120 * 3 + 4 = 364,
  // more than the MAX_PATH characters of cFileName.
  const std::string native = std::string(120, '\xFC') + ".txt";  // 364 characters as escapes
  const int fd = open((dir + "/" + native).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/short.txt", "x"));
  EXPECT_EQ(FindAll(dir + "/*.txt"), std::vector<std::string>{"short.txt"});
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir + "/*.txt").c_str(), &data);
  // Already 1 after the first call, although that call returned "short.txt", so the count does not
  // depend on walking through the rest.
  EXPECT_EQ(GetFindSkippedCount(), 1u);
  FindClose(search);
  EXPECT_EQ(FindFirstFileA((dir + "/\xFC*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFindSkippedCount(), 0u);  // "|FC..." does not match "ü*"
  // Here the pattern does match the long name, so the search finds nothing to return but still
  // counts the skipped entry.
  EXPECT_EQ(FindFirstFileA((dir + "/|FC*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFindSkippedCount(), 1u);
}

TEST(TempNames, TempPathEndsWithSlash) {
  char buffer[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(buffer[length - 1], '/');
  EXPECT_EQ(std::string(buffer), std::string(getenv("TMPDIR")) + "/");
  // A buffer that is too small returns the size needed, one more than the length for the
  // terminator.
  EXPECT_EQ(GetTempPathA(1, buffer), length + 1);
}

TEST(TempNames, UniqueUnderEightThreadsAndCreatedExclusively) {
  const std::string dir = vorlan_test::MakeTempDir("temp");
  // One list per thread, all made in advance, so the threads write to separate elements and need
  // no lock.
  std::vector<std::vector<std::string>> names(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value, since the loop goes on changing t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        char buffer[MAX_PATH];
        // Number 0 asks for a free name and creates the file. A failure just leaves the list
        // short, which the count of 200 reveals after the join.
        if (GetTempFileNameA(dir.c_str(), "tmpfile", 0, buffer)) names[t].push_back(buffer);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> unique;
  for (const auto& list : names) {
    EXPECT_EQ(list.size(), 200u);
    unique.insert(list.begin(), list.end());
  }
  EXPECT_EQ(unique.size(), 1600u);
  const std::string first = *unique.begin();
  // Only the first three letters of "tmpfile" are used as the prefix.
  EXPECT_EQ(first.substr(0, dir.size() + 4), dir + "/tmp");
  EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
  EXPECT_EQ(vorlan_test::ReadFile(first), "");
  // Reading back "" could also mean a missing file, so this check proves that the file was
  // created.
  EXPECT_NE(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);

  char buffer[MAX_PATH];
  // A number other than 0 is used as given, in upper-case hex, without looking for a free name.
  EXPECT_EQ(GetTempFileNameA(dir.c_str(), "ab", 0x1F, buffer), 0x1Fu);
  EXPECT_EQ(std::string(buffer), dir + "/ab1F.tmp");
  EXPECT_EQ(GetFileAttributesA(buffer), INVALID_FILE_ATTRIBUTES);  // not created
  EXPECT_EQ(GetTempFileNameA((dir + "/none").c_str(), "x", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
