// The run-time bindings of kelmora and pentavel, and their installation as
// the engine's external libraries.
#include "vorlan/interface/external_bindings.h"

#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/pool.h"

namespace {

// An object of this module, for finding the module's file.
const char g_moduleMarker = 0;

// The target is overwritten even when the name is missing, so a failed lookup leaves it null.
template <class Function>
bool Resolve(HMODULE module, const char* name, Function& target) {
  target = reinterpret_cast<Function>(GetProcAddress(module, name));
  return target != nullptr;
}

// Mode 0 asks only whether the path exists, not whether it can be read or loaded.
bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

// Calls a bound entry point, or answers `failure` while it is not bound.
template <class Result, class Function, class... Arguments>
Result Through(Function function, Result failure, Arguments... arguments) {
  // The result type comes from the failure value; the wrappers below pass 0, so they answer an
  // int. While unbound, the arguments are not touched, so output buffers keep what the caller put
  // there.
  return function ? function(arguments...) : failure;
}

}  // namespace

bool TKelmoraLibrary::Load() {
  // A set module means an earlier Load found every entry point, since an incomplete library is
  // freed before Load returns.
  if (module) return true;
  // The marker's address lies inside this module, which is how its folder is found whatever
  // program is the host.
  const std::string folder = ModuleFolderOfAddress(&g_moduleMarker);
  if (folder.empty()) return false;
  // The name is appended directly, so the folder has to end with its separator.
  const std::string path = folder + "kelmora.dll";
  // Tested first so that a missing file is a plain false, without a load attempt.
  if (!Exists(path)) return false;
  HMODULE loaded = LoadLibraryA(path.c_str());
  if (!loaded) return false;
  // The single & evaluates every operand, so each pointer is assigned even after a miss.
  // ODBC_IMPORT_VRL_BATCH and ODBC_IMPORT_TEXTFILE are required as well, though
  // InstallExternalLibraries makes no wrapper for them.
  const bool complete = Resolve(loaded, "ODBC_IMPORT_VRL", ODBC_IMPORT_VRL) &
                        Resolve(loaded, "ODBC_EXPORT_VRL", ODBC_EXPORT_VRL) &
                        Resolve(loaded, "ODBC_CLOSE_DBHANDLE", ODBC_CLOSE_DBHANDLE) &
                        Resolve(loaded, "ODBC_EXEC_UPDATE", ODBC_EXEC_UPDATE) &
                        Resolve(loaded, "ODBC_EXEC_ADDNEW", ODBC_EXEC_ADDNEW) &
                        Resolve(loaded, "ODBC_EXEC_DEL", ODBC_EXEC_DEL) &
                        Resolve(loaded, "ODBC_EXEC_GETVALUE", ODBC_EXEC_GETVALUE) &
                        Resolve(loaded, "ODBC_IMPORT_VRL_BATCH", ODBC_IMPORT_VRL_BATCH) &
                        Resolve(loaded, "ODBC_SETAPPNAME", ODBC_SETAPPNAME) &
                        Resolve(loaded, "ODBC_IMPORT_TEXTFILE", ODBC_IMPORT_TEXTFILE) &
                        Resolve(loaded, "ODBC_EXEC_ADDFIELD", ODBC_EXEC_ADDFIELD) &
                        Resolve(loaded, "ODBC_EXEC_DELETEFIELD", ODBC_EXEC_DELETEFIELD) &
                        Resolve(loaded, "ODBC_EXEC_CHANGEFIELD", ODBC_EXEC_CHANGEFIELD);
  // Stored before the completeness test because Free releases the library through this member; the
  // return value then shows which way it went.
  module = loaded;
  if (!complete) Free();
  return module != nullptr;
}

void TKelmoraLibrary::Free() {
  // After the release the whole object is replaced by a fresh one. That nulls every entry point
  // along with the module, so Through answers its failure value instead of calling into unloaded
  // code.
  if (module) FreeLibrary(module);
  *this = TKelmoraLibrary();
}

