// The database object: construction, destruction, entries, categories,
// marks and emptying.
#include "vorlan/engine/dbmanager.h"

#include <climits>

#include "vorlan/engine/environment.h"
#include "vorlan/engine/identity.h"

// Keeps a database's items in memory, from construction through lookups to emptying. Category
// records, data records and tree entries live in three id indexes, given the same bucket count
// here from the size class. An entry holds only ids, so a text lookup goes from the entry to its
// category or data record, and either may be missing. View nodes point at entries, so emptying
// drops the nodes before the indexes. The hooks that make views, settings and print layouts must
// be installed before the first database is constructed.
int GetHashSizeForSizeClass(int sizeClass) {
  switch (sizeClass) {
    case 0:
      return 63;
    case 2:
      return 65929;
    case 3:
      return 250799;
    default:
      return 3331;
  }
}

TDBManager::TDBManager(int sizeClassArgument)
    : sizeClass(sizeClassArgument),
      fileTimeTick(dbengine::EngineEnvironment().GetTickCount()),
      identifier(dbengine::MakeGuidText()),
      categories_(GetHashSizeForSizeClass(sizeClassArgument)),
      records_(GetHashSizeForSizeClass(sizeClassArgument)),
      entries_(GetHashSizeForSizeClass(sizeClassArgument)) {
  TDBEngineHooks& hooks = EngineHooks();
  // Each factory receives this object while the components made after it are still null, so it can
  // rely on the indexes but not on a later component.
  views_ = hooks.makeViews(*this);
  settings_ = hooks.makeSettings(*this);
  printLayouts_ = hooks.makePrintLayouts(*this);
}

TDBManager::~TDBManager() {
  closing = 1;
  if (EngineHooks().close) EngineHooks().close(*this);
  // Clear goes through the views, settings and print layouts, so it has to run before any of them
  // is released. Its second argument is false: destroying a database leaves the rows of a linked
  // table alone.
  Clear(false, false);
  identity_.reset();
  views_.reset();
  fields_.clear();
}

// One static object serves every database in the process, so a change made through the pointer
// shows in all of them. Its category id -2 matches no category record, so its text is "" or null.
TDBCategoryData* TDBManager::RootEntry() {
  static TDBCategoryData root = [] {
    TDBCategoryData entry;
    entry.isCategory = 1;
    entry.categoryId = -2;
    return entry;
  }();
  return &root;
}

const char* TDBManager::GetEntryText(EntryId id, bool nullWhenMissing) const {
  return GetEntryText(GetEntry(id), nullWhenMissing);
}

const char* TDBManager::GetEntryText(const TDBCategoryData* entry, bool nullWhenMissing) const {
  const char* missing = nullWhenMissing ? nullptr : "";
  if (entry == nullptr) return missing;
  if (entry->isCategory != 0) {
    const TDBCategoryInfo* category = GetCategoryInfo(entry->categoryId);
    if (category == nullptr) return missing;
    return category->displayText.empty() ? category->name.c_str() : category->displayText.c_str();
  }
  const TDBRecordData* record = GetRecord(entry->recordId);
  return record != nullptr ? record->title.c_str() : missing;
}

const char* TDBManager::GetEntryName(const TDBCategoryData* entry) const {
  if (entry == nullptr) return nullptr;
  if (entry->isCategory != 0) {
    const TDBCategoryInfo* category = GetCategoryInfo(entry->categoryId);
    return category != nullptr ? category->name.c_str() : nullptr;
  }
  const TDBRecordData* record = GetRecord(entry->recordId);
  return record != nullptr ? record->title.c_str() : nullptr;
}

bool TDBManager::RegisterCategory(std::unique_ptr<TDBCategoryInfo>& category) {
  if (category == nullptr || category->categoryId < 0) return false;
  return categories_.Add(category->categoryId, category);
}

// Entries that name the category are not touched; their lookups find no category record from then
// on.
bool TDBManager::DeleteCategoryInfo(int32_t categoryId) {
  if (categoryId < 0) return false;
  return categories_.Remove(categoryId) != nullptr;
}

