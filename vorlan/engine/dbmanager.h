// One open database: its fields, data records, category records, tree
// entries, views, filters and the settings that travel in its file. Runs on
// the caller's thread only; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"
#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/engine/fieldinfo.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/id_index.h"
#include "vorlan/engine/identity.h"
#include "vorlan/engine/items.h"
#include "vorlan/engine/seams.h"

class TDBNode;
class TDBNodeManagerItem;
class QX_QueryCache;
struct TListAndSortDisplayFieldInfoData;
struct SortKey;
class TSortNumberStore;

// The host's function that receives the shown tree: (parent item, entry,
// level, sequence number, user data); its result is the parent item of the
// entry's children. Items and user data are the host's own values, passed
// through unchanged.
typedef intptr_t (*CategoryTreeCallback)(intptr_t parentItem, EntryId entry, int level,
                                         int sequenceNumber, intptr_t userData);

// The bucket count asked for the id indexes of a database of a size class:
// 0 gives 63, 2 gives 65929, 3 gives 250799, any other 3331.
int GetHashSizeForSizeClass(int sizeClass);

class TDBManager {
 public:
  // A new, empty database: version 14, cursor -2, counters 0, the main
  // view, a new identifier. sizeClass chooses the bucket counts.
  explicit TDBManager(int sizeClass = 1);
  // Closes the database (the close hook), empties it and frees everything.
  ~TDBManager();
  TDBManager(const TDBManager&) = delete;
  TDBManager& operator=(const TDBManager&) = delete;

  // --- state (the stored ones are written with the file) ---
  std::unique_ptr<TFileEx> file;  // the open .dbd file; null in memory
  int32_t sizeClass;
  int16_t version = 14;
  uint32_t headerWord = 0;
  uint8_t compressed = 0;
  uint8_t encrypted = 0;
  uint32_t storedSize = 0;
  uint32_t plainSize = 0;
  std::string password;  // at most 31 characters; empty for none
  uint8_t modified = 0;
  uint8_t importDatabase = 0;
  uint8_t autoSave = 1;
  uint8_t reservedFlag1 = 1;
  uint8_t reservedFlag2 = 1;
  uint8_t readOnly = 0;
  FILETIME fileTime{};
  uint8_t filterListVersion = 0;
  std::vector<std::unique_ptr<TDBFilterPartsItem>> filters;
  std::string defaultFilter;
  std::string defaultPrintLayout;
  int32_t externalLink = 0;  // handle of the linked external table
  std::string identityColumn;
  std::string externalTable;
  uint8_t mySqlLink = 0;
  std::string externalDataSource;
  // The id counters: the next id to hand out. An id is below kIdLimit, so
  // a counter never passes it; at kIdLimit it cannot grow and the calls
  // that need a new id fail.
  static constexpr int32_t kIdLimit = INT32_MAX;
  int32_t nextCategoryId = 0;
  int32_t nextRecordId = 0;
  int32_t nextEntryId = 0;
  uint32_t fileTimeTick;
  EntryId cursor = kEntryRoot;
  std::string path;
  std::string textSourceDefinition;
  uint8_t writeBack = 0;
  int32_t importValue = 0;
  std::string backupPath;
  std::string temporaryPath;
  std::string identifier;  // GUID text
  uint8_t mainViewExpanded = 0;
  uint8_t closing = 0;
  // CATEGORY_n columns the linked external table holds (from the import;
  // D + 1 after a synchronisation at closing).
  int32_t categoryColumnCount = 0;

  // --- components ---
  TDBViewSet& Views() { return *views_; }
  TDBEmbeddedSettings& Settings() { return *settings_; }
  TDBPrintLayoutList& PrintLayouts() { return *printLayouts_; }
  dbengine::TDBIdIndex<TDBCategoryInfo>& CategoryIndex() { return categories_; }
  dbengine::TDBIdIndex<TDBRecordData>& RecordIndex() { return records_; }
  dbengine::TDBIdIndex<TDBCategoryData>& EntryIndex() { return entries_; }
  // Null until built (InitIdentity, FindIdentity).
  TIdentityIndex* Identity() { return identity_.get(); }

