/* The C interface of the database library: 87 functions under the prefix
 * VORLAN_, their records and callbacks.
 *
 * Conventions:
 * - Texts are Windows-1252, zero-terminated.
 * - A database is a VORLAN_DB handle from VORLAN_OpenDB. It is opaque and
 *   never dereferenced: an unknown or closed handle is only compared and
 *   gives the failure value (code 1 where the function sets codes).
 * - Results are 1 (or a count, an id, a pointer) on success; 0, -1 or null
 *   on failure, with the reason in VORLAN_GetLastError().
 * - Records passed in are owned by the caller. A returned text belongs to
 *   the library: a result buffer stays valid until the next call of the
 *   same function; a text of the database (a raw value, a field's texts)
 *   until that item changes or the database is closed.
 * - Thread-safe by one library-wide recursive lock: every function holds
 *   it for its whole run, so a call from a second thread waits until the
 *   first returns, and a callback of the same thread may call back into
 *   the library, even close the database: the call that dispatched then
 *   fails with code 1. A callback must not wait for another thread that
 *   calls into the library (that thread waits for the callback's call).
 *   VORLAN_GetLastError tells the code of the last call of any thread.
 * - Ids, codes and counts are int32; values the library only passes on
 *   (callback user values, tree items, opaque values) are intptr_t.
 */
#ifndef VORLAN_INTERFACE_VORLAN_API_H
#define VORLAN_INTERFACE_VORLAN_API_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>

#include "platform/kernel/win_types.h"
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
struct HWND__;
typedef struct HWND__* HWND;
typedef struct _SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} SYSTEMTIME;
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VORLAN_BUILDING_LIBRARY)
#define VORLAN_API __attribute__((visibility("default")))
#else
#define VORLAN_API
#endif

/* A database handle: the pool's serial of the database, below 2^31. */
typedef struct TDBHandle__* TDBHandle;
typedef TDBHandle VORLAN_DB;
typedef int32_t EntryId;

/* One field's whole definition (byte-packed, little-endian). Texts are
 * pointers; null stands for the empty text. VORLAN_AddField copies what it
 * is given; VORLAN_GetFieldInfo gives pointers to the database's own texts. */
#pragma pack(push, 1)
typedef struct FieldDescription {
  int16_t dataType; /* 0 text, 1 number, 2 yes/no, 3 binary, 4 date and time, 5 date, 6 time, 7 link */
  int16_t sqlType;
  uint32_t extendedType;
  int32_t maxChars; /* -1 any */
  int16_t decimals;
  double minimum;
  double maximum;
  uint8_t hasMinimum;
  uint8_t hasMaximum;
  uint8_t isCounter;
  uint8_t reservedA;
  double counterStart;
  double counterValue;
  uint8_t reservedB;
  uint8_t mayBeEmpty;
  uint8_t duplicatesAllowed;
  uint8_t readOnly;
  uint8_t reservedC;
  uint8_t runningNumber;
  uint8_t runningTotal;
  uint8_t localLink; /* look for the linked database in this one's folder */
  const char* dateFormat;
  const char* initialValue;
  const char* reservedText;
  const char* invalidInputMessage;
  const char* linkDatabase;
  const char* linkDisplayField;
  const char* name;
  const char* caption;
  const char* runningTotalSource;
  int32_t indexOut; /* out: the index of the field VORLAN_AddField created */
} FieldDescription;
#pragma pack(pop)

typedef struct DatabaseProperties {
  int32_t readOnly;
  int32_t importDatabase;
  char path[260];
  char password[260];
} DatabaseProperties;

/* The library's one notification record; the callback may read it and may
 * write value2 during event 3 (the delete mode). */
typedef struct TNotificationInfo {
  int32_t reserved;
  int32_t event;
  int32_t database; /* the handle's value */
  int32_t entry;
  int32_t categoryEntry;
  int32_t busy;
  int32_t isCategory;
  int32_t value1;
  int32_t value2;
  int32_t value3;
} TNotificationInfo;

/* Out pointers may be null. */
typedef struct CategoryInfoBlock {
  int32_t viewIndex;
  int32_t zeroForCollapsed;
  int32_t* isCategory;
  char* text;
  int32_t textSize; /* 0 unbounded */
  int32_t* expanded;
  int32_t* parent;
  int32_t* level;
  int32_t* sequence;
  int32_t* childCount;
} CategoryInfoBlock;

