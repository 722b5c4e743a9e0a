// Modules over dlopen/dladdr, with Windows name mapping and built-ins.
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include <string>
#include <vector>

#include "platform/kernel/config_file.h"
#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/message_text.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/module_names.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/text.h"


namespace {

// Gives out Windows-style module handles for shared libraries and for built-in modules, whose
// procedures and messages are arrays registered by the program. One table under one mutex maps a
// handle to its record. Load tries the built-ins first, then turns the Windows name into a library
// file and opens it with dlopen. A repeated load raises the record's count, and FreeLibrary drops
// the record and closes the library when the count runs out. Modules found by address, and the
// program itself, get a permanent record that FreeLibrary leaves alone.
struct BuiltinTable {
  std::string name;
  const BuiltinProcedure* procedures = nullptr;
  size_t procedure_count = 0;
  const BuiltinMessage* messages = nullptr;
  size_t message_count = 0;
};

struct Module {
  void* library = nullptr;            // dlopen handle, null for a built-in
  const BuiltinTable* builtin = nullptr;
  std::string native_path;            // file (or, for a built-in, its name)
  // Counts loads in this layer, while a loaded library is held by a single dlopen. A new record
  // starts at 0 and the code that adds it for a load raises it to 1.
  int references = 0;
  bool permanent = false;             // the program, pinned or found by address
};

// GetProcAddress compares these names exactly, including case. The ModuleTable constructor passes
// the number of rows as a literal 2, so a new row needs that number changed as well.
const BuiltinProcedure kKernelProcedures[] = {
    {"GetDiskFreeSpaceExA", AsFarProc(&GetDiskFreeSpaceExA)},
    {"GetDiskFreeSpaceA", AsFarProc(&GetDiskFreeSpaceA)},
};

class ModuleTable {
 public:
  ModuleTable() {
    Register("kernel32.dll", kKernelProcedures, 2, nullptr, 0);
    Register("netmsg.dll", nullptr, 0, kernel_internal::kNetworkMessages, kernel_internal::kNetworkMessageCount);
    Register("wininet.dll", nullptr, 0, kernel_internal::kInternetMessages, kernel_internal::kInternetMessageCount);
  }

  // Registering a name again overwrites its entry, procedures and messages together, so anything
  // the earlier registration offered is gone. The entry stays at the same place in the map, so
  // handles already loaded see the new arrays at once. Only the pointers are kept: the arrays must
  // live as long as the table.
  void Register(const std::string& name, const BuiltinProcedure* procedures, size_t procedure_count,
                const BuiltinMessage* messages, size_t message_count) {
    BuiltinTable& table = builtins[Key(name)];
    table.name = name;
    table.procedures = procedures;
    table.procedure_count = procedure_count;
    table.messages = messages;
    table.message_count = message_count;
  }

  // Reduces a name to the form used for lookups: no folder, lower case, ".dll" added when there is
  // no dot. "C:\Windows\KERNEL32" gives "kernel32.dll", and "hhctrl.ocx" stays as it is.
  static std::string Key(const std::string& name) {
    std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (char& c : base) c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
    if (base.find('.') == std::string::npos) base += ".dll";
    return base;
  }

  // Handles are counters, not addresses: 0x20000, 0x20010, 0x20020. Since a freed value is not
  // given out again, a stale handle is not found instead of reaching a newer module.
  HMODULE Add(Module module) {
    const uintptr_t value = next;
    next += 0x10;
    modules[value] = std::move(module);
    return reinterpret_cast<HMODULE>(value);
  }

  Module* Find(HMODULE handle) {
    auto it = modules.find(reinterpret_cast<uintptr_t>(handle));
    return it == modules.end() ? nullptr : &it->second;
  }

  // Relies on dlopen returning the same handle for a library that is already open. `library` must
  // not be null, because built-in records hold null there and would match.
  HMODULE FindLibrary(void* library) {
    for (auto& [value, module] : modules) {
      if (module.library == library) return reinterpret_cast<HMODULE>(value);
    }
    return nullptr;
  }

  HMODULE FindBuiltin(const BuiltinTable* table) {
    for (auto& [value, module] : modules) {
      if (module.builtin == table) return reinterpret_cast<HMODULE>(value);
    }
    return nullptr;
  }

