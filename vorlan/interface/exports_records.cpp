// Record, category and value exports.
#include <cstdlib>
#include <cstring>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/views.h"
#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

// The parent's category for a new item: -2 for the root or -1, the
// category id of a category entry. Codes 6 and 20 on failure.
bool ParentCategory(TDBManager& database, EntryId parent, int32_t& category) {
  if (parent == kEntryNone || parent == kEntryRoot) {
    category = -2;
    return true;
  }
  TDBCategoryData* entry = database.GetEntry(parent);
  if (!entry) {
    SetCode(6);
    return false;
  }
  // Only a category can hold children, so a record as parent ends with code 20.
  if (!entry->isCategory) {
    SetCode(20);
    return false;
  }
  category = entry->categoryId;
  return true;
}

// Undo step for a record whose entry could not be set up; AddEntry uses it on both of its early
// failure paths. The release comes before the deletion, which applies only to an unused record.
void DiscardRecord(TDBManager& database, int32_t recordId) {
  database.ReleaseRecord(recordId);
  database.DeleteRecordIfUnused(recordId, false);
}

// Lists a new entry and announces it; the new id or -1. A record entry
// (external set) first becomes a row of the linked external table, message
// boxes over window; when that fails entry and record are discarded
// (code 18).
EntryId AddEntry(VORLAN_DB db, TDBManager& database, int32_t category, TDBRecordData& record,
                 bool isCategory, bool temporary, bool external = false, HWND window = nullptr) {
  // A failure here leaves just the record to undo, as no entry exists yet.
  TDBCategoryData* entry = database.NewEntry(category, record.recordId, isCategory, -1, kEntryNone);
  if (!entry) {
    DiscardRecord(database, record.recordId);
    SetCode(21);
    return -1;
  }
  entry->temporary = temporary ? 1 : 0;
  const EntryId id = entry->entryId;
  // The external row is made before the entry reaches any view or event. That is why undoing a
  // failure takes no more than removing the entry from the index and discarding its record.
  if (external && !database.ExternalInsertRecord(window, entry)) {
    database.EntryIndex().Remove(id);
    DiscardRecord(database, record.recordId);
    SetCode(18);
    return -1;
  }
  std::vector<TDBCategoryData*> added{entry};
  database.AddEntriesToViews(added, true);
  // The cursor is set before the events go out, so a callback that asks for it already gets the
  // new entry.
  database.cursor = id;
  database.modified = 1;
  Notify(db, id, kEventAdded);
  // A callback may close the database, so the handle is looked up again after each event. The
  // second event carries the cursor as the first callback left it, which need not be id.
  if (TDBManager* still = Find(db)) Notify(db, still->cursor, kEventCursorMoved);
  // The caller gets -1 here even though the entry was added, because its database is gone.
  if (!Find(db)) {
    SetCode(1);
    return -1;
  }
  return id;
}

// The entry of a resolved id, code 5 when there is none.
TDBCategoryData* EntryOf(TDBManager& database, EntryId id) {
  TDBCategoryData* entry = id == kEntryNone ? nullptr : database.GetEntry(id);
  if (!entry) SetCode(5);
  return entry;
}

// Another entry (not skip) whose value of field equals text; -1 when none.
EntryId FindByValue(TDBManager& database, int fieldIndex, const char* text, bool raw,
                    bool withCategories, EntryId skip) {
  const EntryId found = database.FindEntriesByValue(fieldIndex, text, raw, withCategories, skip);
  return found >= 0 ? found : kEntryNone;
}

// Deletes one entry with its record (and category record).
void DeleteEntry(TDBManager& database, TDBCategoryData& entry) {
  // The ids are copied before anything is taken away. The entry itself leaves the index last,
  // after its record, its category info and its place in the views.
  const EntryId id = entry.entryId;
  const int32_t recordId = entry.recordId;
  const bool isCategory = entry.isCategory != 0;
  const int32_t categoryId = entry.categoryId;
  if (database.GetRecord(recordId)) {
    database.ReleaseRecord(recordId);
    database.DeleteRecordIfUnused(recordId, true);
  }
  if (isCategory) database.DeleteCategoryInfo(categoryId);
  // The node has to be fetched while the entry is still attached to the views; it is marked as
  // removed once it has been detached.
  TDBNode* node = database.GetNode(&entry, 0);
  database.DetachFromViews(id);
  if (node) node->removed = 1;
  database.EntryIndex().Remove(id);
}