typedef struct ColumnInfo {
  uint8_t alignment; /* 0 left, 1 right, 2 centre */
  uint8_t notWritten[2];
  uint8_t readOnly;
  int32_t width;
  const char* fieldName;
  const char* caption;
  int32_t fieldIndex;
} ColumnInfo;

/* Where a link field's chain ends: the path of the last database and the
 * name of the field shown from it, each zero-terminated (empty when not
 * filled). */
typedef struct CrossInfo {
  char path[260];
  char fieldName[1024];
} CrossInfo;

/* The record a PrintTableCallback fills (48 bytes). Code 0: ExtraPage, a
 * property-sheet page of the host for the print settings. Code 1:
 * FilterText selects the printed records, Title1Text and Title2Text replace
 * the page titles, IdCount and Ids replace the printed entries; each may be
 * null (0). The texts must stay valid until the callback returns; the id
 * array until the preview closes or a later code 1 replaces it (it is
 * sorted in place when the layout names a sort definition). */
struct PropertySheetPage;
typedef struct TPrintCallbackData {
  const char* FilterText;
  const char* Title1Text;
  const char* Title2Text;
  struct PropertySheetPage* ExtraPage;
  int32_t Reserved;
  int32_t IdCount;
  int32_t* Ids;
} TPrintCallbackData;

/* Only the lowest byte of the result counts: 0 refuses a vetoable event. */
typedef int (*NotificationCallback)(intptr_t user, TNotificationInfo* info);
/* The result is the parent item of the entry's children. */
typedef intptr_t (*CategoryTreeCallback)(intptr_t parentItem, EntryId entry, int level,
                                         int sequence, intptr_t userData);
/* Maps a path in place. */
typedef void (*PathMapperCallback)(char path[260]);
typedef int (*ImportFieldCallback)(const char* column, const char* realName, int count, int isLast);
typedef void (*ImportProgressCallback)(int percent);
typedef bool (*PrintTableCallback)(TPrintCallbackData* data, int code);
/* The entry point "DBReceive" of a plug-in library (action 11): one call per
 * entry, with arrays of one element per field that belong to the library
 * and live for the call; a result of 0 ends the hand-over. */
typedef int (*DBReceiveFunction)(intptr_t user1, intptr_t user2, int position, int count,
                                 int fieldCount, const int32_t* types,
                                 const int32_t* decimalFlags, char** names, char** values);

/* Errors and global settings. */
VORLAN_API int VORLAN_GetLastError(void);
VORLAN_API const char* VORLAN_GetLastErrorString(int code);
VORLAN_API int VORLAN_SetApplicationName(const char* name);
VORLAN_API int VORLAN_SetNumericTPoints(int groupThousands, int onlyWithDecimals);
VORLAN_API PathMapperCallback VORLAN_SetPathMapper(PathMapperCallback mapper);
VORLAN_API int VORLAN_SetTryResolveDBReferencesLocal(int on);
VORLAN_API int VORLAN_GetDBCount(void);
VORLAN_API VORLAN_DB VORLAN_GetDBHandle(int index);
VORLAN_API int VORLAN_GetDBProperties(VORLAN_DB db, DatabaseProperties* out);
VORLAN_API const char* VORLAN_GetInternalParseString(VORLAN_DB db, int field, const char* value,
                                                     int options);

/* Open, close, load, save, passwords, backup. */
VORLAN_API VORLAN_DB VORLAN_OpenDB(const char* path, const char* password, int noSearch, int search,
                                   const char* searchFolder, int sizeClass, int readOnly,
                                   int failIfWriteProtected);
VORLAN_API int VORLAN_CloseDB(VORLAN_DB db);
VORLAN_API int VORLAN_CloseDBByFileName(const char* path);
VORLAN_API void VORLAN_CloseAllDBs(void);
VORLAN_API int VORLAN_Load(VORLAN_DB db, const char* path, int failIfWriteProtected);
VORLAN_API int VORLAN_Save(VORLAN_DB db, const char* path);
/* password: at least 32 bytes; at most 31 characters and a zero are copied. */
VORLAN_API int VORLAN_GetPWDAndCompression(VORLAN_DB db, char* password, int* compressed);
VORLAN_API int VORLAN_SetPWDAndCompression(VORLAN_DB db, const char* password, int compressed);
VORLAN_API int VORLAN_ConfigurePWDAndCompression(VORLAN_DB db, HWND parent, char* password,
                                                 int* compressed);
VORLAN_API void VORLAN_Backup(int unused, int count, const char** names, int clearList,
                              const char* filter, const char* iniFolder);

