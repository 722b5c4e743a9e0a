// TDirectoryScanner on a temporary tree: order, masks, ignore list,
// callbacks, folders-only mode and links to folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace {

using V = std::vector<std::string>;

class DirectoryScannerTest : public testing::Test {
 protected:
  void SetUp() override {
    Root = vorlan_test::MakeTempDir("scan");
    for (const char* dir : {"sub", "sub/deeper", "sub2", ".hidden", ".hidden/inner"}) {
      ASSERT_EQ(mkdir((Root + "/" + dir).c_str(), 0755), 0);
    }
    const struct {
      const char* name;
      size_t size;
    } files[] = {{"a.txt", 3},
                 {"c.dat", 5},
                 {"skip.bak", 7},
                 {"sub/d.txt", 11},
                 {"sub/deeper/e.txt", 13},
                 {"sub2/f.txt", 17},
                 {"sub2/g.txt", 19},
                 {".hidden/x.txt", 23}};
    for (const auto& f : files) {
      ASSERT_TRUE(vorlan_test::WriteFile(Root + "/" + f.name, std::string(f.size, 'x')));
    }
    // A link back up the tree: entering it would loop.
    ASSERT_EQ(symlink(Root.c_str(), (Root + "/sub2/loop").c_str()), 0);
  }

  V Results(const TDirectoryScanner& scanner) {
    V out;
    for (int32_t i = 0; i < scanner.Count(); ++i) out.push_back(scanner.Item(i));
    return out;
  }

  std::string Root;
};

TEST_F(DirectoryScannerTest, RecursiveOrderIgnoreListAndTotals) {
  TDirectoryScanner scanner(false, true, 10, true, false);
  EXPECT_EQ(scanner.AddMask(" *.* "), 0);
  EXPECT_EQ(scanner.AddMask("*.*"), -1);
  const TUSStrings ignore("BAK;dat", ';');
  scanner.Scan((Root + "//").c_str(), false, nullptr, nullptr, &ignore);
  // Of the folders only the hidden one is listed; every one is entered.
  EXPECT_EQ(Results(scanner),
            (V{Root + "/.hidden", Root + "/a.txt", Root + "/.hidden/x.txt", Root + "/sub/d.txt",
               Root + "/sub/deeper/e.txt", Root + "/sub2/f.txt", Root + "/sub2/g.txt"}));
  EXPECT_EQ(scanner.GetMatchCount(), 7);
  EXPECT_EQ(scanner.GetTotalSize(), 3 + 23 + 11 + 13 + 17 + 19);
  EXPECT_EQ(scanner.Item(7), nullptr);
  EXPECT_EQ(scanner.Item(-1), nullptr);

  // Results accumulate; the counters start again. Trailing backslashes go.
  scanner.Scan((Root + "/sub2\\\\").c_str());
  EXPECT_EQ(scanner.Count(), 9);
  EXPECT_STREQ(scanner.Item(8), (Root + "/sub2/g.txt").c_str());
  EXPECT_EQ(scanner.GetMatchCount(), 2);
}

TEST_F(DirectoryScannerTest, MasksInOrderAndCaseFolding) {
  TDirectoryScanner scanner(false, false, 10, false, false);
  EXPECT_EQ(scanner.AddMask("*.TXT"), 0);
  EXPECT_EQ(scanner.AddMask("*.txt"), -1);  // masks are lower-cased
  EXPECT_EQ(scanner.AddMask("*.bak"), 1);
  scanner.Scan(Root.c_str());
  EXPECT_EQ(Results(scanner), (V{Root + "/a.txt", Root + "/skip.bak"}));
}

TEST_F(DirectoryScannerTest, CallbackZeroStopsOnlyThatFolder) {
  struct Seen {
    V names;
  } seen;
  auto callback = [](void* data, const char* name) -> int32_t {
    auto* s = static_cast<Seen*>(data);
    s->names.push_back(name);
    return std::string(name).find("/sub/") == std::string::npos ? 1 : 0;
  };
  TDirectoryScanner scanner(false, true, 10, true, false);
  scanner.AddMask("*.txt");
  scanner.Scan(Root.c_str(), false, &seen, callback);
  EXPECT_EQ(scanner.Count(), 0);
  EXPECT_EQ(seen.names, (V{Root + "/a.txt", Root + "/.hidden/x.txt", Root + "/sub/d.txt",
                           Root + "/sub2/f.txt", Root + "/sub2/g.txt"}));
}

TEST_F(DirectoryScannerTest, NamesThatDoNotConvertAreFoundOrReported) {
  // A Latin-1 name (no UTF-8) is found under a name that reaches it; one too
  // long for a path in its escaped form is reported, in a subfolder too.
  ASSERT_TRUE(vorlan_test::WriteFile(Root + "/sub/latin\xFC.txt", "abcd"));
  ASSERT_EQ(mkdir((Root + "/sub/" + std::string(100, '\xFF')).c_str(), 0755), 0);
  ASSERT_TRUE(vorlan_test::WriteFile(Root + "/sub2/" + std::string(100, '\xFE') + ".txt", "x"));
  TDirectoryScanner scanner(true, true, 10, true, false);
  scanner.AddMask("*.txt");
  scanner.Scan(Root.c_str());
  EXPECT_EQ(Results(scanner), (V{Root + "/.hidden/x.txt", Root + "/a.txt", Root + "/sub/d.txt",
                                 Root + "/sub/deeper/e.txt", Root + "/sub/latin|FC.txt",
                                 Root + "/sub2/f.txt", Root + "/sub2/g.txt"}));
  EXPECT_EQ(scanner.GetSkippedCount(), 2);
  EXPECT_EQ(GetFileAttributesA((Root + "/sub/latin|FC.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));

  TDirectoryScanner clean(false, true, 10, true, false);
  clean.AddMask("*.txt");
  clean.Scan((Root + "/sub/deeper").c_str());
  EXPECT_EQ(clean.GetSkippedCount(), 0);
}

TEST_F(DirectoryScannerTest, FoldersOnlySortedAndMissingFolder) {
  TDirectoryScanner scanner(true, true, 10, true, false);
  scanner.AddMask("*.*");
  scanner.Scan(Root.c_str(), true);
  V results = Results(scanner);
  // The link is a folder entry and is listed, but never entered; the hidden
  // folder is entered but not listed.
  EXPECT_EQ(results, (V{Root + "/.hidden/inner", Root + "/sub", Root + "/sub/deeper",
                        Root + "/sub2", Root + "/sub2/loop"}));

  TDirectoryScanner missing(false, true, 10, true, false);
  missing.AddMask("*.*");
  missing.Scan((Root + "/nothing").c_str());
  EXPECT_EQ(missing.Count(), 0);
}

}  // namespace