  // Recursive because the same thread can enter twice: GetModuleHandleExA calls GetModuleHandleA
  // with the lock held, and dlopen in Load runs library constructors, which may register or look
  // up modules.
  std::recursive_mutex mutex;
  std::map<std::string, BuiltinTable> builtins;
  std::map<uintptr_t, Module> modules;
  uintptr_t next = 0x20000;
};

ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable;  // used until the very end
  return *table;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The file of that name in any case (module names ignore case), or "".
std::string FindNoCase(const std::string& path) {
  const std::string found = kernel_internal::MatchCase(path);
  return Exists(found) ? found : std::string();
}

// "/opt/app/a.so" gives "/opt/app", "/a.so" gives "/" and a bare "a.so" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Falls back to the program's file when the address belongs to no known library or its path cannot
// be resolved. Callers that must tell an unknown address apart have to ask dladdr themselves, as
// GetModuleHandleExA does.
std::string FileOfAddress(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return kernel_internal::ProgramFile();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return kernel_internal::ProgramFile();
}

// The file that stands for a Windows module name in one folder, or "".
std::string CandidateIn(const std::string& folder, const std::string& base) {
  const std::string prefix = folder.empty() ? std::string() : (folder == "/" ? "/" : folder + "/");
  if (const std::string found = FindNoCase(prefix + base); !found.empty()) return found;
  const std::string mapped = kernel_internal::MappedModuleFile(prefix + base);
  if (!mapped.empty() && Exists(mapped)) return mapped;
  const size_t dot = base.rfind('.');
  std::string lower = base;
  for (char& c : lower) c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
  if (dot != std::string::npos && lower.compare(dot, std::string::npos, ".dll") == 0) {
    const std::string stem = base.substr(0, dot);
    if (const std::string found = FindNoCase(prefix + "lib" + stem + ".so"); !found.empty()) return found;
    if (const std::string found = FindNoCase(prefix + stem + ".so"); !found.empty()) return found;
  }
  return std::string();
}

// Resolves a Windows module name to a library file; "" when none exists.
// `system_name` receives a name for the system's search when nothing was
// found in the folders.
std::string ResolveLibrary(const std::string& native_name, const void* caller, std::string& system_name) {
  std::string name = native_name;
  const size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') == std::string::npos) {
    base += ".dll";
    name += ".dll";
  }
  std::string lower = base;
  for (char& c : lower) c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
  if (lower == "libmysql.dll") return kernel_internal::MysqlClientLibraryPath();
  // A name with a folder is looked for only there. `system_name` stays empty in that case, so Load
  // does not go on to the system's search.
  if (slash != std::string::npos) return CandidateIn(name.substr(0, slash == 0 ? 1 : slash), base);
  // The folder of the calling library comes before the program's, so a library finds its own
  // companions first.
  for (const std::string& folder : {FolderOf(FileOfAddress(caller)), kernel_internal::ProgramFolder()}) {
    const std::string found = CandidateIn(folder, base);
    if (!found.empty()) return found;
  }
  system_name = base;
  return std::string();
}

// The Windows name (lower case) that stands for a library file:
// "libname.so" and "name.so" give "name.dll", the MariaDB client
// "libmysql.dll", other files their own name.
std::string WindowsNameOf(const std::string& native_path) {
  if (native_path == kernel_internal::MysqlClientLibraryPath()) return "libmysql.dll";
  std::string base = ModuleTable::Key(kernel_internal::AnsiFromNative(native_path));
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) {
    base.resize(base.size() - 3);
    if (base.compare(0, 3, "lib") == 0) base.erase(0, 3);
    base += ".dll";
  }
  return base;
}