// Moves an entry to the top level.
void MoveToTop(TDBManager& database, TDBCategoryData& entry) {
  // A null target with mode 1 means the top level. An entry without a node in view 0 stays where
  // it is.
  if (TDBNode* node = database.GetNode(&entry, 0)) database.MoveEntry(node, nullptr, 1, nullptr, false);
}

}  // namespace

// Converts the value first, then asks the host, then creates the record and hands it to AddEntry.
// With a null text or fieldIndex -1 the record starts without a value. The unnamed int parameter
// is ignored. Returns the new entry id, or -1 with a code.
VORLAN_EXPORT int VORLAN_AddRecord(VORLAN_DB db, EntryId parent, const char* title, int temporary,
                                   const char* text, int fieldIndex, int, HWND window) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return -1;
    parent = ResolveEntryId(*database, parent);
    SetCode(0);
    // A value its field refuses adds nothing and announces nothing.
    bool withValue = false;
    std::string stored;
    if (text && fieldIndex != -1) {
      TDBFieldInfo* field = database->GetField(fieldIndex);
      if (!field) {
        SetCode(2);
        return -1;
      }
      // The converted text is kept in stored, so nothing has to be converted or refused any more
      // once the host has been asked.
      if (!field->type.ConvertToStorage(text, stored, true, nullptr)) {
        SetCode(11);
        return -1;
      }
      withValue = true;
    }
    // A refusal by the host ends the call with code 8 before anything has been created.
    if (!Notify(db, database->cursor, kEventCursorMoving)) {
      SetCode(8);
      return -1;
    }
    if (!(database = Find(db))) {
      SetCode(1);
      return -1;
    }
    int32_t category = -2;
    // The parent is looked up after the callback, so one that the callback deleted is reported
    // with code 6 instead of being used.
    if (!ParentCategory(*database, parent, category)) return -1;
    // The callback may have removed the field.
    TDBFieldInfo* field = withValue ? database->GetField(fieldIndex) : nullptr;
    if (withValue && !field) {
      SetCode(2);
      return -1;
    }
    TDBRecordData* record = database->NewRecord(title ? title : "");
    if (!record) {
      SetCode(21);
      return -1;
    }
    record->temporary = temporary ? 1 : 0;
    if (field) record->SetValue(field->valuePosition, stored.c_str());
    return AddEntry(db, *database, category, *record, false, temporary != 0, true, window);
  });
}

// Creates a new record, copies the source's values into it and lists it under parent through
// AddEntry. Unlike VORLAN_AddRecord it asks the host first and resolves both ids afterwards, so
// relative ids refer to the state the callback left behind.
VORLAN_EXPORT int VORLAN_DuplicateRecord(VORLAN_DB db, EntryId source, EntryId parent,
                                         const char* title) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return -1;
    if (!Notify(db, database->cursor, kEventCursorMoving)) {
      SetCode(8);
      return -1;
    }
    if (!(database = Find(db))) {
      SetCode(1);
      return -1;
    }
    source = ResolveEntryId(*database, source);
    parent = ResolveEntryId(*database, parent);
    SetCode(0);
    if (!EntryOf(*database, source)) return -1;
    int32_t category = -2;
    if (!ParentCategory(*database, parent, category)) return -1;
    TDBRecordData* record = database->NewRecord(title ? title : "");
    if (!record) {
      SetCode(21);
      return -1;
    }
    // When the source entry has no record the loop does not run, and the new record keeps just
    // what NewRecord gave it.
    TDBRecordData* original = database->GetRecord(database->GetEntry(source)->recordId);
    for (int i = 0; original && i < database->GetFieldCount(); ++i) {
      const TDBFieldInfo* field = database->GetField(i);
      // Counter and read-only fields keep the new record's own values; a copied counter would
      // appear twice.
      if (field->type.isCounter || field->type.readOnly) continue;
      // The position is checked against both records. A negative one becomes a huge size_t and
      // fails the test, so that field is skipped.
      const size_t at = static_cast<size_t>(field->valuePosition);
      if (at < original->values.size() && at < record->values.size())
        record->values[at] = original->values[at];
    }
    return AddEntry(db, *database, category, *record, false, false, true, nullptr);
  });
}

