// Emptying or removing a folder tree on a worker thread: KillDirectory
// with its options, and the thread object that does the work.
//
// Links are never followed: a link to a folder is removed as a link, the
// folder it names stays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/owl/thread.h"

// Progress of a deletion, called on the worker thread: the file deleted
// with total and done counts, and a last call with "" and -1, -1 when the
// work has ended.
typedef void (*TKillDirProgress)(uint32_t userData, const char* fileName, long double total,
                                 long double done);

struct TKillDirOptions {
  std::string Path;         // the folder
  std::string Mask;         // file mask for the scanner, such as "*.*"
  bool Ask = false;         // ask the user before deleting an existing folder
  bool Recreate = false;    // make the folder (again) afterwards, or when missing
  bool FileByFile = false;  // delete each file as the scanner finds it
  int32_t Secure = 0;       // non-zero: overwrite before deleting (file by file);
                            // > 0 also selects file by file
  bool KeepFolders = false; // delete files only; every folder stays
  bool Recursive = false;   // the scanner descends into sub-folders
  TKillDirProgress Progress = nullptr;  // also makes the work run in the background
  uint32_t UserData = 0;    // passed back to Progress
};

// Deletes per the options. A missing folder deletes nothing: true, or with
// Recreate the result of CreateDirectoryTree(Path). With Ask, a Yes/No box
// comes first; any answer but Yes gives false. Without Progress the caller
// waits for the work, then, with Recreate, the result is that of
// CreateDirectoryTree(Path), else true. With Progress the work runs in the
// background and the result is true at once (false when no thread could
// be started); the thread object frees itself, and with Recreate it
// re-creates the folder before its end report.
bool KillDirectory(const TKillDirOptions& options);

class TKillDirThread : public TThread {
 public:
  explicit TKillDirThread(const TKillDirOptions& options, bool recreateAtEnd = false)
      : Options(options), RecreateAtEnd(recreateAtEnd) {}

  // The number of deletions reported so far.
  int32_t GetCount() const { return Count; }

 protected:
  // The work; always 1.
  int Run() override;

 private:
  static int32_t DeleteFound(void* self, const char* fileName);
  void Report(const char* fileName, long double total, long double done) const;

  TKillDirOptions Options;
  bool RecreateAtEnd;
  int32_t Count = 0;
};
