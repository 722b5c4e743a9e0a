// Blowfish: the published vectors, the whole stored form against OpenSSL's
// block function, round trips of buffers and files, and the error codes.
#define OPENSSL_SUPPRESS_DEPRECATED  // the BF_ functions are legacy API
#include "vorlan/dormant/blowfish/blowfish.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"

namespace {

using blowfish_detail::BlowfishDecipher;
using blowfish_detail::BlowfishEncipher;
using blowfish_detail::BlowfishSetKey;
using blowfish_detail::TBlowfishState;

// A deterministic random source for the tests; records what it handed out.
std::mt19937 g_random;
// Holds the bytes in the order they were handed out. ExpectedForm reads them from index 0, so the
// list must be cleared before the call it is to describe.
std::vector<uint8_t> g_handed;
void TestRandom(void* bytes, size_t n) {
  auto* p = static_cast<uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    p[i] = static_cast<uint8_t>(g_random());
    g_handed.push_back(p[i]);
  }
}

// The random source is a global setting, so it is installed for each test and taken out again
// afterwards. Reseeding makes each test independent of the ones run before it.
class Blowfish : public ::testing::Test {
 protected:
  void SetUp() override {
    g_random.seed(7);
    g_handed.clear();
    SetBlowfishRandomSource(TestRandom);
  }
  void TearDown() override { SetBlowfishRandomSource(nullptr); }
};

// The callee allocates the output and the caller frees it with delete[]. If the call fails without
// touching the outputs, the result is an empty vector.
std::vector<uint8_t> Encrypt(const std::string& plain, const std::string& key) {
  uint8_t* out = nullptr;
  int outLen = 0;
  EXPECT_EQ(BlowfishEncryptBuffer(plain.data(), static_cast<unsigned>(plain.size()), &out,
                                  &outLen, key.data(), static_cast<int>(key.size())),
            1);
  std::vector<uint8_t> result(out, out + outLen);
  delete[] out;
  return result;
}

std::string Decrypt(const std::vector<uint8_t>& cipher, const std::string& key) {
  uint8_t* out = nullptr;
  int outLen = -1;
  EXPECT_EQ(BlowfishDecryptBuffer(cipher.data(), static_cast<unsigned>(cipher.size()), &out,
                                  &outLen, key.data(), static_cast<int>(key.size())),
            1);
  // Built from the length and not from a terminator, so plain texts with zero bytes come back
  // whole.
  std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
  delete[] out;
  return result;
}

