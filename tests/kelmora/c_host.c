/* A C11 host: the header compiles as C alone, and every export resolves. */
#include <dlfcn.h>
#include <stdio.h>

#include "kelmora/kelmora_api.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  ODBC_CLOSE_DBHANDLE_Function closeLink = (ODBC_CLOSE_DBHANDLE_Function)dlsym(library, "ODBC_CLOSE_DBHANDLE");
  ODBC_EXEC_DEL_Function deleteRow = (ODBC_EXEC_DEL_Function)dlsym(library, "ODBC_EXEC_DEL");
  ODBC_SETAPPNAME_Function setName = (ODBC_SETAPPNAME_Function)dlsym(library, "ODBC_SETAPPNAME");
  if (!closeLink || !deleteRow || !setName) return 1;
  char error[64];
  setName("C-Programm");
  /* Link 0 is the null link (nothing to do); 7 is no link. */
  int result = closeLink(7) == 0 && deleteRow(0, "t", "ID", 1, error, (int)sizeof error) == 1 &&
                       deleteRow(7, "t", "ID", 1, error, (int)sizeof error) == 0
                   ? 0
                   : 1;
  dlclose(library);
  return result;
}
