// Zip extraction: every entry of an archive into a folder, each file made
// relative to that folder (openat, links never followed), written beside
// its name and renamed to it once whole.
#include <errno.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/backup/backup.h"

namespace {

// Unpacks an archive in two passes over its directory. CheckEntries first walks the entries and
// judges their sizes and positions without writing; then ExtractCurrentEntry is called per entry
// and writes the files. Both passes move the same cursor inside the unzFile, so the second has to
// return to the first entry. The first result other than kZipOk ends the extraction, and files
// finished by then stay. Progress goes through ShowArchiveProgress, whose false answer cancels, so
// a current worker must exist while entries are being written.
constexpr size_t kReadBuffer = 8192;
// The target folder and the full path of an entry must stay below this length, counted in the ANSI
// form.
constexpr size_t kMaxPath = 260;
constexpr uLong kUtf8NameFlag = 0x0800;
// Deflate gives at most 1032 bytes for one packed byte; a little more for
// the smallest streams.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kRatioSlack = 1024;
// Room that extraction leaves free on the target's file system.
constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A folder descriptor that closes itself.
class TFolder {
 public:
  // Takes ownership of the descriptor; -1 stands for none.
  explicit TFolder(int descriptor = -1) : descriptor_(descriptor) {}
  ~TFolder() { Reset(-1); }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  // Closes the old folder first, so a descriptor opened relative to it must be obtained before
  // this call.
  void Reset(int descriptor) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

// The parts of an entry name, or false when the name would leave the
// target folder: absolute ("/x", "\\server\x", "C:\x", "C:x"), a ".." part,
// or a name part "." or "..".
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder) {
  parts.clear();
  if (name.empty() || IsSeparator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  isFolder = IsSeparator(name.back());
  size_t i = 0;
  while (i < name.size()) {
    size_t end = i;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string part = name.substr(i, end - i);
    if (part == "..") return false;
    // Empty and inner "." parts are dropped: "a//b/./c.txt" gives a, b and c.txt. A "." at the
    // very end is refused by the next line, because it would name no file.
    if (!part.empty() && part != ".") parts.push_back(part);
    if (part == "." && end == name.size()) return false;
    i = end + 1;
  }
  return true;
}

timespec FileTimeToTimespec(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const uint64_t kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601
  timespec spec{};
  // Times before 1970 stay at zero. Ticks of 15000000 past the epoch give 1 second and 500000000
  // nanoseconds.
  if (ticks >= kUnixEpoch) {
    spec.tv_sec = static_cast<time_t>((ticks - kUnixEpoch) / 10000000ull);
    spec.tv_nsec = static_cast<long>((ticks - kUnixEpoch) % 10000000ull * 100);
  }
  return spec;
}

// The date sits in the high half and the time in the low half, both in local time: 0x586F528F is
// 15 March 2024, 10:20:30. Returns false for values that form no valid date.
bool DosTimeToUtc(uint32_t dosTime, FILETIME& utc) {
  FILETIME local;
  return DosDateTimeToFileTime(static_cast<WORD>(dosTime >> 16), static_cast<WORD>(dosTime & 0xFFFF),
                               &local) &&
         LocalFileTimeToFileTime(&local, &utc);
}

// Works on the entry under the archive's cursor and does not move it. Folder entries, and existing
// files when overwrite is off, count as done.
int32_t ExtractCurrentEntry(unzFile archive, uint64_t total, const std::string& targetText,
                            int targetFolder, bool dropFolders, bool overwrite) {
  unz_file_info64 info;
  // A zip name length has 16 bits, so 65535 bytes and the terminating zero fit.
  std::vector<char> rawName(65536);
  int status = unzGetCurrentFileInfo64(archive, &info, rawName.data(),
                                       static_cast<uLong>(rawName.size()), nullptr, 0, nullptr, 0);
  if (status != UNZ_OK) return status;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBuffer]);
  if (!buffer) return kZipNoMemory;

  // Names with bit 11 are UTF-8 (the system's form); others are the
  // Windows-1252 of old volumes.
  const std::string stored(rawName.data());
  const std::string native = (info.flag & kUtf8NameFlag) ? stored : Utf8FromAnsi(stored);
  std::vector<std::string> parts;
  bool isFolder = false;
  // The check runs on the converted name, since its parts are what mkdirat and openat receive.
  if (!SplitEntryName(native, parts, isFolder)) return kZipUnusable;
  if (isFolder || parts.empty()) return kZipOk;  // nothing is made for folder entries
  // Keeps the file name alone. The test above guarantees at least one part, without which end() -
  // 1 would be invalid.
  if (dropFolders) parts.erase(parts.begin(), parts.end() - 1);

  std::string shown = targetText;
  for (const std::string& part : parts) {
    shown += '/';
    shown += AnsiFromUtf8(part);
  }
  if (shown.size() >= kMaxPath) return kZipUnusable;

