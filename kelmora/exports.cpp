// The module's entry points: application name, import, export, batch,
// text import and closing a link.
#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/special_db.h"

extern "C" {

void ODBC_SETAPPNAME(const char*) {}

int ODBC_IMPORT_VRL(const char*, const char*, const char*, PathMapperCallback, const char*, int, int,
                    const char* const*, const char* const*, ImportFieldCallback) {
  return 0;
}

int ODBC_EXPORT_VRL(const char*, const char*, const char*, PathMapperCallback, int, int,
                    const char* const*, const char* const*, ImportFieldCallback) {
  return 1;
}

int ODBC_IMPORT_VRL_BATCH(const char*, const char*) { return 0; }

int ODBC_IMPORT_TEXTFILE(const char*, const char*, int, int) { return 0; }

int ODBC_CLOSE_DBHANDLE(int32_t link) {
  try {
    auto connection = kelmora::TakeLink(link);
    if (!connection) return 0;
    connection->Close();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
