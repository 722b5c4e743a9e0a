// Defaults of the data record.
#include "vorlan/engine/items.h"

#include "vorlan/engine/environment.h"

// Stamps a new record and replaces its values. createdTime copies modifiedTime, which is declared
// before it, so both hold one and the same clock reading.
TDBRecordData::TDBRecordData()
    : modifiedTime(dbengine::EngineEnvironment().GetLocalTime()),
      createdTime(modifiedTime),
      identifier(dbengine::MakeGuidText()) {}

bool TDBRecordData::SetValue(int position, const char* text) {
  if (text == nullptr || position < 0 || static_cast<size_t>(position) >= values.size()) {
    return false;
  }
  values[static_cast<size_t>(position)] = text;
  return true;
}
