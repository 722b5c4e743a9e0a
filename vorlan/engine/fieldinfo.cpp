// Field descriptors: defaults, new values and the stored form.
#include "vorlan/engine/fieldinfo.h"

#include <atomic>
#include <cmath>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/stored_form.h"

namespace {

// Creates field descriptors, computes the value a new record gets, and moves descriptors to and
// from a file. Read and Write handle the members in the same order without lengths, so a change to
// one needs the same change in the other. The atomic counter gives each default-constructed
// descriptor its own serial, which is not stored.
std::atomic<uint32_t> g_nextSerial{1};

}  // namespace

TDBFieldInfo::TDBFieldInfo() : serial(g_nextSerial.fetch_add(1)) {}

std::string TDBFieldInfo::MakeNewValue() {
  std::string value;
  if (type.isCounter != 0) {
    // Raised before formatting: a counter at 41 yields "42". If formatting fails, the value is
    // empty but the counter has still moved.
    type.counterValue += 1;
    char text[dbengine::kMaxNumberText + 1];
    if (FormatNumber(text, sizeof text, type.counterValue, 0, false) != nullptr) value = text;
    return value;
  }
  type.ConvertToStorage(type.initialValue.c_str(), value, false, nullptr);
  return value;
}

bool TDBFieldInfo::Read(TBaseFile& file) {
  using namespace dbengine;
  // Without the marker no member is changed, though its four bytes are consumed.
  if (ReadUInt32(file) != kStoredMarker) return false;
  fieldId = ReadUInt32(file);
  reservedWord = ReadUInt32(file);
  name = ReadString(file);
  valuePosition = ReadInt16(file);
  reservedByte = ReadUInt8(file);
  reservedByte2 = ReadUInt8(file);
  type.Read(file);
  caption = ReadString(file);
  return true;
}

void TDBFieldInfo::Write(TBaseFile& file) const {
  using namespace dbengine;
  WriteUInt32(file, kStoredMarker);
  WriteUInt32(file, fieldId);
  WriteUInt32(file, reservedWord);
  WriteString(file, name);
  WriteInt16(file, valuePosition);
  WriteUInt8(file, reservedByte);
  WriteUInt8(file, reservedByte2);
  type.Write(file);
  WriteString(file, caption);
}

bool IsFieldExcluded(const TDBFieldInfo& field) { return field.type.reservedByteC != 0; }
