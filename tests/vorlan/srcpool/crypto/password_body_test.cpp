// The EncryptedBody of password-protected database bodies: the stored form
// byte for byte, sizes, round trips, wrong passwords and damaged blobs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/rijndael.h"

using namespace crypto_test;

namespace {

Bytes Body(int length) {
  Bytes body(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) body[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return body;
}

Bytes Encrypt(const std::string& password, const Bytes& body) {
  std::uint8_t* blob = nullptr;
  int blobLength = 0, headerLength = 0;
  EncryptWithPassword(password.c_str(), body.data(), static_cast<int>(body.size()), &blob,
                      &blobLength, &headerLength);
  std::unique_ptr<std::uint8_t[]> owner(blob);
  EXPECT_EQ(headerLength, 69);
  return Bytes(blob, blob + blobLength);
}

struct Decrypted {
  bool right;
  Bytes plain;  // the whole array handed out
  int length;
};

// The blob is handed over in a buffer of exactly its size, so the
// sanitizer build catches any read past it.
Decrypted Decrypt(const std::string& password, const Bytes& blob) {
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[blob.size()]);
  std::copy(blob.begin(), blob.end(), exact.get());
  std::uint8_t* plain = nullptr;
  int length = -7;
  const bool right = DecryptWithPassword(password.c_str(), exact.get(),
                                         static_cast<int>(blob.size()), &plain, &length);
  std::unique_ptr<std::uint8_t[]> owner(plain);
  return {right, Bytes(plain, plain + blob.size() - 69), length};
}

// Blobs built apart from this code (libmcrypt and hashlib) open, and this
// code writes them byte for byte.
TEST(PasswordBody, StoredFormMatchesTheIndependentTable) {
  const auto rows = ReadTable("password_body.txt");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    const Bytes password = FromHex(row[0]);
    const std::string text(password.begin(), password.end());
    const Bytes body = FromHex(row[1]);
    EXPECT_EQ(ToHex(Encrypt(text, body)), row[2]) << row[0];
    const Decrypted d = Decrypt(text, FromHex(row[2]));
    EXPECT_TRUE(d.right);
    ASSERT_EQ(d.length, static_cast<int>(body.size()));
    EXPECT_EQ(Bytes(d.plain.begin(), d.plain.begin() + d.length), body);
  }
}

TEST(PasswordBody, BlobSizesAndLayout) {
  const std::pair<int, int> sizes[] = {{1, 101}, {31, 101}, {32, 101}, {33, 133},
                                       {64, 133}, {100, 197}};
  for (auto [length, blobLength] : sizes) {
    const Bytes blob = Encrypt("geheim", Body(length));
    ASSERT_EQ(static_cast<int>(blob.size()), blobLength) << length;
    for (int i = 32; i < 65; ++i) EXPECT_EQ(blob[i], 0) << i;
    EXPECT_EQ(blob[65] | blob[66] << 8 | blob[67] << 16 | blob[68] << 24, length);
  }
  // ECB: two equal plain blocks give two equal cipher blocks.
  Bytes body(64, 0x42);
  const Bytes blob = Encrypt("geheim", body);
  EXPECT_EQ(Bytes(blob.begin() + 69, blob.begin() + 101), Bytes(blob.begin() + 101, blob.end()));
}

TEST(PasswordBody, RoundTripOnBothSidesOfEveryBlockLimit) {
  for (int length : {1, 2, 31, 32, 33, 63, 64, 65, 95, 96, 97, 1000, 4096}) {
    const Bytes body = Body(length);
    const Decrypted d = Decrypt("Lohn2007", Encrypt("Lohn2007", body));
    ASSERT_TRUE(d.right) << length;
    ASSERT_EQ(d.length, length);
    EXPECT_EQ(Bytes(d.plain.begin(), d.plain.begin() + length), body) << length;
    for (std::size_t i = length; i < d.plain.size(); ++i) EXPECT_EQ(d.plain[i], 0) << i;
  }
}

