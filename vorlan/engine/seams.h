// The services a database takes from components that are built on top of
// the engine's object model: views and node trees, tree walks, the settings
// that travel in the file (list and sort definitions, print layouts,
// settings sets), closing, the linked external table, the text source and
// the links between databases. Each is a hook that its component installs;
// until then the engine's stand-ins below apply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

class TDBManager;
class TDBFieldInfo;
class TDBNodeManagerItem;
struct TDBCategoryData;
struct TListAndSortDisplayFieldInfoData;
class QX_QueryCache;

// The views of one database; view 0 is the main view with its root node.
class TDBViewSet {
 public:
  virtual ~TDBViewSet();
  // Number of views (at least 1, the main view).
  virtual int GetViewCount() const = 0;
  // In every view: detaches the root's children, empties the node index and
  // deletes the nodes (emptying the database).
  virtual void ClearNodes() = 0;
  // Appends every entry below the main view's root to out, all levels,
  // both kinds, collapsed nodes too, in tree order.
  virtual void CollectAllEntries(std::vector<TDBCategoryData*>& out) = 0;
  // The expanded state of the main view's root.
  virtual bool IsMainRootExpanded() const = 0;
  virtual void SetRootsExpanded(bool expanded) = 0;
  // The view at index (0 the main view), null outside.
  virtual TDBNodeManagerItem* GetView(int index) = 0;
  // Appends a view; its index.
  virtual int AppendView(std::unique_ptr<TDBNodeManagerItem> view) = 0;
};

// The named settings a database embeds besides its filters: list and sort
// definitions, print layouts with the default layout name, six settings
// sets.
class TDBEmbeddedSettings {
 public:
  virtual ~TDBEmbeddedSettings();
  // Empties the list and sort definitions, the print layouts and the six
  // settings sets (emptying the database without keeping its structure).
  virtual void Clear() = 0;
  // The index of the list view (kind 0) or sort definition (kind 1) whose
  // name equals name ignoring case, or -1.
  virtual int FindListAndSortEntry(const char* name, int kind) const = 0;
  // The definition at that index (as FindListAndSortEntry gives it), null
  // outside. The engine sorts by a copy of it.
  virtual const TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int index) const {
    (void)index;
    return nullptr;
  }
};

struct TDBEngineHooks {
  // Builds the views of a new database: the main view with its root.
  std::function<std::unique_ptr<TDBViewSet>(TDBManager&)> makeViews;
  // Builds the embedded settings of a new database. Stand-in: holds nothing.
  std::function<std::unique_ptr<TDBEmbeddedSettings>(TDBManager&)> makeSettings;
  // Closes a database that is being destroyed: write-back, external
  // synchronisation, auto-save, link and file closed. Stand-in: nothing.
  std::function<void(TDBManager&)> close;
  // Deletes the row of an entry in the linked external table. Stand-in:
  // nothing.
  std::function<void(TDBManager&, TDBCategoryData&)> deleteExternalRow;
  // Checks the text-source definition; the result becomes the write-back
  // flag. Stand-in: false.
  std::function<bool(TDBManager&, const std::string& definition)> checkTextSource;
  // The display text of a stored link value, through the chain of linked
  // databases (links.h).
  std::function<std::string(const TDBFieldInfo&, const std::string& stored, TDBManager&)>
      displayLinkValue;
  // The value class of a link field (that of the linked display field;
  // links.h).
  std::function<int(const TDBFieldInfo&, TDBManager&)> linkValueClass;
  // Runs the entry-sort dialog modally over parent on the six remembered
  // choices (ascending, strings, whole database, children, children and
  // subgroups, punctuation); IDOK after the choices were taken. Stand-in:
  // none installed, the sort dialog counts as cancelled.
  std::function<int(HWND parent, uint8_t choices[6], bool entryGiven)> runSortDialog;
  // Whether an entry passes a compiled query (the query component).
  // Stand-in: every entry passes.
  std::function<bool(QX_QueryCache& query, TDBManager& database, const TDBCategoryData& entry)>
      queryMatches;
  // Opens the database of a link target: path, search beside folder,
  // folder, read-only. The database stays in the pool; null when it cannot
  // be opened. Stand-in: the pool's open database of that file name.
  std::function<TDBManager*(const std::string& path, bool search, const std::string& folder,
                            bool readOnly)>
      openLinkTarget;
};

// The hooks in use; components set their members once at start-up.
TDBEngineHooks& EngineHooks();