/* Fields. */
VORLAN_API int VORLAN_AddField(VORLAN_DB db, FieldDescription* desc, int position,
                               int failIfExists);
VORLAN_API int VORLAN_GetFieldSize(VORLAN_DB db);
VORLAN_API const char* VORLAN_GetFieldName(VORLAN_DB db, int field);
VORLAN_API int VORLAN_GetFieldIndex(VORLAN_DB db, const char* name);
VORLAN_API const char* VORLAN_ConvertData(VORLAN_DB db, int field, const char* text,
                                          int toStorage, int yesNoAsText, int check);
VORLAN_API int VORLAN_GetFieldInfo(VORLAN_DB db, int field, FieldDescription* out,
                                   FieldDescription* linkOut);

/* Records, categories, values, identity. */
VORLAN_API int VORLAN_AddRecord(VORLAN_DB db, EntryId parent, const char* title, int temporary,
                                const char* text, int field, int unused, HWND parentWindow);
VORLAN_API int VORLAN_DuplicateRecord(VORLAN_DB db, EntryId source, EntryId parent,
                                      const char* title);
VORLAN_API int VORLAN_AddCategory(VORLAN_DB db, EntryId parent, const char* name);
VORLAN_API int VORLAN_DeleteRecord(VORLAN_DB db, EntryId entry, int mode, int confirm,
                                   HWND parentWindow, int refreshViews);
VORLAN_API int VORLAN_EmptyData(VORLAN_DB db, int keepStructure);
/* message: at least 256 bytes. */
VORLAN_API int VORLAN_SetData(VORLAN_DB db, int field, const char* text, EntryId entry, int check,
                              char* message, HWND parentWindow);
VORLAN_API const char* VORLAN_GetData(VORLAN_DB db, int field, EntryId entry, int raw,
                                      int yesNoAsText);
VORLAN_API int VORLAN_HasMember(VORLAN_DB db, EntryId entry);
VORLAN_API int VORLAN_HasDataMember(VORLAN_DB db, int field, const char* text, int raw,
                                    int withCategories, EntryId* found, EntryId skip);
VORLAN_API int VORLAN_GetSpecialData(VORLAN_DB db, int index, EntryId entry);
VORLAN_API int VORLAN_SetSpecialData(VORLAN_DB db, int index, int value, EntryId entry);
/* identifier: at least 37 bytes. */
VORLAN_API int VORLAN_GetInternalData(VORLAN_DB db, EntryId entry, SYSTEMTIME* created,
                                      SYSTEMTIME* modified, int* changed, char* identifier);
VORLAN_API int VORLAN_SetInternalData(VORLAN_DB db, EntryId entry, const SYSTEMTIME* created,
                                      const SYSTEMTIME* modified, const char* changed,
                                      const char* identifier);
VORLAN_API int VORLAN_GetDBIdentifier(VORLAN_DB db, char* out);
VORLAN_API int VORLAN_InitIdentity(VORLAN_DB db);
VORLAN_API int VORLAN_ClearIdentity(VORLAN_DB db);
VORLAN_API int VORLAN_FindIdentity(VORLAN_DB db, const char* identifier, int* recordId);
VORLAN_API int VORLAN_CountEntries(VORLAN_DB db, int* categories, int* records);
VORLAN_API int VORLAN_HasCategories(VORLAN_DB db);

/* Notifications. */
VORLAN_API int VORLAN_SetNotify(int on);
VORLAN_API intptr_t VORLAN_SetNotification(NotificationCallback callback, intptr_t user);

/* Tree and navigation. */
VORLAN_API int VORLAN_GetCategoryInfo(VORLAN_DB db, EntryId entry, CategoryInfoBlock* block);
/* *ids is the library's until VORLAN_GetCategoryDeleteChildList(*ids). */
VORLAN_API int VORLAN_GetCategoryChildList(VORLAN_DB db, EntryId entry, int view, int reverse,
                                           int recursive, int stopAtCollapsed, int* count,
                                           int** ids, int kind, const char* query,
                                           int includeEntry);
VORLAN_API void VORLAN_GetCategoryDeleteChildList(int* ids);
VORLAN_API int VORLAN_BuildCategoryTree(VORLAN_DB db, intptr_t parentItem,
                                        CategoryTreeCallback callback, intptr_t userData,
                                        int view, EntryId start);
VORLAN_API int VORLAN_IsChildOf(VORLAN_DB db, EntryId ancestor, EntryId entry);
VORLAN_API int VORLAN_MoveChild(VORLAN_DB db, EntryId entry, EntryId target, int kind);
VORLAN_API int VORLAN_SetCategoryInfo(VORLAN_DB db, EntryId entry, const char* text,
                                      const int* expanded, const int* newParent,
                                      const int* position, int moveMode, int* newPosition,
                                      int checkOnly, int view);
