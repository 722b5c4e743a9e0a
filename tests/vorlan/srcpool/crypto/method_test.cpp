// The block-cipher base: padding kinds, parameter checks, use without a
// key, and the big-endian helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/rijndael.h"

using namespace crypto_test;

namespace {

// Puts CRijndael through padding, getters, setters and use before a key is set, and checks two
// free byte-order helpers. Cipher hands out a keyed cipher by value, with a 16-byte key and no
// start value for the chain; the test for the missing key builds a bare CRijndael instead.
// Failures are compared by message text through ErrorText, so a changed wording breaks these tests
// just as a changed check does.
CRijndael Cipher(int blockSize, int padding, int mode = IMethod::kModeEcb) {
  CRijndael cipher;
  cipher.MakeKey("schluessel", 10, nullptr, 16, blockSize, mode, padding);
  return cipher;
}

TEST(Method, PadAddsTheKindOfBytesUpToWholeBlocks) {
  struct Case {
    int block, padding, length, result;
    // Where result equals length no byte is added, so this value is not looked at.
    std::uint8_t value;
  };
  // The length is rounded up to a multiple of the block: 33 with block 32 gives 64. Count padding
  // from 13 to 16 writes three bytes of value 3. Length 16 stays 16 and length 0 stays 0, so no
  // extra block marks a full message.
  const Case cases[] = {
      {32, IMethod::kPaddingZero, 1, 32, 0x00},   {32, IMethod::kPaddingZero, 32, 32, 0},
      {32, IMethod::kPaddingZero, 33, 64, 0x00},  {16, IMethod::kPaddingCount, 13, 16, 3},
      {16, IMethod::kPaddingCount, 16, 16, 0},    {24, IMethod::kPaddingBlank, 5, 24, 0x20},
      {16, IMethod::kPaddingCount, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CRijndael cipher = Cipher(c.block, c.padding);
    std::uint8_t buffer[96];
    // 0x77 matches none of the expected padding values, so a byte left alone can be told from a
    // written one.
    std::memset(buffer, 0x77, sizeof buffer);
    EXPECT_EQ(cipher.Pad(buffer, c.length), c.result) << c.block << "/" << c.length;
    for (int i = 0; i < c.length; ++i) ASSERT_EQ(buffer[i], 0x77);
    for (int i = c.length; i < c.result; ++i) ASSERT_EQ(buffer[i], c.value) << i;
    // Nothing is written past the padded length.
    for (int i = c.result; i < 96; ++i) ASSERT_EQ(buffer[i], 0x77) << i;
  }
}

TEST(Method, EveryMemberNeedsAKey) {
  CRijndael cipher;
  std::uint8_t block[32] = {};
  const std::string error1 = "Crypto: Error#1!";
  EXPECT_EQ(ErrorText([&] { cipher.GetBlockSize(); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.GetKeyLength(); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.GetMode(); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.GetPadding(); }), error1);
  // Mode 0 and padding 0 are valid values, so the complaint can only be about the key.
  EXPECT_EQ(ErrorText([&] { cipher.SetMode(0); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.SetPadding(0); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.ChainXor(block, block); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.Pad(block, 1); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.ResetChain(); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.KeyFingerprint(block); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.EncryptBlock(block, block); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.Encrypt(block, block, 16); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.Decrypt(block, block, 16); }), error1);
  EXPECT_EQ(ErrorText([&] { cipher.EncryptFile("a", "b"); }), error1);
  cipher.DecryptFile("a", "b");  // does nothing, even without a key
}

TEST(Method, BadModeOrPaddingKeepsTheOldValue) {
  CRijndael cipher = Cipher(16, IMethod::kPaddingCount, IMethod::kModeCbc);
  EXPECT_EQ(ErrorText([&] { cipher.SetMode(3); }), "Crypto: Error#2!");
  EXPECT_EQ(cipher.GetMode(), IMethod::kModeCbc);
  EXPECT_EQ(ErrorText([&] { cipher.SetPadding(-1); }), "Crypto: Error#3!");
  EXPECT_EQ(cipher.GetPadding(), IMethod::kPaddingCount);
  cipher.SetMode(IMethod::kModeCfb);
  cipher.SetPadding(IMethod::kPaddingBlank);
  EXPECT_EQ(cipher.GetMode(), IMethod::kModeCfb);
  EXPECT_EQ(cipher.GetPadding(), IMethod::kPaddingBlank);
  EXPECT_EQ(cipher.GetBlockSize(), 16);
  EXPECT_EQ(cipher.GetKeyLength(), 16);
}

TEST(Method, BigEndianHelpersAndTheNotEncryptedText) {
  const std::uint8_t bytes[4] = {0x12, 0x34, 0x56, 0xF8};
  std::uint32_t value = 0;
  // The first byte is the most significant. The last one, 0xF8, has its top bit set, so a
  // sign-extended read would spoil the upper bytes.
  ReadBigEndian32(bytes, &value);
  EXPECT_EQ(value, 0x123456F8u);
  std::uint8_t back[4] = {};
  WriteBigEndian32(value, back);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
  EXPECT_EQ(ErrorText([] { ThrowNotEncryptedFile("daten.dbd"); }),
            "FileCrypt ERROR: Not an FileCrypt Encrypted File daten.dbd!");
}

}  // namespace
