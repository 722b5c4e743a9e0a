// Module state, handle lookup, the tree walk over the main view, entry id
// resolution and the notification dispatcher.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/links.h"
#include "vorlan/engine/views.h"
#include "vorlan/interface/interface.h"
#include "vorlan/print/preview.h"
#include "vorlan/settings/password_dialog.h"

namespace vorlan_interface {

namespace {

// The temporary folder with its trailing separator.
std::string TemporaryFolder() {
  char folder[MAX_PATH] = "";
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  // GetTempPathA answers 0 on failure and the needed size when the buffer is too small, so a
  // length of MAX_PATH or more means the buffer holds no usable path.
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder);
}

// The library's working folder and its hooks into the engine, made at load
// and removed at unload; the working folders of processes that died are
// removed at load.
struct TInterfaceModule {
  // The members declared below are initialized before this body runs, so the working folder exists
  // and is locked by the time the engine gets its hooks.
  TInterfaceModule() {
    EngineHooks().setLastErrorCode = [](int code) { State().lastErrorCode = code; };
    EngineHooks().productCaption = [] { return State().productCaption; };
    // Link targets open through the pool as VORLAN_OpenDB opens them.
    EngineHooks().openLinkTarget = [](const std::string& path, bool search,
                                      const std::string& folder, bool readOnly) -> TDBManager* {
      // OpenDBEx gives a handle while the engine wants the object, so Find translates it; a null
      // handle becomes a null pointer.
      return Find(OpenDBEx(path.c_str(), nullptr, 0, search ? 1 : 0, folder.c_str(), 1,
                           readOnly ? 1 : 0, 1));
    };
    // The password and compression dialog of VORLAN_ConfigurePWDAndCompression.
    InstallPasswordDialogHook();
  }
  ~TInterfaceModule() {
    // The printer goes with the library, while the window layer still runs.
    ReleaseLibraryPrinter();
    // The hooks are withdrawn before the members are destroyed, so the engine cannot call into
    // this module afterwards. The lock then goes before the folder, in reverse order of
    // declaration.
    EngineHooks().setLastErrorCode = nullptr;
    EngineHooks().productCaption = nullptr;
    EngineHooks().openLinkTarget = nullptr;
    EngineHooks().passwordDialog = nullptr;
  }
  TTempFolder workingFolder{"~quorvant_global"};
  // Locked first, so the clean-up below never takes it for a dead one's.
  TWorkingFolderLock workingFolderLock{workingFolder.GetPath()};
  // The member exists for its initializer: declared last, the clean-up runs after the lock is
  // taken. Moving it up would break that order.
  const int staleRemoved = RemoveStaleWorkingFolders(TemporaryFolder(), "~quorvant_global");
};

TInterfaceModule g_module;

}  // namespace

std::atomic<bool> g_exportLocking{true};

std::recursive_mutex& ExportMutex() {
  // Recursive, so a thread that already holds it can lock it again without blocking itself.
  static std::recursive_mutex mutex;
  return mutex;
}

const std::string& WorkingFolder() { return g_module.workingFolder.GetPath(); }

TModuleState& State() {
  // Made on first use, so hooks and exports can reach it whatever the order in which the files'
  // globals are initialized.
  static TModuleState state;
  return state;
}

// Leaves the last error code alone; Enter is the variant that resets and sets it.
TDBManager* Find(VORLAN_DB db) { return db ? DatabasePool().Find(db) : nullptr; }

TDBManager* Enter(VORLAN_DB db) {
  SetCode(0);
  TDBManager* database = Find(db);
  if (!database) SetCode(1);
  return database;
}

