// The EncryptedBody form of password-protected database bodies: a SHA-256
// check field of the plain body, its length, and the body encrypted with
// Rijndael (32-byte key and block, ECB, zero padding) under the password.
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "vorlan/srcpool/crypto/password_key.h"
#include "vorlan/srcpool/crypto/rijndael.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

// Serves both as the key length and as the block size passed to MakeKey.
constexpr int kBlock = 32;
constexpr int kCheckFieldLength = 65;
[[noreturn]] void ThrowDamaged() { throw std::runtime_error("Crypto: Error#6!"); }

void CheckField(const std::uint8_t* data, int length, std::uint8_t* field) {
  // FinalDigest need not fill the whole field; bytes it leaves stay zero, so two fields can be
  // compared over their full length.
  std::memset(field, 0, kCheckFieldLength);
  CSHA sha(CSHA::kSha256);
  sha.AddData(data, length);
  sha.FinalDigest(field);
}

}  // namespace

void EncryptWithPassword(const char* password, const std::uint8_t* data, int length,
                         std::uint8_t** blob, int* blobLength, int* headerLength) {
  CRijndael cipher;
  // Runs before the length check, so a bad password is reported ahead of a bad length.
  MakePasswordKey(cipher, password);
  // The blob's size must fit its int length.
  if (length < 1 || length > INT_MAX - kEncryptedBodyHeaderLength - kBlock) ThrowDamaged();
  // Rounds up to whole blocks: length 33 gives 64 and a blob of 133 bytes, length 32 stays 32. The
  // limit above keeps length + 31 and total within int.
  const int padded = (length + kBlock - 1) / kBlock * kBlock;
  const int total = kEncryptedBodyHeaderLength + padded;
  std::unique_ptr<std::uint8_t[]> result(new std::uint8_t[total]);

  CheckField(data, length, result.get());
  const std::uint32_t stored = static_cast<std::uint32_t>(length);
  for (int i = 0; i < 4; ++i) {
    result[kCheckFieldLength + i] = static_cast<std::uint8_t>(stored >> (8 * i));
  }
  // The body is padded and encrypted in place in the blob.
  std::uint8_t* body = result.get() + kEncryptedBodyHeaderLength;
  std::memcpy(body, data, static_cast<std::size_t>(length));
  cipher.ResetChain();
  // Needs the room reserved up to padded: after 33 data bytes, 31 bytes remain to fill before
  // Encrypt reads them.
  cipher.Pad(body, length);
  cipher.Encrypt(body, body, static_cast<unsigned int>(padded));

  *blob = result.release();
  *blobLength = total;
  *headerLength = kEncryptedBodyHeaderLength;
}

bool DecryptWithPassword(const char* password, const std::uint8_t* blob, int blobLength,
                         std::uint8_t** plain, int* plainLength) {
  CRijndael cipher;
  MakePasswordKey(cipher, password);
  // Structure checks come first, so nothing is read past the blob.
  const int bodyLength = blobLength - kEncryptedBodyHeaderLength;
  // The smallest accepted blob is 69 + 32 = 101 bytes, which also covers the header reads below.
  if (blob == nullptr || bodyLength < kBlock || bodyLength % kBlock != 0) ThrowDamaged();
  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) {
    stored |= std::uint32_t{blob[kCheckFieldLength + i]} << (8 * i);
  }
  const int length = static_cast<int>(stored);
  if (length < 0) {
    throw std::runtime_error("FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  }
  // Keeps CheckField inside the decrypted buffer. A stored length may be smaller than the body
  // because of the padding.
  if (length > bodyLength) ThrowDamaged();

  // Held by the smart pointer until the check is done, so an exception frees it and leaves the
  // outputs unset.
  std::unique_ptr<std::uint8_t[]> result(new std::uint8_t[bodyLength]);
  cipher.ResetChain();
  cipher.Decrypt(blob + kEncryptedBodyHeaderLength, result.get(),
                 static_cast<unsigned int>(bodyLength));
  std::uint8_t field[kCheckFieldLength];
  CheckField(result.get(), length, field);
  // Compares all 65 bytes, the zero rest included. The digest covers only the first length bytes,
  // not the padding tail.
  const bool right = std::memcmp(field, blob, kCheckFieldLength) == 0;

  *plain = result.release();
  *plainLength = length;
  return right;
}

void MakePasswordKey(CRijndael& cipher, const char* password) {
  constexpr int kMaxKeyText = 31;
  char keyText[kMaxKeyText + 1] = {};
  int keyTextLength = 0;
  if (password != nullptr) {
    // Stops at 31 bytes, so longer passwords with the same first 31 bytes give the same key.
    // MakeKey repeats shorter text: "abc" becomes ten copies followed by "ab".
    while (keyTextLength < kMaxKeyText && password[keyTextLength] != '\0') {
      keyText[keyTextLength] = password[keyTextLength];
      ++keyTextLength;
    }
  }
  const std::uint8_t zeroVector[kBlock] = {};
  // Null is passed on as null and an empty password as length 0, which lets MakeKey raise its
  // separate errors 4 and 5.
  cipher.MakeKey(password == nullptr ? nullptr : keyText, keyTextLength, zeroVector, kBlock,
                 kBlock, IMethod::kModeEcb, IMethod::kPaddingZero);
}
