// Internal: the per-user files of the layer (profiles, the registry):
// finding them, reading them whole and replacing them safely.
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

namespace kernel_internal {

// The Windows folder in native form (UTF-8, no trailing "/"), created when
// it is missing.
std::string NativeWindowsFolder();

// The existing file in the same folder whose name equals the last
// component of `path` without regard to case; the path itself when it
// exists or nothing matches.
std::string MatchCase(const std::string& path);

// The native path of a profile file name (rules of profile.h).
std::string ResolveProfilePath(LPCSTR file);

// The whole file, or false when it cannot be read (a missing file gives
// false with ERROR_FILE_NOT_FOUND in *error).
bool ReadWholeFile(const std::string& native_path, std::string& contents, DWORD* error);

// The file a path names once symbolic links are followed (the path itself
// when it is no link; a missing target is still followed to).
std::string FollowLinks(const std::string& native_path);

// Writes a new file beside the target and renames it into place (keeping
// the old file's permissions); a symbolic link stays and the file it leads
// to is replaced. The new file is named "<target>.~write-XXXXXX"; such
// files older than a minute, left by a writer that died, are removed
// first. The caller holds a FolderLock on the path. False with the Win32
// error.
bool ReplaceWholeFile(const std::string& native_path, const std::string& contents, DWORD* error);

// Holds an exclusive lock on the folder of a file (of its target, for a
// symbolic link) while it lives, so that read-change-write cycles of two
// processes do not interleave.
class FolderLock {
 public:
  explicit FolderLock(const std::string& native_file_path);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kernel_internal