// A category takes three parts, made in this order: the category info, an empty record, and the
// entry that joins them. AddEntry is called without the external flag, so no external row is
// created for a category.
VORLAN_EXPORT int VORLAN_AddCategory(VORLAN_DB db, EntryId parent, const char* name) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    // A bad handle answers -1, not 0, which is an entry id.
    if (!database) return -1;
    parent = ResolveEntryId(*database, parent);
    SetCode(0);
    // -1 stays in place when parent is kEntryNone, while kEntryRoot goes through ParentCategory
    // and gives -2.
    int32_t parentCategory = -1;
    if (parent != kEntryNone && !ParentCategory(*database, parent, parentCategory)) return -1;
    if (database->nextCategoryId >= TDBManager::kIdLimit) {
      SetCode(21);
      return -1;
    }
    auto info = std::make_unique<TDBCategoryInfo>();
    info->categoryId = database->nextCategoryId;
    info->parentCategoryId = parentCategory;
    info->displayText = info->name = name ? name : "";
    // The id is copied out because info is handed to RegisterCategory; nothing below reads info
    // again.
    const int32_t categoryId = info->categoryId;
    if (!database->RegisterCategory(info)) {
      SetCode(21);
      return -1;
    }
    // The counter moves on only after a successful registration. If the record then fails, the
    // info is deleted but its number is not given out again.
    ++database->nextCategoryId;
    TDBRecordData* record = database->NewRecord("");
    if (!record) {
      database->DeleteCategoryInfo(categoryId);
      SetCode(21);
      return -1;
    }
    return AddEntry(db, *database, categoryId, *record, true, false);
  });
}

// Deletes the entry itself whatever the mode says; mode decides about the entries below it. Bit 2
// deletes categories and bit 4 deletes records, and what is not deleted moves to the top level.
// With mode 2 a category below goes and a record below moves up; with mode 6 both go. For the root
// only the entries below are handled.
VORLAN_EXPORT int VORLAN_DeleteRecord(VORLAN_DB db, EntryId entryId, int mode, int confirm,
                                      HWND window, int refreshViews) {
  return Guarded(0, true, 21, [&] {
    DebugTrace("VORLAN_DeleteRecordEx: %d", entryId);
    TDBManager* database = Enter(db);
    if (!database) return 0;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    if (entryId != kEntryRoot && !EntryOf(*database, entryId)) return 0;
    // The later cursor position is worked out now, because stepping needs the entry still in the
    // tree. A step that ends on the entry itself means there is no other one to go to.
    EntryId after = entryId == kEntryRoot ? kEntryNone : StepEntry(*database, entryId, -1);
    if (after == entryId) after = kEntryNone;
    if (confirm) {
      if (!Notify(db, entryId, kEventDeleting, -10, mode)) {
        SetCode(8);
        return 0;
      }
      // The host can change the mode in its callback through value2. Without an active callback
      // the caller's mode stays in force.
      if (State().callback && State().notificationsOn) mode = State().notification.value2;
      if (!(database = Find(db))) {
        SetCode(1);
        return 0;
      }
      // The callback may have deleted the entry, and the line after this block dereferences the
      // lookup.
      if (entryId != kEntryRoot && !EntryOf(*database, entryId)) return 0;
    }
    // Noted before the deletion, since the closing event depends on it and the entry is gone by
    // then.
    const bool wasCategory =
        entryId != kEntryRoot && database->GetEntry(entryId)->isCategory != 0;
    // Ids are collected, not pointers: each deletion calls the host, which may remove further
    // entries or close the database. Every round therefore looks up both the database and the
    // entry again.
    std::vector<EntryId> below;
    for (TDBCategoryData* e : Below(*database, entryId, (mode & 2) != 0))
      below.push_back(e->entryId);
    for (EntryId id : below) {
      if (!(database = Find(db))) {
        SetCode(1);
        return 0;
      }
      TDBCategoryData* e = database->GetEntry(id);
      // Entries that vanished in the meantime, or have no node in view 0, are passed over.
      if (!e || !database->GetNode(e, 0)) continue;
      const bool remove = e->isCategory ? (mode & 2) != 0 : (mode & 4) != 0;
      if (remove) {
        // A row the external table keeps stops the deletion here; what was
        // deleted so far stays deleted.
        if (!database->ExternalDeleteRecord(window, id)) {
          SetCode(23);
          return 0;
        }
        DeleteEntry(*database, *e);
        Notify(db, id, kEventDeleted);
      } else if (ParentOf(*database, *e) != kEntryRoot) {
        MoveToTop(*database, *e);
      }
    }
    if (!(database = Find(db))) {
      SetCode(1);
      return 0;
    }
    if (entryId != kEntryRoot) {
      if (TDBCategoryData* e = database->GetEntry(entryId)) {
        if (!database->ExternalDeleteRecord(window, entryId)) {
          SetCode(23);
          return 0;
        }
        DeleteEntry(*database, *e);
      }
    }
    if (refreshViews) database->RefreshViews();
    // A deleted category is announced as a changed list, a deleted record as a deletion.
    if (entryId != kEntryRoot) Notify(db, entryId, wasCategory ? kEventListChanged : kEventDeleted);
    if (!(database = Find(db))) {
      SetCode(1);
      return 0;
    }
    // The neighbour chosen at the start may have been removed by a callback, so it is checked
    // before it becomes the cursor.
    database->cursor = database->GetEntry(after) ? after : kEntryNone;
    database->modified = 1;
    Notify(db, database->cursor, kEventCursorMoved);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_EmptyData(VORLAN_DB db, int keepStructure) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    database->Clear(keepStructure != 0, true);
    database->modified = 1;
    // Resolved after Clear, so that the cursor refers to the remaining contents.
    database->cursor = ResolveEntryId(*database, kEntryFirstTopLevel);
    Notify(db, database->cursor, kEventListChanged);
    // The second event is sent only if the first callback left the database open; the result is 1
    // either way.
    if ((database = Find(db))) Notify(db, database->cursor, kEventCursorMoved);
    return 1;
  });
}