VORLAN_API int VORLAN_Seek(VORLAN_DB db, EntryId start, int steps, int wrap, int treeOrder,
                           int peek, int* categoryEntry, int kind, int noEvent2);

/* Views, sort definitions, list columns. */
VORLAN_API int VORLAN_CreateView(VORLAN_DB db, const char* name, int kind);
/* *ids as VORLAN_GetCategoryChildList gives it. */
VORLAN_API int VORLAN_SortFlat(VORLAN_DB db, const char* sortDefinition, int* count, int** ids);
VORLAN_API int VORLAN_Sort(VORLAN_DB db, const char* sortDefinition);
VORLAN_API int VORLAN_SortCategories(VORLAN_DB db, int ascending, int withSubCategories,
                                     int stringSort, EntryId start, int dialog, int unused);
VORLAN_API int VORLAN_GetListDisplayFieldSize(VORLAN_DB db, const char* listView);
VORLAN_API int VORLAN_GetListDisplayFieldInfo(VORLAN_DB db, const char* listView, int column,
                                              ColumnInfo* out);
VORLAN_API int VORLAN_SetListSortTopInfo(VORLAN_DB db, const char* sortDefinition, int field,
                                         int ascending, int mustExist);
VORLAN_API int VORLAN_GetListSortTopInfo(VORLAN_DB db, const char* sortDefinition, int* field,
                                         int* ascending);
VORLAN_API int VORLAN_SetListDisplayFieldInfoColWidth(VORLAN_DB db, const char* listView,
                                                      int column, int width);
VORLAN_API int VORLAN_GetItemCount(VORLAN_DB db);

/* Link fields and references. Following a link opens the database it
 * names when that file exists; no file is ever created. */
VORLAN_API int VORLAN_GetCrossInfo(VORLAN_DB db, int field, CrossInfo* out);
/* On success *count entries, *ids and *texts arrays of *count + 1 elements
 * (the last -1 and null), each text its own array: the caller's, given back
 * with VORLAN_DeleteGetCrossData(*count, *texts, *ids). On failure nothing
 * is handed out and the three outputs are left as they were. start: -2 the
 * whole tree, a category its records, a record itself (ids as given). The
 * query is bound to the database at the end of the chain; a faulty one
 * matches nothing. */
VORLAN_API int VORLAN_GetCrossData(VORLAN_DB db, int field, int* count, char*** texts, int** ids,
                                   CrossInfo* info, EntryId start, const char* query,
                                   int withCategories);
/* Null arrays are ignored. */
VORLAN_API void VORLAN_DeleteGetCrossData(int count, char** texts, int* ids);
/* Sets the code on failure only; never resets it. */
VORLAN_API int VORLAN_UpdateCrossValue(VORLAN_DB db, VORLAN_DB referencing, int displayField,
                                       EntryId oldEntry, EntryId newEntry);
VORLAN_API int VORLAN_ExistsReferenceEntry(VORLAN_DB db, VORLAN_DB linked, EntryId entry,
                                           int linkField);
VORLAN_API int VORLAN_HasSameDataFields(VORLAN_DB db, VORLAN_DB other, int samePositions);

/* Comparison, filters, print layouts, SQL. */
VORLAN_API int VORLAN_Compare(VORLAN_DB db, EntryId a, EntryId b, int field, int stringSort,
                              int negate, int* result);
/* The text is in one buffer of the library, valid until the next call. */
VORLAN_API const char* VORLAN_GetFilter(VORLAN_DB db, const char* name);
/* 1 deleted; -1 bad handle; -2 no layout of that name. Sets no code. */
VORLAN_API int VORLAN_PrintTableDeleteOption(VORLAN_DB db, const char* layout);
/* The six values are passed on unread to the MySQL access library for a
 * database linked to a MySQL table; 0 when that is not possible. */
VORLAN_API int VORLAN_ExecSQL(VORLAN_DB db, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4,
                              intptr_t v5, intptr_t v6);

/* Import and export. VORLAN_Import's *ids (when a count is asked for and
 * above 0) is a new array of that many entry ids and a closing 0; the host
 * gives it back with VORLAN_GetCategoryDeleteChildList. */
