// Free space and the kind of file system of a folder.
#include <errno.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <string>

#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path_internal.h"

namespace {

// Answers questions about the file system behind a folder, taking a null or empty name as the
// current one. Query runs statvfs for the two free-space calls and sets the last error, while
// GetDriveTypeA asks statfs for the type number and reports failure only by its result.
std::string FolderOf(LPCSTR root) { return root && *root ? kernel_internal::NativePath(root) : "."; }

bool Query(LPCSTR root, struct statvfs& info) {
  if (statvfs(FolderOf(root).c_str(), &info) != 0) {
    // ErrorFromErrno would turn ENOENT into ERROR_FILE_NOT_FOUND, but here the missing thing is a
    // folder.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return false;
  }
  return true;
}

DWORD Cap(unsigned long long value) {
  return value > 0xFFFFFFFFULL ? 0xFFFFFFFF : static_cast<DWORD>(value);
}

}  // namespace

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectors_per_cluster, LPDWORD bytes_per_sector,
                       LPDWORD free_clusters, LPDWORD total_clusters) {
  struct statvfs info;
  if (!Query(root, info)) return FALSE;
  // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0.
  const unsigned long block = info.f_frsize ? info.f_frsize : info.f_bsize;
  if (bytes_per_sector) *bytes_per_sector = 512;
  // A block of 4096 bytes gives 8 sectors; one below 512 still reports 1, not 0.
  if (sectors_per_cluster) *sectors_per_cluster = static_cast<DWORD>(block >= 512 ? block / 512 : 1);
  if (free_clusters) *free_clusters = Cap(info.f_bavail);
  if (total_clusters) *total_clusters = Cap(info.f_blocks);
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free) {
  struct statvfs info;
  if (!Query(folder, info)) return FALSE;
  const unsigned long long block = info.f_frsize ? info.f_frsize : info.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, which f_bfree below includes.
  if (free_to_caller) free_to_caller->QuadPart = block * info.f_bavail;
  if (total) total->QuadPart = block * info.f_blocks;
  if (total_free) total_free->QuadPart = block * info.f_bfree;
  return TRUE;
}

UINT GetDriveTypeA(LPCSTR root) {
  struct statfs info;
  if (statfs(FolderOf(root).c_str(), &info) != 0) return DRIVE_NO_ROOT_DIR;
  switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
      return DRIVE_REMOTE;
    case ISOFS_SUPER_MAGIC:
    case 0x15013346UL:  // UDF
      return DRIVE_CDROM;
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
      return DRIVE_RAMDISK;
    default:
      return DRIVE_FIXED;
  }
}