// The field, record, duplicate and conversion checks all come before the first write, so a value
// they refuse leaves the record as it was. A null text stores an empty value. A nonzero check
// turns on the duplicate test and is also passed to the conversion.
VORLAN_EXPORT int VORLAN_SetData(VORLAN_DB db, int fieldIndex, const char* text, EntryId entryId,
                                 int check, char* message, HWND window) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    TDBCategoryData* entry = EntryOf(*database, entryId);
    if (!entry) return 0;
    TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) {
      SetCode(2);
      return 0;
    }
    if (field->type.isCounter || field->type.readOnly) {
      SetCode(9);
      return 0;
    }
    TDBRecordData* record = database->GetRecord(entry->recordId);
    // This range test is what allows the plain index into values further down.
    if (!record || field->valuePosition < 0 ||
        static_cast<size_t>(field->valuePosition) >= record->values.size()) {
      SetCode(10);
      return 0;
    }
    const char* input = text ? text : "";
    // The entry itself is skipped, so writing a value it already has does not count as a
    // duplicate. Categories are searched too.
    if (check && !field->type.duplicatesAllowed &&
        FindByValue(*database, fieldIndex, input, false, true, entryId) != kEntryNone) {
      SetCode(11);
      return 0;
    }
    std::string stored, refusal;
    if (!field->type.ConvertToStorage(input, stored, check != 0, &refusal)) {
      // The buffer must hold 256 bytes: up to 255 characters of the reason plus the terminator. It
      // is written only when the conversion refuses, not for a duplicate, although both give code
      // 11.
      if (message) {
        const size_t n = std::min<size_t>(refusal.size(), 255);
        std::memcpy(message, refusal.data(), n);
        message[n] = '\0';
      }
      SetCode(11);
      return 0;
    }
    // The linked external table takes the value first (the entry gets its
    // row when it has none); when it refuses, the old value stays.
    if (database->externalLink != 0) {
      if (entry->externalRowId < 0) database->ExternalInsertRecord(window, entry);
      if (!database->ExternalSetValue(window, stored.c_str(), entry->externalRowId, field)) {
        SetCode(24);
        return 0;
      }
    }
    record->values[static_cast<size_t>(field->valuePosition)] = stored;
    record->modifiedTime = dbengine::EngineEnvironment().GetLocalTime();
    record->changed = 1;
    // Storing a value makes a temporary record permanent. The flag exists on the record and on the
    // entry, and both have to be cleared together.
    record->temporary = 0;
    entry->temporary = 0;
    database->modified = 1;
    Notify(db, entryId, kEventValueChanged, fieldIndex);
    // The linked database's cursor follows the new link value.
    if (!(database = Find(db))) {
      SetCode(1);
      return 0;
    }
    TDBManager* linked = nullptr;
    TDBFieldInfo* shown = nullptr;
    // The field is looked up anew because the callback may have removed it; the pointer from above
    // is not used past the event.
    if (text && database->GetField(fieldIndex) &&
        database->GetField(fieldIndex)->type.dataType == kDataTypeLink &&
        database->GetCrossTable(fieldIndex, linked, shown) && linked) {
      // The caller's text is read as an entry id: "17" announces entry 17, and text without
      // leading digits gives 0.
      if (VORLAN_DB handle = DatabasePool().FindHandle(linked))
        Notify(handle, static_cast<EntryId>(std::strtol(text, nullptr, 10)), kEventCursorMoved);
    }
    return 1;
  });
}