bool CloseHandle(VORLAN_DB db, bool* failed) {
  // Detaching takes the database out of the pool and hands its ownership here, so the handle no
  // longer finds it while the close is still running.
  std::unique_ptr<TDBManager> database = DatabasePool().Detach(db);
  if (!database) return false;
  database->closing = 1;
  // Only a caller that passes failed gets the explicit close with its outcome; otherwise closing
  // is left to the destructor.
  if (failed) {
    database->Close(failed);
    // Closed once: the destructor's close finds nothing left to write and
    // does not try the failed save again.
    database->modified = 0;
  }
  // A depth above 1 means an outer export is still running and may hold pointers to this database,
  // so its destruction is put off by parking it in the module state.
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

TDBNode* MainRoot(TDBManager& database) {
  TDBNodeManagerItem* view = database.GetView(0);
  return view ? &view->root : nullptr;
}

TDBNode* NodeOf(TDBManager& database, EntryId id) {
  // The root is answered from the view itself, without looking for an entry of that id.
  if (id == kEntryRoot) return MainRoot(database);
  TDBCategoryData* entry = database.GetEntry(id);
  return entry ? database.GetNode(entry, 0) : nullptr;
}

}  // namespace

EntryId ParentOf(TDBManager& database, const TDBCategoryData& entry) {
  TDBNode* node = database.GetNode(&entry, 0);
  TDBNode* parent = node ? TDBManager::GetParentNode(node) : nullptr;
  // An entry without a node in the main view, or without a parent node, gives kEntryNone; a
  // top-level entry gives kEntryRoot.
  if (!parent) return kEntryNone;
  return parent == MainRoot(database) ? kEntryRoot : parent->entryId;
}

std::vector<TDBCategoryData*> ChildrenOf(TDBManager& database, EntryId parent) {
  std::vector<TDBCategoryData*> out;
  TDBNode* node = NodeOf(database, parent);
  // One level only, the same collection as Below with allLevels false. A parent without a node
  // gives an empty list.
  if (node) database.CollectEntries(node, out, 3, false, false, nullptr, false);
  return out;
}

std::vector<TDBCategoryData*> Below(TDBManager& database, EntryId parent, bool allLevels) {
  std::vector<TDBCategoryData*> out;
  TDBNode* node = NodeOf(database, parent);
  if (node) database.CollectEntries(node, out, 3, allLevels, false, nullptr, false);
  return out;
}

std::vector<TDBCategoryData*> TreeOrder(TDBManager& database, bool withTemporary) {
  std::vector<TDBCategoryData*> out = Below(database, kEntryRoot, true);
  // Temporary entries are filtered out afterwards, and the remaining ones keep their tree order.
  if (!withTemporary)
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const TDBCategoryData* e) { return e->temporary != 0; }),
              out.end());
  return out;
}

EntryId StepEntry(TDBManager& database, EntryId start, int steps) {
  return database.StepEntry(start, steps, true, true);
}

EntryId GetLastEntryId(TDBManager& database) {
  TDBNode* root = MainRoot(database);
  TDBNode* last = root ? root->GetLastChild() : nullptr;
  if (!last) return kEntryNone;
  // A last top-level node without children is itself the answer, provided its id still has an
  // entry.
  if (last->GetChildCount() == 0) return database.GetEntry(last->entryId) ? last->entryId : kEntryNone;
  std::vector<TDBCategoryData*> below;
  database.CollectEntries(last, below, 3, true, false, nullptr, false);
  // Searches backwards past temporary entries: below a last category holding 7, 8 and a temporary
  // 9, the answer is 8.
  for (auto it = below.rbegin(); it != below.rend(); ++it)
    if (!(*it)->temporary) return (*it)->entryId;
  return kEntryNone;
}

EntryId ResolveEntryId(TDBManager& database, EntryId id) {
  // Ordinary ids pass through without a check that such an entry exists; only the special values
  // below kEntryRoot are translated.
  if (id >= kEntryRoot) return id;
  switch (id) {
    case kEntryCurrent:
      return database.cursor;
    case kEntryLast:
      return GetLastEntryId(database);
    case kEntryFirstTopLevel: {
      TDBNode* root = MainRoot(database);
      TDBNode* first = root ? root->GetFirstChild() : nullptr;
      return first ? first->entryId : kEntryNone;
    }
    case kEntryFirstSibling: {
      // With the cursor on the root there are no siblings, so the answer is kEntryNone.
      TDBNode* node = database.cursor == kEntryRoot ? nullptr : NodeOf(database, database.cursor);
      TDBNode* parent = node ? TDBManager::GetParentNode(node) : nullptr;
      TDBNode* first = parent ? parent->GetFirstChild() : nullptr;
      return first ? first->entryId : kEntryNone;
    }
    case kEntryNextSibling:
    case kEntryPreviousSibling: {
      // A peek: the cursor stays, no notification.
      EntryId found = StepEntry(database, database.cursor, id == kEntryNextSibling ? 1 : -1);
      // Of the special values, only these two touch the last error code: 5 when there is no
      // sibling in that direction, 0 otherwise.
      SetCode(found == kEntryNone ? 5 : 0);
      return found;
    }
    default:
      return kEntryNone;
  }
}

