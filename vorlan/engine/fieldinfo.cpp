// Field descriptors: defaults, new values and the stored form.
#include "vorlan/engine/fieldinfo.h"

#include <atomic>
#include <cmath>

#include "vorlan/engine/number_text.h"
#include "vorlan/engine/stream.h"

namespace {

std::atomic<uint32_t> g_nextSerial{1};

}  // namespace

TDBFieldInfo::TDBFieldInfo() : serial(g_nextSerial.fetch_add(1)) {}

std::string TDBFieldInfo::MakeNewValue() {
  std::string value;
  if (type.isCounter != 0) {
    type.counterValue += 1;
    dbengine::FormatFixed(type.counterValue, 0, value);
    return value;
  }
  type.ConvertToStorage(type.initialValue.c_str(), value, false, nullptr);
  return value;
}

bool TDBFieldInfo::Read(dbengine::TDBStream& stream) {
  if (stream.ReadUInt32() != kStoredMarker) return false;
  fieldId = stream.ReadUInt32();
  reservedWord = stream.ReadUInt32();
  name = stream.ReadString();
  valuePosition = stream.ReadInt16();
  reservedByte = stream.ReadUInt8();
  reservedByte2 = stream.ReadUInt8();
  type.Read(stream);
  caption = stream.ReadString();
  return true;
}

void TDBFieldInfo::Write(dbengine::TDBStream& stream) const {
  stream.WriteUInt32(kStoredMarker);
  stream.WriteUInt32(fieldId);
  stream.WriteUInt32(reservedWord);
  stream.WriteString(name);
  stream.WriteInt16(valuePosition);
  stream.WriteUInt8(reservedByte);
  stream.WriteUInt8(reservedByte2);
  type.Write(stream);
  stream.WriteString(caption);
}
