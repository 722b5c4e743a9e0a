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

class TBaseFile;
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

  // Inserts the entries just loaded from a file (in load order) into every
  // view. Stand-in: the tree stays the entry index; the categories that
  // category entries name are remembered for HasMainViewNode.
  virtual void InsertLoadedEntries(const std::vector<TDBCategoryData*>& entries);
  // True when the main view holds a node for the category. Default: a
  // category entry among CollectAllEntries names it.
  virtual bool HasMainViewNode(int32_t categoryId) const;
  // The entry of the main view root's first child, or -1 when the root has
  // none. Default: the first entry CollectAllEntries gives.
  virtual int32_t FirstRootChild() const;
  // Numbering and levels of every view after a load (RefreshViews).
  // Stand-in: nothing.
  virtual void Refresh();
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

  // The stored forms inside a .dbd body. Readers replace what is held and
  // return false on a damaged stream (a short read throws the file's
  // exception); an entry or definition that fails is never kept, the ones
  // read before it stay (the load fails anyway). Writers write what is
  // held. The stand-ins hold nothing: they write the empty forms and read
  // only streams without entries.
  // The list and sort definitions stream.
  virtual bool ReadListAndSort(TBaseFile& file);
  virtual void WriteListAndSort(TBaseFile& file);
  // Settings set index (0 clipboard, 1 field configuration, 2 file export,
  // 3 e-mail, 4 replace, 5 calculation) as its container stream.
  static constexpr int kSettingsSetCount = 6;
  virtual bool ReadSettingsSet(int index, TBaseFile& file);
  virtual void WriteSettingsSet(int index, TBaseFile& file);
  // Replaces everything by copies of source's (another database's).
  // Stand-in: nothing.
  virtual void CopyFrom(const TDBEmbeddedSettings& source);
};

// The print layouts of one database, in list order, with their stored
// form in the .dbd body: uint32 count, then the layout records.
class TDBPrintLayoutList {
 public:
  virtual ~TDBPrintLayoutList();
  virtual int GetLayoutCount() const = 0;
  // Empties the list.
  virtual void Clear() = 0;
  // Reads the count and that many layouts, each into a new layout that is
  // appended when read whole; true. A damaged or short stream throws the
  // file's exception; the layouts read before it stay. The stand-in takes
  // only a count of 0.
  virtual bool ReadLayouts(TBaseFile& file) = 0;
  // Writes the count and every layout.
  virtual void WriteLayouts(TBaseFile& file) = 0;
  // Replaces the layouts by copies of source's.
  virtual void CopyFrom(const TDBPrintLayoutList& source) = 0;
};

struct TDBEngineHooks {
  // Builds the views of a new database: the main view with its root.
  std::function<std::unique_ptr<TDBViewSet>(TDBManager&)> makeViews;
  // Builds the embedded settings of a new database. Stand-in: holds nothing.
  std::function<std::unique_ptr<TDBEmbeddedSettings>(TDBManager&)> makeSettings;
  // Builds the print layout list of a new database. Stand-in: holds
  // nothing, reads no layout.
  std::function<std::unique_ptr<TDBPrintLayoutList>(TDBManager&)> makePrintLayouts;
  // Closes a database that is being destroyed or opened with an empty
  // path: write-back, external synchronisation, auto-save, link and file
  // closed. Default: TDBManager::Close.
  std::function<void(TDBManager&)> close;
  // Deletes the row of an entry in the linked external table. Default:
  // TDBManager::ExternalDeleteRecord without a window.
  std::function<void(TDBManager&, TDBCategoryData&)> deleteExternalRow;
  // Checks the text-source definition; the result becomes the write-back
  // flag. Default: TDBManager::WriteBackTextSource in check mode.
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
  // Asks for the password of an encrypted database file; true with the
  // entry in password on OK, false on any other answer. Stand-in: the
  // password prompt over the application's main window.
  std::function<bool(TDBManager&, std::string& password)> askPassword;
  // Runs the password and compression dialog over host (null: a frame of
  // its own); true on OK with the accepted password and compression.
  // Stand-in: none (the settings module installs the dialog); without it
  // nothing changes.
  std::function<bool(void* host, std::string& password, bool& compress)> passwordDialog;
  // Receives the error codes of opening and saving (25 a file that cannot
  // be read, 26 one that cannot be written). Stand-in: kept for
  // EngineLastErrorCode.
  std::function<void(int code)> setLastErrorCode;
  // The product caption of prompts and boxes. Stand-in: "Vorlan Version
  // 1.0".
  std::function<std::string()> productCaption;
  // Opens an ".imp" import definition as the database (which is marked as
  // an import database and holds the path): registers it in the pool and
  // runs the import; on failure it takes it out of the pool again. False
  // when the import failed. Stand-in: none, so such a file cannot open.
  std::function<bool(TDBManager&, const std::string& path)> openImport;
};

// The hooks in use; components set their members once at start-up.
TDBEngineHooks& EngineHooks();

// The last code given to the stand-in of setLastErrorCode (0 for none).
int EngineLastErrorCode();
// Passes an error code to setLastErrorCode (or its stand-in).
void SetEngineErrorCode(int code);
// The product caption through the hook.
std::string EngineProductCaption();
