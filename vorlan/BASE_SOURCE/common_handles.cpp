// common_utils: Win32 file handles, file comparison, free disk space and
// the texts of error codes.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

// The weight of the high 32-bit word, 2^32.
constexpr long double kHalf = 4294967296.0L;

// Replaces a text owned through new[]. The buffer must be null or come from new[], and the caller
// releases the new one with delete[]. The copy is made before the old text is deleted, so text may
// point into the old buffer.
void SetBuffer(char*& buffer, const char* text) {
  size_t length = strlen(text);
  char* replacement = new char[length + 1];
  memcpy(replacement, text, length + 1);
  delete[] buffer;
  buffer = replacement;
}

typedef BOOL(WINAPI* GetDiskFreeSpaceExProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER,
                                             PULARGE_INTEGER);

}  // namespace

long double MakeFileSize(unsigned low, unsigned high) {
  return static_cast<long double>(low) + static_cast<long double>(high) * kHalf;
}

// A failed GetFileSize is not reported separately: its low word 0xFFFFFFFF with a high word of 0
// comes out as 4294967295, the value CompareFiles tests for.
long double GetHandleSize(HANDLE file) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  return MakeFileSize(low, high);
}

long double GetHandlePosition(HANDLE file) {
  LONG high = 0;
  DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
  // 0xFFFFFFFF can also be the low word of a real position, so only the error code decides.
  // Failure gives -1.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return MakeFileSize(low, static_cast<unsigned>(high));
}

// Splits the position into the two words that SetFilePointer takes: 5000000000 becomes high 1 and
// low 705032704. Meant for positions of zero or more. The result is just the low word of the new
// position, so a caller needs GetLastError to tell 0xFFFFFFFF from a failure.
DWORD SetHandlePosition(HANDLE file, long double position, int moveMethod) {
  const long double highPart = static_cast<long double>(static_cast<uint64_t>(position / kHalf));
  LONG high = static_cast<LONG>(highPart);
  // Goes through DWORD first, because low words from 2^31 upwards do not fit a LONG but must keep
  // their bits.
  LONG low = static_cast<LONG>(static_cast<DWORD>(position - highPart * kHalf));
  return SetFilePointer(file, low, &high, static_cast<DWORD>(moveMethod));
}

// A directory name returns true with a null handle, so callers must check the handle as well as
// the result. On success the caller closes the handle; with a null out it is closed here, and the
// call just shows whether opening works. The error text is written only on failure.
bool OpenFileHandleEx(const char* name, bool readOnly, bool overwrite, char** error, HANDLE* out) {
  if (out) *out = nullptr;
  if (IsDirectory(name)) return true;
  DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Reading needs an existing file. For writing, an existing file keeps its content unless
  // overwrite is set; otherwise CREATE_ALWAYS makes a new file or empties the old one.
  DWORD creation = readOnly || (FileExists(name) && !overwrite) ? OPEN_EXISTING : CREATE_ALWAYS;
  HANDLE file = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) ErrorCodeToText(GetLastError(), *error);
    return false;
  }
  if (out)
    *out = file;
  else
    CloseHandle(file);
  return true;
}

bool OpenFileHandle(const char* name, bool readOnly, bool overwrite, HANDLE* out) {
  return OpenFileHandleEx(name, readOnly, overwrite, nullptr, out);
}

// The return value tells whether the comparison could be carried out, and equal receives its
// outcome. Files of different size give true with equal 0, without reading any content; a file
// that cannot be opened gives false with equal 0.
bool CompareFiles(const char* first, const char* second, int* equal) {
  int same = 0;
  if (equal) *equal = 0;
  if (!first || !second || !*first || !*second) return false;
  auto open = [](const char* name) {
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  };
  HANDLE a = open(first);
  if (a == INVALID_HANDLE_VALUE) return false;
  HANDLE b = open(second);
  if (b == INVALID_HANDLE_VALUE) {
    CloseHandle(a);
    return false;
  }
  bool ok = true;
  long double sizeA = GetHandleSize(a);
  long double sizeB = GetHandleSize(b);
  // This is the value of a failed size query, and without reliable sizes no verdict is given.
  if (static_cast<uint64_t>(sizeA) == 4294967295ULL ||
      static_cast<uint64_t>(sizeB) == 4294967295ULL) {
    ok = false;
  } else if (sizeA == sizeB) {
    constexpr DWORD kBlock = 65536;
    std::vector<char> bufferA(kBlock), bufferB(kBlock);
    long double remaining = sizeA;
    same = 1;
    while (remaining >= 1) {
      DWORD readA = 0, readB = 0;
      if (!ReadFile(a, bufferA.data(), kBlock, &readA, nullptr) ||
          !ReadFile(b, bufferB.data(), kBlock, &readB, nullptr)) {
        ok = false;
        same = 0;
        break;
      }
      // Both files had the same size at the start, so different read lengths mean that one changed
      // meanwhile.
      if (readA != readB) {
        same = 0;
        break;
      }
      // Both files ended sooner than their size promised. Leaving here prevents an endless loop,
      // since remaining would no longer shrink.
      if (readA == 0) break;
      if (memcmp(bufferA.data(), bufferB.data(), readA) != 0) {
        DebugTrace("Compare failed ==> file contents different\n");
        same = 0;
        break;
      }
      remaining -= readA;
    }
  }
  CloseHandle(a);
  CloseHandle(b);
  if (equal) *equal = same;
  return ok;
}

