// Serialised and short strings on a TBaseFile and on a stdio stream.
#include "vorlan/BASE_SOURCE/serialize.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Bytes between the position and the end, -1 when the file cannot say.
int64_t Remaining(TBaseFile& file) {
  const int32_t length = file.Length();
  const int32_t position = file.Position();
  // A position past the end counts as unknown too; as -1 is below any stored length, the string
  // readers then fail even for an empty text.
  if (length < 0 || position < 0 || position > length) return -1;
  return static_cast<int64_t>(length) - position;
}

// Makes the file report a short read with its own exception.
[[noreturn]] void FailShortRead(TBaseFile& file) {
  // With nothing left after the end, the one-byte read makes the file raise its own error; the
  // throw below covers a Read that returns, as this function must not.
  file.SeekToEnd();
  char byte;
  file.Read(&byte, 1);
  throw TReadWriteException();
}

}  // namespace

int64_t BaseFileRemaining(TBaseFile& file) { return Remaining(file); }

void BaseFileFailShortRead(TBaseFile& file) { FailShortRead(file); }

void BaseFileCheckCount(TBaseFile& file, int64_t count, int64_t minSize) {
  if (count < 0) FailShortRead(file);
  // A count of zero passes without asking the file, so it succeeds even when the remaining size is
  // unknown.
  if (count == 0) return;
  const int64_t remaining = Remaining(file);
  // Dividing avoids the overflow that count * minSize could have: with 100 bytes left and records
  // of 8, 100 / 8 = 12, so 12 passes and 13 fails. A minSize of 0 or less counts as 1.
  if (remaining < 0 || count > remaining / (minSize > 0 ? minSize : 1)) FailShortRead(file);
}

namespace {

std::string UpToNul(const char* bytes, size_t n) { return std::string(bytes, strnlen(bytes, n)); }

}  // namespace

void BaseFileWriteString(const char* text, TBaseFile& file) {
  const size_t n = text == nullptr ? 0 : std::strlen(text);
  // Checked before anything is written; a larger length would turn negative in BaseFileReadString,
  // which takes it as int32.
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw TReadWriteException();
  uint8_t length[4];
  PutLE32(length, static_cast<uint32_t>(n));
  file.Write(length, 4);
  if (n != 0) file.Write(text, static_cast<int32_t>(n));
}

void BaseFileWriteString(const std::string& text, TBaseFile& file) {
  BaseFileWriteString(text.c_str(), file);
}

void BaseFileReadString(std::string& text, TBaseFile& file) {
  uint8_t length[4];
  file.Read(length, 4);
  const int32_t n = static_cast<int32_t>(GetLE32(length));
  if (n < 0 || n > Remaining(file)) FailShortRead(file);
  // Read in place: one allocation (none for short texts).
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n != 0) file.Read(bytes.data(), n);
  // The file has already moved past all n bytes, so cutting the text here keeps the next record
  // aligned: stored "ab\0cd" with n = 5 gives "ab".
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
    bytes.resize(static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
  }
  text = std::move(bytes);
}

void BaseFileWriteShortString(const std::string& text, TBaseFile& file) {
  // A text of 65,541 bytes is stored with n = 5 and its first 5 bytes, so length and data still
  // agree.
  const uint16_t n = static_cast<uint16_t>(strnlen(text.c_str(), text.size()));
  uint8_t length[2];
  PutLE16(length, n);
  file.Write(length, 2);
  if (n != 0) file.Write(text.data(), n);
}

void BaseFileReadShortString(std::string& text, TBaseFile& file) {
  uint8_t length[2];
  file.Read(length, 2);
  const uint16_t n = GetLE16(length);
  if (n > Remaining(file)) FailShortRead(file);
  std::vector<char> bytes(static_cast<size_t>(n) + 1, '\0');
  if (n != 0) file.Read(bytes.data(), n);
  text = UpToNul(bytes.data(), n);
}

bool StreamWriteShortString(const std::string& text, FILE* stream) {
  if (stream == nullptr) return false;
  const uint16_t n = static_cast<uint16_t>(strnlen(text.c_str(), text.size()));
  uint8_t length[2];
  PutLE16(length, n);
  if (std::fwrite(length, 2, 1, stream) != 1) return false;
  // fwrite returns 0 for an item of size 0, so an empty text has to count as success by itself.
  return n == 0 || std::fwrite(text.data(), n, 1, stream) == 1;
}

bool StreamReadShortString(std::string& text, FILE* stream) {
  if (stream == nullptr) return false;
  uint8_t length[2];
  if (std::fread(length, 2, 1, stream) != 1) return false;
  const uint16_t n = GetLE16(length);
  std::vector<char> bytes(static_cast<size_t>(n) + 1, '\0');
  if (n != 0 && std::fread(bytes.data(), n, 1, stream) != 1) return false;
  text = UpToNul(bytes.data(), n);
  return true;
}