TDBCategoryData* TDBManager::NewEntry(int32_t categoryId, int32_t recordId, bool isCategory,
                                      int32_t childPosition, EntryId wanted) {
  EntryId id = wanted;
  // A negative wanted id asks for a fresh one. With the counter at 5 and ids 5 and 6 taken, the
  // search gives 7 and the counter becomes 8.
  if (id < 0 || id >= kIdLimit || entries_.Find(id) != nullptr) {
    id = nextEntryId < 0 ? 0 : nextEntryId;
    while (id < kIdLimit && entries_.Find(id) != nullptr) ++id;
    if (id >= kIdLimit) return nullptr;
  }
  // The id is below INT32_MAX here, so adding 1 cannot overflow.
  if (nextEntryId <= id) nextEntryId = id + 1;
  auto entry = std::make_unique<TDBCategoryData>();
  entry->entryId = id;
  entry->categoryId = categoryId;
  entry->recordId = recordId;
  entry->isCategory = isCategory ? 1 : 0;
  entry->childPosition = childPosition;
  // The plain pointer is taken first because Add takes the entry over.
  TDBCategoryData* result = entry.get();
  entries_.Add(id, entry);
  return result;
}

bool TDBManager::RegisterEntry(std::unique_ptr<TDBCategoryData>& entry) {
  if (entry == nullptr || entry->entryId < 0 || entry->entryId >= kIdLimit) return false;
  const EntryId id = entry->entryId;
  // A refused duplicate leaves the counter as it was. Otherwise id 41 raises a counter of 10 to
  // 42, while id 5 leaves 42 unchanged.
  if (!entries_.Add(id, entry)) return false;
  // The largest id leaves the counter at it (no overflow).
  if (nextEntryId <= id) nextEntryId = id == INT32_MAX ? id : id + 1;
  return true;
}

int TDBManager::FindCategoryEntry(int32_t categoryId, const std::vector<TDBCategoryData*>& entries,
                                  int skipIndex) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    const TDBCategoryData* entry = entries[i];
    // A skipIndex of -1 skips nothing, and null slots are passed over.
    if (static_cast<int>(i) == skipIndex || entry == nullptr) continue;
    if (entry->isCategory != 0 && entry->categoryId == categoryId &&
        GetCategoryInfo(categoryId) != nullptr) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TDBManager::SetAllMarks(uint8_t value) {
  for (TDBCategoryInfo* category : categories_.GetAll()) category->mark = value;
  for (TDBRecordData* record : records_.GetAll()) record->mark = value;
  for (TDBCategoryData* entry : entries_.GetAll()) entry->mark = value;
}

int TDBManager::GetMarkedRecords(std::vector<TDBCategoryData*>& out) {
  out.clear();
  std::vector<TDBCategoryData*> all;
  views_->CollectAllEntries(all);
  for (TDBCategoryData* entry : all) {
    // Only the entry's own mark counts, not its record's, and temporary entries are left out even
    // when marked.
    if (entry->isCategory == 0 && entry->temporary == 0 && entry->mark != 0) out.push_back(entry);
  }
  return static_cast<int>(out.size());
}

// Without keepStructure the fields and the embedded settings go too (the
// named filters stay); with deleteExternalRows every entry's row in the
// linked table is deleted first. Counters, cursor, modified flag and the
// views themselves stay.
int TDBManager::Clear(bool keepStructure, bool deleteExternalRows) {
  if (!keepStructure) {
    fields_.clear();
    settings_->Clear();
    printLayouts_->Clear();
  }
  if (identity_ != nullptr) identity_->Clear();
  if (deleteExternalRows && EngineHooks().deleteExternalRow) {
    // The hook is handed live entries, so this must come before the indexes are emptied.
    for (TDBCategoryData* entry : entries_.GetAll()) EngineHooks().deleteExternalRow(*this, *entry);
  }
  // The nodes point at entries: they go first.
  views_->ClearNodes();
  categories_.Clear();
  records_.Clear();
  entries_.Clear();
  return views_->GetViewCount();
}

void TDBManager::CheckTextSource() {
  // Without a definition the flag keeps its old value; with one but no hook it becomes 0.
  if (textSourceDefinition.empty()) return;
  writeBack =
      EngineHooks().checkTextSource && EngineHooks().checkTextSource(*this, textSourceDefinition)
          ? 1
          : 0;
}

void TDBManager::InitIdentity() {
  if (identity_ == nullptr) {
    // The bucket count follows the size class at the first build; later builds reuse the same
    // object.
    identity_ = std::make_unique<TIdentityIndex>(GetHashSizeForSizeClass(sizeClass));
  }
  identity_->Build(*this);
}

int32_t TDBManager::FindIdentity(const char* text) {
  if (identity_ == nullptr) InitIdentity();
  return identity_->Find(*this, text);
}

void TDBManager::ClearIdentity() {
  if (identity_ != nullptr) identity_->Clear();
}