  // --- fields ---
  int GetFieldCount() const { return static_cast<int>(fields_.size()); }
  // The field at index, null outside 0..count-1.
  TDBFieldInfo* GetField(int index) const;
  // The first field whose name equals name ignoring case; its index goes to
  // index (when given). Null when none.
  TDBFieldInfo* GetFieldByName(const char* name, int* index = nullptr) const;
  // The index of the first field of that name, or -1 (also for null). With
  // byPosition, its value position instead; with values given, only a
  // position inside that list counts, else the next field of the name is
  // tried.
  int GetFieldIndex(const char* name, bool byPosition,
                    const std::vector<std::string>* values = nullptr) const;
  // Gives every record a value for a copy of descriptor (whose value
  // position and counter are set on the way) and inserts that copy at
  // position (-1, or outside the list: at the end). Returns the new field.
  TDBFieldInfo* InsertField(TDBFieldInfo& descriptor, int position);
  // Takes the field at index out of the list and puts it back at position
  // (clamped to the list); values stay where they are. False for a bad
  // index.
  bool MoveField(int index, int position);
  // Removes and deletes the field at index and its value from every record;
  // the value positions above it move down. False for a bad index.
  bool DeleteField(int index);
  // The index of the first field whose serial is serial, or -1.
  int FindFieldIndexBySerial(uint32_t serial) const;
  // That field itself, or null.
  TDBFieldInfo* FindFieldBySerial(uint32_t serial) const;
  // Puts the database's own field objects into the order given (each at
  // most once); fields not named follow in their old order. Nothing is
  // destroyed, copied or changed: values and value positions stay. False,
  // with the list untouched, when order names an object that is not a
  // field of this database or names one twice.
  bool ReorderFields(const std::vector<TDBFieldInfo*>& order);

  // --- values ---
  // The stored value of field in the entry's record, or null.
  const std::string* GetFieldValue(EntryId entry, const TDBFieldInfo* field) const;
  // The display form of that value in out; returns &out, or null when the
  // value is missing and nullWhenMissing is set (out then empty).
  const std::string* GetDisplayValue(EntryId entry, const TDBFieldInfo* field, bool nullWhenMissing,
                                     std::string& out, bool yesNoAsText, bool convertFirst);

  // --- entries, categories, records ---
  // The entry of id; -2 gives the shared root entry; other negative or
  // unknown ids give null.
  // Inline: tree walks look up every node's entry.
  TDBCategoryData* GetEntry(EntryId id) const {
    if (id >= 0) return entries_.Find(id);
    return id == kEntryRoot ? RootEntry() : nullptr;
  }
  // A category entry's display text (its name when that is empty), a record
  // entry's title; "" (or null with nullWhenMissing) when missing. The text
  // lives as long as the item.
  const char* GetEntryText(EntryId id, bool nullWhenMissing) const;
  const char* GetEntryText(const TDBCategoryData* entry, bool nullWhenMissing) const;
  // A category entry's name, a record entry's title; null when missing.
  const char* GetEntryName(const TDBCategoryData* entry) const;
  bool HasCategories() const { return categories_.Count() > 0; }
  TDBCategoryInfo* GetCategoryInfo(int32_t id) const {
    return id < 0 ? nullptr : categories_.Find(id);
  }
  TDBRecordData* GetRecord(int32_t id) const { return id < 0 ? nullptr : records_.Find(id); }
  // Lists a category record under its id; false (the caller keeps it) when
  // the id is negative or taken.
  bool RegisterCategory(std::unique_ptr<TDBCategoryInfo>& category);
  // Removes and deletes a category record; false for a negative or unknown
  // id.
  bool DeleteCategoryInfo(int32_t categoryId);
  // A new tree entry, listed in the entry index but in no view. It keeps a
  // wanted id that is free (and below kIdLimit); otherwise it takes the
  // entry counter. The counter ends above the id used. Null, with nothing
  // added, when the counter cannot grow.
  TDBCategoryData* NewEntry(int32_t categoryId, int32_t recordId, bool isCategory,
                            int32_t childPosition, EntryId wanted);
  // Lists an entry read from a file under its id (raising the counter past
  // it); false (the caller keeps it) when the id is negative, not below
  // kIdLimit or taken.
  bool RegisterEntry(std::unique_ptr<TDBCategoryData>& entry);
  // The index in entries (other than skipIndex) of the first category entry
  // for categoryId whose category record exists, or -1.
  int FindCategoryEntry(int32_t categoryId, const std::vector<TDBCategoryData*>& entries,
                        int skipIndex) const;
  // The mark of every category record, data record and entry becomes value.
  void SetAllMarks(uint8_t value);
  // Fills out with the marked record entries below the main root, tree
  // order; returns their number.
  int GetMarkedRecords(std::vector<TDBCategoryData*>& out);
  // Empties the database (see the .cpp); returns the view count.
  int Clear(bool keepStructure, bool deleteExternalRows);
  // The write-back flag becomes the check of the text-source definition.
  void CheckTextSource();

