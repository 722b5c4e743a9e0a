/* The C interface of the exchange library: its 13 exports.
 *
 * Conventions:
 * - Texts are Windows-1252, zero-terminated.
 * - A link is an int32 id in the library's link table (0 = none). Ids are
 *   generation-checked: a closed or unknown id is never found again and
 *   counts as "no link" where an export accepts none, as a failure
 *   elsewhere. No pointer crosses the interface.
 * - An error buffer is the caller's, of the size passed with it; the text
 *   written there is cut to that size and always zero-terminated.
 * - A text that ODBC_EXEC_GETVALUE hands back is allocated with malloc;
 *   the caller releases it with free.
 * - No exception leaves an export. The exports run on the caller's thread,
 *   one call at a time; the library keeps global state between calls.
 */
#ifndef KELMORA_KELMORA_API_H
#define KELMORA_KELMORA_API_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KELMORA_BUILDING_LIBRARY)
#define KELMORA_API __attribute__((visibility("default")))
#else
#define KELMORA_API
#endif

/* Maps a path in place: a writable buffer of 260 bytes holding a
 * zero-terminated path. */
typedef void (*PathMapperCallback)(char path[260]);
/* Called when the import wizard finishes, once per connected field
 * (connect name, field's real name, count of connected fields, is-last),
 * or once with (NULL, NULL, 0, 1) when none is connected. 0 refuses. */
typedef int (*ImportFieldCallback)(const char* column, const char* realName, int count, int isLast);

/* Sets the application name (titles every box, names the recent-list
 * profile sections) and loads both recent lists. */
KELMORA_API void ODBC_SETAPPNAME(const char* applicationName);

/* Imports after a definition file, or runs the import wizard without one
 * (or with flag 0x400). names/ownNames hold n texts each. 1 imported or
 * wizard finished, 0 cancelled or failed. */
KELMORA_API int ODBC_IMPORT_VRL(const char* definition, const char* exchangeFile,
                                const char* documentPath, PathMapperCallback mapper,
                                const char* overrideStatement, int flags, int n,
                                const char* const* names, const char* const* ownNames,
                                ImportFieldCallback fieldCallback);

/* Exports the exchange file after a definition file, or runs the export
 * wizard. 1, also after a cancelled wizard or a failed transfer; 0 only
 * when an exception was raised. */
KELMORA_API int ODBC_EXPORT_VRL(const char* definition, const char* exchangeFile,
                                const char* documentPath, PathMapperCallback mapper, int flags,
                                int n, const char* const* names, const char* const* ownNames,
                                ImportFieldCallback fieldCallback);

/* Runs the batch import dialog; 1 when it was closed with OK. */
KELMORA_API int ODBC_IMPORT_VRL_BATCH(const char* outputPath, const char* documentPath);

/* Imports a delimited text file without wizard; 1 imported, 0 failed. */
KELMORA_API int ODBC_IMPORT_TEXTFILE(const char* textFile, const char* exchangeFile,
                                     int categoryColumns, int importType);

/* Closes, frees and retires a link. 1 closed; 0 for an id not held or when
 * closing failed. */
KELMORA_API int ODBC_CLOSE_DBHANDLE(int32_t link);

/* Row and column operations on a linked table (link 0: stage only / done).
 * Arguments in order as named. */
KELMORA_API int ODBC_EXEC_ADDNEW(int32_t link, const char* table, const char* idColumn,
                                 const char* type, const char* value, const char* field,
                                 int clear, int execute, char* error, int errorSize, int* newId);
KELMORA_API int ODBC_EXEC_UPDATE(int32_t link, const char* table, const char* idColumn, int id,
                                 const char* type, const char* value, const char* field,
                                 int clear, int execute, char* error, int errorSize);
KELMORA_API int ODBC_EXEC_GETVALUE(int32_t link, const char* table, const char* field,
                                   const char* idColumn, int id, char** value);
KELMORA_API int ODBC_EXEC_DEL(int32_t link, const char* table, const char* idColumn, int id,
                              char* error, int errorSize);
KELMORA_API int ODBC_EXEC_ADDFIELD(int32_t link, const char* table, const char* field,
                                   int sqlType, int size, char* error, int errorSize);
KELMORA_API int ODBC_EXEC_DELETEFIELD(int32_t link, const char* table, const char* field,
                                      char* error, int errorSize);
KELMORA_API int ODBC_EXEC_CHANGEFIELD(int32_t link, const char* table, const char* oldField,
                                      const char* field, int sqlType, int size, char* error,
                                      int errorSize);

/* Pointer types of the exports, for hosts that bind them at run time. */
typedef void (*ODBC_SETAPPNAME_Function)(const char*);
typedef int (*ODBC_IMPORT_VRL_Function)(const char*, const char*, const char*, PathMapperCallback,
                                        const char*, int, int, const char* const*,
                                        const char* const*, ImportFieldCallback);
typedef int (*ODBC_EXPORT_VRL_Function)(const char*, const char*, const char*, PathMapperCallback,
                                        int, int, const char* const*, const char* const*,
                                        ImportFieldCallback);
typedef int (*ODBC_IMPORT_VRL_BATCH_Function)(const char*, const char*);
typedef int (*ODBC_IMPORT_TEXTFILE_Function)(const char*, const char*, int, int);
typedef int (*ODBC_CLOSE_DBHANDLE_Function)(int32_t);
typedef int (*ODBC_EXEC_ADDNEW_Function)(int32_t, const char*, const char*, const char*,
                                         const char*, const char*, int, int, char*, int, int*);
typedef int (*ODBC_EXEC_UPDATE_Function)(int32_t, const char*, const char*, int, const char*,
                                         const char*, const char*, int, int, char*, int);
typedef int (*ODBC_EXEC_GETVALUE_Function)(int32_t, const char*, const char*, const char*, int,
                                           char**);
typedef int (*ODBC_EXEC_DEL_Function)(int32_t, const char*, const char*, int, char*, int);
typedef int (*ODBC_EXEC_ADDFIELD_Function)(int32_t, const char*, const char*, int, int, char*,
                                           int);
typedef int (*ODBC_EXEC_DELETEFIELD_Function)(int32_t, const char*, const char*, char*, int);
typedef int (*ODBC_EXEC_CHANGEFIELD_Function)(int32_t, const char*, const char*, const char*, int,
                                              int, char*, int);

#ifdef __cplusplus
}
#endif

#endif /* KELMORA_KELMORA_API_H */
