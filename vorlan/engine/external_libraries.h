// The entry points of the exchange library and of the MySQL access library
// that mirroring into a linked external table uses. Both libraries are
// bound at run time; until their binding is installed every Load answers
// false and every call counts as failed.
//
// A link is an id in the owning library's handle table (0 = none), passed
// on unchanged. Names and values always travel as separate arguments; the
// engine never builds a statement. Texts are Windows-1252. A text that
// ODBC_EXEC_GETVALUE hands back was allocated with malloc; the caller
// releases it with free.
#pragma once

#include <cstdint>
#include <functional>

struct TDBExternalLibraries {
  // True when the exchange (kelmora) or MySQL (pentavel) library is bound;
  // asked before each use. Stand-ins: false.
  std::function<bool()> LoadKelmora;
  std::function<bool()> LoadPentavel;

  // --- exchange library ---
  // The host's application name, for the library's captions and profile
  // sections.
  std::function<void(const char*)> ODBC_SETAPPNAME;
  // definition, exchange file, document path, path mapper, override
  // statement, flags, n, names, own names, field callback
  std::function<int(const char*, const char*, const char*, void (*)(char*), const char*, int, int,
                    const char* const*, const char* const*,
                    int (*)(const char*, const char*, int, int))>
      ODBC_IMPORT_VRL;
  // definition, exchange file, document path, path mapper, flags, n,
  // names, own names, field callback
  std::function<int(const char*, const char*, const char*, void (*)(char*), int, int,
                    const char* const*, const char* const*,
                    int (*)(const char*, const char*, int, int))>
      ODBC_EXPORT_VRL;
  std::function<int(int32_t link)> ODBC_CLOSE_DBHANDLE;
  // link, table, key column, type name, value, field, clear, execute,
  // error buffer, its size, new key (or null)
  std::function<int(int32_t, const char*, const char*, const char*, const char*, const char*, int,
                    int, char*, int, int*)>
      ODBC_EXEC_ADDNEW;
  // link, table, key column, key, type name, value, field, clear, execute,
  // error buffer, its size
  std::function<int(int32_t, const char*, const char*, int, const char*, const char*, const char*,
                    int, int, char*, int)>
      ODBC_EXEC_UPDATE;
  // link, table, field, key column, key, value out (malloc'ed, or left)
  std::function<int(int32_t, const char*, const char*, const char*, int, char**)>
      ODBC_EXEC_GETVALUE;
  // link, table, key column, key, error buffer, its size
  std::function<int(int32_t, const char*, const char*, int, char*, int)> ODBC_EXEC_DEL;
  // link, table, field, SQL type, size, error buffer, its size
  std::function<int(int32_t, const char*, const char*, int, int, char*, int)> ODBC_EXEC_ADDFIELD;
  // link, table, field, error buffer, its size
  std::function<int(int32_t, const char*, const char*, char*, int)> ODBC_EXEC_DELETEFIELD;
  // link, table, old field, field, SQL type, size, error buffer, its size
  std::function<int(int32_t, const char*, const char*, const char*, int, int, char*, int)>
      ODBC_EXEC_CHANGEFIELD;

  // --- MySQL access library ---
  // link, database, table, key column, type name, value, field, first,
  // last, error buffer, its size, new key
  std::function<int(int32_t, const char*, const char*, const char*, const char*, const char*,
                    const char*, int, int, char*, int, int*)>
      MySQLNewRec;
  // link, database, table, key column, key, type name, value, field, 1, 1,
  // error buffer, its size
  std::function<int(int32_t, const char*, const char*, const char*, int, const char*, const char*,
                    const char*, int, int, char*, int)>
      MySQLUpdateRec;
  // link, database, table, key column, key, error buffer, its size
  std::function<int(int32_t, const char*, const char*, const char*, int, char*, int)> MySQLDelRec;
  std::function<int(int32_t link)> MySQLDeleteCon;
  // link, then six values of the host, passed on unread; the result goes
  // back to the host as it is
  std::function<int(int32_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>
      MySQLExecuteSQL;
};

// The bindings in use; the bindings component (and tests) set the members.
TDBExternalLibraries& ExternalLibraries();