  // A new record with the next record id, the title and a value for every
  // field, listed in the record index. Null, with nothing added and no
  // field counter moved, when the record counter cannot grow.
  TDBRecordData* NewRecord(const char* title);
  // Brings the record's values to the field count (a missing value comes
  // from the field that owns its position) and lists it under its id.
  // Returns the listed record, taking it; null when the id is negative or
  // taken (the caller keeps it).
  TDBRecordData* RegisterRecord(std::unique_ptr<TDBRecordData>& record);
  // Record.AppendFieldValue(field), kept for existing callers.
  static int AppendFieldValue(TDBRecordData& record, TDBFieldInfo& field);
  // Lowers the use count; the record or null for a negative or unknown id.
  TDBRecordData* ReleaseRecord(int32_t recordId);
  // Deletes the record when checkUse is clear or it is no longer used;
  // 1 when deleted, else 0.
  int DeleteRecordIfUnused(int32_t recordId, bool checkUse);
  // A category entry's display text (and name with bothTexts), a record
  // entry's title. False for an unknown entry or a missing item.
  bool SetEntryText(EntryId id, const char* text, bool bothTexts);

  // --- identity index ---
  // Builds (or rebuilds) the identity index over all records.
  void InitIdentity();
  // The record id (not an entry id) whose identifier equals text
  // case-sensitively, building the index on first use; -1 when none.
  int32_t FindIdentity(const char* text);
  // Deletes the identity items; the index stays.
  void ClearIdentity();

  // --- views (views.h) ---
  // With a name: the index of the view of that name (ignoring case), made
  // and filled when there is none. Null or empty: sets the main view's kind;
  // 0.
  int CreateView(const char* name, int kind);
  // The view at index, null outside.
  TDBNodeManagerItem* GetView(int index);
  int GetViewCount() { return views_->GetViewCount(); }
  // Inserts the entries into every view (update keeps levels and numbers
  // current after each insertion); the list is emptied.
  void AddEntriesToViews(std::vector<TDBCategoryData*>& entries, bool update);
  // Throws every node away and builds all views again from the entries.
  void RebuildViews();
  // Takes the entry's node out of its parent in every view; true when it
  // was attached in the main view.
  bool DetachFromViews(EntryId entry);
  // The main-view nodes from the top-level ancestor down to the entry's
  // node in a new[] array (the caller deletes it); their number, 0 (and no
  // array) without a node.
  int GetNodePath(EntryId entry, TDBNode**& out);
  // The entry reached after |steps| moves in the main view, or -1.
  EntryId StepEntry(EntryId entry, int steps, bool wrap, bool treeOrder);

