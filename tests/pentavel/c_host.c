/* A C11 host of the MySQL access library: the header compiles alone and
 * the answers that need no server hold. */
#include <stdio.h>
#include <string.h>

#include "pentavel/pentavel_api.h"

int main(void) {
  char folder[8] = "x";
  char error[64] = "";
  int key = -1;
  PentavelSqlResult result;
  if (CheckMySQLAvail() != 1 || MySQLStartServer() != 0 || MySQLShutDownServer() != 0) return 1;
  if (MySQLGetDataDir(folder, sizeof folder) != 0 || folder[0] != '\0') return 2;
  if (MySQLDeleteCon(0) != 0 || MySQLDeleteFieldValue(NULL) != 1) return 3;
  if (MySQLNewRec(0, "", "t", "id", "", "1", "a", 1, 1, error, sizeof error, &key) != 0) return 4;
  if (error[0] == '\0' || key != -1) return 5;
  if (MySQLExecuteSQL(0, (intptr_t) "SELECT 1", 0, 0, 0, 0, (intptr_t)&result) != 0) return 6;
  if (sizeof(PentavelSqlResult) != 1056 || result.error[0] == '\0') return 7;
  puts("ok");
  return 0;
}
