// CreateFileA, share modes, byte-range locks, handle calls and file names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

// Exercises the Win32 file calls on real files in a temporary folder and checks results together
// with GetLastError, since callers depend on both. Each test gets its own fixture, whose SetUp
// makes the folder and names one data file in it without creating it. Most handles come from a
// small helper around CreateFileA, and the share mode and locks tied to a handle last until it is
// closed, so the order of opens and closes is part of what is checked. Where a test needs to look
// past the layer, it uses plain file helpers or stat.
class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = vorlan_test::MakeTempDir("file");
    path_ = dir_ + "/data.bin";
  }
  std::string dir_;
  std::string path_;
};

// The default disposition creates a missing file and keeps an existing one, so the same call
// serves for the first and the second open of a path.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD creation = OPEN_ALWAYS) {
  return CreateFileA(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

// Two opens of one file in sequence, and whether the second succeeds. In {R, SR, W, SR | SW,
// false} the first handle shares only reading, so a writer is refused. In {RW, SR, R, SR, false}
// the reader's access is allowed, but it does not share the writing that the first handle already
// has.
struct ShareCase {
  DWORD first_access, first_share, second_access, second_share;
  bool second_opens;
};

// The Win32 share matrix: the second open must allow the first's access and
// ask only for what the first allows (even when the first asked for no
// access at all).
const ShareCase kShareCases[] = {
    {R, SR, R, SR, true},          {R, SR, R, SR | SW, true},   {R, SR, W, SR | SW, false},
    {R, SR | SW, W, SR | SW, true}, {R, SR | SW, W, SW, false},  {RW, 0, R, SR | SW, false},
    {RW, SR, R, SR | SW, true},    {RW, SR, R, SR, false},      {W, SR, R, SR | SW, true},
    {W, SR, W, SR | SW, false},    {0, 0, R, SR | SW, false},         {R, 0, R, SR | SW, false},
};

TEST_F(FileTest, ShareModesBetweenTwoHandles) {
  // The cases share one file, so both handles must be closed before the next case or its first
  // open would be refused.
  for (const ShareCase& c : kShareCases) {
    HANDLE first = Open(path_, c.first_access, c.first_share);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open(path_, c.second_access, c.second_share);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens)
        << std::hex << c.first_access << "/" << c.first_share << " then " << c.second_access << "/"
        << c.second_share;
    if (second == INVALID_HANDLE_VALUE) {
      // Read the error at once, before another call can replace it.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
    // Closing releases the share mode.
    HANDLE exclusive = Open(path_, RW, 0);
    // Full access with no sharing succeeds only if no earlier handle still counts, which makes it
    // a strict check for a leftover share mode.
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
  }
}

TEST_F(FileTest, CreateAlwaysDoesNotTruncateAFileItMayNotOpen) {
  ASSERT_TRUE(vorlan_test::WriteFile(path_, "keep"));
  HANDLE reader = Open(path_, R, SR, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS empties an existing file, so the share check has to come before the truncation.
  // If the order were reversed, the open would still fail but "keep" would be gone.
  EXPECT_EQ(Open(path_, RW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(vorlan_test::ReadFile(path_), "keep");
  CloseHandle(reader);
}

// The child opens the file with a conflicting mode and locks a range the
// parent holds; both must fail across processes.
TEST_F(FileTest, ShareModesAndLocksHoldAcrossProcesses) {
  // This handle must stay open until the child has been waited for, because closing it drops both
  // the share mode and the lock under test.
  HANDLE parent = Open(path_, RW, SR);
  ASSERT_NE(parent, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(parent, 100, 0, 10, 0));
  const pid_t child = fork();
  if (child == 0) {
    // A failed expectation in the child would not reach the parent's test result, so each failed
    // check sets its own bit in the exit code. A status of 9, for example, means that the
    // conflicting open succeeded (1) and the held range could be locked (8).
    int code = 0;
    if (Open(path_, RW, SR | SW) != INVALID_HANDLE_VALUE) code |= 1;
    if (GetLastError() != ERROR_SHARING_VIOLATION) code |= 2;
    // Reading is what the parent shares, and this handle in turn shares the parent's writing, so
    // the open succeeds.
    HANDLE reader = Open(path_, R, SR | SW);
    if (reader == INVALID_HANDLE_VALUE) code |= 4;
    // The parent holds bytes 100 to 109: 105 lies inside, while 110 to 114 begin just past the
    // end.
    if (LockFile(reader, 105, 0, 1, 0)) code |= 8;
    if (!LockFile(reader, 110, 0, 5, 0)) code |= 16;
    // Leaves without running the test framework's exit code a second time in the forked copy.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CloseHandle(parent);
}

TEST_F(FileTest, ByteRangeLocksBetweenHandles) {
  HANDLE a = Open(path_, RW, SR | SW);
  HANDLE b = Open(path_, R, SR | SW);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  const char text[] = "0123456789abcdefghij";
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(a, text, 20, &done, nullptr));
  // Handle a now holds bytes 4 to 7.
  ASSERT_TRUE(LockFile(a, 4, 0, 4, 0));
  EXPECT_FALSE(LockFile(a, 6, 0, 1, 0));  // overlaps its own lock
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  // Bytes 7 and 8: sharing the single byte 7 is enough to conflict.
  EXPECT_FALSE(LockFile(b, 7, 0, 2, 0));
  EXPECT_TRUE(LockFile(b, 8, 0, 2, 0));  // adjacent is fine
  EXPECT_FALSE(LockFile(a, 9, 0, 1, 0));  // b's read-only lock is exclusive too
  // Reading a range that another handle locked fails.
  char buffer[8];
  // Four bytes from offset 2 cover 2 to 5 and run into the lock at 4; from offset 0 they end at 3
  // and pass.
  SetFilePointer(b, 2, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buffer, 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  SetFilePointer(b, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(b, buffer, 4, &done, nullptr));
  // Unlocking needs the same offset and length as the lock, so a part of a range cannot be
  // released.
  EXPECT_FALSE(UnlockFile(a, 4, 0, 2, 0));  // not the locked range
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_TRUE(UnlockFile(a, 4, 0, 4, 0));
  // Handle b now holds 4 to 7 beside its 8 to 9.
  EXPECT_TRUE(LockFile(b, 4, 0, 4, 0));
  CloseHandle(b);  // releases b's locks
  // Bytes 4 to 9 span both of b's former ranges, so this succeeds only if closing b released the
  // two of them.
  EXPECT_TRUE(LockFile(a, 4, 0, 6, 0));
  CloseHandle(a);
}

TEST_F(FileTest, CreationDispositionsTable) {
  // The error column also applies to successful opens: CREATE_ALWAYS and OPEN_ALWAYS report
  // ERROR_ALREADY_EXISTS along with a valid handle when the file was there. An empty content_after
  // stands for an empty file as well as for a missing one.
  struct {
    DWORD creation;
    bool exists_before;
    bool opens;
    DWORD error;
    std::string content_after;
  } cases[] = {
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_EXISTING, true, true, NO_ERROR, "old"},
      {OPEN_ALWAYS, false, true, NO_ERROR, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    // Removes what the previous case left, so exists_before alone decides the starting state.
    unlink(path_.c_str());
    if (c.exists_before) vorlan_test::WriteFile(path_, "old");
    // A marker that no case expects. A successful open has to overwrite it with NO_ERROR, so an
    // error left untouched is noticed.
    SetLastError(12345);
    HANDLE file = Open(path_, RW, 0, c.creation);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.creation << " " << c.exists_before;
    // Must come before CloseHandle and the content check, which could change the last error.
    EXPECT_EQ(GetLastError(), c.error) << c.creation << " " << c.exists_before;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(vorlan_test::ReadFile(path_), c.content_after);
  }
  // A missing parent folder gives a different error from a missing file in an existing folder.
  EXPECT_EQ(Open(dir_ + "/missing/x", RW, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Open(dir_, R, SR), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, PositionSizeEndOfFileAndAccessChecks) {
  HANDLE file = Open(path_, RW, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(done, 6u);
  // Writing left the position at 6, so going back 2 gives 4. Going back 10 from there would be -6,
  // which is refused.
  EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 4u);
  EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // The high half goes in and comes back through the same variable. The return value holds only
  // the low half, 5, so the full position is read back below with a move of zero.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);  // 2^32 + 5
  EXPECT_EQ(high, 1);
  LARGE_INTEGER position;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, (1LL << 32) + 5);
  SetFilePointer(file, 3, nullptr, FILE_BEGIN);
  // Cuts the file at the current position, 3, leaving "abc".
  ASSERT_TRUE(SetEndOfFile(file));
  // Starts at a wrong value to show that the call writes the high half even when it is zero.
  DWORD size_high = 7;
  EXPECT_EQ(GetFileSize(file, &size_high), 3u);
  EXPECT_EQ(size_high, 0u);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  // Zero-filled, so the three bytes read are followed by a terminator for the string comparison.
  char buffer[8] = {};
  ASSERT_TRUE(ReadFile(file, buffer, 8, &done, nullptr));
  EXPECT_EQ(done, 3u);
  EXPECT_STREQ(buffer, "abc");
  // At the end of the file the call still returns true; the count of zero is the only sign.
  ASSERT_TRUE(ReadFile(file, buffer, 8, &done, nullptr));  // end of file is success
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(FlushFileBuffers(file));
  CloseHandle(file);

  HANDLE reader = Open(path_, R, SR, OPEN_EXISTING);
  // The handle was opened for reading only, and that is checked on each use and not just at open.
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
  // A closed handle has to be recognised as invalid and must not reach the file it once named.
  EXPECT_FALSE(ReadFile(reader, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileTest, FileTimesRoundTrip) {
  HANDLE file = Open(path_, RW, 0, CREATE_ALWAYS);
  // Year, month, weekday, day, then the time: 17 May 2006, 10:20:30. The weekday is ignored by the
  // conversion.
  SYSTEMTIME st = {2006, 5, 0, 17, 10, 20, 30, 0};
  FILETIME when;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
  // A null pointer leaves the creation time alone, so only access and write time are compared
  // afterwards.
  ASSERT_TRUE(SetFileTime(file, nullptr, &when, &when));
  FILETIME creation;
  FILETIME access;
  FILETIME write;
  ASSERT_TRUE(GetFileTime(file, &creation, &access, &write));
  EXPECT_EQ(CompareFileTime(&write, &when), 0);
  EXPECT_EQ(CompareFileTime(&access, &when), 0);
  CloseHandle(file);
}

TEST_F(FileTest, AttributesReadOnlyAndHidden) {
  vorlan_test::WriteFile(path_, "x");
  // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute applies, hence the exact
  // comparison.
  EXPECT_EQ(GetFileAttributesA(path_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(dir_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  vorlan_test::WriteFile(dir_ + "/.hidden", "");
  // A leading dot in the name is what makes the file hidden.
  EXPECT_TRUE(GetFileAttributesA((dir_ + "/.hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA((dir_ + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA((dir_ + "/no/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(path_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // Read-only holds for root too: no write open, no delete.
  EXPECT_EQ(Open(path_, RW, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Setting the normal attribute clears read-only, which has to happen before the delete can
  // succeed.
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(path_.c_str()));
}

TEST_F(FileTest, BackslashesAndWindows1252Names) {
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the "e" of "e.txt" is one.
  const std::string name = dir_ + "\\Gr\xFC\xDF" "e.txt";  // "Grüße.txt"
  HANDLE file = Open(name, RW, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  struct stat st;
  EXPECT_EQ(stat((dir_ + "/Gr\xC3\xBC\xC3\x9F" "e.txt").c_str(), &st), 0);  // UTF-8 on disk
}

TEST_F(FileTest, CopyMoveDeleteAndFolders) {
  vorlan_test::WriteFile(path_, "payload");
  const std::string copy = dir_ + "/copy.bin";
  // With TRUE the copy fails if the target exists, so the first call succeeds and the same call
  // repeated fails.
  ASSERT_TRUE(CopyFileA(path_.c_str(), copy.c_str(), TRUE));
  EXPECT_EQ(vorlan_test::ReadFile(copy), "payload");
  EXPECT_FALSE(CopyFileA(path_.c_str(), copy.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // Copying a file onto itself must be refused before the target is emptied, or the content would
  // be lost.
  EXPECT_FALSE(CopyFileA(path_.c_str(), path_.c_str(), FALSE));
  EXPECT_EQ(vorlan_test::ReadFile(path_), "payload");
  EXPECT_FALSE(CopyFileA((dir_ + "/none").c_str(), copy.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A plain move does not replace an existing target; the later MoveFileExA call does so only
  // because of its flag.
  EXPECT_FALSE(MoveFileA(path_.c_str(), copy.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  const std::string moved = dir_ + "/moved.bin";
  ASSERT_TRUE(MoveFileA(path_.c_str(), moved.c_str()));
  EXPECT_EQ(vorlan_test::ReadFile(moved), "payload");
  ASSERT_TRUE(MoveFileExA(moved.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));

  // An open file without FILE_SHARE_DELETE can be neither deleted nor moved.
  HANDLE open = Open(copy, R, SR, OPEN_EXISTING);
  EXPECT_FALSE(DeleteFileA(copy.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The name moved.bin is free again by now, so it is the open handle that stops this move.
  EXPECT_FALSE(MoveFileA(copy.c_str(), moved.c_str()));
  CloseHandle(open);
  HANDLE shared = CreateFileA(copy.c_str(), R, SR | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  // This handle shares deletion, so the file can be deleted while it is still open.
  EXPECT_TRUE(DeleteFileA(copy.c_str()));
  CloseHandle(shared);

  const std::string sub = dir_ + "/sub";
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created; the missing "a" in between is an error.
  EXPECT_FALSE(CreateDirectoryA((dir_ + "/a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Folders are refused here and have to go through RemoveDirectoryA, which in turn wants them
  // empty.
  EXPECT_FALSE(DeleteFileA(sub.c_str()));
  vorlan_test::WriteFile(sub + "/f", "");
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(DeleteFileA((sub + "/f").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST_F(FileTest, FullPathAndCurrentFolder) {
  char buffer[MAX_PATH];
  LPSTR file_part = nullptr;
  // Relative names below resolve against this folder, which is a setting of the whole process.
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  // The "." is dropped and "b\.." cancels out, leaving "/a/c.txt", 8 characters after the folder.
  // The path is worked out from text alone, as no folder "a" exists.
  DWORD length = GetFullPathNameA("a\\.\\b\\..\\c.txt", MAX_PATH, buffer, &file_part);
  EXPECT_EQ(std::string(buffer), dir_ + "/a/c.txt");
  EXPECT_EQ(length, dir_.size() + 8);
  EXPECT_STREQ(file_part, "c.txt");
  // A ".." above the root stays at the root, and the trailing slash is kept, so the result is 3
  // characters long.
  EXPECT_EQ(GetFullPathNameA("/x/../../y/", MAX_PATH, buffer, nullptr), 3u);
  EXPECT_STREQ(buffer, "/y/");
  // A buffer that is too small returns the size needed with the terminator; success returns the
  // length without it.
  EXPECT_EQ(GetCurrentDirectoryA(2, buffer), dir_.size() + 1);
  EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), dir_.size());
}

TEST_F(FileTest, DisksAndDriveTypes) {
  ULARGE_INTEGER free_bytes;
  ULARGE_INTEGER total;
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir_.c_str(), &free_bytes, &total, nullptr));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free_bytes.QuadPart, total.QuadPart);
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(dir_.c_str(), &sectors, &bytes, &free_clusters, &clusters));
  EXPECT_EQ(bytes, 512u);
  EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &free_bytes, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  const UINT type = GetDriveTypeA(dir_.c_str());
  // The type depends on where the temporary folder is mounted, so several answers are accepted.
  EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_RAMDISK || type == DRIVE_REMOTE) << type;
}

}  // namespace
