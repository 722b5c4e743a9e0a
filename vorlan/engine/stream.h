// The byte stream that the engine's stored forms are read from and written
// to, with the serialisation forms they use: little-endian integers,
// serialised strings (uint32 length, then the bytes) and 80-bit reals.
// The database file and memory files are reached through this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbengine {

// Thrown by a stream that cannot read or write all the bytes asked for.
class TDBStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDBStream {
 public:
  virtual ~TDBStream();
  // Reads exactly size bytes; throws TDBStreamError on a short read.
  virtual void ReadBytes(void* data, size_t size) = 0;
  // Writes all size bytes; throws TDBStreamError on a short write.
  virtual void WriteBytes(const void* data, size_t size) = 0;

  uint8_t ReadUInt8();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  // A serialised string; a length beyond what the stream holds throws
  // without allocating that much.
  std::string ReadString();
  long double ReadExtended();

  void WriteUInt8(uint8_t value);
  void WriteInt16(int16_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void WriteString(const std::string& text);
  void WriteExtended(long double value);
};

// A stream over a growing byte vector, read from its current position.
class TDBMemoryStream : public TDBStream {
 public:
  TDBMemoryStream() = default;
  explicit TDBMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void ReadBytes(void* data, size_t size) override;
  void WriteBytes(const void* data, size_t size) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Position() const { return position_; }
  void Seek(size_t position) { position_ = position; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace dbengine
