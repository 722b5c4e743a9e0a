// The seven row and column operations on a linked table. Stand-ins until
// the engines land: each answers 0 and touches nothing.
#include "kelmora/kelmora_api.h"

extern "C" {

int ODBC_EXEC_ADDNEW(int32_t, const char*, const char*, const char*, const char*, const char*, int,
                     int, char*, int, int*) {
  return 0;
}

int ODBC_EXEC_UPDATE(int32_t, const char*, const char*, int, const char*, const char*, const char*,
                     int, int, char*, int) {
  return 0;
}

int ODBC_EXEC_GETVALUE(int32_t, const char*, const char*, const char*, int, char**) { return 0; }

int ODBC_EXEC_DEL(int32_t, const char*, const char*, int, char*, int) { return 0; }

int ODBC_EXEC_ADDFIELD(int32_t, const char*, const char*, int, int, char*, int) { return 0; }

int ODBC_EXEC_DELETEFIELD(int32_t, const char*, const char*, char*, int) { return 0; }

int ODBC_EXEC_CHANGEFIELD(int32_t, const char*, const char*, const char*, int, int, char*, int) {
  return 0;
}

}  // extern "C"
