// CVorlanLibrary: loading the database library and binding its exports.
#include "tarvenko/vorlan_library.h"

#include "tarvenko/entry_points.h"

namespace {

// Positions in kEntryPointNames. They must follow the order of the included name list, because the
// calls below cast whatever pointer sits at that index.
enum EntryIndex { kExportIndex = 46, kPrintTableIndex = 47 };

// Initialised at compile time, so code running during static initialisation elsewhere can already
// use it.
constinit CVorlanLibrary g_vorlan_library;

}  // namespace

// The fixed size rejects a list with too many names at compile time, but a shorter one would leave
// null names at the end.
const char* const CVorlanLibrary::kEntryPointNames[kEntryPointCount] = {
#include "tarvenko/vorlan_entry_names.inc"
};

CVorlanLibrary& TheVorlanLibrary() { return g_vorlan_library; }

CVorlanLibrary::~CVorlanLibrary() {
  // Pointers obtained from EntryPoint must not be called after this.
  if (m_module) FreeLibrary(m_module);
}

void CVorlanLibrary::Load() { LoadModule(m_module_name); }

void CVorlanLibrary::LoadModule(const char* module_name) {
  // A module whose exports did not all resolve also stops here, so binding is not tried again.
  // Only a failed LoadLibraryA leaves the way open for another attempt.
  if (m_module) return;
  m_module = LoadLibraryA(module_name);
  if (!m_module) return;
  // Each request pairs the address of a member slot with its export name, so both arrays share one
  // index.
  EntryPointRequest requests[kEntryPointCount];
  for (int i = 0; i < kEntryPointCount; ++i)
    requests[i] = {&m_entry_points[i], kEntryPointNames[i]};
  bool resolved = ResolveEntryPoints(m_module, kEntryPointCount, requests);
  m_loaded = resolved && AllResolved() ? 1 : 0;
}

bool CVorlanLibrary::AllResolved() const {
  // The slots start out null, so this is also false before anything has been loaded.
  for (FARPROC entry : m_entry_points) {
    if (!entry) return false;
  }
  return true;
}

FARPROC CVorlanLibrary::EntryPoint(int index) const {
  if (index < 0 || index >= kEntryPointCount) return nullptr;
  return m_entry_points[index];
}

int CVorlanLibrary::PrintTable(void* database, const char* layout, const char* filter,
                               PrintTableCallback callback, int id_count, int* ids,
                               int field_index) {
  // The loaded flag implies that every slot is filled, so the pointer below needs no null check of
  // its own.
  if (!IsLoaded()) return 0;
  auto function = reinterpret_cast<decltype(&VORLAN_PrintTable)>(m_entry_points[kPrintTableIndex]);
  return function(static_cast<VORLAN_DB>(database), layout, filter, callback, id_count, ids,
                  field_index);
}

int CVorlanLibrary::Export(void* database, const char* definition, const char* document_path,
                           void* path_mapper, int unused, int flags, int id_count, int* ids,
                           int name_count, char** names, char** second_names,
                           void* field_callback) {
  if (!IsLoaded()) return 0;
  // The cast takes its signature from the declaration in the API header. path_mapper and
  // field_callback arrive as void*, so the compiler cannot check them: callers must pass functions
  // of exactly the two callback types named below.
  auto function = reinterpret_cast<decltype(&VORLAN_Export)>(m_entry_points[kExportIndex]);
  return function(static_cast<VORLAN_DB>(database), definition, document_path,
                  reinterpret_cast<PathMapperCallback>(path_mapper), unused, flags, id_count, ids,
                  name_count, names, second_names,
                  reinterpret_cast<ImportFieldCallback>(field_callback));
}
