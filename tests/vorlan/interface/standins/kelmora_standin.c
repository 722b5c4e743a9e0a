/* A stand-in exchange library: logs the calls the bindings tests look for.
 * Built with STANDIN_PARTIAL it lacks ODBC_EXEC_CHANGEFIELD. */
#include <stdint.h>

#include "standin_log.h"

/* Runs when the library is unloaded or the process ends, and logs "kelmora freed". The text is
   given, so the 0 is not printed. */
__attribute__((destructor)) static void Unloaded(void) { StandinLog("kelmora", "freed", 0); }

STANDIN_EXPORT void ODBC_SETAPPNAME(const char* name) { StandinLog("ODBC_SETAPPNAME", name, 0); }
/* The exports that only return 0 exist to be found by name. They log nothing, so a call to one
   leaves no trace. */
STANDIN_EXPORT int ODBC_IMPORT_VRL(void) { return 0; }
STANDIN_EXPORT int ODBC_EXPORT_VRL(void) { return 0; }
STANDIN_EXPORT int ODBC_IMPORT_VRL_BATCH(void) { return 0; }
STANDIN_EXPORT int ODBC_IMPORT_TEXTFILE(void) { return 0; }
/* Without a text the number is logged, so link 9 gives "ODBC_CLOSE_DBHANDLE 9". */
STANDIN_EXPORT int ODBC_CLOSE_DBHANDLE(int32_t link) {
  StandinLog("ODBC_CLOSE_DBHANDLE", NULL, link);
  return 1;
}
STANDIN_EXPORT int ODBC_EXEC_ADDNEW(void) { return 0; }
STANDIN_EXPORT int ODBC_EXEC_UPDATE(void) { return 0; }
STANDIN_EXPORT int ODBC_EXEC_GETVALUE(void) { return 0; }
STANDIN_EXPORT int ODBC_EXEC_DEL(void) { return 0; }
STANDIN_EXPORT int ODBC_EXEC_ADDFIELD(void) { return 0; }
STANDIN_EXPORT int ODBC_EXEC_DELETEFIELD(void) { return 0; }
#ifndef STANDIN_PARTIAL
STANDIN_EXPORT int ODBC_EXEC_CHANGEFIELD(void) { return 0; }
#endif
