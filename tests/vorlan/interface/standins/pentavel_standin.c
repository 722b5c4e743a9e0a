/* A stand-in MySQL access library: logs the calls the bindings tests look
 * for. Built with STANDIN_PARTIAL it lacks MySQLExecuteSQL. */
#include <stdint.h>

#include "standin_log.h"

/* Runs when the library is unloaded or the process ends, and leaves "pentavel freed" in the log. */
__attribute__((destructor)) static void Unloaded(void) { StandinLog("pentavel", "freed", 0); }

/* Answers 1, unlike the exports below that merely fill a name and return 0 without logging. */
STANDIN_EXPORT int CheckMySQLAvail(void) { return 1; }
STANDIN_EXPORT int MySQLShutDownServer(void) { return 0; }
STANDIN_EXPORT int MySQLStartServer(void) { return 0; }
STANDIN_EXPORT int MySQLGetDataDir(void) { return 0; }
STANDIN_EXPORT int MySQLListTable(void) { return 0; }
STANDIN_EXPORT int MySQLSelectInfo(void) { return 0; }
STANDIN_EXPORT int MySQLGetFieldValue(void) { return 0; }
STANDIN_EXPORT int MySQLDeleteFieldValue(void) { return 0; }
/* Logs the link it is handed, so link 7 gives the line "MySQLDeleteCon 7", and returns 1. */
STANDIN_EXPORT int MySQLDeleteCon(int32_t link) {
  StandinLog("MySQLDeleteCon", NULL, link);
  return 1;
}
STANDIN_EXPORT int MySQLUpdateRec(void) { return 0; }
STANDIN_EXPORT int MySQLNewRec(void) { return 0; }
STANDIN_EXPORT int MySQLDelRec(void) { return 0; }
#ifndef STANDIN_PARTIAL
STANDIN_EXPORT int MySQLExecuteSQL(void) { return 0; }
#endif