  // Works on a duplicate, because walking down closes each folder behind it while the caller needs
  // targetFolder for the next entry.
  TFolder folder(::dup(targetFolder));
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // An existing name is fine, as earlier entries may have made the folder. The openat below then
    // fails if that name is a link or a plain file.
    if (::mkdirat(folder.Get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return kZipUnusable;
    const int next = ::openat(folder.Get(), parts[i].c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return kZipUnusable;
    folder.Reset(next);
  }
  const std::string& name = parts.back();

  status = unzOpenCurrentFile(archive);
  if (status != UNZ_OK) return status;
  struct stat existing;
  // A link of this name counts as existing and is not followed; the rename later replaces the link
  // itself and not the file it points to.
  const bool replaces = ::fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!overwrite && replaces) return unzCloseCurrentFile(archive);

  std::string temporary;
  int output = -1;
  // O_EXCL makes sure that a new file is created. Only a name that is already taken leads to
  // another attempt, at most 100 in all; other errors end the search.
  for (int attempt = 0; attempt < 100 && output < 0; ++attempt) {
    temporary = TemporaryNameFor(name);
    output = ::openat(folder.Get(), temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (output < 0 && errno != EEXIST) break;
  }
  if (output < 0) {
    unzCloseCurrentFile(archive);
    return kZipUnusable;
  }

  TFileSystem& fs = FileSystem();
  int32_t result = kZipOk;
  for (;;) {
    const int n = unzReadCurrentFile(archive, buffer.get(), kReadBuffer);
    if (n == 0) break;
    if (n < 0) {
      result = kZipUnusable;
      break;
    }
    if (!fs.Write(output, buffer.get(), static_cast<size_t>(n))) {
      result = kZipWriteFailed;
      break;
    }
    if (GetKeyState(VK_ESCAPE) < 0 || !ShowArchiveProgress(shown.c_str(), total, static_cast<uint64_t>(n))) {
      result = kZipCancelled;
      break;
    }
  }
  if (result == kZipOk) {
    FILETIME utc;
    // Set after the last write, which would otherwise renew the time. An invalid date is no error;
    // the file then keeps the time of writing. UTIME_OMIT leaves the access time alone.
    if (DosTimeToUtc(static_cast<uint32_t>(info.dosDate), utc)) {
      const timespec when = FileTimeToTimespec(utc);
      const timespec times[2] = {{0, UTIME_OMIT}, when};
      ::futimens(output, times);
    }
    // A file that replaces another reaches the disk before the rename, so a
    // crash keeps the old one; a new name has nothing to lose.
    if (replaces && !fs.Sync(output)) result = kZipWriteFailed;
  }
  // The descriptor is closed in any case, but its failure counts only if nothing failed before, so
  // the first cause is what gets returned.
  if (!fs.Close(output) && result == kZipOk) result = kZipWriteFailed;
  const int closed = unzCloseCurrentFile(archive);
  if (result == kZipOk && closed != UNZ_OK) result = closed;  // the CRC error
  if (result == kZipOk && ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
    result = kZipUnusable;
  // Until the rename nothing has touched the final name, so removing the temporary file leaves an
  // older file as it was.
  if (result != kZipOk) ::unlinkat(folder.Get(), temporary.c_str(), 0);
  return result;
}

// Checks every entry before anything is written: its packed bytes lie
// inside the archive and overlap no other entry's, its plain size is what
// its packed size can give, and all of them fit into the target's free
// space less a margin. total is the sum of the plain sizes.
int32_t CheckEntries(unzFile archive, uint64_t archiveSize, const std::string& target,
                     uint64_t& total) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  total = 0;
  int status = unzGoToFirstFile(archive);
  for (; status == UNZ_OK; status = unzGoToNextFile(archive)) {
    unz_file_info64 info;
    status = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (status != UNZ_OK) return status;
    const uint64_t packed = info.compressed_size, plain = info.uncompressed_size;
    if (packed > archiveSize) return kZipUnusable;
    // Method 0 is stored data, whose two sizes must match. For other methods 100 packed bytes
    // allow up to 100 * 1032 + 1024 = 104224 plain bytes. The test before it bounds packed by the
    // archive size, which keeps the product in range.
    if (info.compression_method == 0 ? plain != packed
                                     : plain > packed * kMaxDeflateRatio + kRatioSlack)
      return kZipUnusable;
    if (packed > 0) {
      // The position of the packed data is known only once the entry is open, since a local header
      // of variable length precedes it.
      if (unzOpenCurrentFile(archive) != UNZ_OK) return kZipUnusable;
      const uint64_t start = static_cast<uint64_t>(unzGetCurrentFileZStreamPos64(archive));
      unzCloseCurrentFile(archive);
      // Compares by subtraction, so start + packed cannot overflow; the first condition keeps the
      // difference from going below zero.
      if (start > archiveSize || packed > archiveSize - start) return kZipUnusable;
      ranges.push_back({start, start + packed});
    }
    total += plain;
    // Tested after each addition, so the running sum is stopped long before it could wrap.
    if (total > archiveSize * kMaxDeflateRatio + kRatioSlack * (ranges.size() + 1))
      return kZipUnusable;
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return status;
  std::sort(ranges.begin(), ranges.end());
  // After sorting by start, looking at neighbours is enough. Ends are exclusive: 100-200 and
  // 200-300 pass, 100-200 and 150-300 do not.
  for (size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first < ranges[i - 1].second) return kZipUnusable;
  uint64_t free = 0;
  // The margin test comes first because the subtraction would otherwise wrap. With 100 MiB free,
  // up to 36 MiB may be extracted. If the free space cannot be determined, the check is passed
  // over.
  if (FileSystem().FreeBytes(target, free) && (free < kFreeSpaceMargin || total > free - kFreeSpaceMargin))
    return kZipUnusable;
  return kZipOk;
}

int32_t ExtractAllEntries(unzFile archive, uint64_t archiveSize, const std::string& target,
                          int targetFolder, bool dropFolders, bool overwrite) {
  unz_global_info64 global;
  int status = unzGetGlobalInfo64(archive, &global);
  if (status != UNZ_OK) return status;
  uint64_t total = 0;
  if (const int32_t checked = CheckEntries(archive, archiveSize, target, total); checked != kZipOk)
    return checked;
  // CheckEntries left the cursor at the end of the list, so it is set back here.
  status = unzGoToFirstFile(archive);
  if (status == UNZ_END_OF_LIST_OF_FILE) return kZipOk;  // an empty archive
  if (status != UNZ_OK) return status;
  for (;;) {
    const int32_t result = ExtractCurrentEntry(archive, total, target, targetFolder, dropFolders, overwrite);
    if (result != kZipOk) return result;
    status = unzGoToNextFile(archive);
    if (status == UNZ_END_OF_LIST_OF_FILE) return kZipOk;
    if (status != UNZ_OK) return status;
  }
}

}  // namespace

int32_t ExtractZipArchive(const char* name, const char* target, bool keepFolders, bool overwrite) {
  if (!name || strlen(name) > kMaxPath) return kZipUnusable;
  struct stat archiveInfo;
  // Only a regular file has a size that CheckEntries can use as the bound for its entries.
  if (::stat(NativeFileName(name).c_str(), &archiveInfo) != 0 || !S_ISREG(archiveInfo.st_mode))
    return kZipUnusable;
  unzFile archive = unzOpen64(NativeFileName(name).c_str());
  if (!archive) return kZipUnusable;
  // Without a target the files go into the archive's own folder. Trailing separators are removed
  // below, but a lone "/" is kept.
  std::string folder = target ? target : FolderOfPath(name);
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  int32_t result = kZipUnusable;
  // The added slash makes the last part count as a folder to create. It also counts towards the
  // limit in CreateFolderPath, so the folder itself may have at most 258 characters.
  if (folder.size() < kMaxPath && CreateFolderPath((folder + "/").c_str())) {
    TFolder targetFolder(::open(NativeFileName(folder.c_str()).c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (targetFolder.Get() >= 0) {
      // Here and after the extraction the count equals the total, which shows 100 percent. The
      // answers are ignored, so a cancel takes effect with the first block written.
      ShowArchiveProgress("", UINT64_MAX, UINT64_MAX);
      result = ExtractAllEntries(archive, static_cast<uint64_t>(archiveInfo.st_size), folder,
                                 targetFolder.Get(), !keepFolders, overwrite);
      ShowArchiveProgress("", UINT64_MAX - 1, UINT64_MAX - 1);
    }
  }
  unzClose(archive);
  return result;
}

// The counterpart for a file given by name: it uses the same conversion, keeps the access time,
// and returns false for a null name or an invalid date.
bool SetFileDosTime(const char* name, uint32_t dosTime, void*) {
  FILETIME utc;
  if (!name || !DosTimeToUtc(dosTime, utc)) return false;
  const timespec when = FileTimeToTimespec(utc);
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  return ::utimensat(AT_FDCWD, NativeFileName(name).c_str(), times, 0) == 0;
}

void ReplaceCharInString(const std::string& source, std::string& destination, char c,
                         char replacement) {
  // Works on a copy, so source and destination may be the same string.
  std::string result = source;
  for (char& ch : result)
    if (ch == c) ch = replacement;
  destination = result;
}

bool CreateFolderPath(const char* path) {
  return path && strlen(path) < kMaxPath && CreateDirectoryTree(path);
}
