// The calculator's road through the exports (four number fields, then
// kRoadRows rows of one new record and four values), over a table of the
// export functions: the loaded library's or the linked ones.
#pragma once

#include <cstdio>

#include "vorlan/interface/vorlan_api.h"

constexpr int kRoadRows = 10000;

struct TRoadExports {
  decltype(&VORLAN_OpenDB) openDB;
  decltype(&VORLAN_CloseDB) closeDB;
  decltype(&VORLAN_AddField) addField;
  decltype(&VORLAN_EmptyData) emptyData;
  decltype(&VORLAN_AddRecord) addRecord;
  decltype(&VORLAN_SetData) setData;
};

inline FieldDescription RoadNumberField(const char* name) {
  FieldDescription d{};
  d.dataType = 1;
  d.maxChars = -1;
  d.decimals = 2;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.name = name;
  return d;
}

inline void RunRoad(const TRoadExports& api) {
  char text[32];
  VORLAN_DB db = api.openDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  for (const char* name : {"a", "b", "c", "d"}) {
    FieldDescription d = RoadNumberField(name);
    api.addField(db, &d, -1, 1);
  }
  api.emptyData(db, 1);
  for (int row = 0; row < kRoadRows; ++row) {
    const int id = api.addRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
    std::snprintf(text, sizeof text, "%d,67", row);
    for (int field = 0; field < 4; ++field) api.setData(db, field, text, id, 0, nullptr, nullptr);
  }
  api.closeDB(db);
}
