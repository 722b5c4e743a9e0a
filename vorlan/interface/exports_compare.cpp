// Comparing two entries by a field, the query text of a named filter,
// deleting a named print layout, and the pass-through of an SQL request to
// the MySQL access library.
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/interface.h"
#include "vorlan/interface/query_binding.h"
#include "vorlan/print/print_layout.h"

using namespace vorlan_interface;

namespace {

// Every database of the library keeps its print layouts in a list of the
// print module (installed at load, before any database is made).
struct TPrintLayoutsAtLoad {
  TPrintLayoutsAtLoad() { InstallPrintHooks(); }
};

TPrintLayoutsAtLoad g_printLayouts;

}  // namespace

VORLAN_EXPORT int VORLAN_Compare(VORLAN_DB db, EntryId a, EntryId b, int fieldIndex,
                                 int stringSort, int negate, int* result) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    const TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) {
      SetCode(2);
      return 0;
    }
    // Ids as given: a pseudo id finds no record.
    const std::string* first = a >= 0 ? database->GetFieldValue(a, field) : nullptr;
    const std::string* second = b >= 0 ? database->GetFieldValue(b, field) : nullptr;
    if (!first || !second) {
      SetCode(10);
      return 0;
    }
    int order = TDataTypeInfo::CompareValues(field, first->c_str(), second->c_str(), false,
                                             stringSort != 0, true, nullptr, database);
    if (negate) order = -order;
    if (result) *result = order;
    return 1;
  });
}

VORLAN_EXPORT const char* VORLAN_GetFilter(VORLAN_DB db, const char* name) {
  return Guarded<const char*>(nullptr, true, 21, [&]() -> const char* {
    TDBManager* database = Enter(db);
    if (!database) return nullptr;
    bool refused = false;
    const char* text = BuildFilterQueryText(*database, name, &refused);
    // A row that would not stay one condition is refused input.
    if (refused) SetCode(11);
    return text;
  });
}

VORLAN_EXPORT int VORLAN_PrintTableDeleteOption(VORLAN_DB db, const char* layout) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    TPrintLayoutList* layouts = PrintLayoutsOf(*database);
    const int index = layouts ? layouts->IndexOfName(layout ? layout : "") : -1;
    if (index < 0) return -2;
    // Not marked modified: the next save that another change causes
    // writes the list without it.
    layouts->Remove(index);
    return 1;
  });
}

// The six values are the host's, handed on unread; the link is the handle
// id the database holds in the MySQL access library's table, which checks
// it. No SQL is built here.
VORLAN_EXPORT int VORLAN_ExecSQL(VORLAN_DB db, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4,
                                 intptr_t v5, intptr_t v6) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (!database->mySqlLink || database->externalLink == 0) return 0;
    TDBExternalLibraries& libraries = ExternalLibraries();
    if (!libraries.LoadPentavel || !libraries.LoadPentavel() || !libraries.MySQLExecuteSQL) return 0;
    return libraries.MySQLExecuteSQL(database->externalLink, v1, v2, v3, v4, v5, v6);
  });
}
