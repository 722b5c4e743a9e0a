// The services a database takes from components that are built on top of
// the engine's object model: views and node trees, tree walks, the settings
// that travel in the file (list and sort definitions, print layouts,
// settings sets), closing, the linked external table, the text source and
// the links between databases. Each is a hook that its component installs;
// until then the engine's stand-ins below apply.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBaseFile;
class TDBManager;
class TDBFieldInfo;
struct TDBCategoryData;
struct TListAndSortDisplayFieldInfoData;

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
  // The definition at a position of the list and sort definitions (both
  // kinds, stored order), null outside.
  virtual TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int index) = 0;

  // The stored forms in the order of the database body. Readers return
  // false for a stream they refuse; short or damaged streams throw the
  // file's exception. An entry or definition that fails is never kept; the
  // ones read before it stay (the load fails anyway).
  virtual bool ReadListAndSort(TBaseFile& file) = 0;
  virtual void WriteListAndSort(TBaseFile& file) = 0;
  // Settings set 0 to 5: clipboard, field configuration, file export,
  // e-mail, replace, calculation. An index outside refuses / writes nothing.
  static constexpr int kSettingsSetCount = 6;
  virtual bool ReadSettingsSet(int index, TBaseFile& file) = 0;
  virtual void WriteSettingsSet(int index, TBaseFile& file) = 0;
  // Replaces everything by copies of source's (another database's).
  virtual void CopyFrom(const TDBEmbeddedSettings& source) = 0;
};

// The print layouts of one database, in list order.
class TDBPrintLayoutList {
 public:
  virtual ~TDBPrintLayoutList();
  virtual int GetLayoutCount() const = 0;
  // Empties the list.
  virtual void Clear() = 0;
  // Reads a uint32 count and that many layout records, each into a new
  // layout that is appended when read whole. A damaged or short stream
  // throws the file's exception; the layouts read before it stay.
  virtual void ReadLayouts(TBaseFile& file) = 0;
  // Writes the uint32 count and every layout.
  virtual void WriteLayouts(TBaseFile& file) = 0;
  // Replaces the layouts by copies of source's.
  virtual void CopyFrom(const TDBPrintLayoutList& source) = 0;
};

struct TDBEngineHooks {
  // Builds the views of a new database. Stand-in: the main view only, its
  // tree order being the entry index's listing order.
  std::function<std::unique_ptr<TDBViewSet>(TDBManager&)> makeViews;
  // Builds the embedded settings of a new database. Stand-in: holds nothing.
  std::function<std::unique_ptr<TDBEmbeddedSettings>(TDBManager&)> makeSettings;
  // Builds the print layout list of a new database. Stand-in: holds
  // nothing, reads no layout.
  std::function<std::unique_ptr<TDBPrintLayoutList>(TDBManager&)> makePrintLayouts;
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
  // databases. Stand-in: the empty text.
  std::function<std::string(const TDBFieldInfo&, const std::string& stored, TDBManager&)>
      displayLinkValue;
  // The value class of a link field (that of the linked display field).
  // Stand-in: 0.
  std::function<int(const TDBFieldInfo&, TDBManager&)> linkValueClass;
  // The linked database and its display field of the link field at
  // fieldIndex; false when it cannot be resolved. Stand-in: none.
  std::function<bool(TDBManager&, int fieldIndex, TDBManager*& linked, TDBFieldInfo*& display)>
      crossTable;
};

// The hooks in use; components set their members once at start-up.
TDBEngineHooks& EngineHooks();
