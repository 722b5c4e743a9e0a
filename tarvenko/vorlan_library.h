// CVorlanLibrary: the run-time binding of the database library. The
// program runs without the library; printing and export then report that
// the table database cannot be found.
#pragma once

#include "platform/kernel/kernel.h"
#include "vorlan/interface/vorlan_api.h"

class CVorlanLibrary {
 public:
  static constexpr int kEntryPointCount = 86;
  // The export names in binding order.
  static const char* const kEntryPointNames[kEntryPointCount];

  constexpr CVorlanLibrary() = default;
  // Releases the module when one is loaded.
  ~CVorlanLibrary();
  CVorlanLibrary(const CVorlanLibrary&) = delete;
  CVorlanLibrary& operator=(const CVorlanLibrary&) = delete;

  // Binds "vorlan.dll" (the layer maps it to libvorlan.so beside the
  // program) once; does nothing when a module is already loaded. The loaded
  // flag is set only when all 86 exports resolve; the module stays loaded
  // either way until the object is destroyed. UI thread only.
  void Load();
  // The same with a given module name or path.
  void LoadModule(const char* module_name);
  // The module that Load binds from now on (tests point it elsewhere);
  // the text must outlive the object.
  void SetModuleName(const char* module_name) { m_module_name = module_name; }

  // True when none of the 86 entry points is null.
  bool AllResolved() const;
  // True when the module is loaded and every entry point resolved.
  bool IsLoaded() const { return m_loaded == 1; }
  // Entry point `index` (binding order), null when not resolved.
  FARPROC EntryPoint(int index) const;

  // VORLAN_PrintTable and VORLAN_Export with the given arguments; 0 when
  // the library is not loaded.
  int PrintTable(void* database, const char* layout, const char* filter,
                 PrintTableCallback callback, int id_count, int* ids, int field_index);
  int Export(void* database, const char* definition, const char* document_path, void* path_mapper,
             int unused, int flags, int id_count, int* ids, int name_count, char** names,
             char** second_names, void* field_callback);

 private:
  const char* m_module_name = "vorlan.dll";
  HMODULE m_module = nullptr;
  int m_loaded = 0;
  FARPROC m_entry_points[kEntryPointCount] = {};
};

// The program-wide binding.
CVorlanLibrary& TheVorlanLibrary();
