// Module state, handle lookup, the tree walk over the main view, entry id
// resolution and the notification dispatcher.
#include <algorithm>
#include <unordered_map>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/interface/interface.h"

namespace vorlan_interface {

namespace {

// The library's working folder and its hooks into the engine, made at load
// and removed at unload.
struct TInterfaceModule {
  TInterfaceModule() {
    EngineHooks().setLastErrorCode = [](int code) { State().lastErrorCode = code; };
    EngineHooks().productCaption = [] { return State().productCaption; };
  }
  ~TInterfaceModule() {
    EngineHooks().setLastErrorCode = nullptr;
    EngineHooks().productCaption = nullptr;
  }
  TTempFolder workingFolder{"~quorvant_global"};
};

TInterfaceModule g_module;

}  // namespace

TModuleState& State() {
  static TModuleState state;
  return state;
}

TDBManager* Find(VORLAN_DB db) { return db ? DatabasePool().Find(db) : nullptr; }

TDBManager* Enter(VORLAN_DB db) {
  SetCode(0);
  TDBManager* database = Find(db);
  if (!database) SetCode(1);
  return database;
}

bool CloseHandle(VORLAN_DB db) {
  std::unique_ptr<TDBManager> database = DatabasePool().Detach(db);
  if (!database) return false;
  database->closing = 1;
  if (State().depth > 1) {
    State().closedDuringCall.push_back(std::move(database));
  } else {
    database.reset();
  }
  return true;
}

int32_t HandleValue(VORLAN_DB db) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(db));
}

// --- tree ---

namespace {

// The category entry of each category id.
std::unordered_map<int32_t, TDBCategoryData*> CategoryEntries(TDBManager& database) {
  std::unordered_map<int32_t, TDBCategoryData*> out;
  for (TDBCategoryData* entry : database.EntryIndex().GetAll())
    if (entry->isCategory && !out.count(entry->categoryId)) out[entry->categoryId] = entry;
  return out;
}

EntryId ParentWith(TDBManager& database, const TDBCategoryData& entry,
                   const std::unordered_map<int32_t, TDBCategoryData*>& categories) {
  int32_t parentCategory = entry.categoryId;
  if (entry.isCategory) {
    const TDBCategoryInfo* info = database.GetCategoryInfo(entry.categoryId);
    parentCategory = info ? info->parentCategoryId : -2;
  }
  if (parentCategory < 0) return kEntryRoot;
  auto it = categories.find(parentCategory);
  if (it == categories.end() || it->second == &entry) return kEntryRoot;
  return it->second->entryId;
}

std::unordered_map<EntryId, std::vector<TDBCategoryData*>> ChildMap(TDBManager& database) {
  const auto categories = CategoryEntries(database);
  std::vector<TDBCategoryData*> all = database.EntryIndex().GetAll();
  std::sort(all.begin(), all.end(), [](const TDBCategoryData* a, const TDBCategoryData* b) {
    return a->entryId < b->entryId;
  });
  std::unordered_map<EntryId, std::vector<TDBCategoryData*>> children;
  for (TDBCategoryData* entry : all) children[ParentWith(database, *entry, categories)].push_back(entry);
  return children;
}

void Walk(const std::unordered_map<EntryId, std::vector<TDBCategoryData*>>& children,
          EntryId parent, bool allLevels, std::vector<TDBCategoryData*>& out, int depth) {
  auto it = children.find(parent);
  if (it == children.end() || depth > 100000) return;
  for (TDBCategoryData* child : it->second) {
    out.push_back(child);
    if (allLevels && child->isCategory) Walk(children, child->entryId, true, out, depth + 1);
  }
}

}  // namespace

EntryId ParentOf(TDBManager& database, const TDBCategoryData& entry) {
  return ParentWith(database, entry, CategoryEntries(database));
}

std::vector<TDBCategoryData*> ChildrenOf(TDBManager& database, EntryId parent) {
  std::vector<TDBCategoryData*> out;
  Walk(ChildMap(database), parent, false, out, 0);
  return out;
}

std::vector<TDBCategoryData*> Below(TDBManager& database, EntryId parent, bool allLevels) {
  std::vector<TDBCategoryData*> out;
  Walk(ChildMap(database), parent, allLevels, out, 0);
  return out;
}