// The caller must not free the result. A raw value points into the database's own string and lasts
// only until that value changes; a display text sits in a shared buffer that the next formatted
// read overwrites. Copy either one to keep it.
VORLAN_EXPORT const char* VORLAN_GetData(VORLAN_DB db, int fieldIndex, EntryId entryId, int raw,
                                         int yesNoAsText) {
  return Guarded<const char*>(nullptr, true, 21, [&]() -> const char* {
    TDBManager* database = Enter(db);
    if (!database) return nullptr;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    if (entryId == kEntryNone) {
      SetCode(5);
      return nullptr;
    }
    TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) {
      SetCode(2);
      return nullptr;
    }
    const std::string* value = database->GetFieldValue(entryId, field);
    if (!value) {
      SetCode(5);
      return nullptr;
    }
    if (raw) return value->c_str();
    std::string& buffer = State().dataBuffer;
    TDataTypeInfo::CreateDisplayString(field, value->c_str(), buffer, yesNoAsText != 0, false,
                                       database);
    return buffer.c_str();
  });
}

// The id is taken literally, without ResolveEntryId, so relative ids are not translated here.
VORLAN_EXPORT int VORLAN_HasMember(VORLAN_DB db, EntryId entryId) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (!database->GetEntry(entryId)) {
      SetCode(5);
      return 0;
    }
    return 1;
  });
}

// Looks for an entry other than skip that holds the text. The answer 0 stands for no match as well
// as for a missing field or a null text, and this function sets no code to tell them apart.
VORLAN_EXPORT int VORLAN_HasDataMember(VORLAN_DB db, int fieldIndex, const char* text, int raw,
                                       int withCategories, EntryId* found, EntryId skip) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    // Set before the handle is checked, so the output is defined on every return.
    if (found) *found = kEntryNone;
    if (!database) return 0;
    if (!database->GetField(fieldIndex) || !text) return 0;
    const EntryId match = FindByValue(*database, fieldIndex, text, raw != 0, withCategories != 0, skip);
    if (match == kEntryNone) return 0;
    if (found) *found = match;
    return 1;
  });
}

// Reads one of the three values an entry carries for the host, index 0 to 2. A missing entry gives
// -1 and a bad index gives 0 with code 22. Both numbers can also be stored values, so the code
// decides.
VORLAN_EXPORT int VORLAN_GetSpecialData(VORLAN_DB db, int index, EntryId entryId) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return -1;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    TDBCategoryData* entry = EntryOf(*database, entryId);
    if (!entry) return -1;
    if (index < 0 || index > 2) {
      SetCode(22);
      return 0;
    }
    return static_cast<int>(entry->userValues[index]);
  });
}

