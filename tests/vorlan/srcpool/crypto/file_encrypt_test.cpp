// File encryption: the stored form, sizes, the chain across pieces, and
// the refusals (same name, the same file under another name, folders,
// missing files), which must leave the source as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/rijndael.h"

using namespace crypto_test;

namespace {

// Each test writes a patterned source into its own temporary directory, encrypts it to a second
// file and checks the stored bytes. The stored form is a 32-byte header followed by the padded
// ciphertext, so expected sizes are 32 plus the length rounded up to the block size. Content can
// be made again from the length alone, which lets the tests compare decrypted text, or a source
// after a refusal, without keeping a copy.
std::string Content(std::size_t length) {
  std::string text(length, '\0');
  // The values wrap at 256, and as 7 is odd all 256 byte values occur before the pattern repeats.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 7 + 1);
  return text;
}

class FileEncrypt : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The name is fixed, so a second call within a test replaces the earlier source.
  std::string Source(std::size_t length) {
    const std::string path = Path("quelle.dat");
    EXPECT_TRUE(vorlan_test::WriteFile(path, Content(length)));
    return path;
  }
  // Initialised with the fixture, which is built anew for each test, so tests do not see each
  // other's files.
  std::string dir_ = vorlan_test::MakeTempDir("enc");
};

TEST_F(FileEncrypt, SizesFollowThePiecesAndTheBlockSize) {
  // Blocks are 32 bytes here. 100 pads to 128, plus the header 160; 384 fills one piece exactly
  // and gets no padding; 385 leaves one byte for a second piece, so 384 + 32 + 32 = 448.
  const std::pair<std::size_t, std::size_t> sizes[] = {
      {0, 32}, {1, 64}, {100, 160}, {384, 416}, {385, 448}, {800, 832}};
  for (auto [length, expected] : sizes) {
    const std::string source = Source(length);
    EncryptFileWithPassword("geheim", source, Path("ziel.enc"));
    EXPECT_EQ(vorlan_test::ReadFile(Path("ziel.enc")).size(), expected) << length;
  }
}

// The header holds the fingerprint; the body decrypts with the password
// key to the source and its zero padding.
TEST_F(FileEncrypt, PasswordFormDecryptsToTheSource) {
  const std::string plain = Content(1000);
  const std::string source = Source(1000);
  EncryptFileWithPassword("geheim", source.c_str(), Path("ziel.enc").c_str());
  const std::string stored = vorlan_test::ReadFile(Path("ziel.enc"));
  // 1000 rounds up to 1024, which is 32 blocks of 32 bytes.
  ASSERT_EQ(stored.size(), 32u + 1024u);

  CRijndael cipher;
  // Has to repeat the settings of EncryptFileWithPassword; another mode or size would not decrypt
  // the body.
  cipher.MakeKey("geheim", 6, nullptr, 32, 32, IMethod::kModeEcb, IMethod::kPaddingZero);
  std::uint8_t fingerprint[32] = {};
  cipher.KeyFingerprint(fingerprint);
  EXPECT_EQ(stored.substr(0, 32), std::string(reinterpret_cast<char*>(fingerprint), 32));
  // The fingerprint fills only the first 20 bytes of the header; the other 12 are zero.
  EXPECT_EQ(stored.substr(20, 12), std::string(12, '\0'));

  Bytes body(stored.begin() + 32, stored.end());
  cipher.Decrypt(body.data(), body.data(), static_cast<unsigned>(body.size()));
  EXPECT_EQ(std::string(body.begin(), body.begin() + 1000), plain);
  EXPECT_EQ(std::string(body.begin() + 1000, body.end()), std::string(24, '\0'));
}

