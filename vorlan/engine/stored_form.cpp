// Integers and reals of the stored forms.
#include "vorlan/engine/stored_form.h"

#include <type_traits>

#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/extended.h"

namespace dbengine {

namespace {

// Turns integers, strings and reals into bytes and back on a TBaseFile. The integer functions
// share one pair of templates that move the lowest byte first by shifting, so the result does not
// depend on the machine's byte order. Strings go to the foundation's routines and reals pass
// through the extended codec. A short read has to throw inside the file, since the bytes are
// decoded without a further test.
template <class T>
T ReadLittle(TBaseFile& file) {
  uint8_t bytes[sizeof(T)];
  file.Read(bytes, sizeof bytes);
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    value = static_cast<U>(value | (static_cast<U>(bytes[i]) << (8 * i)));
  }
  // The cast back keeps the bit pattern: the bytes FF FF give 65535 in U and -1 as int16_t.
  return static_cast<T>(value);
}

template <class T>
void WriteLittle(TBaseFile& file, T value) {
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  uint8_t bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  file.Write(bytes, sizeof bytes);
}

}  // namespace

uint8_t ReadUInt8(TBaseFile& file) { return ReadLittle<uint8_t>(file); }
int16_t ReadInt16(TBaseFile& file) { return ReadLittle<int16_t>(file); }
uint16_t ReadUInt16(TBaseFile& file) { return ReadLittle<uint16_t>(file); }
int32_t ReadInt32(TBaseFile& file) { return ReadLittle<int32_t>(file); }
uint32_t ReadUInt32(TBaseFile& file) { return ReadLittle<uint32_t>(file); }

std::string ReadString(TBaseFile& file) {
  std::string text;
  BaseFileReadString(text, file);
  return text;
}

long double ReadExtended(TBaseFile& file) {
  // The buffer has the stored size, not sizeof(long double), which differs between platforms and
  // may include padding.
  uint8_t bytes[kExtendedSize];
  file.Read(bytes, kExtendedSize);
  return DecodeExtended(bytes);
}

void WriteUInt8(TBaseFile& file, uint8_t value) { WriteLittle(file, value); }
void WriteInt16(TBaseFile& file, int16_t value) { WriteLittle(file, value); }
void WriteUInt16(TBaseFile& file, uint16_t value) { WriteLittle(file, value); }
void WriteInt32(TBaseFile& file, int32_t value) { WriteLittle(file, value); }
void WriteUInt32(TBaseFile& file, uint32_t value) { WriteLittle(file, value); }
void WriteString(TBaseFile& file, const std::string& text) { BaseFileWriteString(text, file); }

void WriteExtended(TBaseFile& file, long double value) {
  uint8_t bytes[kExtendedSize];
  EncodeExtended(value, bytes);
  file.Write(bytes, kExtendedSize);
}

}  // namespace dbengine