TEST(PasswordBody, PasswordsAreCutAt31BytesAndCaseCounts) {
  const Bytes body = Body(50);
  const std::string forty = "abcdefghijABCDEFGHIJabcdefghijABCDEFGHIJ";
  EXPECT_EQ(Encrypt(forty, body), Encrypt(forty.substr(0, 31), body));
  EXPECT_NE(Encrypt(forty.substr(0, 30), body), Encrypt(forty.substr(0, 31), body));

  const Bytes blob = Encrypt("Geheim", body);
  EXPECT_TRUE(Decrypt("Geheim", blob).right);
  for (const char* wrong : {"geheim", "GEHEIM", "Geheim!", "Gehei"}) {
    const Decrypted d = Decrypt(wrong, blob);
    EXPECT_FALSE(d.right) << wrong;
    // The array and the stored length are still handed over.
    EXPECT_EQ(d.plain.size(), 64u);
    EXPECT_EQ(d.length, 50);
  }
}

// A five-character password makes the key of those bytes six times over
// and then their first two.
TEST(PasswordBody, ShortPasswordIsRepeatedToTheKeyLength) {
  const Bytes body = Body(32);
  const Bytes blob = Encrypt("abcde", body);
  CRijndael cipher;
  cipher.MakeKey("abcdeabcdeabcdeabcdeabcdeabcdeab", 32, nullptr, 32, 32, IMethod::kModeEcb,
                 IMethod::kPaddingZero);
  Bytes expected(32);
  cipher.Encrypt(body.data(), expected.data(), 32);
  EXPECT_EQ(Bytes(blob.begin() + 69, blob.end()), expected);
}

TEST(PasswordBody, DamagedBlobsAreRefusedOrFail) {
  const Bytes good = Encrypt("geheim", Body(40));  // 69 + 64 bytes
  auto refused = [](const Bytes& blob) {
    return ErrorText([&] { Decrypt("geheim", blob); });
  };
  // Truncated header, header only, part of a block, a stored length above
  // the data: refused before anything is decrypted.
  EXPECT_EQ(refused(Bytes(good.begin(), good.begin() + 40)), "Crypto: Error#6!");
  EXPECT_EQ(refused(Bytes(good.begin(), good.begin() + 69)), "Crypto: Error#6!");
  EXPECT_EQ(refused(Bytes(good.begin(), good.begin() + 100)), "Crypto: Error#6!");
  EXPECT_EQ(refused(Bytes(good.begin(), good.end() - 1)), "Crypto: Error#6!");
  Bytes longer = good;
  longer[65] = 65;
  EXPECT_EQ(refused(longer), "Crypto: Error#6!");
  longer[65] = 0;
  longer[66] = 1;  // 256
  EXPECT_EQ(refused(longer), "Crypto: Error#6!");
  Bytes negative = good;
  negative[68] = 0x80;
  EXPECT_EQ(refused(negative), "FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  EXPECT_EQ(ErrorText([] {
              std::uint8_t* plain = nullptr;
              int length = 0;
              DecryptWithPassword("geheim", nullptr, 133, &plain, &length);
            }),
            "Crypto: Error#6!");

  // Damaged content decrypts, but never to true.
  EXPECT_TRUE(Decrypt("geheim", good).right);
  Bytes tail = good;
  tail[40] = 1;  // the zero tail of the check field
  EXPECT_FALSE(Decrypt("geheim", tail).right);
  Bytes cipherByte = good;
  cipherByte[100] ^= 1;
  EXPECT_FALSE(Decrypt("geheim", cipherByte).right);
  Bytes shorter = good;
  shorter[65] = 39;
  EXPECT_FALSE(Decrypt("geheim", shorter).right);
  // The smallest valid blob is 101 bytes.
  EXPECT_TRUE(Decrypt("geheim", Encrypt("geheim", Body(1))).right);
}

TEST(PasswordBody, EmptyPasswordOrBodyThrow) {
  std::uint8_t* blob = nullptr;
  int blobLength = 0, headerLength = 0;
  const Bytes body = Body(10);
  EXPECT_EQ(ErrorText([&] {
              EncryptWithPassword("", body.data(), 10, &blob, &blobLength, &headerLength);
            }),
            "Crypto: Error#5!");
  EXPECT_EQ(ErrorText([&] {
              EncryptWithPassword("geheim", body.data(), 0, &blob, &blobLength, &headerLength);
            }),
            "Crypto: Error#6!");
  EXPECT_EQ(ErrorText([&] {
              EncryptWithPassword(nullptr, body.data(), 10, &blob, &blobLength, &headerLength);
            }),
            "Crypto: Error#4!");
  EXPECT_EQ(blob, nullptr);  // nothing handed out
  EXPECT_EQ(ErrorText([&] { Decrypt("", Encrypt("geheim", body)); }), "Crypto: Error#5!");
}

}  // namespace
