// The descriptor of one field of a database.
#pragma once

#include <cstdint>
#include <string>

#include "vorlan/engine/datatype.h"

// The "YMRA" marker that opens stored descriptors, categories and entries.
constexpr uint32_t kStoredMarker = 0x41524D59;

class TDBFieldInfo {
 public:
  // A new descriptor with the defaults and the next library-wide serial
  // (the first is 1).
  TDBFieldInfo();
  // Copies keep every member, the serial included.
  TDBFieldInfo(const TDBFieldInfo&) = default;
  TDBFieldInfo& operator=(const TDBFieldInfo&) = default;

  uint8_t scratchFlag = 0;
  uint32_t fieldId = 1;
  uint32_t reservedWord = 0;
  std::string name;            // unique ignoring case
  int16_t valuePosition = -1;  // index of the field's value in every record
  uint8_t reservedByte = 0;
  uint8_t reservedByte2 = 1;
  TDataTypeInfo type;
  std::string caption;
  uint32_t serial;

  // The value a new record (or a record meeting a new field) gets: for a
  // counter field the counter raised by one, as a whole number (the
  // counter keeps the new value); otherwise the initial value in its
  // stored form.
  std::string MakeNewValue();

  // The stored descriptor: "YMRA", field id, reserved word, name, value
  // position, two reserved bytes, the type block, caption. Read returns
  // false without the marker; short transfers throw the file's exception.
  bool Read(TBaseFile& file);
  void Write(TBaseFile& file) const;
};

// Whether the field is left out of the field lists of the print and
// settings pages: its type block's exclusion flag (reservedByteC, the byte
// before the row-number flag in the exported field description).
bool IsFieldExcluded(const TDBFieldInfo& field);
