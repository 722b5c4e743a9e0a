// Binding a database to its .dbd file, and saving it safely. Every change
// of a file on disk goes through the process's TFileSystem; permissions
// are never changed.
#include <sys/statvfs.h>

#include <cstring>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"

namespace {

constexpr int kErrorCannotRead = 25;
constexpr int kErrorCannotWrite = 26;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string FileNameOf(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

// The folder with its trailing separator ("" for a bare name).
std::string FolderWithSeparator(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// The path with its extension replaced (or, without one, appended).
std::string WithExtension(const std::string& path, const char* extension) {
  const size_t nameStart = path.size() - FileNameOf(path).size();
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return path + extension;
  return path.substr(0, dot) + extension;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[text.size() - n + i])));
    if (a != suffix[i]) return false;
  }
  return true;
}

// A CD-ROM drive, or any file system mounted read-only.
bool OnReadOnlyMedium(const std::string& path) {
  std::string folder = FolderWithSeparator(path);
  if (folder.empty()) folder = ".";
  if (GetDriveTypeA(folder.c_str()) == DRIVE_CDROM) return true;
  struct statvfs info;
  const std::string native = NativeFileName(folder.c_str());
  return statvfs(native.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

// The layer's read-only attribute: no write permission bit at all. It
// holds for root too, who could write the file anyway.
bool IsWriteProtected(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FILETIME LastWriteTime(const std::string& path) {
  FILETIME time{};
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    time = data.ftLastWriteTime;
    FindClose(search);
  }
  return time;
}

std::unique_ptr<TFileEx> OpenDatabaseFile(const std::string& path, bool readOnly) {
  auto file = std::make_unique<TFileEx>();
  const int32_t mode = readOnly ? FILEEX_READ : FILEEX_READWRITE;
  if (!file->Open(path.c_str(), mode | FILEEX_BINARY)) return nullptr;
  return file;
}

}  // namespace

bool TDBManager::Open(const char* pathArgument, bool create, bool readOnlyArgument,
                      bool failIfWriteProtected) {
  TFileSystem& fs = FileSystem();
  auto closeCurrent = [this] {
    if (EngineHooks().close) EngineHooks().close(*this);
    file.reset();
  };
  if (pathArgument == nullptr || *pathArgument == '\0') {
    closeCurrent();
    return true;
  }
  const std::string newPath = pathArgument;
  TFileAttributes attributes;
  const bool exists = fs.Attributes(newPath, attributes) && attributes.exists;
  bool openReadOnly = readOnlyArgument;

  // A file that cannot be written opens read-only, or not at all; its
  // permissions are left as they are.
  if (!openReadOnly) {
    const bool protectedFile = !create && exists && IsWriteProtected(newPath);
    if (OnReadOnlyMedium(newPath) || protectedFile) {
      if (failIfWriteProtected) return false;
      openReadOnly = true;
    }
  }

  if (EndsWithIgnoringCase(newPath, ".imp")) {
    // Import definitions are the import's; without it they cannot open.
    if (!EngineHooks().openImport) return false;
    importDatabase = 1;
    path = newPath;
    if (!EngineHooks().openImport(*this, newPath)) {
      importDatabase = 0;
      path.clear();
      return false;
    }
    fileTime = LastWriteTime(newPath);
    return true;
  }

  if (!exists && (!create || openReadOnly)) return false;

  closeCurrent();

  // A write-protected file is not opened for writing, even by root.
  if (!openReadOnly && exists && IsWriteProtected(newPath)) return false;
  if (!exists) {
    const int descriptor = fs.CreateExclusive(newPath, -1);
    if (descriptor < 0) return false;
    if (!fs.Close(descriptor)) return false;
  }
  file = OpenDatabaseFile(newPath, openReadOnly);
  if (file == nullptr) return false;

  readOnly = openReadOnly ? 1 : 0;
  temporaryPath = FolderWithSeparator(newPath) + "~" + FileNameOf(newPath);
  backupPath = WithExtension(newPath, ".dbd_backup");
  path = newPath;

  if (exists) {
    if (!Load(*file)) {
      // Bound to no file: a save without a path fails instead of writing
      // nothing and answering success.
      SetEngineErrorCode(kErrorCannotRead);
      file.reset();
      path.clear();
      return false;
    }
  } else if (!Save()) {
    SetEngineErrorCode(kErrorCannotWrite);
    return false;
  }

  if (readOnly == 0 && importDatabase == 0) {
    TFileAttributes backup;
    TFileAttributes current;
    if (fs.Attributes(path, current) && current.exists && current.size > 0 &&
        !(fs.Attributes(backupPath, backup, false) && backup.exists)) {
      fs.Copy(path, backupPath);
    }
  }
  if (readOnly != 0) fileTime = LastWriteTime(path);
  return true;
}

bool TDBManager::Save() {
  // A half-read database never replaces a good file.
  if (loadFailed != 0) return false;
  if (readOnly != 0 || importDatabase != 0 || file == nullptr) return true;
  DatabasePool().SetPassword(path.c_str(), password.c_str());

  // The whole file is built in memory first: a failure there touches no
  // file at all.
  TMemFile content(2000000);
  if (!content.IsValid() || !Write(content)) return false;

  TFileSystem& fs = FileSystem();
  file.reset();
  auto reopen = [this] {
    file = OpenDatabaseFile(path, false);
    return file != nullptr;
  };

  TFileAttributes current;
  if (fs.Attributes(path, current) && current.exists && current.size > 0 &&
      !fs.Copy(path, backupPath)) {
    reopen();
    return false;
  }

  TReplacingFile replacing;
  replacing.SetBlankReplaced(true);
  // "~name" goes beside the file a link names, in the same file system.
  const std::string target = ResolveLinks(path);
  temporaryPath = FolderWithSeparator(target) + "~" + FileNameOf(target);
  const bool committed = replacing.Begin(path, "~" + FileNameOf(target)) &&
                         replacing.Write(content.GetData(), static_cast<size_t>(content.Length())) &&
                         replacing.Commit();
  const bool renamed = replacing.Renamed();
  if (committed) modified = 0;
  const bool reopened = reopen();
  return renamed && committed && reopened;
}

void TDBManager::ConfigurePassword(HWND host) {
  std::string newPassword = password;
  bool compress = compressed != 0;
  if (EngineHooks().passwordDialog) EngineHooks().passwordDialog(host, newPassword, compress);
  password = newPassword;
  compressed = compress ? 1 : 0;
  encrypted = password.empty() ? 0 : 1;
}
