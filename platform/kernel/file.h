// Files and folders: CreateFileA and the handle calls, attributes, copy,
// move and delete, folders, find, temporary names, disks.
//
// Paths are native: "/" separates folders and "\" is accepted as well (it
// becomes "/"; a file name cannot contain a backslash). Names are
// Windows-1252 and reach the file system as UTF-8. There are no drive
// letters: "C:\x" is the relative path "C:/x".
//
// Share modes and byte-range locks hold between any two open files, in one
// process or in two, as on Win32; they are kept with open-file-description
// locks. A file without any write permission bit counts as read-only for
// everyone (root too): opening it for writing or deleting it fails with
// ERROR_ACCESS_DENIED, as it does for a read-only file on Win32.
//
// All functions are thread-safe; one handle is used by one thread at a time.
#pragma once

#include <string>

#include "platform/kernel/thread.h"
#include "platform/kernel/win_types.h"

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define DELETE 0x00010000

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF

#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFF
#define INVALID_FILE_SIZE 0xFFFFFFFF

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// --- Open and close ---

// Opens or creates a file. access: GENERIC_READ and/or GENERIC_WRITE (0
// asks for neither, to read attributes); share: FILE_SHARE_* that other
// opens may have; creation: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING,
// OPEN_ALWAYS, TRUNCATE_EXISTING (the file is emptied only after the share
// check passed). flags: FILE_ATTRIBUTE_READONLY for a new file,
// FILE_FLAG_DELETE_ON_CLOSE, FILE_FLAG_BACKUP_SEMANTICS (needed to open a
// folder); the other flags are accepted. CREATE_ALWAYS and OPEN_ALWAYS of
// an existing file succeed with last error ERROR_ALREADY_EXISTS (else 0).
// Returns INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED or
// ERROR_SHARING_VIOLATION. Close with CloseHandle.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE template_file);

// Reads up to `count` bytes at the position; *done gets the count (0 at
// the end of the file, which is success). FALSE with ERROR_ACCESS_DENIED
// without read access, ERROR_LOCK_VIOLATION when another open file has
// locked part of the range. `overlapped` must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);

// Writes `count` bytes at the position (all of them, or FALSE with the
// error, e.g. ERROR_DISK_FULL); rules as ReadFile.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);

// Moves the position: distance = low with *high as the upper 32 bits when
// high is given, else the sign-extended low. Returns the low half of the
// new position (upper half into *high) or INVALID_SET_FILE_POINTER with
// ERROR_NEGATIVE_SEEK / ERROR_INVALID_HANDLE; success clears the last
// error, so a low half of 0xFFFFFFFF can be told from a failure.
DWORD SetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                      DWORD method);

// The file size: low half returned, upper half into *high;
// INVALID_FILE_SIZE with the error on failure (check GetLastError when
// high is given).
DWORD GetFileSize(HANDLE file, LPDWORD high);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// Cuts or extends (with zero bytes) the file at the position.
BOOL SetEndOfFile(HANDLE file);

// Writes the file's data through to the disk (fsync).
BOOL FlushFileBuffers(HANDLE file);

// Locks a byte range of the file for this handle: no other handle (in any
// process) can lock, read or write bytes of it until UnlockFile. A range
// that overlaps one locked by any handle, this one included, fails with
// ERROR_LOCK_VIOLATION; locks never wait.
BOOL LockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
              DWORD length_high);

// Releases a range exactly as LockFile locked it; ERROR_NOT_LOCKED else.
// Closing the handle releases all its ranges.
BOOL UnlockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
                DWORD length_high);

// Creation (the birth time where the file system keeps it, else the last
// change), last access and last write times (UTC). SetFileTime sets the
// last access and write times; the creation time cannot be set and is
// ignored.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access,
                 const FILETIME* last_write);

// --- Names ---

// Attributes of a file or folder: FILE_ATTRIBUTE_DIRECTORY for a folder,
// READONLY for a file without write permission, HIDDEN for a name with a
// leading dot, NORMAL for a file with none of these.
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributesA(LPCSTR name);

// Sets or clears the read-only attribute (all write permission bits off,
// or the owner's write bit on); other attributes are ignored.
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);

// Copies a file with its permissions and last-write time. fail_if_exists:
// ERROR_FILE_EXISTS when the target exists. A read-only target or one
// opened by others without sharing fails (ERROR_ACCESS_DENIED,
// ERROR_SHARING_VIOLATION); copying a file onto itself fails.
BOOL CopyFileA(LPCSTR source, LPCSTR target, BOOL fail_if_exists);

