// Serialisation forms over TDBStream.
#include "vorlan/engine/stream.h"

#include <algorithm>
#include <cstring>

#include "vorlan/engine/extended.h"

namespace dbengine {

namespace {

// Builds the typed reads and writes of the stored forms on two virtual calls, ReadBytes and
// WriteBytes, and supplies the in-memory stream that implements them. A derived stream only has to
// move raw bytes in full or throw; byte order, string lengths and the real format are settled
// here. The memory stream uses one position for reading and writing, so a reader must Seek back
// before it can read what was just written.
template <class T>
T ReadLittle(TDBStream& stream) {
  uint8_t bytes[sizeof(T)];
  stream.ReadBytes(bytes, sizeof bytes);
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<U>(value | (static_cast<U>(bytes[i]) << (8 * i)));
  return static_cast<T>(value);
}

template <class T>
void WriteLittle(TDBStream& stream, T value) {
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  stream.WriteBytes(bytes, sizeof bytes);
}

}  // namespace

TDBStream::~TDBStream() = default;

uint8_t TDBStream::ReadUInt8() { return ReadLittle<uint8_t>(*this); }
int16_t TDBStream::ReadInt16() { return ReadLittle<int16_t>(*this); }
uint16_t TDBStream::ReadUInt16() { return ReadLittle<uint16_t>(*this); }
int32_t TDBStream::ReadInt32() { return ReadLittle<int32_t>(*this); }
uint32_t TDBStream::ReadUInt32() { return ReadLittle<uint32_t>(*this); }

std::string TDBStream::ReadString() {
  const uint32_t length = ReadUInt32();
  std::string text;
  // Grow in pieces, so that a damaged length fails on the short read.
  constexpr size_t kPiece = 65536;
  // A length of 150000 is read as 65536, 65536 and 18928 bytes; a length of 0 reads nothing more
  // and gives an empty text.
  while (text.size() < length) {
    const size_t piece = std::min<size_t>(kPiece, length - text.size());
    const size_t old = text.size();
    text.resize(old + piece);
    ReadBytes(text.data() + old, piece);
  }
  return text;
}

long double TDBStream::ReadExtended() {
  uint8_t bytes[kExtendedSize];
  ReadBytes(bytes, sizeof bytes);
  return DecodeExtended(bytes);
}

void TDBStream::WriteUInt8(uint8_t value) { WriteLittle(*this, value); }
void TDBStream::WriteInt16(int16_t value) { WriteLittle(*this, value); }
void TDBStream::WriteUInt16(uint16_t value) { WriteLittle(*this, value); }
void TDBStream::WriteInt32(int32_t value) { WriteLittle(*this, value); }
void TDBStream::WriteUInt32(uint32_t value) { WriteLittle(*this, value); }

void TDBStream::WriteString(const std::string& text) {
  // The length field has 32 bits, so a longer text is refused before anything is written.
  if (text.size() > UINT32_MAX) throw TDBStreamError("string too long");
  WriteUInt32(static_cast<uint32_t>(text.size()));
  if (!text.empty()) WriteBytes(text.data(), text.size());
}

void TDBStream::WriteExtended(long double value) {
  uint8_t bytes[kExtendedSize];
  EncodeExtended(value, bytes);
  WriteBytes(bytes, sizeof bytes);
}

void TDBMemoryStream::ReadBytes(void* data, size_t size) {
  // Seek accepts a position beyond the end, so that is tested first; otherwise the unsigned
  // subtraction would wrap. On failure the position moves to the end and data stays untouched.
  if (position_ > bytes_.size() || bytes_.size() - position_ < size) {
    position_ = bytes_.size();
    throw TDBStreamError("short read");
  }
  if (size != 0) std::memcpy(data, bytes_.data() + position_, size);
  position_ += size;
}

void TDBMemoryStream::WriteBytes(const void* data, size_t size) {
  // Writing after a Seek beyond the end fills the gap with zeros: 4 bytes, position 10 and 2 new
  // bytes give 12, with bytes 4 to 9 zero. Inside the vector, existing bytes are overwritten.
  if (position_ > bytes_.size()) bytes_.resize(position_);
  const size_t end = position_ + size;
  if (end > bytes_.size()) bytes_.resize(end);
  if (size != 0) std::memcpy(bytes_.data() + position_, data, size);
  position_ = end;
}

}  // namespace dbengine
