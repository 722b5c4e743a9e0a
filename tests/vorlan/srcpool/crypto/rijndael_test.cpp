// Rijndael: known answers for all nine key and block sizes and the three
// modes (libmcrypt's table; the 16-byte blocks are FIPS-197), inversion,
// key text handling, key setup checks, chaining and the key fingerprint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>

#include "tests/vorlan/srcpool/crypto/crypto_test_util.h"
#include "vorlan/srcpool/crypto/rijndael.h"
#include "vorlan/srcpool/crypto/sha.h"

using namespace crypto_test;

namespace {

// Checks CRijndael against three separate references: a table of stored answers, a model that
// rebuilds the chaining from single-block calls, and a CSHA digest for the fingerprint. ModeOf and
// SetUpCipher turn a table row into a keyed cipher, where a mode name other than cbc or cfb counts
// as ECB. Each test builds its own ciphers, so nothing passes between tests. Within a test the
// chain register lives on between calls, so the order of Encrypt, Decrypt and ResetChain matters.
int ModeOf(const std::string& name) {
  if (name == "cbc") return IMethod::kModeCbc;
  if (name == "cfb") return IMethod::kModeCfb;
  return IMethod::kModeEcb;
}

// The key's own size serves as text length and as key length, so the bytes are used as they are,
// neither repeated nor cut.
void SetUpCipher(CRijndael& cipher, const Bytes& key, const Bytes& iv, int block, int mode) {
  cipher.MakeKey(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()),
                 iv.data(), static_cast<int>(key.size()), block, mode, IMethod::kPaddingZero);
}

TEST(Rijndael, KnownAnswersForEveryKeyAndBlockSize) {
  const auto rows = ReadTable("rijndael_vectors.txt");
  ASSERT_EQ(rows.size(), 45u);
  // Counts the rows for each pair, indexed directly by block and key size in bytes; 33 entries
  // make index 32 valid.
  int pairs[33][33] = {};
  for (const auto& row : rows) {
    const int mode = ModeOf(row[0]);
    const int block = std::stoi(row[1]);
    const Bytes key = FromHex(row[2]), iv = FromHex(row[3]);
    const Bytes plain = FromHex(row[4]), cipherText = FromHex(row[5]);
    const std::string what = row[0] + " " + row[1] + "/" + std::to_string(key.size());
    ++pairs[block][key.size()];

    CRijndael cipher;
    SetUpCipher(cipher, key, iv, block, mode);
    Bytes out(plain.size());
    // Encrypt returns the number of blocks, not of bytes.
    EXPECT_EQ(cipher.Encrypt(plain.data(), out.data(), static_cast<unsigned>(plain.size())),
              static_cast<int>(plain.size()) / block);
    EXPECT_EQ(ToHex(out), row[5]) << what;

    // Encryption has moved the chain register on. Without this reset the first block would decrypt
    // wrongly in CBC and CFB.
    cipher.ResetChain();
    Bytes back(plain.size());
    cipher.Decrypt(cipherText.data(), back.data(), static_cast<unsigned>(back.size()));
    EXPECT_EQ(ToHex(back), row[4]) << what;

    // The single-block calls use no chaining, so they match the table in ECB alone.
    if (mode == IMethod::kModeEcb) {
      // The single-block calls agree, also in place.
      Bytes block1(plain.begin(), plain.begin() + block);
      cipher.EncryptBlock(block1.data(), block1.data());
      // Two hex digits stand for one byte, so a 24-byte block takes 48 characters.
      EXPECT_EQ(ToHex(block1), row[5].substr(0, 2 * block)) << what;
      cipher.DecryptBlock(block1.data(), block1.data());
      EXPECT_EQ(ToHex(block1), row[4].substr(0, 2 * block)) << what;
    }
  }
  // 45 rows over nine pairs must give five each, so a doubled row cannot hide a missing
  // combination.
  for (int block : {16, 24, 32}) {
    for (int key : {16, 24, 32}) EXPECT_EQ(pairs[block][key], 5) << block << "/" << key;
  }
}