HMODULE Load(LPCSTR name, const void* caller) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  // The key drops the folder, so a registered name wins over a file of that name even when the
  // caller gives a full path.
  auto builtin = table.builtins.find(ModuleTable::Key(name));
  if (builtin != table.builtins.end()) {
    HMODULE handle = table.FindBuiltin(&builtin->second);
    if (!handle) {
      Module module;
      module.builtin = &builtin->second;
      module.native_path = kernel_internal::NativeWindowsFolder() + "/" + builtin->second.name;
      handle = table.Add(module);
    }
    ++table.Find(handle)->references;
    return handle;
  }
  // Names of system modules that no layer has registered fail cleanly.
  const std::string key = ModuleTable::Key(name);
  if (key == "mapi32.dll" || key == "hhctrl.ocx") {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string system_name;
  const std::string file = ResolveLibrary(kernel_internal::NativePath(name), caller, system_name);
  void* library = nullptr;
  if (!file.empty()) {
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      // A file was found but could not be opened, which is reported differently from a module that
      // was not found at all.
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
  } else if (!system_name.empty()) {
    library = dlopen(system_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE handle = table.FindLibrary(library);
  if (handle && table.Find(handle)->permanent) {
    // Known only by address so far: from now on this entry holds the load.
    Module* known = table.Find(handle);
    known->permanent = false;
    known->references = 0;
  } else if (handle) {
    dlclose(library);  // one dlopen per module; the count is ours
  } else {
    Module module;
    module.library = library;
    struct link_map* map = nullptr;
    // A library found by the system's search has an empty `file`, so its path can come only from
    // the loader's link map.
    module.native_path = (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
                             ? map->l_name
                             : file;
    handle = table.Add(module);
  }
  ++table.Find(handle)->references;
  return handle;
}

}  // namespace

namespace kernel_internal {

std::string ProgramFile() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<size_t>(length));
}

// If the program's path cannot be read, ProgramFile is empty and this gives ".", the current
// folder.
std::string ProgramFolder() { return FolderOf(ProgramFile()); }

// Only built-in modules have messages here. An unknown handle, a library loaded from a file and an
// unknown id all return false, with `text` untouched and no last error set.
bool FindModuleMessage(HMODULE handle, DWORD id, std::string& text) {
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  const Module* module = table.Find(handle);
  if (!module || !module->builtin) return false;
  for (size_t i = 0; i < module->builtin->message_count; ++i) {
    if (module->builtin->messages[i].id == id) {
      text = module->builtin->messages[i].text;
      return true;
    }
  }
  return false;
}

}  // namespace kernel_internal

// The return address lies in the calling library, and ResolveLibrary uses it to find that
// library's folder. Were this inlined, the address would belong to the caller's own caller, and
// the wrong folder could be searched.
__attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR name) {
  return Load(name, __builtin_return_address(0));
}

