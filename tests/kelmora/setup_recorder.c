/* A driver setup library for the test odbcinst.ini: ConfigDSN writes the
 * request it is given to the file that KELMORA_TEST_SETUP_RECORD names and
 * fails, posting its own message, when KELMORA_TEST_SETUP_FAIL is set. */
#include <odbcinst.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) BOOL INSTAPI ConfigDSN(HWND parent, WORD request, LPCSTR driver, LPCSTR attributes) {
  const char* record = getenv("KELMORA_TEST_SETUP_RECORD");
  (void)parent;
  if (record) {
    FILE* out = fopen(record, "ab");
    if (out) {
      fprintf(out, "%u|%s", (unsigned)request, driver ? driver : "");
      for (const char* a = attributes; a && *a; a += strlen(a) + 1) fprintf(out, "|%s", a);
      fputc('\n', out);
      fclose(out);
    }
  }
  if (getenv("KELMORA_TEST_SETUP_FAIL")) {
    SQLPostInstallerError(ODBC_ERROR_REQUEST_FAILED, "Die Datenbank kann hier nicht erzeugt werden.");
    return 0;
  }
  return 1;
}