// A key text is repeated from its start to the key length, or cut.
TEST(Rijndael, KeyTextIsRepeatedOrCut) {
  const Bytes block(32, 0x5A);
  auto encrypt = [&](const std::string& text) {
    CRijndael cipher;
    // The length is passed separately, so the text needs no terminator and may contain zero bytes.
    cipher.MakeKey(text.data(), static_cast<int>(text.size()), nullptr, 32, 32,
                   IMethod::kModeEcb, IMethod::kPaddingZero);
    Bytes out(32);
    cipher.EncryptBlock(block.data(), out.data());
    return ToHex(out);
  };
  EXPECT_EQ(encrypt("abcde"), encrypt("abcdeabcdeabcdeabcdeabcdeabcdeab"));
  const std::string forty = "0123456789012345678901234567890123456789";
  EXPECT_EQ(encrypt(forty), encrypt(forty.substr(0, 32)));
  EXPECT_NE(encrypt("abcde"), encrypt("abcdf"));
  // A zero byte inside the given length is an ordinary key byte.
  EXPECT_NE(encrypt(std::string("ab\0de", 5)), encrypt(std::string("ab\0df", 5)));
}

TEST(Rijndael, KeySetupChecksInOrderAndChangesNothingOnFailure) {
  const std::uint8_t iv[32] = {};
  CRijndael cipher;
  // Each call puts right what the one before stumbled on and leaves later arguments bad, which
  // pins the order of the checks: text pointer, text length, key length, block size, mode,
  // padding.
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey(nullptr, 0, iv, 20, 20, 9, 9); }), "Crypto: Error#4!");
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 0, iv, 20, 20, 9, 9); }), "Crypto: Error#5!");
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 1, iv, 20, 20, 9, 9); }), "Illegal Key Length!");
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 1, iv, 16, 20, 9, 9); }), "Crypto: Error#6!");
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 1, iv, 16, 16, 3, 9); }), "Crypto: Error#2!");
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 1, iv, 16, 16, 0, 3); }), "Crypto: Error#3!");
  EXPECT_EQ(ErrorText([&] { cipher.GetBlockSize(); }), "Crypto: Error#1!");

  cipher.MakeKey("k", 1, iv, 24, 32, IMethod::kModeCbc, IMethod::kPaddingCount);
  // Only the last check fails here. A setup that stored values while checking would already have
  // replaced 32, 24 and CBC by 16, 16 and mode 0.
  EXPECT_EQ(ErrorText([&] { cipher.MakeKey("k", 1, iv, 16, 16, 0, 3); }), "Crypto: Error#3!");
  EXPECT_EQ(cipher.GetBlockSize(), 32);
  EXPECT_EQ(cipher.GetKeyLength(), 24);
  EXPECT_EQ(cipher.GetMode(), IMethod::kModeCbc);
}

TEST(Rijndael, BufferLengthMustBeWholeBlocks) {
  CRijndael cipher;
  cipher.MakeKey("k", 1, nullptr, 32, 32, IMethod::kModeEcb, IMethod::kPaddingZero);
  std::uint8_t buffer[96] = {};
  // Zero is refused although it is a multiple of the block size.
  EXPECT_EQ(ErrorText([&] { cipher.Encrypt(buffer, buffer, 0); }), "Crypto: Error#6!");
  EXPECT_EQ(ErrorText([&] { cipher.Encrypt(buffer, buffer, 33); }), "Crypto: Error#6!");
  EXPECT_EQ(ErrorText([&] { cipher.Decrypt(buffer, buffer, 16); }), "Crypto: Error#6!");
  EXPECT_EQ(cipher.Encrypt(buffer, buffer, 96), 3);
}