// A bad index returns -1 and other failures return 0, so callers should compare with 1 and not
// test for nonzero.
VORLAN_EXPORT int VORLAN_SetSpecialData(VORLAN_DB db, int index, int value, EntryId entryId) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    TDBCategoryData* entry = EntryOf(*database, entryId);
    if (!entry) return 0;
    if (index < 0 || index > 2) {
      SetCode(22);
      return -1;
    }
    entry->userValues[index] = value;
    return 1;
  });
}

namespace {

// Replaces the caller's entryId with the resolved id and resets the code. A null result then means
// code 5 for a missing entry or code 10 for an entry without a record.
TDBRecordData* RecordOf(TDBManager& database, EntryId& entryId) {
  entryId = ResolveEntryId(database, entryId);
  SetCode(0);
  TDBCategoryData* entry = EntryOf(database, entryId);
  if (!entry) return nullptr;
  TDBRecordData* record = database.GetRecord(entry->recordId);
  if (!record) SetCode(10);
  return record;
}

}  // namespace

// Each output is optional and is skipped when null. The identifier buffer needs 37 bytes, 36
// characters and the terminator; a longer identifier is cut.
VORLAN_EXPORT int VORLAN_GetInternalData(VORLAN_DB db, EntryId entryId, SYSTEMTIME* created,
                                         SYSTEMTIME* modified, int* changed, char* identifier) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBRecordData* record = RecordOf(*database, entryId);
    if (!record) return 0;
    if (created) *created = record->createdTime;
    if (modified) *modified = record->modifiedTime;
    if (changed) *changed = record->changed ? 1 : 0;
    if (identifier) {
      const size_t n = std::min<size_t>(record->identifier.size(), 36);
      std::memcpy(identifier, record->identifier.data(), n);
      identifier[n] = '\0';
    }
    return 1;
  });
}

// Each null argument leaves its value unchanged. changed points to a single byte, not to a number
// in text form: the string "0" stores character code 48, which VORLAN_GetInternalData then reports
// as 1.
VORLAN_EXPORT int VORLAN_SetInternalData(VORLAN_DB db, EntryId entryId, const SYSTEMTIME* created,
                                         const SYSTEMTIME* modified, const char* changed,
                                         const char* identifier) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBRecordData* record = RecordOf(*database, entryId);
    if (!record) return 0;
    if (created) record->createdTime = *created;
    if (modified) record->modifiedTime = *modified;
    if (changed) record->changed = static_cast<uint8_t>(changed[0]);
    if (identifier) {
      record->identifier = identifier;
      // A built identity index follows the new key.
      if (database->Identity()) database->InitIdentity();
    }
    return 1;
  });
}

// out must have room for 37 bytes: up to 36 characters and the terminator.
VORLAN_EXPORT int VORLAN_GetDBIdentifier(VORLAN_DB db, char* out) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (!out) {
      SetCode(11);
      return 0;
    }
    const size_t n = std::min<size_t>(database->identifier.size(), 36);
    std::memcpy(out, database->identifier.data(), n);
    out[n] = '\0';
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_InitIdentity(VORLAN_DB db) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    database->InitIdentity();
    return 1;
  });
}

// Succeeds as well when no identity index has been built.
VORLAN_EXPORT int VORLAN_ClearIdentity(VORLAN_DB db) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (database->Identity()) database->ClearIdentity();
    return 1;
  });
}

// Delivers a record id, not an entry id. An unknown identifier returns 0 without a code being set
// here, while a null identifier sets code 11.
VORLAN_EXPORT int VORLAN_FindIdentity(VORLAN_DB db, const char* identifier, int* recordId) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (!identifier) {
      SetCode(11);
      return 0;
    }
    const int32_t found = database->FindIdentity(identifier);
    if (found < 0) return 0;
    if (recordId) *recordId = found;
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_CountEntries(VORLAN_DB db, int* categories, int* records) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    const int c = database->CategoryIndex().Count();
    if (categories) *categories = c;
    // Records are not counted themselves: what is not a category counts as a record. With 10
    // entries and 3 categories the result is 7.
    if (records) *records = database->EntryIndex().Count() - c;
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_HasCategories(VORLAN_DB db) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    return database->HasCategories() ? 1 : 0;
  });
}
