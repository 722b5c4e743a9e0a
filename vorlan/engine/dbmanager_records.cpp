// Records: new records, bringing records to the field count, releasing and
// deleting them, and entry texts.
#include "vorlan/engine/dbmanager.h"

// Creates records, brings their values to the field count, takes them out again and changes the
// texts of entries. A new record is filled with the fields' new values and then handed to
// RegisterRecord, which evens out its length and adds it to records_ under its id. The use count
// starts at 1 and is lowered by ReleaseRecord; removal is a separate step in DeleteRecordIfUnused.
TDBRecordData* TDBManager::NewRecord(const char* title) {
  // A damaged counter must not hand out an id that is taken.
  if (nextRecordId < 0) nextRecordId = 0;
  while (nextRecordId < kIdLimit && records_.Find(nextRecordId) != nullptr) ++nextRecordId;
  // The search only runs upward, so free ids below the counter are not tried.
  if (nextRecordId >= kIdLimit) return nullptr;
  auto record = std::make_unique<TDBRecordData>();
  record->values.resize(fields_.size());
  record->useCount = 1;
  record->recordId = nextRecordId++;
  record->title = title != nullptr ? title : "";
  for (auto& field : fields_) {
    const std::string value = field->MakeNewValue();
    record->SetValue(field->valuePosition, value.c_str());
  }
  return RegisterRecord(record);
}

TDBRecordData* TDBManager::RegisterRecord(std::unique_ptr<TDBRecordData>& record) {
  if (record == nullptr) return nullptr;
  const size_t fieldCount = fields_.size();
  if (record->values.size() > fieldCount) record->values.resize(fieldCount);
  // A missing value comes from the field that owns its position.
  while (record->values.size() < fieldCount) {
    // The next slot to fill equals the current size: with 5 fields and 3 values, positions 3 and 4
    // are filled in turn.
    const int position = static_cast<int>(record->values.size());
    TDBFieldInfo* owner = nullptr;
    for (auto& field : fields_) {
      if (field->valuePosition == position) {
        owner = field.get();
        break;
      }
    }
    if (owner != nullptr) {
      record->AppendFieldValue(*owner);
    } else {
      // Without an owner an empty value still has to go in, or the size would not grow and the
      // loop would not end.
      record->values.emplace_back();
    }
  }
  if (record->recordId < 0) return nullptr;
  // Taken beforehand, since Add may empty the unique_ptr.
  TDBRecordData* result = record.get();
  return records_.Add(result->recordId, record) ? result : nullptr;
}

// Returns the new number of values, not the slot; InsertField subtracts one.
int TDBRecordData::AppendFieldValue(TDBFieldInfo& field) {
  values.emplace_back();
  values.back() = field.MakeNewValue();
  return static_cast<int>(values.size());
}

int TDBManager::AppendFieldValue(TDBRecordData& record, TDBFieldInfo& field) {
  return record.AppendFieldValue(field);
}

// A record whose count reaches 0 stays registered, so the returned pointer remains usable until
// the record is removed.
TDBRecordData* TDBManager::ReleaseRecord(int32_t recordId) {
  TDBRecordData* record = GetRecord(recordId);
  if (record != nullptr) --record->useCount;
  return record;
}

// Returns the number of records removed, 0 or 1. With checkUse false the record goes even while it
// is in use.
int TDBManager::DeleteRecordIfUnused(int32_t recordId, bool checkUse) {
  TDBRecordData* record = GetRecord(recordId);
  if (record == nullptr) return 0;
  if (checkUse && record->useCount > 0) return 0;
  return records_.Remove(recordId) != nullptr ? 1 : 0;
}

// bothTexts matters only for a category, which has a name beside its display text; a record has
// its title set either way.
bool TDBManager::SetEntryText(EntryId id, const char* text, bool bothTexts) {
  const TDBCategoryData* entry = GetEntry(id);
  if (entry == nullptr) return false;
  const std::string value = text != nullptr ? text : "";
  if (entry->isCategory != 0) {
    TDBCategoryInfo* category = GetCategoryInfo(entry->categoryId);
    if (category == nullptr) return false;
    category->displayText = value;
    if (bothTexts) category->name = value;
    return true;
  }
  TDBRecordData* record = GetRecord(entry->recordId);
  if (record == nullptr) return false;
  record->title = value;
  return true;
}