// The chain register runs on from call to call until ResetChain.
TEST(Rijndael, ChainRunsAcrossCallsUntilReset) {
  Bytes iv(16);
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(i * 9);
  Bytes plain(64);
  for (int i = 0; i < 64; ++i) plain[i] = static_cast<std::uint8_t>(i);
  // ECB is left out because it does not use the chain register.
  for (int mode : {IMethod::kModeCbc, IMethod::kModeCfb}) {
    CRijndael cipher;
    cipher.MakeKey("kette", 5, iv.data(), 16, 16, mode, IMethod::kPaddingZero);
    Bytes whole(64), pieces(64), restarted(64);
    cipher.Encrypt(plain.data(), whole.data(), 64);
    cipher.ResetChain();
    cipher.Encrypt(plain.data(), pieces.data(), 16);
    // No reset comes before this call, so its first block must chain to the cipher block the
    // previous call produced.
    cipher.Encrypt(plain.data() + 16, pieces.data() + 16, 48);
    EXPECT_EQ(whole, pieces) << mode;
    cipher.ResetChain();
    cipher.Encrypt(plain.data(), restarted.data(), 16);
    cipher.ResetChain();
    // After the reset the second plain block is chained to the start value instead of the first
    // cipher block, so its result has to differ from the one in whole.
    cipher.Encrypt(plain.data() + 16, restarted.data() + 16, 16);
    EXPECT_NE(ToHex(restarted.data() + 16, 16), ToHex(whole.data() + 16, 16)) << mode;

    // Decryption in two calls continues the chain too, also in place.
    Bytes back = whole;
    cipher.ResetChain();
    cipher.Decrypt(back.data(), back.data(), 32);
    // This call needs the cipher block at bytes 16 to 31, which the call before has overwritten in
    // place. It works only if the cipher keeps its own copy of that block.
    cipher.Decrypt(back.data() + 32, back.data() + 32, 32);
    EXPECT_EQ(back, plain) << mode;
  }
}

// One chain register serves both directions and follows SetMode; copies
// carry it on and are independent. Checked against a model built from the
// single-block calls, for the AES blocks and for the others alike.
class ChainModel {
 public:
  // The size of iv also sets the block size of the model.
  ChainModel(const CRijndael& cipher, const Bytes& iv) : cipher_(cipher), chain_(iv) {}
  // The input must be whole blocks, since each step copies a full block from it. A mode other than
  // CBC is handled as CFB.
  Bytes Run(int mode, bool encrypt, const Bytes& in) {
    const size_t size = chain_.size();
    Bytes out(in.size()), work(size);
    for (size_t at = 0; at < in.size(); at += size) {
      const Bytes block(in.begin() + at, in.begin() + at + size);
      if (mode == IMethod::kModeCbc && encrypt) {
        for (size_t i = 0; i < size; ++i) work[i] = block[i] ^ chain_[i];
        cipher_.EncryptBlock(work.data(), work.data());
      } else if (mode == IMethod::kModeCbc) {
        cipher_.DecryptBlock(block.data(), work.data());
        for (size_t i = 0; i < size; ++i) work[i] ^= chain_[i];
      } else {
        // CFB encrypts the register in both directions and XORs the data onto the result; the
        // block decryption is not used.
        cipher_.EncryptBlock(chain_.data(), work.data());
        for (size_t i = 0; i < size; ++i) work[i] ^= block[i];
      }
      std::copy(work.begin(), work.end(), out.begin() + at);
      // The register takes the cipher block in either direction: the output when encrypting, the
      // input when decrypting.
      chain_ = encrypt ? work : block;
    }
    return out;
  }

 private:
  // A reference to the cipher under test, which must outlive the model. The single-block calls
  // made through it must leave that cipher's chain register alone, or the comparisons would drift
  // apart.
  const CRijndael& cipher_;
  Bytes chain_;
};

