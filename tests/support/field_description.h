// The field description tests hand to VORLAN_AddField: any length, may be
// empty, duplicates allowed, German dates. indexOut starts at -7, so a test
// sees whether the library wrote it.
#pragma once

#include <cstdint>

#include "vorlan/interface/vorlan_api.h"

namespace vorlan_test {

inline FieldDescription Field(const char* name, int16_t type = 0, int16_t decimals = 0) {
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.decimals = decimals;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = name;
  d.indexOut = -7;
  return d;
}

}  // namespace vorlan_test
