// Fast, checked access to stored records on a TBaseFile. TRecordReader
// reads fields with every length and count checked against what the file
// still holds; over a TMemFile it reads straight from the memory block and
// moves the file's position when it is done. TRecordWriter assembles a
// record in memory and writes it with one transfer. Both are
// little-endian; strings are serialised strings (int32 length, bytes).
// A failed read throws the file's own exception, as a short read does.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/serialize.h"

class TRecordReader {
 public:
  explicit TRecordReader(TBaseFile& file) : file_(file) {
    if (auto* memory = dynamic_cast<TMemFile*>(&file)) {
      const int32_t position = memory->Position();
      const int32_t length = memory->Length();
      if (memory->GetData() != nullptr && position >= 0 && position <= length) {
        start_ = position;
        begin_ = cursor_ = reinterpret_cast<const uint8_t*>(memory->GetData()) + position;
        end_ = begin_ + (length - position);
      }
    }
  }
  // Leaves the file's position after what was read.
  ~TRecordReader() {
    if (begin_ != nullptr) file_.Seek(start_ + static_cast<int32_t>(cursor_ - begin_));
  }
  TRecordReader(const TRecordReader&) = delete;
  TRecordReader& operator=(const TRecordReader&) = delete;

  TBaseFile& File() { return file_; }

  // Bytes still to read, -1 when the file cannot say.
  int64_t Remaining() {
    if (begin_ != nullptr) return end_ - cursor_;
    return BaseFileRemaining(file_);
  }
  // Throws the file's exception of a short read.
  [[noreturn]] void Fail() {
    if (begin_ != nullptr) {
      cursor_ = end_;
      file_.Seek(start_ + static_cast<int32_t>(end_ - begin_));
      begin_ = nullptr;
    }
    BaseFileFailShortRead(file_);
  }
  // Fails unless count (not negative) records of at least minSize bytes fit.
  void CheckCount(int64_t count, int64_t minSize) {
    if (count < 0) Fail();
    if (count == 0) return;
    const int64_t remaining = Remaining();
    if (remaining < 0 || count > remaining / (minSize > 0 ? minSize : 1)) Fail();
  }

  void Bytes(void* out, int32_t n) {
    if (begin_ == nullptr) {
      file_.Read(out, n);
      return;
    }
    if (n < 0 || n > end_ - cursor_) Fail();
    std::memcpy(out, cursor_, static_cast<size_t>(n));
    cursor_ += n;
  }
  uint8_t UInt8() {
    uint8_t value;
    Bytes(&value, 1);
    return value;
  }
  int16_t Int16() {
    uint8_t b[2];
    Bytes(b, 2);
    return static_cast<int16_t>(GetLE16(b));
  }
  int32_t Int32() {
    uint8_t b[4];
    Bytes(b, 4);
    return static_cast<int32_t>(GetLE32(b));
  }
  uint32_t UInt32() { return static_cast<uint32_t>(Int32()); }
  double Double() {
    uint8_t b[8];
    Bytes(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  // A serialised string; text becomes its bytes up to the first NUL. A
  // negative length or one beyond the data fails; text is then unchanged.
  void String(std::string& text) {
    const int32_t n = Int32();
    if (n < 0 || n > Remaining()) Fail();
    if (begin_ == nullptr) {
      std::string bytes(static_cast<size_t>(n), '\0');
      if (n != 0) file_.Read(bytes.data(), n);
      text.assign(bytes.c_str(), strnlen(bytes.c_str(), bytes.size()));
      return;
    }
    const char* bytes = reinterpret_cast<const char*>(cursor_);
    size_t length = 0;
    while (length < static_cast<size_t>(n) && bytes[length] != '\0') ++length;
    text.assign(bytes, length);
    cursor_ += n;
  }
  template <class FontData>
  void Font(FontData& font) {
    uint8_t record[kFontRecordSize];
    Bytes(record, kFontRecordSize);
    DecodeFontRecord(record, font);
  }

 private:
  TBaseFile& file_;
  int32_t start_ = 0;
  const uint8_t* begin_ = nullptr;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
};

class TRecordWriter {
 public:
  void UInt8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void Int16(int16_t value) { Little(static_cast<uint16_t>(value), 2); }
  void Int32(int32_t value) { Little(static_cast<uint32_t>(value), 4); }
  void UInt32(uint32_t value) { Little(value, 4); }
  void Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Little(bits, 8);
  }
  void Bytes(const void* data, size_t n) { bytes_.append(static_cast<const char*>(data), n); }
  // The serialised string of text up to its first NUL.
  void String(const std::string& text) {
    const size_t n = std::strlen(text.c_str());
    if (n > static_cast<size_t>(INT32_MAX)) throw TReadWriteException();
    Int32(static_cast<int32_t>(n));
    bytes_.append(text.c_str(), n);
  }
  template <class FontData>
  void Font(const FontData& font) {
    uint8_t record[kFontRecordSize];
    EncodeFontRecord(font, record);
    Bytes(record, kFontRecordSize);
  }
  // Writes what was assembled (the file's exception on a short write) and
  // starts over.
  void WriteTo(TBaseFile& file) {
    if (bytes_.size() > static_cast<size_t>(INT32_MAX)) throw TReadWriteException();
    if (!bytes_.empty()) file.Write(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    bytes_.clear();
  }

 private:
  void Little(uint64_t value, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
  }
  std::string bytes_;
};
