// The run-time bindings of the exchange library (kelmora) and the MySQL
// access library (pentavel). Both are loaded from the folder of the module
// that holds this code (libvorlan.so) on first use, never from the host's
// folder or the search path, and fill ExternalLibraries(). A library that
// lacks one of its 13 entry points is freed again and counts as missing;
// every Load after a failed one tries again. At unload the open databases
// are closed first (releasing their links), then pentavel is freed, last
// kelmora. One caller thread, as the exports.
#pragma once

#include "kelmora/kelmora_api.h"
#include "pentavel/pentavel_binding.h"
#include "platform/kernel/kernel.h"

class TKelmoraLibrary {
 public:
  // True when libkelmora.so is loaded, now or before.
  bool Load();
  // Frees the library when it is loaded.
  void Free();

  HMODULE module = nullptr;
  ODBC_IMPORT_VRL_Function ODBC_IMPORT_VRL = nullptr;
  ODBC_EXPORT_VRL_Function ODBC_EXPORT_VRL = nullptr;
  ODBC_CLOSE_DBHANDLE_Function ODBC_CLOSE_DBHANDLE = nullptr;
  ODBC_EXEC_UPDATE_Function ODBC_EXEC_UPDATE = nullptr;
  ODBC_EXEC_ADDNEW_Function ODBC_EXEC_ADDNEW = nullptr;
  ODBC_EXEC_DEL_Function ODBC_EXEC_DEL = nullptr;
  ODBC_EXEC_GETVALUE_Function ODBC_EXEC_GETVALUE = nullptr;
  ODBC_IMPORT_VRL_BATCH_Function ODBC_IMPORT_VRL_BATCH = nullptr;
  ODBC_SETAPPNAME_Function ODBC_SETAPPNAME = nullptr;
  ODBC_IMPORT_TEXTFILE_Function ODBC_IMPORT_TEXTFILE = nullptr;
  ODBC_EXEC_ADDFIELD_Function ODBC_EXEC_ADDFIELD = nullptr;
  ODBC_EXEC_DELETEFIELD_Function ODBC_EXEC_DELETEFIELD = nullptr;
  ODBC_EXEC_CHANGEFIELD_Function ODBC_EXEC_CHANGEFIELD = nullptr;
};

class TPentavelLibrary : public PentavelBinding {
 public:
  // True when libpentavel.so is loaded, now or before; it needs the MySQL
  // client library ("libmysql.dll"), which is loaded first and never freed.
  bool Load();
};

TKelmoraLibrary& KelmoraLibrary();
TPentavelLibrary& PentavelLibrary();

// Fills ExternalLibraries() with calls through the two bindings (done at
// load).
void InstallExternalLibraries();
// Empties ExternalLibraries() and frees pentavel, then kelmora (done at
// unload, after the pool has closed every database).
void FreeExternalLibraries();
// Closes every open database, then FreeExternalLibraries(): the unload's
// order, for tests.
void ReleaseExternalLibraries();
