// Win32 file handles, file comparison, free disk space and error texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "tests/support/test_support.h"

namespace {

// Runs the handle and file routines on real files, which each test makes in a temporary folder of
// its own. Sizes and positions travel as long double, so values beyond 32 bits can be checked. The
// return value tells whether a routine could do its work; details come by a second way, such as an
// out parameter, the last-error code or an error text in an array that the test frees with
// delete[].
TEST(HandlesTest, CompareFilesTable) {
  std::string root = vorlan_test::MakeTempDir("compare");
  vorlan_test::WriteFile(root + "/empty1", "");
  vorlan_test::WriteFile(root + "/empty2", "");
  vorlan_test::WriteFile(root + "/ten", "0123456789");
  vorlan_test::WriteFile(root + "/eleven", "0123456789A");
  std::string big(200000, 'x');
  vorlan_test::WriteFile(root + "/big1", big);
  // Both files have the same length, so only reading their contents can find the difference.
  big[150000] = 'y';  // differs in the third block
  vorlan_test::WriteFile(root + "/big2", big);
  vorlan_test::WriteFile(root + "/big3", std::string(200000, 'x'));
  struct Case {
    std::string first, second;
    bool result;
    // Kept apart from result: files that differ are a successful comparison with equal 0, while a
    // missing file gives false and also 0.
    int equal;
  } cases[] = {
      {root + "/empty1", root + "/empty2", true, 1}, {root + "/ten", root + "/eleven", true, 0},
      {root + "/big1", root + "/big2", true, 0},     {root + "/big1", root + "/big3", true, 1},
      {root + "/ten", root + "/missing", false, 0},  {"", root + "/ten", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so this shows that equal is written even when the comparison fails.
    int equal = -1;
    EXPECT_EQ(CompareFiles(c.first.c_str(), c.second.c_str(), &equal), c.result) << c.second;
    EXPECT_EQ(equal, c.equal) << c.second;
  }
}

TEST(HandlesTest, OpenSizeAndPosition) {
  std::string root = vorlan_test::MakeTempDir("handles");
  // A value other than null, so that the null expected below must have been written by the call.
  HANDLE file = reinterpret_cast<HANDLE>(1);
  EXPECT_TRUE(OpenFileHandle(root.c_str(), true, false, &file));
  EXPECT_EQ(file, nullptr);  // a folder: true and no handle
  std::string name = root + "/f.bin";
  ASSERT_TRUE(OpenFileHandle(name.c_str(), false, false, &file));
  ASSERT_NE(file, nullptr);
  DWORD written = 0;
  // This is the Win32 call on the open handle, not the helper of the same name that takes a path.
  WriteFile(file, "abcdef", 6, &written, nullptr);
  EXPECT_EQ(GetHandleSize(file), 6.0L);
  EXPECT_EQ(GetHandlePosition(file), 6.0L);
  // The position is 2^32 + 5 and needs both 32-bit halves. It may lie far behind the six bytes of
  // the file.
  SetHandlePosition(file, 4294967296.0L + 5, FILE_BEGIN);
  EXPECT_EQ(GetHandlePosition(file), 4294967301.0L);
  CloseHandle(file);
  char* error = nullptr;
  EXPECT_FALSE(OpenFileHandleEx((root + "/no/such").c_str(), true, false, &error, &file));
  ASSERT_NE(error, nullptr);
  EXPECT_GT(strlen(error), 0u);
  delete[] error;
  EXPECT_EQ(MakeFileSize(5, 1), 4294967301.0L);
}

TEST(HandlesTest, ErrorTexts) {
  char* error = nullptr;
  ASSERT_TRUE(ErrorCodeToText(kActionCancelledError, error));
  std::string text = error;
  EXPECT_TRUE(text == "Die Aktion wurde abgebrochen!" || text == "The action was cancelled!");
  // The array from the first call is passed again and exchanged, so only the last one is left to
  // free.
  ASSERT_TRUE(ErrorCodeToText(2, error));
  text = error;
  EXPECT_GT(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  SetLastError(0);
  // With a last error of 0 there is nothing to tell, and the call must not touch the pointer.
  char* untouched = error;
  EXPECT_FALSE(LastErrorToText(error));
  EXPECT_EQ(error, untouched);
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(LastErrorToText(error));
  delete[] error;
}

// Returning 0 asks the copy to stop.
int StopAfterFirstBlock(int, int, long double, long double) { return 0; }

TEST(HandlesTest, CopyWithProgressAndNetworkTexts) {
  std::string root = vorlan_test::MakeTempDir("copyprogress");
  vorlan_test::WriteFile(root + "/source", std::string(2000000, 's'));
  HANDLE source = nullptr, target = nullptr;
  ASSERT_TRUE(OpenFileHandle((root + "/source").c_str(), true, false, &source));
  ASSERT_TRUE(OpenFileHandle((root + "/target").c_str(), false, true, &target));
  long double copied = 0;
  EXPECT_FALSE(
      CopyHandleWithProgress(source, target, -1, &copied, nullptr, StopAfterFirstBlock, 0));
  EXPECT_EQ(GetLastError(), kActionCancelledError);
  // The callback is asked after a block has been written, so the first block of 1600000 bytes
  // counts although the copy was cancelled.
  EXPECT_EQ(copied, 1600000.0L);
  // The cancelled copy left both positions at 1600000; going on from there would copy only the
  // remaining 400000 bytes.
  SetHandlePosition(source, 0, FILE_BEGIN);
  SetHandlePosition(target, 0, FILE_BEGIN);
  EXPECT_TRUE(CopyHandleWithProgress(source, target, -1, &copied, nullptr, nullptr, 0));
  EXPECT_EQ(copied, 2000000.0L);
  CloseHandle(source);
  CloseHandle(target);
  int equal = 0;
  EXPECT_TRUE(CompareFiles((root + "/source").c_str(), (root + "/target").c_str(), &equal));
  EXPECT_EQ(equal, 1);
  char* error = nullptr;
  EXPECT_TRUE(ErrorCodeToText(2250, error));  // from the message table of "netmsg.dll"
  EXPECT_GT(strlen(error), 2u);
  delete[] error;
}

TEST(HandlesTest, FreeDiskBytes) {
  std::string root = vorlan_test::MakeTempDir("disk");
  EXPECT_GT(GetDiskFreeBytes(root.c_str()), 0.0L);
  // -1 marks a failure and stays distinct from 0, which a full disk could give.
  EXPECT_EQ(GetDiskFreeBytes((root + "/missing/").c_str()), -1.0L);
}

}  // namespace
