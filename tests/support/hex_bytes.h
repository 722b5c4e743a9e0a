// Byte fixtures for stored-form tests: bytes written as hex in the test
// source, memory files made from them (exactly their size, so that an
// over-read shows under the sanitizer), and the bytes a memory file holds.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/memfile.h"

namespace vorlan_test {

using Bytes = std::vector<uint8_t>;

// "59 4D 52 41" (blanks, line breaks and "|" ignored) to bytes.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '|') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument(text);
    const int value = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument(text);
  return bytes;
}

// n zero bytes as hex.
inline std::string Zeros(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "00 ";
  return text;
}

// A serialised string (int32 length, bytes) of an ASCII text as hex.
inline std::string StringHex(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  const uint32_t n = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(n >> (8 * i));
    hex += digits[b >> 4];
    hex += digits[b & 15];
    hex += ' ';
  }
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
    hex += ' ';
  }
  return hex;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A memory file holding exactly bytes (block of that size), at position 0.
inline std::unique_ptr<TMemFile> FileOf(const Bytes& bytes) {
  auto file = std::make_unique<TMemFile>(bytes.empty() ? 1 : static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) file->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  file->SeekToBegin();
  return file;
}

// The bytes of a memory file.
inline Bytes BytesOf(TMemFile& file) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.GetData());
  return Bytes(data, data + file.Length());
}

}  // namespace vorlan_test
