// Base of the block ciphers: the parameters every cipher object shares,
// chaining, padding to whole blocks, and the numbered error texts.
#pragma once

#include <cstdint>
#include <string>

// Abstract block cipher. A cipher object serves one thread; what it owns
// besides itself its class says. Every failure throws
// std::runtime_error with one of the texts "Crypto: Error#1!" to
// "Crypto: Error#8!" (7 and 8 followed by a file name and "!") or
// "Illegal Key Length!", and leaves the object as it was.
class IMethod {
 public:
  // Modes of chaining.
  static constexpr int kModeEcb = 0;
  static constexpr int kModeCbc = 1;
  static constexpr int kModeCfb = 2;
  // Kinds of padding: zero bytes, blanks (0x20), bytes holding the number
  // of bytes added.
  static constexpr int kPaddingZero = 0;
  static constexpr int kPaddingBlank = 1;
  static constexpr int kPaddingCount = 2;

  IMethod() = default;
  virtual ~IMethod() = default;

  // Writes a digest that identifies the key and the parameters.
  virtual void KeyFingerprint(std::uint8_t* out) = 0;
  // Encrypts length bytes (whole blocks) in the object's mode; returns the
  // number of blocks. The chain register runs on from the previous call.
  virtual int Encrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) = 0;
  // The inverse of Encrypt.
  virtual int Decrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) = 0;
  // Encrypts the file source into a new file target.
  virtual void EncryptFile(const std::string& source, const std::string& target) = 0;
  virtual void DecryptFile(const std::string& source, const std::string& target) = 0;
  // Puts the chain register back to the initial vector.
  virtual void ResetChain() = 0;

  // The members below throw "Crypto: Error#1!" while no key is set up.

  // block[i] ^= other[i] for each byte of one block.
  void ChainXor(std::uint8_t* block, const std::uint8_t* other) const;
  // Mode outside 0 to 2: "Crypto: Error#2!".
  void SetMode(int mode);
  // Padding outside 0 to 2: "Crypto: Error#3!".
  void SetPadding(int padding);
  int GetKeyLength() const;
  int GetBlockSize() const;
  int GetMode() const;
  int GetPadding() const;

  // Pads the length bytes in buffer to whole blocks with the object's
  // padding kind and returns the new length; a length of whole blocks is
  // returned unchanged. The buffer must have room for length plus the block
  // size less one bytes. A negative length throws "Crypto: Error#6!".
  int Pad(std::uint8_t* buffer, int length) const;

 protected:
  // Throws "Crypto: Error#<number>!".
  [[noreturn]] static void ThrowError(int number);
  // Throws "Crypto: Error#<number>!<fileName>!".
  [[noreturn]] static void ThrowError(int number, const std::string& fileName);
  void RequireKey() const;

  bool initialised_ = false;
  int blockSize_ = 0;
  int keyLength_ = 0;
  int mode_ = 0;
  int padding_ = 0;
};

// Throws std::runtime_error "FileCrypt ERROR: Not an FileCrypt Encrypted
// File <fileName>!".
[[noreturn]] void ThrowNotEncryptedFile(const std::string& fileName);

// *value = bytes[0..3] read with the first byte most significant.
void ReadBigEndian32(const std::uint8_t* bytes, std::uint32_t* value);

// Writes value to bytes[0..3], the most significant byte first.
void WriteBigEndian32(std::uint32_t value, std::uint8_t* bytes);
