// C run-time file calls: _sopen share modes, transfers, locks, paths.
#include <gtest/gtest.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

TEST(Crt, SopenShareFlagsTable) {
  const std::string path = vorlan_test::MakeTempDir("crt") + "/f.dat";
  vorlan_test::WriteFile(path, "x");
  struct {
    int first_mode, first_share, second_mode, second_share;
    bool second_opens;
  } cases[] = {
      {_O_RDONLY, _SH_DENYRW, _O_RDONLY, _SH_DENYNO, false},
      {_O_RDONLY, _SH_DENYWR, _O_RDONLY, _SH_DENYNO, true},
      {_O_RDONLY, _SH_DENYWR, _O_RDWR, _SH_DENYNO, false},
      {_O_RDWR, _SH_DENYWR, _O_RDONLY, _SH_DENYNO, true},
      {_O_RDWR, _SH_DENYNO, _O_RDONLY, _SH_DENYWR, false},
      {_O_RDWR, _SH_DENYNO, _O_RDWR, _SH_DENYNO, true},
      {_O_RDONLY, _SH_DENYRD, _O_WRONLY, _SH_DENYNO, true},
      {_O_RDONLY, _SH_DENYRD, _O_RDONLY, _SH_DENYNO, false},
  };
  // The first descriptor stays open while the second is tried. Sharing works both ways: in the
  // fifth row the second open denies writing, and fails because the first already holds write
  // access.
  for (const auto& c : cases) {
    const int first = _sopen(path.c_str(), c.first_mode | _O_BINARY, c.first_share, _S_IREAD | _S_IWRITE);
    ASSERT_GE(first, 0);
    const int second = _sopen(path.c_str(), c.second_mode, c.second_share, _S_IREAD | _S_IWRITE);
    EXPECT_EQ(second >= 0, c.second_opens) << c.first_mode << "/" << c.first_share << " " << c.second_mode
                                           << "/" << c.second_share;
    if (second < 0) {
      EXPECT_EQ(errno, EACCES);
    } else {
      EXPECT_EQ(_close(second), 0);
    }
    EXPECT_EQ(_close(first), 0);
  }
  // Mode 3 sets the write-only and the read-write bit together, which is no valid access, so the
  // error is EINVAL and not a sharing refusal.
  EXPECT_EQ(_sopen(path.c_str(), 3, _SH_DENYNO, 0), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Crt, ModesOfTheFileLayerTable) {
  const std::string dir = vorlan_test::MakeTempDir("crt");
  const std::string path = dir + "/f.dat";
  // (mode, exists before, opens, content after)
  struct {
    int mode;
    bool exists;
    bool opens;
    const char* after;
  } cases[] = {
      {0x0000, false, false, nullptr}, {0x0000, true, true, "old"},  {0x0002, true, true, "old"},
      {0x0100, false, true, ""},       {0x0300, true, true, ""},     {0x0302, false, true, ""},
      {0x0500, true, false, "old"},    {0x0700, false, true, ""},    {0x0312, true, true, ""},
  };
  for (const auto& c : cases) {
    // Each row starts without the file and creates it only if the row asks for it, so nothing
    // carries over.
    unlink(path.c_str());
    if (c.exists) vorlan_test::WriteFile(path, "old");
    // A row's mode holds the open flags and the share bits in one number: 0x0312 splits into flags
    // 0x0302 and share 0x10.
    const int fd = _sopen(path.c_str(), c.mode & ~0x70, c.mode & 0x70, _S_IREAD | _S_IWRITE);
    EXPECT_EQ(fd >= 0, c.opens) << std::hex << c.mode;
    if (fd >= 0) _close(fd);
    if (c.after) {
      EXPECT_EQ(vorlan_test::ReadFile(path), c.after) << std::hex << c.mode;
    }
  }
}

TEST(Crt, TransfersLengthsAndLocks) {
  const std::string path = vorlan_test::MakeTempDir("crt") + "/f.dat";
  const int fd = _sopen(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "a\nb\r\n", 5), 5);  // raw, no line-end translation
  EXPECT_EQ(_filelength(fd), 5);
  EXPECT_EQ(_chsize(fd, 8), 0);
  EXPECT_EQ(_filelength(fd), 8);
  // Changing the length does not move the position, which is still behind the five bytes written.
  EXPECT_EQ(_tell(fd), 5);
  EXPECT_EQ(_lseek(fd, 0, SEEK_SET), 0);
  char buffer[16] = {};
  EXPECT_EQ(_read(fd, buffer, 16), 8);
  // The length is given explicitly because the bytes added by _chsize are zeros, which would end a
  // plain C string.
  EXPECT_EQ(std::string(buffer, 8), std::string("a\nb\r\n\0\0\0", 8));
  EXPECT_EQ(_read(fd, buffer, 16), 0);
  EXPECT_EQ(_lseek(fd, -1, SEEK_SET), -1);

  // A lock starts at the current position, so this one covers bytes 2 to 4.
  _lseek(fd, 2, SEEK_SET);
  ASSERT_EQ(_locking(fd, _LK_NBLCK, 3), 0);
  const int other = _open(path.c_str(), _O_RDWR);
  ASSERT_GE(other, 0);
  _lseek(other, 4, SEEK_SET);
  // Byte 4 is the last locked one. A second descriptor is refused even within the same process.
  EXPECT_EQ(_locking(other, _LK_NBLCK, 1), -1);
  EXPECT_EQ(errno, EACCES);
  const pid_t child = fork();
  if (child == 0) {
    const int fd2 = _open(path.c_str(), _O_RDONLY);
    _lseek(fd2, 3, SEEK_SET);
    // The child reports through its exit code, 0 when the lock was refused. It uses _exit so that
    // the parent's test state and buffers are not cleaned up twice.
    _exit(_locking(fd2, _LK_NBLCK, 1) == -1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Unlocking also works from the current position, so it has to return to 2 to name the same
  // range.
  _lseek(fd, 2, SEEK_SET);
  EXPECT_EQ(_locking(fd, _LK_UNLCK, 3), 0);
  EXPECT_EQ(_locking(other, _LK_NBLCK, 1), 0);
  _close(other);
  _close(fd);
  EXPECT_EQ(_close(fd), -1);
}

TEST(Crt, AccessChmodAndNames) {
  const std::string dir = vorlan_test::MakeTempDir("crt");
  const std::string path = dir + "/f.dat";
  // The modes are 0 for existence, 2 for writing, 4 for reading and 6 for both.
  EXPECT_EQ(_access(path.c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  vorlan_test::WriteFile(path, "x");
  EXPECT_EQ(_access(path.c_str(), 0), 0);
  EXPECT_EQ(_access(path.c_str(), 6), 0);
  EXPECT_EQ(_access(dir.c_str(), 0), 0);
  EXPECT_EQ(_chmod(path.c_str(), _S_IREAD), 0);
  EXPECT_EQ(_access(path.c_str(), 2), -1);
  EXPECT_EQ(_access(path.c_str(), 4), 0);
  EXPECT_EQ(_sopen(path.c_str(), _O_RDWR, _SH_DENYNO, 0), -1);
  EXPECT_EQ(_sopen(path.c_str(), _O_CREAT | _O_TRUNC, _SH_DENYNO, 0), -1);  // no truncating either
  // The refused open must not have emptied the file on its way.
  EXPECT_EQ(vorlan_test::ReadFile(path), "x");
  EXPECT_EQ(_chmod(path.c_str(), _S_IREAD | _S_IWRITE), 0);
  EXPECT_EQ(_access(path.c_str(), 2), 0);
  // The permission applies to later opens: the new file is read-only, yet this descriptor may
  // write.
  const int created = _sopen((dir + "/ro").c_str(), _O_CREAT | _O_WRONLY, _SH_DENYNO, _S_IREAD);
  ASSERT_GE(created, 0);
  _close(created);
  EXPECT_EQ(GetFileAttributesA((dir + "/ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  FILE* stream = _fsopen((dir + "\\s.txt").c_str(), "w", _SH_DENYWR);
  ASSERT_NE(stream, nullptr);
  // The stream denies writing to others until fclose, and the backslash in its path has to lead to
  // the same file.
  EXPECT_EQ(_sopen((dir + "/s.txt").c_str(), _O_WRONLY, _SH_DENYNO, 0), -1);
  fputs("line", stream);
  fclose(stream);
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/s.txt"), "line");
}

TEST(Crt, SplitPathTable) {
  struct {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"C:\\Prog\\host.exe", "C:", "\\Prog\\", "host", ".exe"},
      {"/home/user/data.dbd", "", "/home/user/", "data", ".dbd"},
      {"/home/user/archive.tar.gz", "", "/home/user/", "archive.tar", ".gz"},
      {"file", "", "", "file", ""},
      {"/folder/", "", "/folder/", "", ""},
      {"a.b/c", "", "a.b/", "c", ""},
      {"\\\\server\\share\\x.txt", "", "\\\\server\\share\\", "x", ".txt"},
      {".profile", "", "", "", ".profile"},
      {"", "", "", "", ""},
  };
  // Splitting and joining have to give back the original path. Only the last dot after the last
  // separator starts the extension: "archive.tar.gz" splits before ".gz", "a.b/c" has none, and
  // ".profile" is all extension.
  for (const auto& c : cases) {
    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    char fname[_MAX_FNAME];
    char ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    char joined[_MAX_PATH];
    _makepath(joined, drive, dir, fname, ext);
    EXPECT_STREQ(joined, c.path);
  }
  char joined[_MAX_PATH];
  // The missing colon, backslash and dot are added.
  _makepath(joined, "C", "\\x", "name", "txt");
  EXPECT_STREQ(joined, "C:\\x\\name.txt");
  _makepath(joined, nullptr, "/home/a", "b", nullptr);
  // The added separator follows the folder's own style, here a forward slash.
  EXPECT_STREQ(joined, "/home/a/b");
  char dir[_MAX_DIR];
  // Parts whose buffer is null are left out.
  _splitpath("/only/folder/name.ext", nullptr, dir, nullptr, nullptr);
  EXPECT_STREQ(dir, "/only/folder/");
}

}  // namespace