// Gives -1 on failure. The entry point is looked up at run time, and the older call is used only
// if it is absent, not when it fails.
long double GetDiskFreeBytes(const char* root) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto freeSpaceEx =
      kernel
          ? reinterpret_cast<GetDiskFreeSpaceExProc>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"))
          : nullptr;
  if (freeSpaceEx) {
    ULARGE_INTEGER available, total, free;
    if (!freeSpaceEx(root, &available, &total, &free)) return -1;
    // This is the space available to the calling user, which a disk quota can make smaller than
    // the free space of the disk.
    return static_cast<long double>(available.QuadPart);
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return -1;
  // The first factor is widened before multiplying, as the product can exceed 32 bits: 64 sectors
  // of 512 bytes times 1000000 clusters are 32768000000 bytes.
  return static_cast<long double>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

// Must come directly after the failed call, before anything else changes the last error. Code 0
// returns false and leaves the old text in error.
bool LastErrorToText(char*& error) {
  DWORD code = GetLastError();
  if (code == 0) return false;
  return ErrorCodeToText(code, error);
}

// Replaces error in every case, following the ownership rule of SetBuffer. A code without a text
// gives false and an empty string, so error can still be displayed.
bool ErrorCodeToText(unsigned code, char*& error) {
  if (code == kActionCancelledError) {
    SetBuffer(error, IsGermanSystemLanguage() ? "Die Aktion wurde abgebrochen!"
                                              : "The action was cancelled!");
    return true;
  }
  SetBuffer(error, "");
  HMODULE library = nullptr;
  // Network and internet codes have their texts in these libraries, which are opened as data only.
  // If loading fails, the system's own table is still searched.
  if (code >= 2100 && code <= 2999)
    library = LoadLibraryExA("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  else if (code >= 12000 && code <= 12171)
    library = LoadLibraryExA("wininet.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Inserts such as %1 stay in the text because no arguments are supplied for them. The system
  // allocates the message, which is why it is copied and then released with LocalFree.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                FORMAT_MESSAGE_FROM_SYSTEM | (library ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  char* text = nullptr;
  DWORD length = FormatMessageA(flags, library, code, LANG_USER_DEFAULT,
                                reinterpret_cast<LPSTR>(&text), 0, nullptr);
  if (length > 0 && text) SetBuffer(error, text);
  if (text) LocalFree(text);
  if (library) FreeLibrary(library);
  return length > 0 && error && *error;
}

// Copies from the source's current position. A negative targetLimit means no limit. After a
// failure or cancellation, copied holds the bytes of the blocks written completely, and the target
// keeps them.
bool CopyHandleWithProgress(HANDLE source, HANDLE target, long double targetLimit,
                            long double* copied, long double* sourceSkip,
                            TProgressCallback progress, int user) {
  if (copied) *copied = 0;
  long double remaining = GetHandleSize(source) - GetHandlePosition(source);
  // The source position does not move, so the skipped bytes are those at the end of the source.
  if (sourceSkip) remaining -= *sourceSkip;
  // The limit applies to the whole target file, not to this copy: with a limit of 1000, a target
  // of 400 bytes and 900 bytes left in the source, 600 are copied.
  if (targetLimit >= 0) remaining = std::min(remaining, targetLimit - GetHandleSize(target));
  constexpr DWORD kBlock = 1600000;
  std::vector<char> buffer(kBlock);
  long double done = 0;
  while (remaining > 0) {
    DWORD want = remaining > kBlock ? kBlock : static_cast<DWORD>(remaining);
    DWORD got = 0;
    if (!ReadFile(source, buffer.data(), want, &got, nullptr)) return false;
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(target, buffer.data(), got, &put, nullptr) || put != got) return false;
    done += got;
    remaining -= got;
    if (copied) *copied = done;
    // A callback result of 0 cancels, after the current block is written. The error code set here
    // lets LastErrorToText produce the cancellation message.
    if (progress && progress(user, 0, targetLimit, GetHandleSize(target)) == 0) {
      SetLastError(kActionCancelledError);
      return false;
    }
  }
  return true;
}

bool SetFileTimes(const char* name, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite) {
  HANDLE file = nullptr;
  // The handle is tested too, because a directory name opens successfully without one. A null time
  // pointer leaves that time of the file unchanged.
  if (!OpenFileHandleEx(name, false, false, nullptr, &file) || !file) return false;
  bool ok = SetFileTime(file, creation, lastAccess, lastWrite) != FALSE;
  CloseHandle(file);
  return ok;
}