// Looks in the same folder as kelmora; LoadFrom comes from the base binding.
bool TPentavelLibrary::Load() { return LoadFrom(ModuleFolderOfAddress(&g_moduleMarker)); }

// Made on the first call, which TExternalBindingsModule uses to fix when it is constructed and so
// when it is destroyed.
TKelmoraLibrary& KelmoraLibrary() {
  static TKelmoraLibrary library;
  return library;
}

TPentavelLibrary& PentavelLibrary() {
  static TPentavelLibrary library;
  return library;
}

void InstallExternalLibraries() {
  // Each entry captures nothing and asks for the binding at call time, so a library freed and
  // loaded again needs no new installation.
  TDBExternalLibraries& l = ExternalLibraries();
  // These two entries are the only ones that load a library. The other wrappers answer 0, or do
  // nothing, until the matching load has succeeded.
  l.LoadKelmora = [] { return KelmoraLibrary().Load(); };
  l.LoadPentavel = [] { return PentavelLibrary().Load(); };

  l.ODBC_SETAPPNAME = [](const char* name) {
    // Tested by hand because there is no result to give back, which Through needs.
    if (KelmoraLibrary().ODBC_SETAPPNAME) KelmoraLibrary().ODBC_SETAPPNAME(name);
  };
  l.ODBC_IMPORT_VRL = [](const char* definition, const char* exchange, const char* document,
                         void (*mapper)(char*), const char* statement, int flags, int n,
                         const char* const* names, const char* const* ownNames,
                         int (*fields)(const char*, const char*, int, int)) {
    // The engine declares the mapper as a plain function taking a char pointer, so it is cast to
    // the library's callback type. The two must keep the same signature and calling convention.
    return Through(KelmoraLibrary().ODBC_IMPORT_VRL, 0, definition, exchange, document,
                   reinterpret_cast<PathMapperCallback>(mapper), statement, flags, n, names,
                   ownNames, fields);
  };
  l.ODBC_EXPORT_VRL = [](const char* definition, const char* exchange, const char* document,
                         void (*mapper)(char*), int flags, int n, const char* const* names,
                         const char* const* ownNames,
                         int (*fields)(const char*, const char*, int, int)) {
    return Through(KelmoraLibrary().ODBC_EXPORT_VRL, 0, definition, exchange, document,
                   reinterpret_cast<PathMapperCallback>(mapper), flags, n, names, ownNames,
                   fields);
  };
  l.ODBC_CLOSE_DBHANDLE = [](int32_t link) {
    return Through(KelmoraLibrary().ODBC_CLOSE_DBHANDLE, 0, link);
  };
  // A new record has no id to pass; its key comes back through newKey, which stays unwritten while
  // the library is not bound.
  l.ODBC_EXEC_ADDNEW = [](int32_t link, const char* table, const char* key, const char* type,
                          const char* value, const char* field, int clear, int execute,
                          char* error, int size, int* newKey) {
    return Through(KelmoraLibrary().ODBC_EXEC_ADDNEW, 0, link, table, key, type, value, field,
                   clear, execute, error, size, newKey);
  };
  // Differs from adding in the id after the key name and in having no newKey. The order must match
  // the library's entry point, as neighbouring strings could be swapped without a compile error.
  l.ODBC_EXEC_UPDATE = [](int32_t link, const char* table, const char* key, int id,
                          const char* type, const char* value, const char* field, int clear,
                          int execute, char* error, int size) {
    return Through(KelmoraLibrary().ODBC_EXEC_UPDATE, 0, link, table, key, id, type, value, field,
                   clear, execute, error, size);
  };
  l.ODBC_EXEC_GETVALUE = [](int32_t link, const char* table, const char* field, const char* key,
                            int id, char** value) {
    // While kelmora is unbound this gives 0 and leaves *value as it was, so the result has to be
    // tested before the value is used.
    return Through(KelmoraLibrary().ODBC_EXEC_GETVALUE, 0, link, table, field, key, id, value);
  };
  l.ODBC_EXEC_DEL = [](int32_t link, const char* table, const char* key, int id, char* error,
                       int size) {
    return Through(KelmoraLibrary().ODBC_EXEC_DEL, 0, link, table, key, id, error, size);
  };
  l.ODBC_EXEC_ADDFIELD = [](int32_t link, const char* table, const char* field, int type,
                            int size, char* error, int errorSize) {
    return Through(KelmoraLibrary().ODBC_EXEC_ADDFIELD, 0, link, table, field, type, size, error,
                   errorSize);
  };
  l.ODBC_EXEC_DELETEFIELD = [](int32_t link, const char* table, const char* field, char* error,
                               int size) {
    return Through(KelmoraLibrary().ODBC_EXEC_DELETEFIELD, 0, link, table, field, error, size);
  };
  // The existing name comes first and the new one second; both are plain strings, so the compiler
  // would not notice an exchange.
  l.ODBC_EXEC_CHANGEFIELD = [](int32_t link, const char* table, const char* oldField,
                               const char* field, int type, int size, char* error,
                               int errorSize) {
    return Through(KelmoraLibrary().ODBC_EXEC_CHANGEFIELD, 0, link, table, oldField, field, type,
                   size, error, errorSize);
  };

  // The MySQL calls take a database name ahead of the table, which the ODBC calls do not have.
  l.MySQLNewRec = [](int32_t link, const char* database, const char* table, const char* key,
                     const char* type, const char* value, const char* field, int first, int last,
                     char* error, int size, int* newKey) {
    return Through(PentavelLibrary().MySQLNewRec, 0, link, database, table, key, type, value,
                   field, first, last, error, size, newKey);
  };
  l.MySQLUpdateRec = [](int32_t link, const char* database, const char* table, const char* key,
                        int id, const char* type, const char* value, const char* field,
                        int first, int last, char* error, int size) {
    return Through(PentavelLibrary().MySQLUpdateRec, 0, link, database, table, key, id, type,
                   value, field, first, last, error, size);
  };
  l.MySQLDelRec = [](int32_t link, const char* database, const char* table, const char* key,
                     int id, char* error, int size) {
    return Through(PentavelLibrary().MySQLDelRec, 0, link, database, table, key, id, error, size);
  };
  l.MySQLDeleteCon = [](int32_t link) { return Through(PentavelLibrary().MySQLDeleteCon, 0, link); };
  // The six values are handed on untouched and in order; their meaning is left to the caller and
  // pentavel.
  l.MySQLExecuteSQL = [](int32_t link, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4,
                         intptr_t v5, intptr_t v6) {
    return Through(PentavelLibrary().MySQLExecuteSQL, 0, link, v1, v2, v3, v4, v5, v6);
  };
}