__attribute__((noinline)) HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD) {
  if (file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(name, __builtin_return_address(0));
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
  // Lookup by ordinal, a small number passed in place of the name pointer, is refused before the
  // value is read as a string.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  const Module* module = table.Find(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (module->builtin) {
    for (size_t i = 0; i < module->builtin->procedure_count; ++i) {
      if (std::string(module->builtin->procedures[i].name) == name) return module->builtin->procedures[i].address;
    }
  } else if (void* address = dlsym(module->library, name)) {
    return reinterpret_cast<FARPROC>(address);
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE handle) {
  ModuleTable& table = Modules();
  void* library = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    Module* module = table.Find(handle);
    if (!module) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The order of the test matters: a permanent module returns before its count is lowered. A
    // module loaded twice survives the first call (2 to 1) and is removed by the second (1 to 0).
    if (module->permanent || --module->references > 0) return TRUE;
    library = module->library;
    table.modules.erase(reinterpret_cast<uintptr_t>(handle));
  }
  // Outside the lock: the library's destructors may call back into us.
  if (library) dlclose(library);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size) {
  std::string path;
  if (!handle) {
    path = kernel_internal::ProgramFile();
  } else {
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    const Module* module = table.Find(handle);
    if (!module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = module->native_path;
  }
  const std::string ansi = kernel_internal::AnsiFromNative(path);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, because the terminating zero needs a place too. With a size of 5, "/bin/app" is
  // cut to "/bin" and the result is 5; a result equal to the size is therefore the sign of
  // truncation that ModuleFolderOfAddress tests for.
  if (ansi.size() < size) {
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return static_cast<DWORD>(ansi.size());
  }
  std::memcpy(buffer, ansi.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

namespace {

// The module entry of a library found by address or the program; made
// permanent, since this layer did not load it. The entry holds no
// reference of its own (`library` comes with one, which is given back), so
// asking for a module never keeps it loaded.
HMODULE EntryForLibrary(void* library, const std::string& path) {
  ModuleTable& table = Modules();
  HMODULE handle = table.FindLibrary(library);
  if (!handle) {
    Module module;
    module.library = library;
    module.native_path = path;
    module.permanent = true;
    handle = table.Add(module);
  }
  // Gives back the reference the caller's dlopen took, whether the record is new or was there
  // before.
  dlclose(library);
  return handle;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  if (!name) return EntryForLibrary(dlopen(nullptr, RTLD_NOW), kernel_internal::ProgramFile());
  const std::string key = ModuleTable::Key(name);
  for (auto& [value, module] : table.modules) {
    // Looks only at modules already in the table and loads nothing. Files are compared by their
    // Windows name, so "foo" finds a loaded "libfoo.so"; the count is not raised.
    if (module.builtin ? ModuleTable::Key(module.builtin->name) == key : WindowsNameOf(module.native_path) == key) {
      return reinterpret_cast<HMODULE>(value);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* result) {
  if (!result) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *result = nullptr;
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  HMODULE handle = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    // With this flag `name` is an address, not text. The check must come before FileOfAddress,
    // which would answer an unknown address with the program's file.
    if (!name || !dladdr(name, &info)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    const std::string path = FileOfAddress(name);
    void* library = (path == kernel_internal::ProgramFile()) ? dlopen(nullptr, RTLD_NOW)
                                                             : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) library = dlopen(nullptr, RTLD_NOW);
    handle = EntryForLibrary(library, path);
  } else {
    handle = GetModuleHandleA(name);
    if (!handle) return FALSE;
  }
  Module* module = table.Find(handle);
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) module->permanent = true;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++module->references;
  *result = handle;
  return TRUE;
}

DWORD SearchPathA(LPCSTR path, LPCSTR file, LPCSTR extension, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (file_part) *file_part = nullptr;
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = kernel_internal::NativePath(file);
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The extension is added only to a name without a dot: "report" with ".txt" becomes
  // "report.txt", while "report.old" stays.
  if (extension && *extension && base.find('.') == std::string::npos) name += kernel_internal::NativePath(extension);
  std::vector<std::string> folders;
  if (slash != std::string::npos) {
    folders.push_back(std::string());
  } else if (path) {
    std::string list = kernel_internal::NativePath(path);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find_first_of(";:", start);
      if (end == std::string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else {
    folders.push_back(kernel_internal::ProgramFolder());
    folders.push_back(".");
    const char* env = getenv("PATH");
    std::string list = env ? env : "";
    size_t start = 0;
    // Splits at colons and skips empty pieces: "/usr/bin::/bin" gives "/usr/bin" and "/bin". After
    // the last piece `start` is one past the length, which ends the loop; an empty list adds
    // nothing.
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& folder : folders) {
    const std::string candidate = folder.empty() ? name : (folder.back() == '/' ? folder : folder + "/") + name;
    if (!Exists(candidate)) continue;
    char resolved[PATH_MAX];
    const std::string full = kernel_internal::AnsiFromNative(realpath(candidate.c_str(), resolved) ? resolved : candidate);
    const DWORD result = kernel_internal::CopyToBuffer(full, buffer, size);
    // Set only when the result is below `size`, so a null buffer with size 0 leaves it null.
    if (result < size && file_part) *file_part = buffer + full.rfind('/') + 1;
    return result;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

bool RegisterBuiltinModule(const char* name, const BuiltinProcedure* procedures, size_t procedure_count,
                           const BuiltinMessage* messages, size_t message_count) {
  if (!name || !*name) return false;
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.mutex);
  table.Register(name, procedures, procedure_count, messages, message_count);
  return true;
}

std::string ModuleFolderOfAddress(const void* address) {
  HMODULE module = nullptr;
  // Asks for the module without raising its count, so there is nothing to free on any return path.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &module))
    return std::string();
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      const std::string path(buffer.data(), length);
      const size_t slash = path.find_last_of("/\\");
      return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    if (buffer.size() >= (1u << 20)) return std::string();
    // The name was cut off, so the call is repeated with twice the room, until a buffer of at
    // least 1 MiB has failed too. The folder returned keeps its trailing slash: "/opt/app/libx.so"
    // gives "/opt/app/".
    buffer.resize(buffer.size() * 2);
  }
}
