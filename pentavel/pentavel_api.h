/* The C interface of the MySQL access library: its 13 exports, over the
 * system's MariaDB client library.
 *
 * Conventions:
 * - Texts are Windows-1252, zero-terminated; the library talks latin1 to
 *   the server, which is the same character set.
 * - Connections and results are int32 ids of the library's handle table.
 *   Ids count up and are never reused; 0 is none. An unknown or closed id
 *   fails with "Die Verbindung ist nicht geöffnet!" where an error buffer
 *   is given. Closing a connection ends its results.
 * - Every export answers 1 on success and 0 on failure.
 * - An error buffer is the caller's, of the size passed with it; the text
 *   written there ("MySQL-Fehler <code>: <text>" for a server error) is cut
 *   to that size and always zero-terminated. A success that left server
 *   warnings writes the first one there.
 * - Identifiers travel as separate arguments and are quoted; values are
 *   bound to prepared statements. No value becomes part of a statement.
 * - Passwords are used to connect and not kept.
 * - The exports are thread-safe; calls on one connection run one at a
 *   time. No exception leaves an export.
 */
#ifndef PENTAVEL_PENTAVEL_API_H
#define PENTAVEL_PENTAVEL_API_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PENTAVEL_BUILDING_LIBRARY)
#define PENTAVEL_API __attribute__((visibility("default")))
#else
#define PENTAVEL_API
#endif

/* Once per table name. */
typedef void (*PentavelTableCallback)(const char* table);
/* Once per result column, in order: its ODBC SQL type code and name. */
typedef void (*PentavelColumnCallback)(int16_t type, const char* name);
/* Once per result row of MySQLExecuteSQL: the user value, the column
 * count, the values (null for NULL) and the column names. 0 stops. */
typedef int (*PentavelRowCallback)(intptr_t user, int columns, const char* const* values,
                                   const char* const* names);

/* What MySQLExecuteSQL reports, when the caller passes one (1056 bytes). */
typedef struct PentavelSqlResult {
  int64_t affectedRows; /* rows changed (matched, for UPDATE) */
  int64_t insertId;     /* the AUTO_INCREMENT value made, or 0 */
  int64_t rowCount;     /* rows handed to the callback */
  int32_t columnCount;  /* columns of the result, 0 for none */
  int32_t reserved;
  char error[1024];     /* the error, or the first warning; "" for none */
} PentavelSqlResult;

/* 1: the library is usable. */
PENTAVEL_API int CheckMySQLAvail(void);
/* The library starts and stops no server: 0. */
PENTAVEL_API int MySQLShutDownServer(void);
PENTAVEL_API int MySQLStartServer(void);
/* No server data folder is known: 0, the buffer emptied. */
PENTAVEL_API int MySQLGetDataDir(char* buffer, int size);

/* Calls `callback` once per table of `database` on the server at `host`
 * (empty: the local Unix socket that MYSQL_UNIX_PORT names). */
PENTAVEL_API int MySQLListTable(const char* host, const char* database, const char* user,
                                const char* password, PentavelTableCallback callback);

/* Runs one query that returns rows, inside a read-only transaction; a
 * statement that returns no rows is refused. *rows gets the row count,
 * `columns` is called once per column. keep 1 keeps the connection and
 * the whole result (*connection, *result); keep 0 closes both and writes
 * 0 there. */
PENTAVEL_API int MySQLSelectInfo(const char* host, const char* database, const char* statement,
                                 const char* user, const char* password, int* rows,
                                 PentavelColumnCallback columns, int keep, int32_t* connection,
                                 int32_t* result);

/* A copy of the server's text of one value (row and column from 0) in
 * *value, released with MySQLDeleteFieldValue; NULL gives a null value
 * and success, a binary column the empty text. */
PENTAVEL_API int MySQLGetFieldValue(int32_t result, int row, int column, char** value);
/* Releases a value of MySQLGetFieldValue (null is allowed). */
PENTAVEL_API int MySQLDeleteFieldValue(char* value);
/* Closes a connection and ends its results. */
PENTAVEL_API int MySQLDeleteCon(int32_t connection);

/* Writes `value` (of type name "text", "datetime", "date", "time" or "")
 * into `field` of the one row whose `keyColumn` equals `key`. Values
 * stage on the connection: first = 1 starts a row, last = 1 writes it with
 * one UPDATE. A key that matches no row or more than one changes nothing
 * and fails. `database` may be empty. */
PENTAVEL_API int MySQLUpdateRec(int32_t link, const char* database, const char* table,
                                const char* keyColumn, int key, const char* type,
                                const char* value, const char* field, int first, int last,
                                char* error, int errorSize);
/* Stages one value of a new row (first = 1 starts the row); the call with
 * last = 1 inserts it and writes its key to *newKey: the AUTO_INCREMENT
 * value, else the largest key of the table. */
PENTAVEL_API int MySQLNewRec(int32_t link, const char* database, const char* table,
                             const char* keyColumn, const char* type, const char* value,
                             const char* field, int first, int last, char* error, int errorSize,
                             int* newKey);
/* Deletes the one row whose `keyColumn` equals `key`. */
PENTAVEL_API int MySQLDelRec(int32_t link, const char* database, const char* table,
                             const char* keyColumn, int key, char* error, int errorSize);

/* Runs one statement of the host on the connection: `statement` (a
 * const char*, with '?' markers), `parameters` (const char* const*, a null
 * element is NULL) and their `count`, which must equal the markers; each
 * row goes to `callback` (a PentavelRowCallback or 0) with `user`;
 * `result` is a PentavelSqlResult* or 0. */
PENTAVEL_API int MySQLExecuteSQL(int32_t link, intptr_t statement, intptr_t parameters,
                                 intptr_t count, intptr_t callback, intptr_t user,
                                 intptr_t result);

/* Pointer types of the exports, for hosts that bind them at run time. */
typedef int (*CheckMySQLAvail_Function)(void);
typedef int (*MySQLShutDownServer_Function)(void);
typedef int (*MySQLStartServer_Function)(void);
typedef int (*MySQLGetDataDir_Function)(char*, int);
typedef int (*MySQLListTable_Function)(const char*, const char*, const char*, const char*,
                                       PentavelTableCallback);
typedef int (*MySQLSelectInfo_Function)(const char*, const char*, const char*, const char*,
                                        const char*, int*, PentavelColumnCallback, int, int32_t*,
                                        int32_t*);
typedef int (*MySQLGetFieldValue_Function)(int32_t, int, int, char**);
typedef int (*MySQLDeleteFieldValue_Function)(char*);
typedef int (*MySQLDeleteCon_Function)(int32_t);
typedef int (*MySQLUpdateRec_Function)(int32_t, const char*, const char*, const char*, int,
                                       const char*, const char*, const char*, int, int, char*,
                                       int);
typedef int (*MySQLNewRec_Function)(int32_t, const char*, const char*, const char*, const char*,
                                    const char*, const char*, int, int, char*, int, int*);
typedef int (*MySQLDelRec_Function)(int32_t, const char*, const char*, const char*, int, char*,
                                    int);
typedef int (*MySQLExecuteSQL_Function)(int32_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                        intptr_t, intptr_t);

#ifdef __cplusplus
}
#endif

#endif /* PENTAVEL_PENTAVEL_API_H */
