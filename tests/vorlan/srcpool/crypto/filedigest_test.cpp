// File digests and the comparison of files by digest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/filedigest.h"
#include "vorlan/srcpool/crypto/sha.h"

using namespace crypto_test;

namespace {

// The tests write files with known bytes and compare ComputeFileDigest with DigestOf, which hashes
// the same bytes in one CSHA call. Files are read in pieces of 64000 bytes, and this size decides
// where a limit takes effect and how often progress is reported. Methods 0 to 3 are valid. The
// result and the openFailed flag are separate, so a cancelled run can be told from a file that did
// not open.
std::string Content(std::size_t length, char salt = 0) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 11 + salt);
  return text;
}

std::string DigestOf(const std::string& bytes, unsigned int method) {
  CSHA sha(method);
  sha.AddData(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  // Zeroed first, because a digest shorter than the field leaves the rest as it is and the whole
  // field is compared.
  std::uint8_t field[kDigestFieldSize] = {};
  sha.FinalDigest(field);
  return ToHex(field, kDigestFieldSize);
}

class FileDigest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(vorlan_test::WriteFile(path, content));
    return path;
  }
  std::string dir_ = vorlan_test::MakeTempDir("dig");
};

TEST_F(FileDigest, WholeFileDigestFillsTheField) {
  // Three full pieces and a rest of 8000 bytes, so the digest has to carry on from piece to piece.
  const std::string content = Content(200000);
  const std::string path = File("daten.bin", content);
  for (unsigned int method = 0; method < 4; ++method) {
    std::uint8_t digest[kDigestFieldSize];
    // Filled with a non-zero value, so the comparison also proves that the bytes behind a short
    // digest are set to zero.
    std::memset(digest, 0xAA, sizeof digest);
    // Starts as the opposite of the expected value; the check then shows that the call wrote the
    // flag.
    bool openFailed = true;
    EXPECT_TRUE(ComputeFileDigest(path.c_str(), method, digest, &openFailed));
    EXPECT_FALSE(openFailed);
    EXPECT_EQ(ToHex(digest, kDigestFieldSize), DigestOf(content, method)) << method;
  }
  std::uint8_t digest[kDigestFieldSize];
  ComputeFileDigest(File("abc", "abc").c_str(), 1, digest, nullptr);
  // The known SHA-256 value of "abc". DigestOf uses CSHA itself and could not reveal a mistake in
  // the hash.
  EXPECT_EQ(ToHex(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// An empty file counts as success but writes no digest, so a caller must not take the field as
// filled just because the result is true.
TEST_F(FileDigest, EmptyFileLeavesTheFieldAsItWas) {
  std::uint8_t digest[kDigestFieldSize];
  std::memset(digest, 0xAA, sizeof digest);
  bool openFailed = true;
  EXPECT_TRUE(ComputeFileDigest(File("leer", "").c_str(), 1, digest, &openFailed));
  EXPECT_FALSE(openFailed);
  for (std::uint8_t b : digest) EXPECT_EQ(b, 0xAA);
}

// The piece that reaches the limit is not hashed.
TEST_F(FileDigest, LimitStopsBeforeThePieceThatReachesIt) {
  const std::string content = Content(200000);
  const std::string path = File("daten.bin", content);
  std::uint8_t digest[kDigestFieldSize];
  // The first piece brings the count to 64000, below the limit; the second would reach 128000 and
  // is dropped, leaving the digest of the first 64000 bytes.
  EXPECT_TRUE(ComputeFileDigest(path.c_str(), 0, digest, nullptr, 100000));
  EXPECT_EQ(ToHex(digest, kDigestFieldSize), DigestOf(content.substr(0, 64000), 0));
  // Here the first piece already reaches the limit, so nothing is hashed and taking the digest
  // throws.
  EXPECT_EQ(ErrorText([&] { ComputeFileDigest(path.c_str(), 0, digest, nullptr, 1000); }),
            "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");
  EXPECT_EQ(ErrorText([&] { ComputeFileDigest(path.c_str(), 4, digest, nullptr); }),
            "FileDigest ERROR: in CSHA() Constructor, Illegal Method 4!");
}

struct ProgressLog {
  std::vector<long double> read;
  long double size = 0;
  // More than the four reports of a full run, so by default nothing is cancelled.
  int stopAfter = 100;
};
// Progress is passed as a plain function and cannot capture, so the log reaches it through this
// pointer, which must be set before each run that reports.
ProgressLog* g_log = nullptr;

bool Progress(int userValue, const char* fileName, long double fileSize, long double bytesRead) {
  EXPECT_EQ(userValue, 42);
  EXPECT_NE(std::strstr(fileName, "daten.bin"), nullptr);
  g_log->size = fileSize;
  g_log->read.push_back(bytesRead);
  // True means go on. With stopAfter 1 the first report gives 1 < 1, which is false, and the run
  // ends there.
  return static_cast<int>(g_log->read.size()) < g_log->stopAfter;
}

TEST_F(FileDigest, ProgressIsToldAndCanCancel) {
  const std::string path = File("daten.bin", Content(200000));
  std::uint8_t digest[kDigestFieldSize] = {};
  ProgressLog log;
  g_log = &log;
  EXPECT_TRUE(ComputeFileDigest(path.c_str(), 1, digest, nullptr, -1, Progress, 42));
  // The counts are running totals, and the last equals the file size.
  EXPECT_EQ(log.read, (std::vector<long double>{64000, 128000, 192000, 200000}));
  EXPECT_EQ(log.size, 200000);

  ProgressLog cancel;
  cancel.stopAfter = 1;
  g_log = &cancel;
  // Cleared so that the code checked below can only come from the cancelled call.
  SetLastError(0);
  bool openFailed = true;
  EXPECT_FALSE(ComputeFileDigest(path.c_str(), 1, digest, &openFailed, -1, Progress, 42));
  EXPECT_FALSE(openFailed);
  EXPECT_EQ(GetLastError(), 1000000u);
  EXPECT_EQ(cancel.read.size(), 1u);
  // The log is a local of this test, so the pointer must not outlive it.
  g_log = nullptr;
}

TEST_F(FileDigest, MissingFilesAndFoldersFailToOpen) {
  const std::string folder = dir_ + "/ordner";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string file = File("da.bin", "x");
  std::uint8_t digest[kDigestFieldSize] = {};
  for (const std::string& name : {dir_ + "/fehlt.bin", folder}) {
    bool openFailed = false;
    EXPECT_FALSE(ComputeFileDigest(name.c_str(), 1, digest, &openFailed)) << name;
    EXPECT_TRUE(openFailed) << name;
    // Reset before each call, or a flag left true by the previous one would hide a call that does
    // not set it.
    openFailed = false;
    EXPECT_FALSE(CompareFileDigests(name.c_str(), file.c_str(), 1, &openFailed)) << name;
    EXPECT_TRUE(openFailed);
    openFailed = false;
    EXPECT_FALSE(CompareFileDigests(file.c_str(), name.c_str(), 1, &openFailed)) << name;
    EXPECT_TRUE(openFailed);
  }
}

TEST_F(FileDigest, CompareByLengthAndDigest) {
  const std::string content = Content(150000);
  std::string oneByte = content;
  // Only the last byte differs, so the lengths agree and the digest must decide, including the
  // final short piece.
  oneByte[149999] ^= 1;
  struct Case {
    std::string first, second;
    bool equal;
  };
  const Case cases[] = {
      {content, content, true},
      {content, oneByte, false},
      {content, content.substr(0, 149999), false},
      {content.substr(0, 10), content, false},
      {"", "", true},
      {"", "nicht leer", false},  // an empty first file is not equal to everything
      {"nicht leer", "", false},
  };
  for (const Case& c : cases) {
    // Both files are written again for each case, under the same two names.
    const std::string a = File("a.bin", c.first), b = File("b.bin", c.second);
    for (unsigned int method = 0; method < 4; ++method) {
      bool openFailed = true;
      EXPECT_EQ(CompareFileDigests(a.c_str(), b.c_str(), method, &openFailed), c.equal)
          << c.first.size() << " / " << c.second.size() << " method " << method;
      EXPECT_FALSE(openFailed);
    }
  }
}

}  // namespace