// Renames a file or folder; never replaces an existing target
// (ERROR_ALREADY_EXISTS). A file moves to another file system by copy and
// delete. ERROR_SHARING_VIOLATION when the file is open without
// FILE_SHARE_DELETE.
BOOL MoveFileA(LPCSTR source, LPCSTR target);

// MoveFileA with MOVEFILE_REPLACE_EXISTING (a file target is replaced
// atomically) and MOVEFILE_COPY_ALLOWED (another file system).
BOOL MoveFileExA(LPCSTR source, LPCSTR target, DWORD flags);

// Deletes a file: ERROR_ACCESS_DENIED for a folder or a read-only file,
// ERROR_SHARING_VIOLATION when it is open without FILE_SHARE_DELETE.
BOOL DeleteFileA(LPCSTR name);

// Creates one folder (ERROR_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND) / removes
// an empty one (ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file).
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR name);

// The current folder, with the buffer rules of Win32: the length without
// the NUL, or the size needed (with the NUL) when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR name);

// The absolute form of a path ("." and ".." resolved, "\" as "/"), and in
// *file_part the start of its last component (null when it ends in "/").
// Buffer rules as GetCurrentDirectoryA; 0 with the error on failure.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part);

// --- Find ---

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// Starts a search for "folder/pattern" (folder optional: the current one).
// The pattern matches names case-insensitively: "*" any run of characters,
// "?" exactly one, "*.*" every name (with or without a dot), a pattern
// ending in "." (e.g. "*.") names without an extension. Wildcards in the
// folder part fail with ERROR_INVALID_NAME. Matches, "." and ".." included
// (not in "/"), come in a fixed order: by their upper-cased bytes, so the
// result does not depend on the file system. Names that Windows-1252
// cannot show come with '?'; names longer than MAX_PATH - 1 are skipped.
// Returns the search handle and the first match, or INVALID_HANDLE_VALUE
// with ERROR_FILE_NOT_FOUND (nothing matches) or ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);

// The next match; FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);

// Ends a search.
BOOL FindClose(HANDLE search);

// The number of matching names that the last FindFirstFileA of this thread
// left out because their caller's form (see AnsiPathFromNative) does not
// fit cFileName; 0 when none. Callers that must not lose files (scans,
// copies) check it. A helper of this layer.
DWORD GetFindSkippedCount();

// Of those, the folders.
DWORD GetFindSkippedFolderCount();

// The pattern rules of FindFirstFileA on one name (a helper of this layer).
bool MatchesFindPattern(LPCSTR name, LPCSTR pattern);

// --- Temporary names ---

// The temporary folder: $TMPDIR, else "/tmp", with a trailing "/". Buffer
// rules as GetCurrentDirectoryA.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Makes a temporary file name in `folder` into `buffer` (MAX_PATH
// characters): the folder, "/" when it lacks one, the first three
// characters of `prefix`, a unique part and ".tmp". With unique 0 the
// unique part is random (so another process cannot predict it) and the file
// is created, empty, exclusively (it never existed before; mode 0600);
// the result is the unique number (never 0). With unique != 0 the name
// uses its hexadecimal digits and nothing is created. 0 with
// ERROR_DIRECTORY when the folder does not exist, ERROR_FILENAME_EXCED_RANGE
// when the name would not fit in MAX_PATH.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);

// --- Disks ---

// Free space of the file system that holds `root` (a folder; null: the
// current one). The 32-bit form reports 512-byte sectors, clusters of
// the file system's block size, and cluster counts capped at 0xFFFFFFFF.
// FALSE with ERROR_PATH_NOT_FOUND for a folder that does not exist.
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectors_per_cluster, LPDWORD bytes_per_sector,
                       LPDWORD free_clusters, LPDWORD total_clusters);
BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free);

// The kind of file system that holds `root` (null: the current folder):
// DRIVE_REMOTE for network file systems, DRIVE_CDROM for ISO 9660/UDF,
// DRIVE_RAMDISK for tmpfs/ramfs, DRIVE_FIXED for others;
// DRIVE_NO_ROOT_DIR when the folder does not exist (so every drive letter
// root such as "D:\" is unused).
UINT GetDriveTypeA(LPCSTR root);

// --- Helper of this layer, not Win32 ---

// The file-system form of a path, as every call of this header makes it
// ("\" separates too; the text goes to the file system's encoding). For
// code that must call POSIX itself on a caller's path.
std::string NativeFileName(LPCSTR path);