  // --- tree walks (tree_walks.cpp) ---
  // The entry's node in a view, or null.
  TDBNode* GetNode(const TDBCategoryData* entry, int viewIndex);
  static TDBNode* GetParentNode(TDBNode* node);
  // Appends the entries below node (kind 1 categories, 2 records, 3 both),
  // in tree order.
  void CollectEntries(TDBNode* node, std::vector<TDBCategoryData*>& out, int kind, bool recursive,
                      bool stopAtCollapsed, QX_QueryCache* query, bool includeStart);
  // The same walk without a query, appending the entries' ids.
  void CollectEntryIds(TDBNode* node, std::vector<EntryId>& out, int kind, bool recursive,
                       bool stopAtCollapsed, bool includeStart);
  void CollectAllEntries(std::vector<TDBCategoryData*>& out);
  // Reports the shown nodes below node to the host's callback.
  void BuildCategoryTree(TDBNode* node, intptr_t parentItem, CategoryTreeCallback callback,
                         intptr_t userData, int kind);
  // The first entry whose stored value equals text (lstrcmpA); -1 none, -2
  // a bad field index, -3 a null text.
  EntryId FindEntriesByValue(int fieldIndex, const char* text, bool raw, bool withCategories,
                             EntryId skip);
  // Removes empty child slots below node; in the main view the slot index
  // becomes each entry's child position.
  void SyncPositions(TDBNode* node);
  // Takes node out of its parent's slots (searched below parent).
  void RemoveNode(TDBNode* parent, TDBNode* node);
  // Positions, numbering and levels of every view; the view count.
  int RefreshViews();
  // Moves the entry of node into (mode 1) or before (mode 2) target, or to
  // the top level without a target. 1 moved, 0 no entry, -2 target is no
  // category, -3 target inside the moved subtree, -5 no parent, -6 not
  // under its parent, -7 insertion failed and the entry was put back.
  int MoveEntry(TDBNode* node, TDBNode* target, int mode, int* position, bool checkOnly);
  // Inserts the entry's node under the parent's node in every view; the
  // main view's slot, or a negative value.
  int InsertIntoViews(EntryId parent, EntryId entry, int position, bool update);
  void RenumberViews(EntryId entry);

  // --- sorting (sort.h) ---
  int SortTree(const TListAndSortDisplayFieldInfoData& definition);
  int SortTree(const char* name);
  int GetSortedEntries(const TListAndSortDisplayFieldInfoData& definition, int* count, int** ids);
  int GetSortedEntries(const char* name, int* count, int** ids);
  void SortIds(const TListAndSortDisplayFieldInfoData& definition, int count, int* ids);
  // The entry-sort dialog over the active window; the sort's result, 0 when
  // cancelled.
  int RunSortDialog(EntryId startEntry);
  void SortChildren(TDBNode* node, TListAndSortDisplayFieldInfoData& definition);
  void SortSubtree(TDBNode* node, TListAndSortDisplayFieldInfoData& definition);
  void StorePositions(TDBNode* node);
  // Fills the key's cached numbers (from the sort's own store).
  void PrepareSortKey(SortKey& key, TSortNumberStore& store);
  // A copy of the definition of that name and kind, false when none.
  bool FindListAndSortDefinition(const char* name, int kind,
                                 TListAndSortDisplayFieldInfoData& out) const;

  // --- linked databases (links.h) ---
  // The database and field that finally supply a link field's value.
  bool GetCrossTable(int fieldIndex, TDBManager*& database, TDBFieldInfo*& field);

  // --- named filters ---
  // Replaces the filters by the stored filter list. Short reads throw the
  // file's exception.
  void ReadFilters(TBaseFile& file);
  // Writes the filter list as version 1.
  void WriteFilters(TBaseFile& file);

