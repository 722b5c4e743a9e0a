// Field lookups, inserting and deleting fields, and value access.
#include <algorithm>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/text_compare.h"

// Keeps the list of field descriptors in step with the values held by the records. A field has two
// numbers: its index in fields_, which can be rearranged, and its valuePosition, the slot its
// value takes in a record's values. Inserting appends a value to the records but can put the
// descriptor anywhere in the list; deleting erases the slot and shifts the higher positions down.
// Moving and reordering touch only the list, so no record changes. Reading a value goes from entry
// to record to slot.
TDBFieldInfo* TDBManager::GetField(int index) const {
  if (index < 0 || index >= GetFieldCount()) return nullptr;
  return fields_[static_cast<size_t>(index)].get();
}

// The first field whose name matches wins. *index is written only on a match, so the caller has to
// test the result before using it.
TDBFieldInfo* TDBManager::GetFieldByName(const char* name, int* index) const {
  if (name == nullptr) return nullptr;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (dbengine::CompareTextNoCase(fields_[i]->name.c_str(), name) == 0) {
      if (index != nullptr) *index = static_cast<int>(i);
      return fields_[i].get();
    }
  }
  return nullptr;
}

// Gives an index into fields_, or with byPosition the value position. A match whose position lies
// outside values does not end the search, as a later field of the same name may still qualify.
// Without values the position is returned unchecked, even if negative.
int TDBManager::GetFieldIndex(const char* name, bool byPosition,
                              const std::vector<std::string>* values) const {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TDBFieldInfo& field = *fields_[i];
    if (dbengine::CompareTextNoCase(field.name.c_str(), name) != 0) continue;
    if (!byPosition) return static_cast<int>(i);
    if (values == nullptr) return field.valuePosition;
    if (field.valuePosition >= 0 && static_cast<size_t>(field.valuePosition) < values->size()) {
      return field.valuePosition;
    }
  }
  return -1;
}

// Every record gets the new field's value appended, so the field's value
// position is the last one; existing counters number the records in the
// record index's order.
TDBFieldInfo* TDBManager::InsertField(TDBFieldInfo& descriptor, int position) {
  // A position outside 0 to the field count means append, so -1 does the same as the count.
  if (position < 0 || position > GetFieldCount()) position = GetFieldCount();
  int largest = -1;
  for (TDBRecordData* record : records_.GetAll()) {
    const int count = record->AppendFieldValue(descriptor);
    // The returned count includes the new value, so count - 1 is its slot: a record that had 3
    // values reports 4 and gives slot 3.
    if (count - 1 > largest) largest = count - 1;
  }
  // With no records there is no slot to measure, and the field count before the insertion is the
  // next free one. The caller's descriptor gets the position too; the list holds a copy.
  descriptor.valuePosition = static_cast<int16_t>(largest >= 0 ? largest : GetFieldCount());
  auto field = std::make_unique<TDBFieldInfo>(descriptor);
  TDBFieldInfo* result = field.get();
  fields_.insert(fields_.begin() + position, std::move(field));
  return result;
}

bool TDBManager::DeleteField(int index) {
  if (index < 0 || index >= GetFieldCount()) return false;
  // Read before the erase, which destroys the descriptor.
  const int position = fields_[static_cast<size_t>(index)]->valuePosition;
  fields_.erase(fields_.begin() + index);
  for (TDBRecordData* record : records_.GetAll()) {
    if (fields_.empty()) {
      record->values.clear();
    } else if (position >= 0 && static_cast<size_t>(position) < record->values.size()) {
      record->values.erase(record->values.begin() + position);
    }
  }
  // A field that never had a value position moves nobody else's.
  if (position < 0) return true;
  for (auto& field : fields_) {
    // Deleting position 1 out of 0, 1, 2, 3 turns 2 and 3 into 1 and 2, just as the values moved
    // in the records.
    if (field->valuePosition >= position) --field->valuePosition;
  }
  return true;
}

// The pointer leads into the record's own values, so adding or deleting a field can leave it
// dangling.
const std::string* TDBManager::GetFieldValue(EntryId entryId, const TDBFieldInfo* field) const {
  if (field == nullptr) return nullptr;
  const TDBCategoryData* entry = GetEntry(entryId);
  if (entry == nullptr) return nullptr;
  const TDBRecordData* record = GetRecord(entry->recordId);
  if (record == nullptr) return nullptr;
  const int position = field->valuePosition;
  if (position < 0 || static_cast<size_t>(position) >= record->values.size()) return nullptr;
  return &record->values[static_cast<size_t>(position)];
}

// Returns null or &out. A missing value gives an empty out unless nullWhenMissing is set.
const std::string* TDBManager::GetDisplayValue(EntryId entry, const TDBFieldInfo* field,
                                               bool nullWhenMissing, std::string& out,
                                               bool yesNoAsText, bool convertFirst) {
  out.clear();
  const std::string* stored = GetFieldValue(entry, field);
  if (stored == nullptr) return nullWhenMissing ? nullptr : &out;
  TDataTypeInfo::CreateDisplayString(field, stored->c_str(), out, yesNoAsText, convertFirst, this);
  return &out;
}

int TDBManager::FindFieldIndexBySerial(uint32_t serial) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i]->serial == serial) return static_cast<int>(i);
  }
  return -1;
}

TDBFieldInfo* TDBManager::FindFieldBySerial(uint32_t serial) const {
  const int index = FindFieldIndexBySerial(serial);
  return index < 0 ? nullptr : fields_[static_cast<size_t>(index)].get();
}

// The order may name only some fields: these come first and the rest follow as they stood, so {C,
// A} applied to A, B, C, D gives C, A, B, D. A null, unknown or repeated pointer gives false
// before anything has moved.
bool TDBManager::ReorderFields(const std::vector<TDBFieldInfo*>& order) {
  // Where each named object stands now; the new list is built whole before
  // it replaces the old one.
  std::vector<int> from;
  from.reserve(order.size());
  std::vector<bool> taken(fields_.size(), false);
  for (TDBFieldInfo* field : order) {
    int index = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].get() == field) {
        index = static_cast<int>(i);
        break;
      }
    }
    if (index < 0 || taken[static_cast<size_t>(index)]) return false;
    taken[static_cast<size_t>(index)] = true;
    from.push_back(index);
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!taken[i]) from.push_back(static_cast<int>(i));
  }
  std::vector<std::unique_ptr<TDBFieldInfo>> reordered;
  reordered.reserve(fields_.size());
  // Each index occurs once in from, so no pointer is moved out twice.
  for (int index : from) reordered.push_back(std::move(fields_[static_cast<size_t>(index)]));
  fields_.swap(reordered);
  return true;
}

bool TDBManager::MoveField(int index, int position) {
  if (index < 0 || index >= GetFieldCount()) return false;
  std::unique_ptr<TDBFieldInfo> field = std::move(fields_[static_cast<size_t>(index)]);
  fields_.erase(fields_.begin() + index);
  // The range is that of the list without the moved field, so position is the index it ends up
  // with: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  const int to = std::clamp(position, 0, static_cast<int>(fields_.size()));
  fields_.insert(fields_.begin() + to, std::move(field));
  return true;
}