// Reads four bytes lowest first: 01 02 03 04 gives 0x04030201. The last byte is widened to
// unsigned before the shift, since it would otherwise reach the sign bit of int.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST_F(Blowfish, PublishedVectorsOnTheHalves) {
  struct Vector {
    uint64_t key, plain, cipher;
  };
  const Vector vectors[] = {
      {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
      {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
      {0x0123456789ABCDEF, 0x1111111111111111, 0x61F9C3802281B096},
      {0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D},
  };
  for (const Vector& v : vectors) {
    char key[8];
    // The key number is laid out with its highest byte first, so 0x0123456789ABCDEF starts with
    // the byte 0x01. The halves below follow the same order, left being the upper 32 bits.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(v.key >> (56 - 8 * i));
    TBlowfishState state;
    BlowfishSetKey(state, key, 8);
    uint32_t left = static_cast<uint32_t>(v.plain >> 32), right = static_cast<uint32_t>(v.plain);
    BlowfishEncipher(state, left, right);
    EXPECT_EQ((static_cast<uint64_t>(left) << 32) | right, v.cipher) << std::hex << v.key;
    // Both functions work in place, so this starts from the cipher halves just computed and must
    // lead back to the plain ones.
    BlowfishDecipher(state, left, right);
    EXPECT_EQ((static_cast<uint64_t>(left) << 32) | right, v.plain);
  }
}

// The stored form rebuilt with OpenSSL's block function from the bytes the
// random source handed out.
std::vector<uint8_t> ExpectedForm(const std::string& plain, const std::string& key,
                                  const std::vector<uint8_t>& random) {
  BF_KEY bf;
  BF_set_key(&bf, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  std::vector<uint8_t> out;
  BF_LONG chain[2];
  // Encrypts one block and remembers the result, which is mixed by XOR into the next block before
  // that is encrypted. The first call must be unchained, because chain has no value until then.
  auto emit = [&](const uint8_t* block, bool chained) {
    BF_LONG data[2] = {Word(block), Word(block + 4)};
    if (chained) {
      data[0] ^= chain[0];
      data[1] ^= chain[1];
    }
    BF_encrypt(data, &bf);
    chain[0] = data[0];
    chain[1] = data[1];
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(data[h] >> (8 * i)));
  };
  // Counts the random bytes used so far. They must be taken in the order the source gave them:
  // opening block, padding, closing block.
  size_t at = 0;
  emit(random.data(), false);
  at += 8;
  const size_t n = plain.size() / 8, r = plain.size() % 8;
  for (size_t i = 0; i < n; ++i) emit(reinterpret_cast<const uint8_t*>(plain.data()) + 8 * i, true);
  // r is 0 to 7, so this block is present even for whole multiples of 8 and holds at least one
  // random byte. With r = 0 it is all padding.
  uint8_t last[8];
  std::memcpy(last, plain.data() + 8 * n, r);
  std::memcpy(last + r, random.data() + at, 8 - r);
  at += 8 - r;
  emit(last, true);
  uint8_t closing[8];
  std::memcpy(closing, random.data() + at, 8);
  // The low four bits of the right half carry r, and the rest stays random. With r = 5, 0xAABBCCDD
  // becomes 0xAABBCCD5. This is how decryption learns how much of the block before is text.
  const uint32_t right = static_cast<uint32_t>(r) + (Word(closing + 4) & ~0xFu);
  for (int i = 0; i < 4; ++i) closing[4 + i] = static_cast<uint8_t>(right >> (8 * i));
  emit(closing, true);
  return out;
}

TEST_F(Blowfish, StoredFormMatchesOpenSslForEveryLengthUpTo64) {
  std::mt19937 data(3);
  for (size_t length = 0; length <= 64; ++length) {
    std::string plain(length, '\0');
    for (char& c : plain) c = static_cast<char>(data());
    // The two keys cover bytes above 0x7F, which would go wrong if char were sign-extended, and a
    // key longer than the 72 bytes that count.
    const std::string key = length % 2 ? "k\xE4y with umlaut" : std::string(80, '\x9C');
    g_handed.clear();
    const std::vector<uint8_t> cipher = Encrypt(plain, key);
    // 24 extra bytes are the opening, padded and closing blocks. A length of 13 gives 8 + 24 = 32
    // stored bytes and draws 8 + 3 + 8 = 19 random ones. These checks are fatal because
    // ExpectedForm reads that many without testing.
    ASSERT_EQ(cipher.size(), length / 8 * 8 + 24);
    ASSERT_EQ(g_handed.size(), 8 + (8 - length % 8) + 8);
    EXPECT_EQ(cipher, ExpectedForm(plain, key, g_handed)) << length;
    EXPECT_EQ(Decrypt(cipher, key), plain) << length;
  }
}

TEST_F(Blowfish, ShortKeyCyclesAndOnly72BytesCount) {
  // A 3-byte key fills the P-array as k0 k1 k2 k0 | k1 k2 k0 k1 | ...
  TBlowfishState a, b;
  BlowfishSetKey(a, "abc", 3);
  const std::string cycled = "abcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabc";
  // 72 bytes are the 18 words of the P-array at 4 bytes each, and a multiple of 3, so the
  // written-out key matches the cycled one to the end.
  BlowfishSetKey(b, cycled.data(), 72);
  // Compares the complete state, so a difference in any table shows and not just one in the cipher
  // text of a sample block.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  const std::string longKey = cycled + "tail that takes no part";
  BlowfishSetKey(b, longKey.data(), static_cast<int>(longKey.size()));
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(Blowfish, RoundTripsAndLengths) {
  // An empty text, whole blocks without a remainder, and one block with 5 bytes over.
  for (const std::string& plain : {std::string(), std::string(16, 'x'), std::string("13 bytes text")}) {
    const auto cipher = Encrypt(plain, "key");
    EXPECT_EQ(cipher.size(), plain.size() / 8 * 8 + 24);
    EXPECT_EQ(Decrypt(cipher, "key"), plain);
  }
  // Another key decrypts "successfully" to a plausible length, not the text.
  const auto cipher = Encrypt(std::string(40, 'p'), "right");
  const std::string wrong = Decrypt(cipher, "wrong");
  // The 64 stored bytes fix the length at 64 - 24 = 40 plus a remainder of 0 to 7, whatever the
  // key. A wrong key therefore shows in the content and not in the return code.
  EXPECT_GE(wrong.size(), 40u);
  EXPECT_LE(wrong.size(), 47u);
  EXPECT_NE(wrong.substr(0, 40), std::string(40, 'p'));
}

TEST_F(Blowfish, EmptyInputFromANullPointer) {
  uint8_t* out = nullptr;
  int outLen = 0;
  // With length 0 a null source is accepted, and the three fixed blocks are still written.
  ASSERT_EQ(BlowfishEncryptBuffer(nullptr, 0, &out, &outLen, "k", 1), 1);
  EXPECT_EQ(outLen, 24);
  EXPECT_EQ(Decrypt(std::vector<uint8_t>(out, out + outLen), "k"), "");
  delete[] out;
}

TEST_F(Blowfish, TwoEncryptionsDifferWithTheSystemSource) {
  // A null source switches back to the default one. Its random opening block feeds the chain, so
  // equal texts under one key give different results.
  SetBlowfishRandomSource(nullptr);
  EXPECT_NE(Encrypt("same text", "key"), Encrypt("same text", "key"));
}

TEST_F(Blowfish, BufferErrorCodes) {
  // Marker values that are compared but not dereferenced. They must survive all the failing calls,
  // which shows that outputs are left alone on error.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  int outLen = 99;
  const uint8_t src[24] = {};
  EXPECT_EQ(BlowfishEncryptBuffer(src, 8, &out, &outLen, "k", 0), -1);
  EXPECT_EQ(BlowfishDecryptBuffer(src, 24, &out, &outLen, "k", -5), -1);
  // Under 24 bytes nothing is read: a null source shows it.
  EXPECT_EQ(BlowfishDecryptBuffer(nullptr, 23, &out, &outLen, "k", 1), -4);
  EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
  EXPECT_EQ(outLen, 99);
}

class BlowfishFile : public Blowfish {
 protected:
  std::string dir = vorlan_test::MakeTempDir();
};

TEST_F(BlowfishFile, RoundTripMatchesBufferForm) {
  // 25000 whole blocks and one byte over, so a long input also ends in a partly filled block.
  std::string plain(200001, '\0');
  std::mt19937 data(5);
  for (char& c : plain) c = static_cast<char>(data());
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/plain", plain));
  ASSERT_EQ(BlowfishEncryptFile((dir + "/plain").c_str(), (dir + "/cipher").c_str(), "key", 3), 1);
  // Copied right after the encryption, so later calls cannot add to the bytes it is checked
  // against.
  const std::vector<uint8_t> handed = g_handed;
  const std::string cipher = vorlan_test::ReadFile(dir + "/cipher");
  EXPECT_EQ(std::vector<uint8_t>(cipher.begin(), cipher.end()), ExpectedForm(plain, "key", handed));
  ASSERT_EQ(BlowfishDecryptFile((dir + "/cipher").c_str(), (dir + "/back").c_str(), "key", 3), 1);
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/back"), plain);
}

TEST_F(BlowfishFile, ErrorCodes) {
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/short", std::string(23, 'c')));
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/plain", "text"));
  const std::string missing = dir + "/missing";
  const std::string out = dir + "/out";
  // The codes tell the cases apart: -1 for a bad key length, -2 for an input that cannot be opened
  // or read, -3 for an output that cannot be written, -4 for a cipher under 24 bytes.
  EXPECT_EQ(BlowfishEncryptFile(missing.c_str(), out.c_str(), "k", 1), -2);
  EXPECT_EQ(BlowfishDecryptFile(missing.c_str(), out.c_str(), "k", 1), -2);
  EXPECT_EQ(BlowfishEncryptFile((dir + "/plain").c_str(), out.c_str(), "k", 0), -1);
  EXPECT_EQ(BlowfishDecryptFile((dir + "/short").c_str(), out.c_str(), "k", 1), -4);
  // A path through a file cannot be created.
  const std::string blocked = dir + "/plain/out";
  EXPECT_EQ(BlowfishEncryptFile((dir + "/plain").c_str(), blocked.c_str(), "k", 1), -3);
  // The exact listing proves that the failed calls left neither an output nor a temporary file.
  EXPECT_EQ(vorlan_test::ListFolder(dir), (std::vector<std::string>{"plain", "short"}));
  // A folder opens but does not read.
  EXPECT_EQ(BlowfishEncryptFile(dir.c_str(), out.c_str(), "k", 1), -2);
  EXPECT_EQ(vorlan_test::ListFolder(dir), (std::vector<std::string>{"plain", "short"}));
}

// First counts the file system calls of a good run, then repeats the run once per call with that
// call failing. After each one the output must be complete, old or new, and no extra file may
// remain.
TEST_F(BlowfishFile, EveryFailedCallLeavesTheOldOutputOrTheNew) {
  const std::string plain = dir + "/plain", out = dir + "/out";
  ASSERT_TRUE(vorlan_test::WriteFile(plain, std::string(70000, 'p')));
  for (bool decrypt : {false, true}) {
    const std::string in = decrypt ? dir + "/cipher" : plain;
    if (decrypt) {
      // The cipher is made here, in the second pass, which is why the folder holds three files
      // then and two in the first.
      ASSERT_EQ(BlowfishEncryptFile(plain.c_str(), in.c_str(), "k", 1), 1);
    }
    int calls = 0;
    std::string fresh;
    {
      vorlan_test::TFaultyFileSystem counting;
      ASSERT_TRUE(vorlan_test::WriteFile(out, "old"));
      auto run = decrypt ? BlowfishDecryptFile : BlowfishEncryptFile;
      ASSERT_EQ(run(in.c_str(), out.c_str(), "k", 1), 1);
      calls = counting.Count();
    }
    // Decryption gives the same bytes on each run, so later results can be compared in full.
    if (decrypt) fresh = vorlan_test::ReadFile(out);
    // Guards against a loop that hardly runs and so proves nothing.
    ASSERT_GT(calls, 3);
    for (int k = 1; k <= calls; ++k) {
      ASSERT_TRUE(vorlan_test::WriteFile(out, "old"));
      auto run = decrypt ? BlowfishDecryptFile : BlowfishEncryptFile;
      int result;
      {
        // The fault lasts for this block alone, so that reading and listing afterwards use the
        // normal file system.
        vorlan_test::TFaultyFileSystem faulty;
        faulty.FailCall(k);
        result = run(in.c_str(), out.c_str(), "k", 1);
      }
      const std::string now = vorlan_test::ReadFile(out);
      // Encryption output differs per run, so only its length is known.
      const bool isNew = decrypt ? now == fresh : now.size() == 70000 / 8 * 8 + 24;
      // Success is accepted even though a call failed, but then the new output must be in place.
      if (result == 1) {
        EXPECT_TRUE(isNew) << k;
      } else {
        EXPECT_EQ(result, -3) << k;
        // A failure after the rename (the folder sync) leaves the new file.
        EXPECT_TRUE(now == "old" || isNew) << k;
      }
      EXPECT_EQ(vorlan_test::ListFolder(dir).size(), decrypt ? 3u : 2u) << k;
    }
  }
}

}  // namespace
