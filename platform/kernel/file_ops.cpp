// Attributes, copy, move, delete, folders and the current folder.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/file_share.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/module_names.h"
#include "platform/kernel/open_file.h"
#include "platform/kernel/path_internal.h"

using kernel_internal::NativePath;
using kernel_internal::PathError;

namespace {

// Implements the Win32 calls that work on names: attributes, copy, move, delete and folders. Most
// of them check the name with CheckName, convert it with NativePath, make the POSIX call and turn
// errno into a last-error code. CopyFileA instead goes through the handle calls, so share modes
// and range locks apply to it. MoveFileExA renames where it can and falls back to MoveByCopy,
// which is built from CopyFileA and DeleteFileA. Moving and deleting first ask IsDeleteDenied
// whether an open handle forbids it.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // For "/a/b/", trimmed to "/a/b", the last slash is at 2 and the result is "b". The root "/"
  // gives an empty string.
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool CheckName(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Moves by copying and deleting, for a file on another file system.
BOOL MoveByCopy(LPCSTR source, LPCSTR target, bool replace) {
  // The flag is inverted because CopyFileA asks whether to fail on an existing target, not whether
  // to replace it.
  if (!CopyFileA(source, target, !replace)) return FALSE;
  if (!DeleteFileA(source)) {
    // Removing the copy can overwrite the last error, so the reason the source could not be
    // deleted is saved and put back.
    const DWORD error = GetLastError();
    DeleteFileA(target);
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR name) {
  if (!CheckName(name)) return INVALID_FILE_ATTRIBUTES;
  const std::string path = kernel_internal::ExistingModuleFile(NativePath(name));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(PathError(path, errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // A file counts as read-only when it has no write bit at all: 0444 does, 0644 does not. Folders
  // are not given this attribute.
  if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  const std::string base = BaseName(path);
  // Names with a leading dot are reported as hidden. The size test leaves out "." and the
  // comparison leaves out "..".
  if (base.size() > 1 && base[0] == '.' && base != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands for the absence of other attributes, so it is returned alone and
  // not combined.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  if (!CheckName(name)) return FALSE;
  const std::string path = NativePath(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(PathError(path, errno));
    return FALSE;
  }
  // Folders report success unchanged, since clearing their write bits would stop files being
  // created or removed in them.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Setting the attribute turns 0664 into 0444; clearing it then gives 0644, as just the owner's
  // write bit comes back. A mode that already has some write bit is kept as it is.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  if (chmod(path.c_str(), mode) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFileA(LPCSTR source, LPCSTR target, BOOL fail_if_exists) {
  if (!CheckName(source) || !CheckName(target)) return FALSE;
  HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  auto input = kernel_internal::FileOfHandle(in);
  struct stat source_stat;
  fstat(input->fd, &source_stat);
  HANDLE out = CreateFileA(target, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                           0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // CloseHandle may change the last error, so the code from the failed open is kept across it.
    DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return FALSE;
  }
  auto output = kernel_internal::FileOfHandle(out);
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  DWORD error = NO_ERROR;
  while (ok) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ok = false;
      error = GetLastError();
      break;
    }
    // A successful read of 0 bytes means end of file.
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(out, buffer.data(), got, &written, nullptr)) {
      ok = false;
      error = GetLastError();
    }
  }
  if (ok) {
    // Mode and times are set after the last write, because a later write would move the
    // modification time again.
    fchmod(output->fd, source_stat.st_mode & 07777);
    struct timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
    futimens(output->fd, times);
  }
  // Both handles are closed before the cleanup below: the target was opened without
  // FILE_SHARE_DELETE, and DeleteFileA refuses a file whose holder denies deletion.
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) {
    DeleteFileA(target);
    SetLastError(error);
    return FALSE;
  }
  // Opening an existing target with CREATE_ALWAYS leaves ERROR_ALREADY_EXISTS behind, which must
  // not outlive a successful copy.
  SetLastError(NO_ERROR);
  return TRUE;
}

BOOL MoveFileExA(LPCSTR source, LPCSTR target, DWORD flags) {
  if (!CheckName(source) || !CheckName(target)) return FALSE;
  const std::string from = NativePath(source);
  const std::string to = NativePath(target);
  struct stat st;
  // lstat looks at a symbolic link itself, which is also what rename moves.
  if (lstat(from.c_str(), &st) != 0) {
    SetLastError(PathError(from, errno));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode) && kernel_internal::IsDeleteDenied(from.c_str())) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  int result;
  if (replace) {
    struct stat target_stat;
    if (stat(to.c_str(), &target_stat) == 0 && S_ISDIR(target_stat.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    result = rename(from.c_str(), to.c_str());
  } else {
    // RENAME_NOREPLACE makes the existence check and the rename one atomic step, failing with
    // EEXIST when the target is there.
    result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
      // The file system cannot refuse a replacement itself.
      struct stat target_stat;
      if (lstat(to.c_str(), &target_stat) == 0) {
        // Setting errno by hand sends this case through the same error mapping as a refused
        // renameat2.
        errno = EEXIST;
      } else {
        result = rename(from.c_str(), to.c_str());
      }
    }
  }
  if (result == 0) return TRUE;
  // rename cannot cross file systems and gives EXDEV. Files are then copied; a folder falls
  // through to the error mapping.
  if (errno == EXDEV && !S_ISDIR(st.st_mode)) return MoveByCopy(source, target, replace);
  if (errno == EEXIST || errno == ENOTEMPTY) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else {
    SetLastError(PathError(to, errno));
  }
  return FALSE;
}

// MOVEFILE_REPLACE_EXISTING is not passed, so an existing target makes the move fail.
BOOL MoveFileA(LPCSTR source, LPCSTR target) {
  return MoveFileExA(source, target, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileA(LPCSTR name) {
  if (!CheckName(name)) return FALSE;
  const std::string path = NativePath(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastError(PathError(path, errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || kernel_internal::IsReadOnlyFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // IsDeleteDenied opens the path and would follow a symbolic link to another file, so it is asked
  // for regular files alone. Unlinking a link removes just the link.
  if (S_ISREG(st.st_mode) && kernel_internal::IsDeleteDenied(path.c_str())) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetLastError(PathError(path, errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!CheckName(name)) return FALSE;
  const std::string path = NativePath(name);
  if (mkdir(path.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that a parent folder is missing, hence the path error.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                 : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : PathError(path, errno)));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  if (!CheckName(name)) return FALSE;
  const std::string path = NativePath(name);
  if (rmdir(path.c_str()) != 0) {
    if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
    } else if (errno == ENOTEMPTY || errno == EEXIST) {
      // POSIX lets rmdir report a folder with contents by either errno value.
      SetLastError(ERROR_DIR_NOT_EMPTY);
    } else {
      SetLastError(PathError(path, errno));
    }
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::vector<char> native(4096);
  if (!getcwd(native.data(), native.size())) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  return kernel_internal::CopyToBuffer(kernel_internal::AnsiFromNative(native.data()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
  if (!CheckName(name)) return FALSE;
  const std::string path = NativePath(name);
  // The current folder belongs to the whole process, so this affects relative names in other
  // threads and in GetFullPathNameA.
  if (chdir(path.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    if (errno == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  return TRUE;
}

// Works on the text of the name and does not check that it exists. From /home/u, "a\..\b.txt"
// becomes "/home/u/a/../b.txt", then the parts home, u and b.txt, and finally "/home/u/b.txt" with
// *file_part at "b.txt".
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (file_part) *file_part = nullptr;
  if (!CheckName(name)) return 0;
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path[0] != '/') {
    char current[4096];
    if (!getcwd(current, sizeof current)) {
      SetLastErrorFromErrno(errno);
      return 0;
    }
    path = kernel_internal::AnsiFromNative(current) + "/" + path;
  }
  const bool trailing_slash = path.back() == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to drop, so "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  // A trailing slash is dropped by the splitting and put back here. A path with no parts left
  // becomes "/".
  if (full.empty() || trailing_slash) full += "/";
  const DWORD result = kernel_internal::CopyToBuffer(full, buffer, size);
  // A result below size is taken to mean that the text fitted. A path ending in a slash has no
  // file part, so *file_part stays null.
  if (result < size && file_part && full.back() != '/') {
    *file_part = buffer + full.rfind('/') + 1;
  }
  return result;
}