EntryId GetEntryCategoryId(TDBManager& database, EntryId entryId, int* isCategory) {
  TDBCategoryData* entry = entryId == kEntryRoot ? nullptr : database.GetEntry(entryId);
  // The root and unknown ids report as a category but return kEntryNone. Record 12 in category 5
  // gives 5 with the flag 0, and category 5 gives itself with the flag 1.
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
  // True means the operation may go on, so having no listener never blocks it. The busy test keeps
  // an event raised inside a callback from calling back again and overwriting the shared info.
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
    // Without this reset an exception from the callback would leave busy at 1 and silence every
    // later notification.
    info.busy = 0;
    throw;
  }
  info.busy = 0;
  // Only the low byte of the answer counts, so 0x100 is a refusal just like 0.
  bool allowed = (result & 0xFF) != 0;
  // A refused cursor move or deletion ends here, before any linked database is visited.
  if ((event == kEventCursorMoving || event == kEventDeleting) && !allowed) return false;
  if (event != kEventCursorMoving && event != kEventCursorMoved && event != kEventFiltersChanged &&
      event != kEventSortChanged)
    return allowed;
  // Along the link chains, each linked database follows the entry its
  // link names. Databases closed by a callback stay alive until the
  // outermost export returns, so the chains stay valid here.
  TDBRecursCheckerList chains;
  CollectCrossTables(database, chains, -1, nullptr, 0);
  // A database can appear in several chains; the set keeps it to one callback per event.
  std::set<TDBManager*> notified;
  for (const auto& chain : chains) {
    // The first database of a chain is where it starts, so a chain with fewer than two has nothing
    // to follow.
    if (!chain || chain->broken || chain->databases.size() < 2) continue;
    for (size_t i = 1; i < chain->databases.size() && i - 1 < chain->fieldIndexes.size(); ++i) {
      TDBManager* previous = chain->databases[i - 1];
      TDBManager* current = chain->databases[i];
      // The field at i - 1 belongs to database i - 1 and links it to database i, so the two lists
      // are read one step apart.
      const TDBFieldInfo* field = previous->GetField(chain->fieldIndexes[i - 1]);
      const std::string* value = field ? previous->GetFieldValue(previous->cursor, field) : nullptr;
      // Without a link value the next database has no entry to follow, and those after it depend
      // on that one, so the rest of the chain is dropped.
      if (!value) break;
      // The link value is read as a decimal number: "42" gives 42, and text without leading digits
      // gives 0.
      const EntryId linked = static_cast<EntryId>(std::strtol(value->c_str(), nullptr, 10));
      info.categoryEntry = GetEntryCategoryId(*current, linked, &isCategory);
      info.isCategory = isCategory;
      // Set only once a move has happened, and before the next step, which reads this cursor as
      // previous->cursor. It also applies to a database whose callback is skipped below.
      if (event == kEventCursorMoved) current->cursor = linked;
      VORLAN_DB handle = DatabasePool().FindHandle(current);
      // Skips the callback but goes on along the chain. The callback is tested again because an
      // earlier call may have removed it.
      if (!handle || notified.count(current) || !state.callback || info.busy != 0) continue;
      notified.insert(current);
      info.busy = 1;
      info.event = event;
      info.database = HandleValue(handle);
      info.entry = linked;
      try {
        result = state.callback(state.callbackUser, &info);
      } catch (...) {
        info.busy = 0;
        throw;
      }
      info.busy = 0;
      allowed = (result & 0xFF) != 0;
      // A linked database can refuse the move as well; this loop has changed no cursor for the
      // moving event by then.
      if (event == kEventCursorMoving && !allowed) return false;
    }
  }
  // The answer of the last callback made, whether that was for the first database or for a linked
  // one.
  return allowed;
}

}  // namespace vorlan_interface