  // --- the .dbd file ---
  // Binds the database to the file at path (see dbd_open.cpp): a missing
  // one is created by a first save when create is set and readOnly is not;
  // a CD-ROM or read-only mount, or (without create) a write-protected
  // file, gives a read-only database, or failure with
  // failIfWriteProtected. A null or empty path keeps the database in
  // memory. False on failure, with error code 25 (cannot be read) or 26
  // (cannot be written) where the file was the cause.
  bool Open(const char* path, bool create, bool readOnly, bool failIfWriteProtected);
  // Empties the database and reads a whole .dbd file from file, asking
  // for the password of an encrypted one. False for any damage, a
  // cancelled prompt or a version outside 1..14; the database is then
  // partly filled and refuses Save until a load succeeds.
  bool Load(TBaseFile& file);
  // Replaces the open file safely with the database's content (backup
  // copy, "~name" beside it, sync, rename, folder sync, reopen). True
  // without writing for a read-only or import database and without a
  // file; false, the old file kept, on any failure.
  bool Save();
  // The whole file into stream (WriteContainer), false when it fails.
  bool Write(TBaseFile& stream);
  // Load, guarded the same way.
  bool Read(TBaseFile& file);
  // The body alone (counters to end marker) at the stream's position.
  bool WriteBody(TBaseFile& stream);
  // Reads a body of the database's version; false (or the file's
  // exception) on damage.
  bool ReadBody(TBaseFile& file);
  // Header and body, packed and encrypted as the flags say, from the
  // stream's start; the stream is cut after the body. False (flags kept)
  // when packing or encryption fails.
  bool WriteContainer(TBaseFile& file);
  // Runs the password and compression dialog over host and takes its
  // password and compression; the encrypted flag follows the password.
  void ConfigurePassword(HWND host);
  // Set when the last Load failed; Save then refuses to write.
  uint8_t loadFailed = 0;

  // --- the linked external table (external_link.cpp) ---
  // Each mirrors one change into the table of externalLink; window owns
  // the message boxes (null: none). True when the database is not linked.
  // Writes the entry's record as a new row and keeps the row's key.
  bool ExternalInsertRecord(HWND window, TDBCategoryData* entry);
  // One stored value into one column of one row; false for a negative row
  // key of a linked database.
  bool ExternalSetValue(HWND window, const char* value, int32_t rowKey, const TDBFieldInfo* field);
  // The entry's row; false for an unknown entry, true without a row.
  bool ExternalDeleteRecord(HWND window, EntryId entry);
  // Column operations (ODBC links only; a MySQL link answers true).
  bool ExternalAddField(HWND window, const TDBFieldInfo* field);
  bool ExternalDeleteField(HWND window, const TDBFieldInfo* field);
  // A rename adds the new column, writes every row and then drops the old
  // one; a new type alters the column.
  bool ExternalChangeField(HWND window, const TDBFieldInfo* oldField, const TDBFieldInfo* newField);

  // --- the linked text source (text_export.cpp) ---
  // True when the definition describes a text-file import of the linked
  // kind whose file exists (a regular .txt, .csv, .tab or .asc file);
  // without checkOnly the database is then written into that file and the
  // export's result is answered. source receives "DATASOURCE".
  bool WriteBackTextSource(const std::string& definition, std::string& source, bool checkOnly);
  // Replaces the file at path with one line per tree entry (see the .cpp);
  // delimiter 0 for none. False, the old file kept, when it fails.
  bool ExportText(const std::string& path, bool headerOff, char delimiter, char separator);

  // --- closing (close.cpp) ---
  // Writes back, synchronises and auto-saves a modified writable database,
  // then closes the link and the file and removes the last save's
  // temporary file. Never throws; may run again. failed (when given) is
  // set when a write-back or the save failed. Returns the removal's
  // result, 0 without a temporary file.
  int Close(bool* failed = nullptr);

 private:
  // The shared entry of the root (-2).
  static TDBCategoryData* RootEntry();
  std::vector<std::unique_ptr<TDBFieldInfo>> fields_;
  dbengine::TDBIdIndex<TDBCategoryInfo> categories_;
  dbengine::TDBIdIndex<TDBRecordData> records_;
  dbengine::TDBIdIndex<TDBCategoryData> entries_;
  std::unique_ptr<TIdentityIndex> identity_;
  std::unique_ptr<TDBViewSet> views_;
  std::unique_ptr<TDBEmbeddedSettings> settings_;
  std::unique_ptr<TDBPrintLayoutList> printLayouts_;
};
