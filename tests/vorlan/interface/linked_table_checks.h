// The checks both linked-table tests run on their table "kunden" (ID,
// Name, Betrag; rows 1 "Meier" and 2 "Schulz"), whatever the driver: the
// table is read back through `query` (rows of "|"-joined values).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/text.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/interface.h"
#include "vorlan/settings/field_changes.h"

namespace linked_table {

using Rows = std::vector<std::string>;
using Query = std::function<Rows(const std::string&)>;

inline int FieldIndex(TDBManager& database, const char* name) {
  for (int i = 0; i < database.GetFieldCount(); ++i)
    if (database.GetField(i)->name == name) return i;
  return -1;
}

// A record added, its Name changed to issue 22's hostile texts (stored as
// data), read and deleted.
inline void CheckRecordRoundTrip(VORLAN_DB db, TDBManager& database, const Query& query) {
  const int name = FieldIndex(database, "Name");
  ASSERT_GE(name, 0);
  const int entry = VORLAN_AddRecord(db, -1, "Neu", 0, "Neu", 1, 1, nullptr);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(query("SELECT COUNT(*) FROM kunden"), Rows{"3"});
  EXPECT_EQ(database.GetEntry(entry)->externalRowId, 3);
  char message[256] = {};
  for (const char* text : {"Größe €", "a]; DROP TABLE kunden;--", "x'); DELETE FROM kunden;--"}) {
    ASSERT_EQ(VORLAN_SetData(db, name, text, entry, 1, message, nullptr), 1) << message;
    EXPECT_EQ(query("SELECT Name FROM kunden WHERE ID = 3"), Rows{Utf8FromAnsi(text)});
  }
  EXPECT_STREQ(VORLAN_GetData(db, name, entry, 0, 0), "x'); DELETE FROM kunden;--");
  ASSERT_EQ(VORLAN_DeleteRecord(db, entry, 0, 0, nullptr, 1), 1);
  EXPECT_EQ(query("SELECT ID FROM kunden ORDER BY ID"), (Rows{"1", "2"}));
}

// The data-field page's apply step: "Ort" added and "Betrag" deleted, then
// "Name" renamed "Kunde" with its values. `kept` holds the fields after
// (copies in `owned`); `boxes` collects what was shown.
inline void CheckFieldChanges(TDBManager& database, const Query& query, const std::function<Rows()>& columns,
                              std::vector<std::unique_ptr<TDBFieldInfo>>& owned, std::vector<TDBFieldInfo*>& kept,
                              const std::vector<std::string>& boxes) {
  uint32_t betrag = 0;
  for (int i = 0; i < database.GetFieldCount(); ++i) {
    owned.push_back(std::make_unique<TDBFieldInfo>(*database.GetField(i)));
    if (owned.back()->name == "Betrag") betrag = owned.back()->serial;
    else kept.push_back(owned.back().get());
  }
  owned.push_back(std::make_unique<TDBFieldInfo>());
  owned.back()->name = "Ort";
  kept.push_back(owned.back().get());
  ApplyFieldChanges(database, nullptr, kept, {betrag});
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(columns(), (Rows{"ID", "Name", "Ort"}));
  EXPECT_EQ(FieldIndex(database, "Betrag"), -1);
  EXPECT_GE(FieldIndex(database, "Ort"), 0);

  for (TDBFieldInfo* copy : kept)
    if (copy->name == "Name") copy->name = "Kunde";
  ApplyFieldChanges(database, nullptr, kept, {});
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(columns(), (Rows{"ID", "Ort", "Kunde"}));
  EXPECT_EQ(query("SELECT Kunde FROM kunden ORDER BY ID"), (Rows{"Meier", "Schulz"}));
}

}  // namespace linked_table