VORLAN_API int VORLAN_Export(VORLAN_DB db, const char* definition, const char* documentPath,
                             PathMapperCallback mapper, int unused, int flags, int count,
                             int* ids, int n, char** names, char** secondNames,
                             ImportFieldCallback fieldCallback);
VORLAN_API int VORLAN_Import(VORLAN_DB db, const char* definition, const char* documentPath,
                             PathMapperCallback mapper, ImportProgressCallback progress,
                             const char* extraPath, int flags, int* count, int** ids, int n,
                             char** names, char** secondNames, ImportFieldCallback fieldCallback);
VORLAN_API int VORLAN_ImportDir(VORLAN_DB db, const char* folder, int sorted, int withSubfolders,
                                int maskCount, const char** masks);

/* Option sets and actions. */
VORLAN_API int VORLAN_NumOptions(VORLAN_DB db, int kind, int selector);
VORLAN_API const char* VORLAN_GetOptionName(VORLAN_DB db, int kind, int index, int selector,
                                            int* isDefault, int maxNames, int nameLength,
                                            int* nameCount, char** names);
VORLAN_API int VORLAN_SetDefaultOption(VORLAN_DB db, int kind, const char* name, int selector);
VORLAN_API int VORLAN_ConfigOptions(VORLAN_DB db, HWND parent, int kind, int selector,
                                    const char* title, const char* defaultName);
VORLAN_API int VORLAN_ConfigDataFields(VORLAN_DB db, HWND parent, const char* title, int field);
VORLAN_API int VORLAN_ConfigView(VORLAN_DB db, HWND parent, const char* title,
                                 const char* definition, int sort);
VORLAN_API int VORLAN_MoveOptions(VORLAN_DB source, VORLAN_DB target);
VORLAN_API int VORLAN_ExecAction(VORLAN_DB db, intptr_t user1, intptr_t user2, int action,
                                 const char* name, int count, int* ids);

/* Printing. */
VORLAN_API int VORLAN_PrintTable(VORLAN_DB db, const char* layout, const char* filter,
                                 PrintTableCallback callback, int count, int* ids, int field);

#ifdef __cplusplus
}  // extern "C"
#endif

/* The 64-bit forms. */
#ifdef __cplusplus
#define VORLAN_STATIC_ASSERT static_assert
#else
#define VORLAN_STATIC_ASSERT _Static_assert
#endif
VORLAN_STATIC_ASSERT(sizeof(TPrintCallbackData) == 48, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, Title1Text) == 8, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, Title2Text) == 16, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, ExtraPage) == 24, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, Reserved) == 32, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, IdCount) == 36, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(TPrintCallbackData, Ids) == 40, "TPrintCallbackData");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, minimum) == 14, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, counterStart) == 34, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, localLink) == 57, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, dateFormat) == 58, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, initialValue) == 66, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, reservedText) == 74, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, invalidInputMessage) == 82, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, linkDatabase) == 90, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, linkDisplayField) == 98, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, name) == 106, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, caption) == 114, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, runningTotalSource) == 122, "FieldDescription");
VORLAN_STATIC_ASSERT(offsetof(FieldDescription, indexOut) == 130, "FieldDescription");
VORLAN_STATIC_ASSERT(sizeof(FieldDescription) == 134, "FieldDescription");
VORLAN_STATIC_ASSERT(sizeof(DatabaseProperties) == 528, "DatabaseProperties");
VORLAN_STATIC_ASSERT(sizeof(TNotificationInfo) == 40, "TNotificationInfo");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, viewIndex) == 0, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, zeroForCollapsed) == 4, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, isCategory) == 8, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, text) == 16, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, textSize) == 24, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, expanded) == 32, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, parent) == 40, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, level) == 48, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, sequence) == 56, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(CategoryInfoBlock, childCount) == 64, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(sizeof(CategoryInfoBlock) == 72, "CategoryInfoBlock");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, alignment) == 0, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, notWritten) == 1, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, readOnly) == 3, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, width) == 4, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, fieldName) == 8, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, caption) == 16, "ColumnInfo");
VORLAN_STATIC_ASSERT(offsetof(ColumnInfo, fieldIndex) == 24, "ColumnInfo");
VORLAN_STATIC_ASSERT(sizeof(ColumnInfo) == 32, "ColumnInfo");
VORLAN_STATIC_ASSERT(sizeof(CrossInfo) == 1284, "CrossInfo");
VORLAN_STATIC_ASSERT(offsetof(CrossInfo, fieldName) == 260, "CrossInfo");
#undef VORLAN_STATIC_ASSERT

#endif /* VORLAN_INTERFACE_VORLAN_API_H */