TEST(Rijndael, OneChainRegisterAcrossDirectionsModesAndCopies) {
  for (int block : {16, 24, 32}) {
    Bytes iv(block), plain(4 * block);
    for (int i = 0; i < block; ++i) iv[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int i = 0; i < 4 * block; ++i) plain[i] = static_cast<std::uint8_t>(i * 13);
    CRijndael cipher;
    cipher.MakeKey("register", 8, iv.data(), 16, block, IMethod::kModeCbc, IMethod::kPaddingZero);
    ChainModel model(cipher, iv);
    const auto run = [&](CRijndael& c, bool encrypt, const Bytes& in) {
      // The copy is both source and target, so every run here works in place.
      Bytes out(in);
      if (encrypt) {
        c.Encrypt(out.data(), out.data(), static_cast<unsigned int>(out.size()));
      } else {
        c.Decrypt(out.data(), out.data(), static_cast<unsigned int>(out.size()));
      }
      return out;
    };
    const std::string what = "block " + std::to_string(block);
    EXPECT_EQ(run(cipher, true, plain), model.Run(IMethod::kModeCbc, true, plain)) << what;
    // The plain bytes serve as cipher text here. What counts is that the first block is chained to
    // the last block just encrypted, as no reset lies between.
    EXPECT_EQ(run(cipher, false, plain), model.Run(IMethod::kModeCbc, false, plain)) << what;
    // Changing the mode must keep the register: the model is simply run on with its chain_ as it
    // stands.
    cipher.SetMode(IMethod::kModeCfb);
    EXPECT_EQ(run(cipher, true, plain), model.Run(IMethod::kModeCfb, true, plain)) << what;
    EXPECT_EQ(run(cipher, false, plain), model.Run(IMethod::kModeCfb, false, plain)) << what;
    cipher.SetMode(IMethod::kModeCbc);
    EXPECT_EQ(run(cipher, true, plain), model.Run(IMethod::kModeCbc, true, plain)) << what;

    // A copy continues the chain where the original stands; each goes on
    // alone afterwards.
    CRijndael copy(cipher);
    const Bytes next = run(cipher, true, plain);
    EXPECT_EQ(next, model.Run(IMethod::kModeCbc, true, plain)) << what;
    // The copy was made before the original went on, so it must give the same output. A shared
    // register would already have moved by four blocks.
    EXPECT_EQ(run(copy, true, plain), next) << what;
    CRijndael assigned;
    assigned = copy;
    EXPECT_EQ(run(copy, false, plain), run(assigned, false, plain)) << what;
    CRijndael moved(std::move(assigned));
    // Both go back to the start value, which therefore has to travel with copy, assignment and
    // move.
    copy.ResetChain();
    moved.ResetChain();
    EXPECT_EQ(run(moved, true, plain), run(copy, true, plain)) << what;
    // The work done by the copies must not have moved the original's register, so the model still
    // agrees.
    EXPECT_EQ(run(cipher, true, plain), model.Run(IMethod::kModeCbc, true, plain)) << what;
  }
}

TEST(Rijndael, ReplacingTheKeyRestartsTheChain) {
  CRijndael cipher;
  const Bytes plain(32, 1);
  Bytes first(32), second(32);
  cipher.MakeKey("neu", 3, nullptr, 16, 16, IMethod::kModeCbc, IMethod::kPaddingZero);
  cipher.Encrypt(plain.data(), first.data(), 32);
  // The same key is set without ResetChain. If the register survived, the second result would be
  // chained to the last block of the first.
  cipher.MakeKey("neu", 3, nullptr, 16, 16, IMethod::kModeCbc, IMethod::kPaddingZero);
  cipher.Encrypt(plain.data(), second.data(), 32);
  EXPECT_EQ(first, second);
}

std::string Fingerprint(const char* key, int keyLength, int block, int mode, int padding) {
  CRijndael cipher;
  cipher.MakeKey(key, static_cast<int>(std::strlen(key)), nullptr, keyLength, block, mode,
                 padding);
  std::uint8_t out[32];
  // The fill value shows that just 20 bytes are written and the 12 behind them stay as they were.
  std::memset(out, 0xEE, sizeof out);
  cipher.KeyFingerprint(out);
  for (int i = 20; i < 32; ++i) EXPECT_EQ(out[i], 0xEE);
  return ToHex(out, 20);
}

TEST(Rijndael, FingerprintIdentifiesKeyAndParameters) {
  // The stored form: SHA-1 of the fixed text, the key and "%d%d%d%d" of
  // block size, key length, mode and padding.
  const std::string text = std::string("VrlnRjdl") + "0123456789abcdef" + "161600";
  // The numbers are joined without separators: 16, 16, 0 and 0 give 161600. Hashed are 8 + 16 + 6
  // = 30 bytes.
  CSHA sha(CSHA::kSha1);
  sha.AddData(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
  std::uint8_t expected[20];
  sha.FinalDigest(expected);
  const std::string base = Fingerprint("0123456789abcdef", 16, 16, 0, 0);
  EXPECT_EQ(base, ToHex(expected, 20));

  // Each call below changes a single argument against base, so an input left out of the hash would
  // show as an equal fingerprint.
  EXPECT_NE(Fingerprint("0123456789abcdeF", 16, 16, 0, 0), base);
  EXPECT_NE(Fingerprint("0123456789abcdef", 24, 16, 0, 0), base);
  EXPECT_NE(Fingerprint("0123456789abcdef", 16, 32, 0, 0), base);
  EXPECT_NE(Fingerprint("0123456789abcdef", 16, 16, 1, 0), base);
  EXPECT_NE(Fingerprint("0123456789abcdef", 16, 16, 0, 2), base);
}

}  // namespace
