// KillDirectory and its worker: the tree delete first, the scanner's lists
// where the options ask for file-by-file work or the tree must stay.
#include "vorlan/dormant/system/kill_directory.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/shell_operations.h"
#include "vorlan/BASE_SOURCE/system_path.h"

namespace {

constexpr int32_t kScannerCapacity = 100;

// Read and write for the owner, for a regular file only: a link's target
// may lie outside the tree and keeps its permissions.
void MakeWritable(const char* fileName) {
  struct stat st {};
  const std::string native = vorlan_path::ToSystem(fileName);
  if (lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(native.c_str(), S_IRUSR | S_IWUSR);
}

}  // namespace

void TKillDirThread::Report(const char* fileName, long double total, long double done) const {
  if (Options.Progress) Options.Progress(Options.UserData, fileName, total, done);
}

int32_t TKillDirThread::DeleteFound(void* self, const char* fileName) {
  TKillDirThread* thread = static_cast<TKillDirThread*>(self);
  if (thread->Options.Secure != 0) {
    SecureDeleteFile(fileName);
  } else {
    DeleteFileA(fileName);
  }
  if (thread->Options.Progress) {
    ++thread->Count;
    thread->Report(fileName, -1, thread->Count);
  }
  return 1;  // the scan always goes on
}

int TKillDirThread::Run() {
  const char* path = Options.Path.c_str();
  if (Options.FileByFile || Options.Secure > 0) {
    TDirectoryScanner scanner(false, Options.Recursive, kScannerCapacity, false, false);
    scanner.AddMask(Options.Mask.c_str());
    scanner.Scan(path, false, this, &TKillDirThread::DeleteFound);
    if (!Options.KeepFolders) DeleteDirectoryTree(path, true);
  } else if (Options.KeepFolders || !DeleteDirectoryTree(path, true)) {
    TDirectoryScanner scanner(false, Options.Recursive, kScannerCapacity, false, false);
    scanner.AddMask(Options.Mask.c_str());
    scanner.Scan(path);
    const int32_t found = scanner.Count();
    for (int32_t i = 0; i < found; ++i) {
      const char* fileName = scanner.Item(i);
      MakeWritable(fileName);
      _unlink(fileName);
      Report(fileName, found, i + 1);
    }
  }
  if (RecreateAtEnd) CreateDirectoryTree(path);
  Report("", -1, -1);
  return 1;
}

bool KillDirectory(const TKillDirOptions& options) {
  const char* path = options.Path.c_str();
  if (!FileExists(path)) return options.Recreate ? CreateDirectoryTree(path) : true;
  if (options.Ask) {
    // The path is an argument of the text, never part of a format.
    const std::string text = "Das Verzeichnis '" + options.Path + "' ist nicht leer, soll es gelöscht werden?";
    if (MessageBoxA(nullptr, text.c_str(), "Verzeichnis löschen?", MB_ICONQUESTION | MB_YESNO) != IDYES) {
      return false;
    }
  }
  if (!options.Progress) {
    TKillDirThread thread(options);
    if (!thread.Start()) return false;
    thread.WaitForExit(INFINITE);
    return options.Recreate ? CreateDirectoryTree(path) : true;
  }
  TKillDirThread* thread = new TKillDirThread(options, options.Recreate);
  thread->FreeOnExit();
  if (!thread->Start()) {
    delete thread;
    return false;
  }
  return true;
}