namespace {

// Installs the bindings at load and frees the libraries at unload. The
// engine's library table is made first, so it outlives this object; the
// pool of open databases is made later, at first use, so it is destroyed
// first and closes its databases (releasing their links) while both
// libraries are still bound.
struct TExternalBindingsModule {
  TExternalBindingsModule() {
    // These calls are made only to construct the objects. Statics are destroyed in reverse order
    // of completed construction, so both bindings still exist when the destructor below uses them.
    ExternalLibraries();
    KelmoraLibrary();
    PentavelLibrary();
    InstallExternalLibraries();
  }
  ~TExternalBindingsModule() { FreeExternalLibraries(); }
};

TExternalBindingsModule g_bindings;

}  // namespace

void FreeExternalLibraries() {
  // The table is emptied before either library goes, so the engine no longer reaches a binding
  // that is being freed. This drops the two load entries too, so InstallExternalLibraries must run
  // again before the engine can load a library.
  ExternalLibraries() = TDBExternalLibraries();
  PentavelLibrary().Free();
  KelmoraLibrary().Free();
}

void ReleaseExternalLibraries() {
  // Closing a database can still call through the table, for instance to release a link, so it has
  // to finish before the table is emptied.
  DatabasePool().CloseAll();
  FreeExternalLibraries();
}
