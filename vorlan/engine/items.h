// The three item records of a database: category records, data records and
// tree entries. Each starts with the validity marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

// The id of a tree entry: 0 and up are real entries.
typedef int32_t EntryId;

// Entry ids with a meaning of their own.
constexpr EntryId kEntryNone = -1;
constexpr EntryId kEntryRoot = -2;
constexpr EntryId kEntryFirstTopLevel = -3;
constexpr EntryId kEntryCurrent = -4;
constexpr EntryId kEntryLast = -5;
constexpr EntryId kEntryFirstSibling = -6;
constexpr EntryId kEntryNextSibling = -7;
constexpr EntryId kEntryPreviousSibling = -8;

// 3976667: every valid item begins with it.
constexpr uint32_t kItemMarker = 0x3CADDB;

class TDBNode;
class TDBFieldInfo;

struct TDBCategoryInfo {
  uint32_t marker = kItemMarker;
  int32_t categoryId = -1;
  int32_t parentCategoryId = -2;  // -1 and -2: top level
  uint32_t reserved = 0;
  std::string displayText;  // shown when not empty
  std::string name;         // shown otherwise; query field 4095
  uint8_t expanded = 0;
  uint8_t mark = 0;
};

// Chooses the record constructor that leaves times and identifier empty
// (a record about to be read from a file, which stores both).
struct TUnstampedRecord {};

struct TDBRecordData {
  // A record stamped with the environment's local time and a new GUID text.
  TDBRecordData();
  // A record with zero times and no identifier.
  explicit TDBRecordData(TUnstampedRecord) {}

  uint32_t marker = kItemMarker;
  std::vector<std::string> values;  // one stored text per value position
  int32_t recordId = -1;
  std::string title;  // display text and query field 4095
  SYSTEMTIME modifiedTime{};
  SYSTEMTIME createdTime{};
  uint8_t changed = 0;
  std::string identifier;  // GUID text
  uint32_t storedLength = 0;
  uint8_t recordVersion = 2;
  uint32_t reserved = 1;
  uint8_t mark = 0;
  uint8_t temporary = 0;
  int32_t useCount = 1;

  // Replaces the value at position. False, changing nothing, when the
  // position lies outside the value list or text is null.
  bool SetValue(int position, const char* text);
  // Appends one value for a new field: the field's new value (its counter
  // raised by one, or its initial value in stored form). Returns the new
  // number of values.
  int AppendFieldValue(TDBFieldInfo& field);
};

struct TDBCategoryData {
  uint32_t marker = kItemMarker;
  EntryId entryId = kEntryNone;
  int32_t categoryId = -2;  // shown category, or the one holding the record
  int32_t recordId = -1;
  uint8_t isCategory = 0;
  int32_t childPosition = -1;  // slot under the parent, -1 at the end
  int32_t userValues[3] = {-1, -1, -1};
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  TDBNode* node = nullptr;  // the entry's node in the main view
  uint8_t mark = 0;
  uint8_t temporary = 0;
  int32_t externalRowId = -1;
};

// True when the item starts with the validity marker.
template <class Item>
bool HasValidMarker(const Item* item) {
  return item != nullptr && item->marker == kItemMarker;
}
