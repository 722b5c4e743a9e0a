// SHA-1, SHA-256, SHA-384, SHA-512: the standard's vectors, messages around
// the padding limits, split input, reuse and the error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/sha.h"

using namespace crypto_test;

namespace {

// Compares CSHA results as lower-case hex text for all four methods. Digest is the short path: one
// AddData with the whole message, FinalDigest, then as many bytes as DigestLength reports. The
// remaining tests drive CSHA directly, because they look at the state it keeps between calls:
// split input, reset, copies and refused calls. FinalDigest needs at least one AddData since
// construction, Reset or the previous digest.
std::string Digest(unsigned int method, const Bytes& message) {
  CSHA sha(method);
  sha.AddData(message.data(), static_cast<int>(message.size()));
  std::uint8_t out[kDigestFieldSize] = {};
  sha.FinalDigest(out);
  return ToHex(out, CSHA::DigestLength(method));
}

struct StandardVector {
  const char* message;  // "" with repeat 0 is the empty message
  int repeat;
  // Indexed by the method number, so the order must stay SHA-1, SHA-256, SHA-384, SHA-512.
  const char* digests[4];
};

// 56 bytes: with the marker byte and the 8-byte length this makes 65, one more than a 64-byte
// block holds.
const char kTwoBlock256[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes: with the marker byte and the 16-byte length this makes 129, one more than a 128-byte
// block holds.
const char kTwoBlock512[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
    "mnopqrstnopqrstu";

// Later tests pick entry 0 as the digest of "abc" and entry 1 as that of the empty message, so
// these two must keep their places.
const StandardVector kStandard[] = {
    {"abc", 1,
     {"a9993e364706816aba3e25717850c26c9cd0d89d",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
      "454d4423643ce80e2a9ac94fa54ca49f"}},
    {"", 0,
     {"da39a3ee5e6b4b0d3255bfef95601890afd80709",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
      "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
      "63b931bd47417a81a538327af927da3e"}},
    {"a", 1000000,
     {"34aa973cd4c4daa4f61eeb2bdbad27316534016f",
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
      "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
      "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31b"
      "eb009c5c2c49aa2e4eadb217ad8cc09b"}},
};

TEST(Sha, StandardVectors) {
  for (const auto& v : kStandard) {
    std::string text;
    for (int i = 0; i < v.repeat; ++i) text += v.message;
    for (unsigned int m = 0; m < 4; ++m) {
      EXPECT_EQ(Digest(m, ToBytes(text)), v.digests[m]) << "method " << m << " of " << v.message;
    }
  }
}

TEST(Sha, TwoBlockMessages) {
  EXPECT_EQ(Digest(0, ToBytes(kTwoBlock256)), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Digest(1, ToBytes(kTwoBlock256)),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Digest(2, ToBytes(kTwoBlock512)),
            "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91"
            "746039");
  EXPECT_EQ(Digest(3, ToBytes(kTwoBlock512)),
            "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4"
            "b5433ac7d329eeb6dd26545e96e55b874be909");
}

// The stored digests belong to exactly these bytes, so the formula cannot change without the
// table. Values wrap at 256: index 36 gives 255, index 37 gives 6.
Bytes Pattern(std::size_t length) {
  Bytes message(length);
  for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(7 * i + 3);
  return message;
}

// Lengths on both sides of the one- and two-padding-block limits, from
// hashlib; also fed in odd-sized pieces, which must not change the digest.
TEST(Sha, PaddingLimitsAndSplitInput) {
  const auto rows = ReadTable("sha_vectors.txt");
  ASSERT_EQ(rows.size(), 48u);
  for (const auto& row : rows) {
    const unsigned int method = static_cast<unsigned int>(std::stoul(row[0]));
    const Bytes message = Pattern(std::stoul(row[1]));
    EXPECT_EQ(Digest(method, message), row[2]) << "method " << method << " length " << row[1];

    CSHA sha(method);
    std::size_t at = 0;
    // The piece sizes run 1, 4, 13, 3, 10, 31, 20 and so on. They stay between 1 and 37, so the
    // loop always moves forward. A row of length 0 would skip it, and FinalDigest would then
    // throw.
    for (std::size_t piece = 1; at < message.size(); piece = piece * 3 % 37 + 1) {
      const std::size_t n = std::min(piece, message.size() - at);
      sha.AddData(message.data() + at, static_cast<int>(n));
      at += n;
    }
    std::uint8_t out[kDigestFieldSize] = {};
    sha.FinalDigest(out);
    EXPECT_EQ(ToHex(out, CSHA::DigestLength(method)), row[2]) << "split, length " << row[1];
  }
}

TEST(Sha, ZeroLengthCountsAsDataAndTheFieldTailStaysUntouched) {
  CSHA sha(CSHA::kSha384);
  std::uint8_t field[kDigestFieldSize];
  std::memset(field, 0xAA, sizeof field);
  // Without this call FinalDigest would throw; with it the result is the digest of the empty
  // message.
  sha.AddData(nullptr, 0);
  sha.FinalDigest(field);
  EXPECT_EQ(ToHex(field, 48), kStandard[1].digests[2]);
  for (int i = 48; i < kDigestFieldSize; ++i) EXPECT_EQ(field[i], 0xAA) << i;
}

TEST(Sha, FinalDigestResetsForTheNextMessage) {
  CSHA sha(CSHA::kSha256);
  const Bytes abc = ToBytes("abc");
  std::uint8_t out[32];
  sha.AddData(abc.data(), 2);
  // This digest of "ab" is not checked. It only has to leave nothing behind that would get into
  // the next message.
  sha.FinalDigest(out);
  sha.AddData(abc.data(), 3);
  sha.FinalDigest(out);
  EXPECT_EQ(ToHex(out, 32), kStandard[0].digests[1]);
  EXPECT_EQ(ErrorText([&] { sha.FinalDigest(out); }),
            "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");

  sha.AddData(abc.data(), 1);
  // Drops the pending "a"; otherwise "aabc" would be hashed.
  sha.Reset();
  sha.AddData(abc.data(), 3);
  sha.FinalDigest(out);
  EXPECT_EQ(ToHex(out, 32), kStandard[0].digests[1]);
}

// A copy carries the message so far and goes on alone; so does an
// assigned object, whatever its method was.
TEST(Sha, CopiesCarryTheMessageSoFar) {
  const Bytes abc = ToBytes("abc");
  // The loop relies on the method numbers being consecutive.
  for (unsigned int method = CSHA::kSha1; method <= CSHA::kSha512; ++method) {
    const int length = CSHA::DigestLength(method);
    CSHA sha(method);
    sha.AddData(abc.data(), 1);
    CSHA copy(sha);
    // It starts with a different method, so the assignment must replace the method as well as the
    // message.
    CSHA assigned(method == CSHA::kSha1 ? CSHA::kSha512 : CSHA::kSha1);
    assigned.AddData(abc.data(), 3);  // dropped by the assignment
    assigned = copy;
    EXPECT_EQ(assigned.Method(), method);
    std::uint8_t out[64];
    for (CSHA* digest : {&sha, &copy, &assigned}) {
      // Adding "bc" to the carried "a" completes "abc". The three finish one after another, so
      // shared state would spoil the later digests.
      digest->AddData(abc.data() + 1, 2);
      digest->FinalDigest(out);
      EXPECT_EQ(ToHex(out, length), kStandard[0].digests[method]) << method;
    }
    // A copy of an object without data must count as having none too.
    CSHA empty(method);
    CSHA emptyCopy(empty);
    EXPECT_THROW(emptyCopy.FinalDigest(out), std::runtime_error);
  }
}

TEST(Sha, ErrorTextsLeaveTheObjectUsable) {
  EXPECT_EQ(ErrorText([] { CSHA sha(4); }),
            "FileDigest ERROR: in CSHA() Constructor, Illegal Method 4!");
  CSHA fresh(CSHA::kSha1);
  std::uint8_t out[20];
  EXPECT_EQ(ErrorText([&] { fresh.FinalDigest(out); }),
            "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");

  CSHA sha(CSHA::kSha1);
  const Bytes abc = ToBytes("abc");
  sha.AddData(abc.data(), 3);
  // The refused call must keep the three bytes already added, so the digest below is still that of
  // "abc".
  EXPECT_EQ(ErrorText([&] { sha.AddData(abc.data(), -1); }),
            "FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  sha.FinalDigest(out);
  EXPECT_EQ(ToHex(out, 20), kStandard[0].digests[0]);
}

}  // namespace
