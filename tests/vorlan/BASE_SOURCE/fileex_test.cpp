// TFileEx over the run-time descriptor calls: modes, sharing, transfers.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/BASE_SOURCE/memfile.h"

namespace {

// Runs TFileEx on real files in a temporary folder made for each test. Open modes are given as raw
// run-time library flags: 0x0002 reads and writes, 0x0100 creates, 0x0200 truncates, 0x0400
// demands a new file and 0x4000 is text mode, while 0x10 to 0x40 select the sharing. Failures show
// in two ways: Open, Close, Seek, Length and Position report them by return value, but Read and
// Write throw TReadWriteException.
class FileExTest : public testing::Test {
 protected:
  void SetUp() override { Dir = vorlan_test::MakeTempDir("file"); }
  std::string Path(const char* name) { return Dir + "/" + name; }
  std::string Dir;
};

TEST_F(FileExTest, CreationModes) {
  const std::string missing = Path("missing");
  const std::string existing = Path("existing");
  ASSERT_TRUE(vorlan_test::WriteFile(existing, "old content"));
  // The rows share one file and run in order. The truncating row has to stay last, because the
  // rows before it expect the 11 bytes of "old content".
  const struct { const char* what; const std::string* path; int32_t mode; bool opens; int32_t length; } cases[] = {
      {"read missing", &missing, 0x0000, false, -1},
      {"read existing", &existing, 0x0000, true, 11},
      {"read and write existing", &existing, 0x0002, true, 11},
      {"access 3 refused", &existing, 0x0003, false, -1},
      {"create new exclusive on existing", &existing, 0x0502, false, -1},
      {"open or create keeps the content", &existing, 0x0102, true, 11},
      {"create or truncate", &existing, 0x0302, true, 0},
  };
  for (const auto& c : cases) {
    TFileEx file;
    EXPECT_EQ(file.Open(c.path->c_str(), c.mode), c.opens) << c.what;
    EXPECT_EQ(file.Length(), c.length) << c.what;
  }
  TFileEx created;
  // The exclusive create succeeds because no row above has created this file: "read missing"
  // carries no create flag. 0x180 gives the new file read and write permission.
  EXPECT_TRUE(created.Open(missing.c_str(), 0x0500 | 0x0002, 0x180));
  EXPECT_EQ(created.Length(), 0);
}

TEST_F(FileExTest, OpenTwiceReadWriteSeekAndLength) {
  const std::string path = Path("data");
  TFileEx file;
  ASSERT_TRUE(file.Open(path.c_str(), 0x302));
  const int32_t first = file.GetHandle();
  EXPECT_FALSE(file.Open(path.c_str(), 0x302));
  EXPECT_EQ(file.GetHandle(), first);

  // Bytes pass unchanged, line ends included, also in text mode.
  const std::string bytes("a\r\nb\n\x1A\0z", 8);
  // The eight bytes include a lone line feed, the 0x1A that text mode can take as end of file, and
  // a zero byte.
  EXPECT_EQ(file.Write(bytes.data(), 8), 8);
  EXPECT_EQ(file.Position(), 8);
  // Three back from the end of 8 bytes is 5, and one on from there is 6. An origin of 7 does not
  // exist and gives -1.
  EXPECT_EQ(file.Seek(-3, 2), 5);
  EXPECT_EQ(file.Seek(1, 1), 6);
  EXPECT_EQ(file.Seek(0, 7), -1);
  EXPECT_EQ(file.SeekToBegin(), 0);
  char back[8];
  EXPECT_EQ(file.Read(back, 8), 8);
  EXPECT_EQ(std::string(back, 8), bytes);
  // The position is at the end, so not even one byte can be delivered. A short read throws instead
  // of returning a smaller count.
  EXPECT_THROW(file.Read(back, 1), TReadWriteException);

  EXPECT_EQ(file.Seek(2), 2);
  EXPECT_EQ(file.SetLength(20), 0);  // grows with zero bytes, position kept
  EXPECT_EQ(file.Position(), 2);
  EXPECT_EQ(file.Length(), 20);
  EXPECT_EQ(file.Lock(0, 10), 0);
  EXPECT_EQ(file.Unlock(0, 10), 0);
  EXPECT_EQ(file.Position(), 2);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(vorlan_test::ReadFile(path), bytes + std::string(12, '\0'));

  EXPECT_THROW(file.Read(back, 1), TReadWriteException);
  EXPECT_THROW(file.Write(back, 1), TReadWriteException);
  EXPECT_EQ(file.Length(), -1);
  EXPECT_EQ(file.Position(), -1);

  TFileEx text;
  ASSERT_TRUE(text.Open(path.c_str(), 0x4000));
  EXPECT_EQ(text.Length(), 20);
  EXPECT_EQ(text.Read(back, 8), 8);
  EXPECT_EQ(std::string(back, 8), bytes);
  EXPECT_THROW(text.Write("x", 1), TReadWriteException);  // opened for reading
}

TEST_F(FileExTest, ShareModes) {
  const std::string path = Path("shared");
  ASSERT_TRUE(vorlan_test::WriteFile(path, "x"));
  {
    TFileEx owner;
    ASSERT_TRUE(owner.Open(path.c_str(), 0x12));  // nobody else may open it
    TFileEx other;
    EXPECT_FALSE(other.Open(path.c_str(), 0x00));
  }
  {
    TFileEx owner;
    ASSERT_TRUE(owner.Open(path.c_str(), 0x22));  // others may only read
    TFileEx reader, writer;
    // The owner denies others only writing, so this read-only open passes. Its own mode 0x40
    // denies nothing, which it needs because the owner already has the file open for writing.
    EXPECT_TRUE(reader.Open(path.c_str(), 0x40));
    EXPECT_FALSE(writer.Open(path.c_str(), 0x42));
  }
  TFileEx after;
  EXPECT_TRUE(after.Open(path.c_str(), 0x02));
}

TEST_F(FileExTest, DestructorClosesOnlyOwnedHandles) {
  const std::string path = Path("owned");
  int handle = -1;
  {
    TFileEx file;
    ASSERT_TRUE(file.Open(path.c_str(), 0x302));
    handle = file.GetHandle();
    // After this the destructor leaves the descriptor open, and the test has to close it itself.
    file.SetOwns(false);
  }
  EXPECT_EQ(_write(handle, "ok", 2), 2);  // still open
  EXPECT_EQ(_close(handle), 0);
}

TEST_F(FileExTest, CopyBetweenDiskAndMemory) {
  const std::string path = Path("copy");
  std::string content(150000, '\0');
  // The pattern repeats every 251 bytes, which does not divide the usual power-of-two block sizes,
  // so a block lost, doubled or swapped during the copy would show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(vorlan_test::WriteFile(path, content));
  TFileEx source;
  ASSERT_TRUE(source.Open(path.c_str(), 0));
  TMemFile target(1000);
  EXPECT_EQ(CopyBaseFile(source, target), 150000);
  EXPECT_EQ(std::string(target.GetData(), 150000), content);
}

}  // namespace
