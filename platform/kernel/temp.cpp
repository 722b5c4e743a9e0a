// The temporary folder and unpredictable, exclusively created temp names.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path_internal.h"

namespace {

std::string TempFolderNative() {
  const char* tmp = getenv("TMPDIR");
  std::string folder = (tmp && *tmp) ? tmp : "/tmp";
  // Callers append a file name directly, so the slash must be there.
  if (folder.back() != '/') folder += '/';
  return folder;
}

UINT RandomUnique() {
  UINT value = 0;
  // 0 is skipped because GetTempFileNameA returns 0 for failure. The mask below can produce it
  // too, so the test follows the mask.
  while (value == 0) {
    if (getrandom(&value, sizeof value, 0) != sizeof value) value = static_cast<UINT>(random());
    value &= 0x00FFFFFF;
  }
  return value;
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return kernel_internal::CopyToBuffer(kernel_internal::AnsiFromNative(TempFolderNative()), buffer, size);
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (!folder || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = folder;
  if (base.empty()) base = ".";
  const std::string native_folder = kernel_internal::NativePath(base.c_str());
  struct stat st;
  if (stat(native_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  if (base.back() != '/' && base.back() != '\\') base += '/';
  // At most three bytes of the prefix are used; null counts as empty.
  const std::string head = base + std::string(prefix ? prefix : "").substr(0, 3);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const UINT number = unique ? unique : RandomUnique();
    char digits[16];
    // 0x1A gives "1A" as the caller's number but "00001A" as a random one.
    snprintf(digits, sizeof digits, unique ? "%X" : "%06X", number);
    const std::string name = head + digits + ".tmp";
    // The longest name has MAX_PATH - 1 bytes, leaving room for the NUL.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    // With the caller's own number the name is only composed; no file is created or looked for.
    if (unique) {
      memcpy(buffer, name.c_str(), name.size() + 1);
      return unique;
    }
    const std::string native = kernel_internal::NativePath(name.c_str());
    // O_EXCL checks and creates in one step, so two processes cannot get the same name. The empty
    // file stays behind to hold it.
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      memcpy(buffer, name.c_str(), name.size() + 1);
      return number;
    }
    // Only a taken name is worth another number; other errors end the search at once.
    if (errno != EEXIST) {
      SetLastError(kernel_internal::PathError(native, errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
