// The common frame of the exports: module state, the last error code, the
// guard that keeps exceptions inside the library, handle lookup, entry id
// resolution and the notification dispatcher.
#pragma once

#include <cstdint>
#include <exception>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"

#define VORLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace vorlan_interface {

// Event codes of the notifications.
enum Event {
  kEventCursorMoving = 1,
  kEventCursorMoved = 2,
  kEventDeleting = 3,
  kEventDeleted = 4,
  kEventAdded = 6,
  kEventValueChanged = 8,
  kEventListChanged = 9,
  kEventExpandedChanged = 10,
  kEventFiltersChanged = 12,
  kEventSortChanged = 14,
};

struct TModuleState {
  int lastErrorCode = 0;
  std::string lastErrorText;
  std::string productCaption = "Vorlan Version 1.0";
  bool notificationsOn = true;
  NotificationCallback callback = nullptr;
  intptr_t callbackUser = 0;
  PathMapperCallback pathMapper = nullptr;
  bool groupThousands = false;
  bool onlyWithDecimals = true;
  bool resolveLocal = false;
  TNotificationInfo notification{0, 0, 0, -1, -1, 0, 0, -10, 0, 0};
  // Result buffers of the exports that return text.
  std::string errorStringBuffer;
  std::string convertBuffer;
  std::string dataBuffer;
  std::string parseBuffer;
  // Nesting of export calls (a callback calling back in) and the databases
  // closed meanwhile, destroyed when the outermost call returns.
  int depth = 0;
  std::vector<std::unique_ptr<TDBManager>> closedDuringCall;
};

TModuleState& State();

inline void SetCode(int code) { State().lastErrorCode = code; }

// The library-wide recursive lock that every export holds for its whole
// run: a second thread waits, a callback of the same thread re-enters.
std::recursive_mutex& ExportMutex();
// Off only for measuring what the lock costs; on by default.
extern std::atomic<bool> g_exportLocking;

class TExportLock {
 public:
  TExportLock() : locked_(g_exportLocking.load(std::memory_order_relaxed)) {
    if (locked_) ExportMutex().lock();
  }
  ~TExportLock() {
    if (locked_) ExportMutex().unlock();
  }
  TExportLock(const TExportLock&) = delete;
  TExportLock& operator=(const TExportLock&) = delete;

 private:
  bool locked_;
};

// Runs body inside the export frame, under the export lock: no exception
// leaves it; one caught gives failure with the code exceptionCode (when
// setsCodes). Databases closed by a callback die when the outermost frame
// ends.
template <class Result, class Body>
Result Guarded(Result failure, bool setsCodes, int exceptionCode, Body&& body) {
  const TExportLock lock;
  TModuleState& state = State();
  ++state.depth;
  Result result = failure;
  try {
    result = body();
  } catch (...) {
    if (setsCodes) state.lastErrorCode = exceptionCode;
    result = failure;
  }
  if (--state.depth == 0 && !state.closedDuringCall.empty()) {
    std::vector<std::unique_ptr<TDBManager>> closed;
    closed.swap(state.closedDuringCall);
    try {
      closed.clear();
    } catch (...) {
    }
  }
  return result;
}

template <class Body>
void GuardedVoid(Body&& body) {
  Guarded<int>(0, false, 0, [&] {
    body();
    return 0;
  });
}

// The database of a handle, or null (the handle is only compared).
TDBManager* Find(VORLAN_DB db);
// Resets the code, then finds the database; code 1 when unknown.
TDBManager* Enter(VORLAN_DB db);
// Takes a database out of the pool and closes it; within a callback it dies
// when the outermost export returns. False when not listed. With failed,
// the close runs at once and failed tells whether its write-back or save
// failed.
bool CloseHandle(VORLAN_DB db, bool* failed = nullptr);
int32_t HandleValue(VORLAN_DB db);

// Tree access over the main view.
// The entry's parent entry in the main view (-2 the root, -1 none).
EntryId ParentOf(TDBManager& database, const TDBCategoryData& entry);
// The children of parent (-2 the root) in order.
std::vector<TDBCategoryData*> ChildrenOf(TDBManager& database, EntryId parent);
// Every entry below parent in tree order, all levels, without parent.
std::vector<TDBCategoryData*> Below(TDBManager& database, EntryId parent, bool allLevels);
// The whole tree in tree order, temporary entries left out when asked.
std::vector<TDBCategoryData*> TreeOrder(TDBManager& database, bool withTemporary = true);
// steps along the tree order from start, wrapping; -1 when none.
EntryId StepEntry(TDBManager& database, EntryId start, int steps);
EntryId GetLastEntryId(TDBManager& database);

// Pseudo ids to entry ids.
EntryId ResolveEntryId(TDBManager& database, EntryId id);
EntryId GetEntryCategoryId(TDBManager& database, EntryId entry, int* isCategory);

// Opens (or finds in the pool) a database, as VORLAN_OpenDB does before it
// follows the links.
VORLAN_DB OpenDBEx(const char* path, const char* password, int noSearch, int search,
                   const char* searchFolder, int sizeClass, int readOnly,
                   int failIfWriteProtected);

// The library's working folder with a trailing separator; empty when it
// could not be made.
const std::string& WorkingFolder();

// Holds the lock file ".lock" in the library's working folder (a path with
// its trailing separator) with flock for the object's lifetime, so other
// processes see that the folder's owner lives.
class TWorkingFolderLock {
 public:
  explicit TWorkingFolderLock(const std::string& folder);
  ~TWorkingFolderLock();
  TWorkingFolderLock(const TWorkingFolderLock&) = delete;
  TWorkingFolderLock& operator=(const TWorkingFolderLock&) = delete;

 private:
  int descriptor_ = -1;
};

// Removes the folders prefix* in temporaryFolder whose owner is gone: real
// folders (never a link) of this user whose lock file nobody holds. A
// folder without a lock file, with a held one or of another user stays.
// The number removed.
int RemoveStaleWorkingFolders(const std::string& temporaryFolder, const std::string& prefix);

// The dispatcher; true when the change may go on.
bool Notify(VORLAN_DB db, EntryId entry, int event, int value1 = -10, int value2 = 0,
            int value3 = 0);

}  // namespace vorlan_interface
