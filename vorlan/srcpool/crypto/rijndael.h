// The Rijndael block cipher for key and block sizes of 16, 24 and 32 bytes
// (with 16-byte blocks it is AES), the password encryption of database
// bodies, and file encryption.
#pragma once

#include <cstdint>
#include <string>

#include "vorlan/srcpool/crypto/method.h"

struct evp_cipher_ctx_st;

// Rijndael with independent key and block size. 16-byte blocks (AES) run
// on OpenSSL's EVP ciphers, the other sizes on code of our own; the bytes
// are the same either way. Each object owns its EVP contexts: a copy
// copies them (chain register included), the destructor frees them.
// Serves one thread. Failures throw std::runtime_error with the texts of
// IMethod (a context that cannot be made throws std::bad_alloc); a failed
// call changes nothing.
class CRijndael : public IMethod {
 public:
  CRijndael() = default;
  CRijndael(const CRijndael& other);
  CRijndael(CRijndael&& other) noexcept;
  CRijndael& operator=(const CRijndael& other);
  CRijndael& operator=(CRijndael&& other) noexcept;
  ~CRijndael() override;

  // Sets up key and parameters; may be called again to replace everything.
  // The key is keyText (keyTextLength raw bytes) repeated from its start,
  // or cut, to keyLength bytes. initialVector supplies blockSize bytes
  // (null: zeros); the chain register starts there. Checks in this order:
  // keyText null "Crypto: Error#4!", keyTextLength < 1 "Crypto: Error#5!",
  // keyLength not 16/24/32 "Illegal Key Length!", blockSize not 16/24/32
  // "Crypto: Error#6!", mode not 0..2 "Crypto: Error#2!", padding not 0..2
  // "Crypto: Error#3!".
  void MakeKey(const char* keyText, int keyTextLength, const std::uint8_t* initialVector,
               int keyLength, int blockSize, int mode, int padding);

  // One block of GetBlockSize() bytes; in and out may be the same buffer.
  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // Whole blocks in the object's mode, the chain register carried from call
  // to call; returns length / block size. A length of 0 or not a multiple
  // of the block size throws "Crypto: Error#6!". in and out may be the same
  // buffer.
  int Encrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) override;
  int Decrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) override;

  // The chain register gets the initial vector again.
  void ResetChain() override;

  // Writes the 20-byte SHA-1 fingerprint of the key and the parameters to
  // out; the bytes of out past 20 are not touched.
  void KeyFingerprint(std::uint8_t* out) override;

  // Encrypts the file source into the file target (created or replaced):
  // a 32-byte header with the key fingerprint, then the source in 384-byte
  // pieces, the last padded to whole blocks. Throws "Crypto: Error#1!"
  // without a key, "Crypto: Error#8!<source>!" when the names are the same
  // text, "Crypto: Error#7!<name>!" when a file cannot be opened, is a
  // folder, or the target is the source under another name (checked before
  // the target is touched); a short read or write throws TReadWriteException.
  void EncryptFile(const std::string& source, const std::string& target) override;

  // Does nothing.
  void DecryptFile(const std::string& source, const std::string& target) override;

 private:
  void SwapWith(CRijndael& other) noexcept;
  void FreeContexts() noexcept;
  // Makes the contexts of the chaining modes for the current mode (which
  // SetMode may have changed since the last call).
  void PrepareChainContexts();
  void RunAesMode(const std::uint8_t* in, std::uint8_t* out, unsigned int length, bool encrypt);
  void EncryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const;
  void CheckLength(unsigned int length) const;

  std::uint8_t key_[32] = {};
  std::uint32_t encryptKeys_[15][8] = {};
  std::uint32_t decryptKeys_[15][8] = {};
  int rounds_ = 0;
  std::uint8_t initialVector_[32] = {};
  std::uint8_t chain_[32] = {};
  // 16-byte blocks only: ECB contexts for blocks and ECB mode, and the
  // contexts of chainMode_ (CBC or CFB; -1 while there are none).
  evp_cipher_ctx_st* blockEncrypt_ = nullptr;
  evp_cipher_ctx_st* blockDecrypt_ = nullptr;
  evp_cipher_ctx_st* chainEncrypt_ = nullptr;
  evp_cipher_ctx_st* chainDecrypt_ = nullptr;
  int chainMode_ = -1;
  // Which chaining context holds the chain register as its own state (it
  // ran the last call), so the register need not be loaded again.
  static constexpr int kChainNowhere = 0;
  static constexpr int kChainInEncrypt = 1;
  static constexpr int kChainInDecrypt = 2;
  int chainHolder_ = kChainNowhere;
};

// Size of the EncryptedBody header: the 65-byte check field and the int32
// length of the plain body.
inline constexpr int kEncryptedBodyHeaderLength = 69;

// Encrypts the length bytes at data under a key made from the password's
// first 31 bytes (Rijndael, 32-byte key and block, ECB, zero padding) into
// a new EncryptedBody: the SHA-256 digest of the data in a zero-filled
// 65-byte field, the length as little-endian int32, then the ciphertext.
// *blob gets an array allocated with new[] that the caller releases with
// delete[]; *blobLength its size; *headerLength 69. Throws
// std::runtime_error (outputs untouched, nothing allocated): a null
// password "Crypto: Error#4!", an empty one "Crypto: Error#5!", a length
// below 1 (or too large for the blob's int size) "Crypto: Error#6!".
void EncryptWithPassword(const char* password, const std::uint8_t* data, int length,
                         std::uint8_t** blob, int* blobLength, int* headerLength);

// Decrypts an EncryptedBody of blobLength bytes. *plain gets a new[] array
// of blobLength - 69 bytes (the plain body and its zero tail), *plainLength
// the stored length; returns true when the digest check holds (the password
// was right), false for a wrong password or damaged content. The caller
// releases *plain with delete[] in both cases. Throws std::runtime_error
// (outputs untouched, nothing allocated): a null or empty password as
// EncryptWithPassword; a blob that is not a header and whole 32-byte
// blocks, or whose stored length exceeds its data, "Crypto: Error#6!"; a
// negative stored length "FileDigest ERROR: in CSHA::AddData(), Data
// Length should be >= 0!".
bool DecryptWithPassword(const char* password, const std::uint8_t* blob, int blobLength,
                         std::uint8_t** plain, int* plainLength);

// Encrypts the file source into target with the key of the database
// bodies (the password's first 31 bytes; Rijndael 32-byte key and block,
// ECB, zero padding) through CRijndael::EncryptFile, whose exceptions pass
// to the caller; a null password throws "Crypto: Error#4!", an empty one
// "Crypto: Error#5!".
void EncryptFileWithPassword(const char* password, const std::string& source,
                             const std::string& target);
void EncryptFileWithPassword(const char* password, const char* source, const char* target);
