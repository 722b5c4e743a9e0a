// Opening, closing, loading, saving, passwords and the backup dialog.
#include <cstring>

#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/backup/backup.h"
#include "platform/owl/frame_window.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/engine/links.h"
#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool EndsWithImp(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".imp";
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Two paths name the same file: equal once trimmed (and not empty), or
// the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
  return !Trimmed(a.c_str()).empty() && !Trimmed(b.c_str()).empty() && SameFileName(a, b);
}

VORLAN_DB FindOpen(const std::string& path) {
  TDBPoolManager& pool = DatabasePool();
  for (int i = 0; i < pool.GetCount(); ++i) {
    VORLAN_DB handle = pool.GetHandle(i);
    if (SameFile(pool.GetName(handle), path)) return handle;
  }
  return nullptr;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostProgramPath() {
  char buffer[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return buffer;
}

// Looks for a missing file under its name: in the search folder, at the
// same path without its drive letter, beside the host program.
std::string SearchFile(const std::string& path, const char* searchFolder) {
  const std::string name = FileNameOf(path);
  if (searchFolder && *searchFolder) {
    std::string folder = searchFolder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    if (Exists(folder + name)) return folder + name;
  }
  if (path.size() > 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    const std::string withoutDrive = path.substr(2);
    if (Exists(withoutDrive)) return withoutDrive;
  }
  const std::string program = HostProgramPath();
  const size_t slash = program.find_last_of("/\\");
  if (slash != std::string::npos) {
    const std::string beside = program.substr(0, slash + 1) + name;
    if (Exists(beside)) return beside;
  }
  return "";
}

bool ReadAsked(const TDBManager& database) { return database.readOnly != 0; }

}  // namespace

VORLAN_DB vorlan_interface::OpenDBEx(const char* pathArgument, const char* password, int noSearch, int search,
                   const char* searchFolder, int sizeClass, int readOnly,
                   int failIfWriteProtected) {
  SetCode(0);
  std::string path = Trimmed(pathArgument);
  if (!path.empty()) {
    if (VORLAN_DB open = FindOpen(path)) {
      TDBManager* pooled = DatabasePool().Find(open);
      if (pooled->closing) return nullptr;
      const bool isImport = EndsWithImp(path);
      if (!isImport && !readOnly && pooled->readOnly && !pooled->importDatabase) {
        if (!pooled->Open(pooled->path.c_str(), false, false, failIfWriteProtected != 0))
          return nullptr;
        return open;
      }
      if (!(isImport || (readOnly && ReadAsked(*pooled)))) return open;
      const DWORD now = dbengine::EngineEnvironment().GetTickCount();
      if (now - pooled->fileTimeTick <= 2000) return open;
      pooled->fileTimeTick = now;
      WIN32_FIND_DATAA data;
      HANDLE found = FindFirstFileA(pooled->path.c_str(), &data);
      if (found != INVALID_HANDLE_VALUE) {
        FindClose(found);
        if (data.ftLastWriteTime.dwLowDateTime == pooled->fileTime.dwLowDateTime &&
            data.ftLastWriteTime.dwHighDateTime == pooled->fileTime.dwHighDateTime)
          return open;
      }
      CloseHandle(open);
    }
    if (!Exists(path) && noSearch == 0 && search != 0) {
      const std::string found = SearchFile(path, searchFolder);
      if (found.empty()) {
        DebugTrace("VORLAN_OpenDBEx failed for '%s'", path.c_str());
        return nullptr;
      }
      path = found;
      if (VORLAN_DB open = FindOpen(path)) return open;
    }
  }
  auto database = std::make_unique<TDBManager>(sizeClass);
  if (path.empty()) return DatabasePool().Add(std::move(database));
  database->password = password ? password : "";
  if (!readOnly && !Exists(path)) {
    // A new file is written by the first save; a folder that is not there
    // would make that save fail, so the open fails now.
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (!folder.empty() && !Exists(folder)) {
      SetCode(26);
      return nullptr;
    }
  }
  if (!database->Open(path.c_str(), readOnly == 0, readOnly != 0, failIfWriteProtected != 0))
    return nullptr;
  return DatabasePool().Add(path.c_str(), database);
}

namespace {

// Copies at most 31 characters and a zero.
void CopyPassword(const TDBManager& database, char* out, int* compressed) {
  if (out) {
    const size_t n = std::min<size_t>(database.password.size(), 31);
    std::memcpy(out, database.password.data(), n);
    out[n] = '\0';
  }
  if (compressed) *compressed = database.compressed ? 1 : 0;
}

}  // namespace

VORLAN_EXPORT VORLAN_DB VORLAN_OpenDB(const char* path, const char* password, int noSearch,
                                      int search, const char* searchFolder, int sizeClass,
                                      int readOnly, int failIfWriteProtected) {
  return Guarded<VORLAN_DB>(nullptr, true, 25, [&] {
    VORLAN_DB db = OpenDBEx(path, password, noSearch, search, searchFolder, sizeClass, readOnly,
                            failIfWriteProtected);
    if (!db) {
      DebugTrace("Error in VORLAN_OpenDB: ID=%d", State().lastErrorCode);
      return db;
    }
    // The databases that link fields point to open too; a missing target
    // creates nothing and breaks its chain. Their failures do not count.
    const int code = State().lastErrorCode;
    try {
      TDBRecursCheckerList chains;
      CollectCrossTables(Find(db), chains, -1, nullptr, 0);
    } catch (...) {
    }
    SetCode(code);
    return db;
  });
}

VORLAN_EXPORT int VORLAN_CloseDB(VORLAN_DB db) {
  return Guarded(0, true, 21, [&] {
    SetCode(0);
    bool failed = false;
    if (!CloseHandle(db, &failed)) {
      SetCode(1);
      return 0;
    }
    // Closed either way; a write-back or save that failed is reported.
    if (failed) {
      SetCode(26);
      return 0;
    }
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_CloseDBByFileName(const char* path) {
  return Guarded(0, true, 21, [&] {
    SetCode(0);
    VORLAN_DB db = path ? FindOpen(path) : nullptr;
    if (!db) {
      SetCode(path ? 1 : 11);
      return 0;
    }
    return VORLAN_CloseDB(db);
  });
}

VORLAN_EXPORT void VORLAN_CloseAllDBs(void) {
  GuardedVoid([&] {
    TDBPoolManager& pool = DatabasePool();
    // First to last, as the pool closes them.
    while (pool.GetCount() > 0) CloseHandle(pool.GetHandle(0));
  });
}

VORLAN_EXPORT int VORLAN_Load(VORLAN_DB db, const char* path, int failIfWriteProtected) {
  return Guarded(0, true, 25, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    const std::string newPath = Trimmed(path);
    if (!newPath.empty() && !SameFile(newPath, database->path)) {
      // The other file is read on the side first: one that cannot be read
      // leaves the database as it was (records, path, modified flag).
      if (!EndsWithImp(newPath)) {
        TDBManager probe(database->sizeClass);
        probe.password = database->password;
        if (!probe.Open(newPath.c_str(), false, true, false)) {
          SetCode(25);
          return 0;
        }
        database->password = probe.password;
      }
      // The pool name moves with the file, so the old path finds the
      // database no more and the new one finds it. A read that fails now
      // leaves the database bound to no file.
      if (!database->Open(newPath.c_str(), false, database->readOnly != 0,
                          failIfWriteProtected != 0)) {
        if (State().lastErrorCode == 0) SetCode(25);
        return 0;
      }
      DatabasePool().Rename(db, newPath.c_str());
      return 1;
    }
    if (!database->file) return 0;
    if (database->Load(*database->file)) return 1;
    SetCode(25);
    return 0;
  });
}

VORLAN_EXPORT int VORLAN_Save(VORLAN_DB db, const char* path) {
  return Guarded(0, true, 26, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    const std::string target = Trimmed(path);
    // 1 only with the bytes on disk: a database bound to no file, or one
    // whose read failed, cannot be saved in place.
    bool saved = false;
    if (target.empty() || SameFile(target, database->path)) {
      saved = (database->file || database->readOnly || database->importDatabase) &&
              database->Save();
    } else if (EndsWithImp(database->path)) {
      saved = CopyFileTo(database->path.c_str(), target.c_str(), 0x10000, true);
    } else {
      // The copy goes to a temporary file beside the target, which replaces
      // the target only once it is complete.
      TMemFile stream(0x10000);
      saved = stream.IsValid() && database->loadFailed == 0 && database->Write(stream) &&
              WriteFileReplacing(target, stream.GetData(), static_cast<size_t>(stream.Length()));
    }
    if (!saved) SetCode(26);
    return saved ? 1 : 0;
  });
}

VORLAN_EXPORT int VORLAN_GetPWDAndCompression(VORLAN_DB db, char* password, int* compressed) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    CopyPassword(*database, password, compressed);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_SetPWDAndCompression(VORLAN_DB db, const char* password,
                                              int compressed) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    const std::string text = Trimmed(password);
    if (!text.empty() && (text.size() < 5 || text.size() > 31)) return -2;
    database->password = text;
    database->encrypted = text.empty() ? 0 : 1;
    database->compressed = compressed ? 1 : 0;
    database->modified = 1;
    DatabasePool().SetPassword(database->path.c_str(), text.c_str());
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_ConfigurePWDAndCompression(VORLAN_DB db, HWND parent, char* password,
                                                    int* compressed) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    database->ConfigurePassword(parent);
    // The dialog may have closed the database through a callback.
    database = Find(db);
    if (!database) {
      SetCode(1);
      return 0;
    }
    database->modified = 1;
    CopyPassword(*database, password, compressed);
    return 1;
  });
}

VORLAN_EXPORT void VORLAN_Backup(int, int count, const char** names, int clearList,
                                 const char* filter, const char* iniFolder) {
  GuardedVoid([&] {
    TFrameWindow* frame = AttachHostWindow(nullptr);
    std::string filterText;
    if (filter) {
      filterText = filter;
    } else if (IsGermanSystemLanguage()) {
      filterText =
          "Unterstützte Formate(*.dbd;*.imp)|*.dbd;*.imp|Vorlan-Datenbanken(*.dbd)|*.dbd|"
          "Vorlan-DB-Import-Definitionen (*.imp)|*.imp|";
    } else {
      filterText = "Vorlan Database (*.dbd)|*.dbd|";
    }
    try {
      TBackupDialog dialog(frame, names ? count : 0, names,
                           clearList != 0, iniFolder, filterText.c_str(), "", -1);
      dialog.Execute();
    } catch (...) {
      ReleaseHostWindow(frame);
      throw;
    }
    ReleaseHostWindow(frame);
  });
}