std::vector<TDBCategoryData*> TreeOrder(TDBManager& database, bool withTemporary) {
  std::vector<TDBCategoryData*> out = Below(database, kEntryRoot, true);
  if (!withTemporary)
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const TDBCategoryData* e) { return e->temporary != 0; }),
              out.end());
  return out;
}

EntryId StepEntry(TDBManager& database, EntryId start, int steps) {
  const std::vector<TDBCategoryData*> order = TreeOrder(database);
  if (order.empty()) return kEntryNone;
  const long n = static_cast<long>(order.size());
  long at = -1;
  for (long i = 0; i < n; ++i)
    if (order[i]->entryId == start) at = i;
  if (at < 0) return steps >= 0 ? order.front()->entryId : order.back()->entryId;
  long next = ((at + steps) % n + n) % n;
  return order[next]->entryId;
}

EntryId GetLastEntryId(TDBManager& database) {
  const std::vector<TDBCategoryData*> top = ChildrenOf(database, kEntryRoot);
  if (top.empty()) return kEntryNone;
  TDBCategoryData* last = top.back();
  std::vector<TDBCategoryData*> below = Below(database, last->entryId, true);
  if (below.empty()) return last->entryId;
  for (auto it = below.rbegin(); it != below.rend(); ++it)
    if (!(*it)->temporary) return (*it)->entryId;
  return kEntryNone;
}

EntryId ResolveEntryId(TDBManager& database, EntryId id) {
  if (id >= kEntryRoot) return id;
  switch (id) {
    case kEntryCurrent:
      return database.cursor;
    case kEntryLast:
      return GetLastEntryId(database);
    case kEntryFirstTopLevel: {
      const auto top = ChildrenOf(database, kEntryRoot);
      return top.empty() ? kEntryNone : top.front()->entryId;
    }
    case kEntryFirstSibling: {
      TDBCategoryData* current = database.GetEntry(database.cursor);
      if (!current || database.cursor == kEntryRoot) return kEntryNone;
      const auto siblings = ChildrenOf(database, ParentOf(database, *current));
      return siblings.empty() ? kEntryNone : siblings.front()->entryId;
    }
    case kEntryNextSibling:
    case kEntryPreviousSibling: {
      // A peek: the cursor stays, no notification.
      EntryId found = StepEntry(database, database.cursor, id == kEntryNextSibling ? 1 : -1);
      SetCode(found == kEntryNone ? 5 : 0);
      return found;
    }
    default:
      return kEntryNone;
  }
}

EntryId GetEntryCategoryId(TDBManager& database, EntryId entryId, int* isCategory) {
  TDBCategoryData* entry = entryId == kEntryRoot ? nullptr : database.GetEntry(entryId);
  if (isCategory) *isCategory = (!entry || entry->isCategory) ? 1 : 0;
  if (!entry) return kEntryNone;
  if (entry->isCategory) return entry->entryId;
  return ParentOf(database, *entry);
}

// --- notifications ---

bool Notify(VORLAN_DB db, EntryId entry, int event, int value1, int value2, int value3) {
  TModuleState& state = State();
  TNotificationInfo& info = state.notification;
  TDBManager* database = Find(db);
  if (!state.notificationsOn || !state.callback || !database || info.busy == 1) return true;
  int isCategory = 0;
  info.categoryEntry = GetEntryCategoryId(*database, entry, &isCategory);
  info.isCategory = isCategory;
  info.value1 = value1;
  info.value2 = value2;
  info.value3 = value3;
  info.busy = 1;
  info.event = event;
  info.database = HandleValue(db);
  info.entry = entry;
  int result = 1;
  try {
    result = state.callback(state.callbackUser, &info);
  } catch (...) {
    info.busy = 0;
    throw;
  }
  info.busy = 0;
  const bool allowed = (result & 0xFF) != 0;
  if ((event == kEventCursorMoving || event == kEventDeleting) && !allowed) return false;
  // Passing the event on along link chains needs the databases' links,
  // which are followed once link fields resolve.
  return allowed;
}

}  // namespace vorlan_interface
