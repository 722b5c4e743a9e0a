// The four fields of the calculator's table database, in order (the list's
// column titles), and the field record VORLAN_AddField takes for each.
#pragma once

#include <cstring>

#include "vorlan/interface/vorlan_api.h"

inline constexpr const char* kTableFieldNames[4] = {"Bruttolohn bis", "Lohnsteuer", "Solidaritätszuschlag",
                                                     "Kirchensteuer"};

// A number with two decimals of any length, may be empty, duplicates
// allowed; everything else 0.
inline FieldDescription TableFieldDescription(const char* name) {
  FieldDescription description;
  std::memset(&description, 0, sizeof description);
  description.dataType = 1;
  description.maxChars = -1;
  description.decimals = 2;
  description.mayBeEmpty = 1;
  description.duplicatesAllowed = 1;
  description.name = name;
  description.indexOut = -1;
  return description;
}