// With CBC the chain runs across the 384-byte pieces: the body equals one
// Encrypt call over the whole padded source.
TEST_F(FileEncrypt, ChainRunsAcrossPieces) {
  std::uint8_t iv[16];
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (int padding : {IMethod::kPaddingZero, IMethod::kPaddingCount}) {
    CRijndael cipher;
    // With 16-byte blocks 805 grows to 816, so 11 bytes are padding. The file goes through as
    // pieces of 384, 384 and 37 bytes, the last padded to 48.
    cipher.MakeKey("kette", 5, iv, 16, 16, IMethod::kModeCbc, padding);
    const std::string source = Source(805);
    cipher.EncryptFile(source, Path("ziel.enc"));
    const std::string stored = vorlan_test::ReadFile(Path("ziel.enc"));
    ASSERT_EQ(stored.size(), 32u + 816u);

    Bytes whole(816);
    const std::string plain = Content(805);
    std::memcpy(whole.data(), plain.data(), 805);
    cipher.Pad(whole.data(), 805);
    // The chain has moved on while the file was encrypted. Without the reset this call would not
    // start from the initialisation vector and even the first block would differ.
    cipher.ResetChain();
    cipher.Encrypt(whole.data(), whole.data(), 816);
    EXPECT_EQ(stored.substr(32), std::string(whole.begin(), whole.end())) << padding;
  }
}

TEST_F(FileEncrypt, ExistingTargetIsReplaced) {
  const std::string source = Source(10);
  // Longer than the 64 bytes of the result, so anything left of the old file would show in the
  // size.
  ASSERT_TRUE(vorlan_test::WriteFile(Path("ziel.enc"), std::string(5000, 'x')));
  EncryptFileWithPassword("geheim", source, Path("ziel.enc"));
  EXPECT_EQ(vorlan_test::ReadFile(Path("ziel.enc")).size(), 64u);
}

TEST_F(FileEncrypt, SameFileIsRefusedBeforeAnythingIsTruncated) {
  const std::string source = Source(500);
  // A symbolic and a hard link are the same file under names that no comparison of path text could
  // match.
  ASSERT_EQ(symlink(source.c_str(), Path("verweis").c_str()), 0);
  ASSERT_EQ(link(source.c_str(), Path("zweitname").c_str()), 0);
  // The relative names below resolve only from inside the directory.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // The identical name has an error number of its own, 8; the other spellings give 7, like a file
  // that cannot be opened.
  EXPECT_EQ(ErrorText([&] { EncryptFileWithPassword("geheim", source, source); }),
            "Crypto: Error#8!" + source + "!");
  const std::string others[] = {dir_ + "/./quelle.dat", dir_ + "//quelle.dat", "quelle.dat",
                                "./quelle.dat", Path("verweis"), Path("zweitname")};
  for (const std::string& other : others) {
    EXPECT_EQ(ErrorText([&] { EncryptFileWithPassword("geheim", source, other); }),
              "Crypto: Error#7!" + other + "!");
    // Checked after each attempt, since opening the target for writing would already have emptied
    // the source.
    EXPECT_EQ(vorlan_test::ReadFile(source), Content(500)) << other;
  }
}

TEST_F(FileEncrypt, FilesThatCannotBeOpened) {
  const std::string source = Source(10);
  ASSERT_EQ(mkdir(Path("ordner").c_str(), 0700), 0);
  struct Case {
    // The path the message must name: the source if that cannot be read, otherwise the target.
    std::string from, to, named;
  };
  const Case cases[] = {
      {Path("fehlt.dat"), Path("a.enc"), Path("fehlt.dat")},
      {Path("ordner"), Path("b.enc"), Path("ordner")},
      {source, Path("ordner"), Path("ordner")},
      {source, Path("fehlt/ziel.enc"), Path("fehlt/ziel.enc")},
      {source, source + "/ziel.enc", source + "/ziel.enc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorText([&] { EncryptFileWithPassword("geheim", c.from, c.to); }),
              "Crypto: Error#7!" + c.named + "!");
  }
  // An empty password is refused with a number of its own and without a file name.
  EXPECT_EQ(ErrorText([&] { EncryptFileWithPassword("", source, Path("c.enc")); }),
            "Crypto: Error#5!");
  EXPECT_EQ(vorlan_test::ReadFile(source), Content(10));
}

}  // namespace
