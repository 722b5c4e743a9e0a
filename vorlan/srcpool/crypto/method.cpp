// The shared part of the block ciphers: parameters, chaining XOR, padding
// and the error texts.
#include "vorlan/srcpool/crypto/method.h"

#include <cstring>
#include <stdexcept>

namespace {

// The pool's numbered texts; 9 and 10 are raised by no operation.
const char* const kErrorTexts[10] = {
    "Crypto: Error#1!", "Crypto: Error#2!", "Crypto: Error#3!", "Crypto: Error#4!",
    "Crypto: Error#5!", "Crypto: Error#6!", "Crypto: Error#7!", "Crypto: Error#8!",
    "Crypto: Error#9!", "Crypto: Error#10!",
};

}  // namespace

// The numbers count from 1 and the table from 0. The number is not checked, so callers must pass 1
// to 10.
void IMethod::ThrowError(int number) { throw std::runtime_error(kErrorTexts[number - 1]); }

void IMethod::ThrowError(int number, const std::string& fileName) {
  throw std::runtime_error(std::string(kErrorTexts[number - 1]) + fileName + "!");
}

void IMethod::RequireKey() const {
  if (!initialised_) ThrowError(1);
}

void IMethod::ChainXor(std::uint8_t* block, const std::uint8_t* other) const {
  RequireKey();
  for (int i = 0; i < blockSize_; ++i) block[i] ^= other[i];
}

void IMethod::SetMode(int mode) {
  RequireKey();
  // The range test needs the mode constants to stay consecutive. It comes before the assignment,
  // so a refused mode leaves the old one in force.
  if (mode < kModeEcb || mode > kModeCfb) ThrowError(2);
  mode_ = mode;
}

void IMethod::SetPadding(int padding) {
  RequireKey();
  if (padding < kPaddingZero || padding > kPaddingCount) ThrowError(3);
  padding_ = padding;
}

int IMethod::GetKeyLength() const {
  RequireKey();
  return keyLength_;
}

int IMethod::GetBlockSize() const {
  RequireKey();
  return blockSize_;
}

int IMethod::GetMode() const {
  RequireKey();
  return mode_;
}

int IMethod::GetPadding() const {
  RequireKey();
  return padding_;
}

// With 16-byte blocks and length 20, rest is 4 and added is 12: bytes 20 to 31 are filled and 32
// is returned. With kPaddingCount each of them holds 12.
int IMethod::Pad(std::uint8_t* buffer, int length) const {
  // Must precede the remainder below, since blockSize_ starts as 0 and would divide by zero.
  RequireKey();
  // A negative length would give a negative remainder and a write in front of the buffer.
  if (length < 0) ThrowError(6);
  const int rest = length % blockSize_;
  if (rest == 0) return length;
  const int added = blockSize_ - rest;
  std::uint8_t value = 0;
  if (padding_ == kPaddingBlank) value = 0x20;
  if (padding_ == kPaddingCount) value = static_cast<std::uint8_t>(added);
  std::memset(buffer + length, value, static_cast<std::size_t>(added));
  return length + added;
}

void ThrowNotEncryptedFile(const std::string& fileName) {
  throw std::runtime_error("FileCrypt ERROR: Not an FileCrypt Encrypted File " + fileName + "!");
}

// Each byte is widened to 32 unsigned bits before the shift. As a plain int, a first byte of 0x80
// or more would be shifted into the sign bit.
void ReadBigEndian32(const std::uint8_t* bytes, std::uint32_t* value) {
  *value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Each cast keeps the low eight bits, so 0x01020304 is written as 01, 02, 03, 04 on any machine.
void WriteBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}
